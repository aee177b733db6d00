// @vitest-environment happy-dom
// AI rounds: a burst of agent edits undoes as one step, a user edit in between starts a new round or
// makes the undo ask first, and the notice over the editor says how many places changed.
import { act } from 'react';
import { describe, expect, it } from 'vitest';
import { mount } from '../../../app/ui/root/testing/mount.tsx';
import { CHANGED_SINCE_MESSAGE, NOTHING_TO_UNDO_MESSAGE, roundSummary } from './aiRounds.ts';
import { AiRoundNotice } from './components/AiRoundNotice/AiRoundNotice.tsx';
import { executorFixture, fixtureDocument, type ExecutorFixture } from './executorFixture.ts';

async function fiveEdits(f: ExecutorFixture) {
  await f.send({ type: 'split_clip', clipId: 'c1', atFrame: 40 });
  await f.send({ type: 'remove_clips', clipIds: ['c2'], reviewPlayback: false });
  await f.send({ type: 'add_marker', frame: 10, label: 'AI' });
  await f.send({ type: 'move_clips', moves: [{ clipId: 't1', toFrame: 400 }], reviewPlayback: false });
  await f.send({ type: 'add_text_clip', text: '字幕', trackId: 'v2', timelineStartFrame: 0 });
}

const clipIds = (f: ExecutorFixture) => f.document().clips.map((clip) => clip.id);

describe('AI rounds', () => {
  it('undoes five agent edits as one round, and one ordinary undo brings them back', async () => {
    const f = executorFixture();
    const original = fixtureDocument();
    await fiveEdits(f);
    expect(f.rounds.banner()).toMatchObject({ editCount: 5, summary: '切開、刪除、標記…', changedSince: false });
    const edited = clipIds(f);

    const reply = await f.send({ type: 'undo_ai_round' });
    expect(reply.message).toMatch(/^已復原 AI 這一輪的 5 個修改（按 .+ 可以再改回來）。$/);
    expect(reply.data).toMatchObject({ undone: true, editCount: 5, commandTypes: ['split_clip', 'remove_clips', 'add_marker', 'move_clips', 'add_text_clip'] });
    expect(clipIds(f)).toEqual(original.clips.map((clip) => clip.id));
    expect(f.document().markers).toEqual(original.markers);
    expect(f.session.state.history.future).toEqual([]);
    expect(f.rounds.banner()).toBeUndefined();

    f.session.timeline.handleUndo();
    expect(clipIds(f)).toEqual(edited);
    expect((await f.send({ type: 'undo_ai_round' })).message).toBe(NOTHING_TO_UNDO_MESSAGE);
  });

  it('refuses after a user trim, restores the checkpoint with force, and starts a new round after a user edit', async () => {
    const f = executorFixture();
    await f.send({ type: 'split_clip', clipId: 'c1', atFrame: 40 });
    await f.send({ type: 'add_marker', frame: 10 });
    // The user trims the title by hand.
    f.session.timeline.commitTimelineClips(f.document().clips.map((clip) => (clip.id === 't1' ? { ...clip, sourceOutFrame: 60 } : clip)));
    expect(f.rounds.banner()?.changedSince).toBe(true);

    const before = f.document();
    await expect(f.send({ type: 'undo_ai_round' })).rejects.toThrow(CHANGED_SINCE_MESSAGE);
    expect(f.document()).toBe(before);

    await f.send({ type: 'undo_ai_round', force: true });
    expect(clipIds(f)).toEqual(fixtureDocument().clips.map((clip) => clip.id));
    expect(f.document().clips.find((clip) => clip.id === 't1')?.sourceOutFrame).toBe(90);

    // An agent edit, a user edit, an agent edit: the second round starts after the user's edit.
    await f.send({ type: 'add_marker', frame: 11 });
    f.session.timeline.commitTimelineClips(f.document().clips.filter((clip) => clip.id !== 't1'));
    await f.send({ type: 'add_marker', frame: 12 });
    expect(f.rounds.current()?.editCount).toBe(1);
    await f.send({ type: 'undo_ai_round' });
    expect(clipIds(f)).not.toContain('t1');
    expect(f.document().markers.map((marker) => (marker as { frame: number }).frame)).toEqual([11, 50]);
  });

  it('counts only content changes within ten minutes, and ends on a new project', async () => {
    const f = executorFixture();
    await f.send({ type: 'add_marker', frame: 1 });
    await f.send({ type: 'set_playhead', frame: 30 });
    await f.send({ type: 'select_all' });
    await expect(f.send({ type: 'remove_clips', clipIds: ['zz'] })).rejects.toThrow('找不到 clip：zz');
    expect(f.rounds.current()?.editCount).toBe(1);
    f.tick(11 * 60_000);
    await f.send({ type: 'add_marker', frame: 2 });
    expect(f.rounds.current()).toMatchObject({ editCount: 1, commandTypes: ['add_marker'] });
    await f.send({ type: 'set_project', project: fixtureDocument() });
    expect(f.rounds.current()).toBeUndefined();
  });

  it('summarises at most three labels', () => {
    expect(roundSummary(['split_clip', 'remove_clips', 'split_clip', 'move_clips', 'add_text_clip'])).toBe('切開、刪除、移動…');
    expect(roundSummary(['set_keyframes', 'mystery'])).toBe('關鍵格、其他修改');
  });
});

describe('the AI round notice', () => {
  it('reads "AI 剛改了 5 處", asks "確定退回" first after a user edit, and closes without undoing', async () => {
    const f = executorFixture();
    await fiveEdits(f);
    const mounted = await mount(<AiRoundNotice tracker={f.rounds} subscribeDocument={f.session.subscribe} />);
    const root = mounted.container;
    const button = (text: string) => [...root.querySelectorAll('button')].find((candidate) => candidate.textContent === text) as HTMLButtonElement;
    expect(root.querySelector('[role="status"] strong')?.textContent).toBe('AI 剛改了 5 處');
    expect(root.textContent).toContain('切開、刪除、標記…');

    await act(async () => f.session.timeline.commitTimelineClips(f.document().clips.filter((clip) => clip.id !== 't1')));
    await act(async () => button('復原這一輪').click());
    expect(button('確定退回')).toBeTruthy();
    expect(root.textContent).toContain('你之後也改過時間軸，會一起退回到 AI 改之前');
    expect(clipIds(f)).not.toContain('t1');

    await act(async () => button('確定退回').click());
    expect(clipIds(f)).toEqual(fixtureDocument().clips.map((clip) => clip.id));
    expect(root.querySelector('[role="status"]')).toBeNull();

    await act(async () => void (await f.send({ type: 'add_marker', frame: 3 })));
    expect(root.textContent).toContain('AI 剛改了 1 處');
    await act(async () => (root.querySelector('button[aria-label="關閉"]') as HTMLButtonElement).click());
    expect(root.querySelector('[role="status"]')).toBeNull();
    expect(f.rounds.current()?.editCount).toBe(1);
    await mounted.unmount();
  });
});
