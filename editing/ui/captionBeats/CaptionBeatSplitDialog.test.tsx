// @vitest-environment happy-dom
// The beat split on the user's path through a real editor session: the action previews the selected
// caption, the dialog shows the beats and their times, "套用拆分" makes the pieces as one undo step,
// "保留原字幕" drops the proposal and changes nothing.
import { act } from 'react';
import { describe, expect, it } from 'vitest';
import { mount } from '../../../app/ui/root/testing/mount.tsx';
import { createActionRegistry } from '../actions/registry.ts';
import { fixtureDocument } from '../agent/executorFixture.ts';
import { editorCaptionServices } from '../editor/captionServices.ts';
import { createEditorSession } from '../editor/editorSession.ts';
import { CAPTION_BEAT_SPLIT, captionBeatActions } from './captionBeatActions.ts';
import { CaptionBeatSplitHost } from './CaptionBeatSplitHost.tsx';

const eighteen = '一二三四五六七八九十一二三四五六七八';
const nineteen = '甲乙丙丁戊己庚辛壬癸甲乙丙丁戊己庚辛壬';

async function open() {
  const start = fixtureDocument();
  const document = { ...start, clips: start.clips.map((clip) => (clip.id === 't1' ? { ...clip, text: `${eighteen}。${nineteen}`, label: 'x' } : clip)) };
  const session = createEditorSession(document, { now: () => 1000, captions: editorCaptionServices });
  session.state.selectedClipId = 't1';
  session.state.selectedClipIds = ['t1'];
  const registry = createActionRegistry(captionBeatActions);
  const mounted = await mount(<CaptionBeatSplitHost session={session} />);
  const dialog = () => globalThis.document.querySelector('[role="dialog"][aria-label="字幕節拍拆分預覽"]');
  const button = (text: string) => [...(dialog()?.querySelectorAll('button') ?? [])].find((entry) => entry.textContent === text) as HTMLButtonElement;
  const preview = () => act(async () => void registry.dispatch(CAPTION_BEAT_SPLIT, { timeline: session.timeline, editor: session }, { maxCharacters: 20 }));
  return { session, mounted, dialog, button, preview };
}

describe('the beat split preview', () => {
  it('shows the beats and splits the caption as one undo step on 套用拆分', async () => {
    const { session, mounted, dialog, button, preview } = await open();
    await preview();
    expect(dialog()?.textContent).toContain('原字幕（保留於 Undo）');
    expect([...dialog()!.querySelectorAll('li')].map((item) => item.textContent)).toEqual([`1.${eighteen}。0.00s–1.50s`, `2.${nineteen}1.50s–3.00s`]);
    expect(dialog()?.textContent).toContain('將 1 段拆成 2 段，每段至少 0.3 秒');
    await act(async () => button('套用拆分').click());
    expect(dialog()).toBeNull();
    const pieces = session.state.document.clips.filter((clip) => clip.trackId === 'v2');
    expect(pieces.map((clip) => [clip.id, clip.text, clip.timelineStartFrame])).toEqual([
      ['t1_beat_1_1000_1', `${eighteen}。`, 300],
      ['t1_beat_2_1000_2', nineteen, 345],
    ]);
    expect(session.state.selectedClipIds).toEqual(['t1_beat_1_1000_1', 't1_beat_2_1000_2']);
    // One undo step gives the caption back whole.
    await act(async () => session.timeline.handleUndo());
    expect(session.state.document.clips.filter((clip) => clip.trackId === 'v2').map((clip) => [clip.id, clip.text])).toEqual([['t1', `${eighteen}。${nineteen}`]]);
    await mounted.unmount();
  });

  it('keeps the caption when the user keeps it', async () => {
    const { session, mounted, dialog, button, preview } = await open();
    const before = session.state.document;
    await preview();
    await act(async () => button('保留原字幕').click());
    expect(dialog()).toBeNull();
    expect(session.state.document).toBe(before);
    await mounted.unmount();
  });
});
