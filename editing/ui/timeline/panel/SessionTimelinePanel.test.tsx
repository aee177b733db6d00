// @vitest-environment happy-dom
import { act } from 'react';
import { afterAll, afterEach, expect, it, vi } from 'vitest';
import { mount, type Mounted } from '../../../../app/ui/root/testing/mount';
import { withEditorActions } from '../../../../app/ui/root/testing/withEditorActions';
import { createNewProject } from '../../../../project/ui/model/document';
import { newTrack } from '../../../../project/ui/model/tracks';
import { createEditorActionRegistry } from '../../../../app/ui/root/editorActionList.ts';
import { createEditorSession } from '../../editor/editorSession';
import { fixtureVideo, videoClip } from '../commands/commandFixture';
import { SessionTimelinePanel } from './SessionTimelinePanel';
import { TOOLBAR_VISIBILITY_KEY } from './model/toolbarItems';
import { operationLogEntries } from '../../../../pages/ui/operationLog/operationLog';

let mounted: Mounted | undefined;
// happy-dom lays nothing out: give every box the width of a real timeline so blocks are drawn.
const width = vi.spyOn(HTMLElement.prototype, 'clientWidth', 'get').mockReturnValue(1200);
afterEach(async () => {
  await mounted?.unmount();
  mounted = undefined;
});
afterAll(() => width.mockRestore());

it('a cut chosen in the panel is the one the arrow keys roll', async () => {
  const document = {
    ...createNewProject(new Date(0)),
    tracks: ['v1', 'a1'].map((id) => newTrack(id)),
    assets: [fixtureVideo],
    clips: [videoClip('a', 0, 50), videoClip('b', 50, 50)],
  };
  const editor = createEditorSession(document, { now: () => 1, later: (task) => task() });
  mounted = await mount(withEditorActions(editor, <SessionTimelinePanel session={editor} revision={0} />));
  const cut = mounted.container.querySelector<HTMLButtonElement>('.timeline-roll');
  expect(cut).not.toBeNull();
  await act(async () => cut!.click());
  expect(editor.view.rollEditPoint).toMatchObject({ leftClipId: 'a', rightClipId: 'b', trackId: 'v1' });

  const registry = createEditorActionRegistry();
  const match = registry.forChord('editor', 'right')!;
  registry.dispatch(match.action.id, { editor, timeline: editor.timeline }, match.args);
  expect(editor.state.document.clips.find((clip) => clip.id === 'b')?.timelineStartFrame).toBe(51);
});

it('a marquee cancelled by leaving the panel or by a file drag neither selects nor moves the playhead on release', async () => {
  const doc = { ...createNewProject(new Date(0)), tracks: ['v1', 'a1'].map((id) => newTrack(id)), assets: [fixtureVideo], clips: [videoClip('a', 0, 50)] };
  const editor = createEditorSession(doc, { now: () => 1, later: (task) => task() });
  editor.state.playheadFrame = 7;
  mounted = await mount(withEditorActions(editor, <SessionTimelinePanel session={editor} revision={0} />));
  const lane = mounted.container.querySelector<HTMLElement>('.track-lane')!;
  const panel = mounted.container.querySelector<HTMLElement>('.timeline-panel')!;
  const mouse = (type: string, x: number, buttons: number) => new MouseEvent(type, { clientX: x, clientY: 150, button: 0, buttons, bubbles: true });
  await act(async () => lane.dispatchEvent(mouse('mousedown', 400, 1)));
  // React reads a leave from the pointer going out of the panel to somewhere outside it.
  await act(async () => panel.dispatchEvent(new MouseEvent('mouseout', { bubbles: true, relatedTarget: document.body })));
  await act(async () => window.dispatchEvent(mouse('mouseup', 401, 0)));
  expect(editor.state.playheadFrame).toBe(7);

  // A file drag entering the scroll area ends a marquee just the same.
  await act(async () => lane.dispatchEvent(mouse('mousedown', 400, 1)));
  await act(async () => lane.dispatchEvent(new Event('dragenter', { bubbles: true })));
  await act(async () => window.dispatchEvent(mouse('mouseup', 401, 0)));
  expect(editor.state.playheadFrame).toBe(7);
  // A marquee left alone is a click that moves the playhead.
  await act(async () => lane.dispatchEvent(mouse('mousedown', 400, 1)));
  await act(async () => window.dispatchEvent(mouse('mouseup', 401, 0)));
  expect(editor.state.playheadFrame).not.toBe(7);
});

it('draws a clip’s colour label, a title’s sound mark, and marks the clip under the playhead while nothing is selected', async () => {
  const doc = {
    ...createNewProject(new Date(0)),
    tracks: ['v2', 'v1', 'a1'].map((id) => newTrack(id)),
    assets: [fixtureVideo],
    clips: [
      { ...videoClip('a', 0, 50), colorLabel: 'green' },
      { ...videoClip('b', 50, 50) },
      { ...videoClip('t', 0, 40), trackId: 'v2', text: '標題', textSound: { enabled: true, source: 'builtin', soundId: 'pop' } },
    ],
  };
  const editor = createEditorSession(doc, { now: () => 1, later: (task) => task() });
  editor.state.playheadFrame = 60;
  mounted = await mount(withEditorActions(editor, <SessionTimelinePanel session={editor} revision={0} />));
  const block = (id: string) => mounted!.container.querySelector<HTMLElement>(`.timeline-clip[data-clip-id="${id}"]`)!;
  expect(block('a').querySelector('.timeline-clip-color-label')?.getAttribute('data-color-label')).toBe('green');
  expect(block('b').querySelector('.timeline-clip-color-label')).toBeNull();
  expect(block('t').querySelector('[aria-label="這張字卡有音效"]')?.getAttribute('title')).toMatch(/^音效：.+（跟著字卡走，匯出會混進聲音）$/u);
  expect([...mounted.container.querySelectorAll('.timeline-clip.is-playhead-target')].map((element) => element.getAttribute('data-clip-id'))).toEqual(['b']);

  editor.state.selectedClipId = 'a';
  editor.state.selectedClipIds = ['a'];
  await mounted.rerender(withEditorActions(editor, <SessionTimelinePanel session={editor} revision={1} />));
  expect(mounted.container.querySelectorAll('.timeline-clip.is-playhead-target')).toHaveLength(0);
});

it('the chosen cut’s hint leaves the bar 5 s after it was shown, also while playback draws the panel again and again', { timeout: 20_000 }, async () => {
  const doc = {
    ...createNewProject(new Date(0)),
    tracks: ['v1', 'a1'].map((id) => newTrack(id)),
    assets: [fixtureVideo],
    clips: [videoClip('a', 0, 50), videoClip('b', 50, 50)],
  };
  const editor = createEditorSession(doc, { now: () => 1, later: (task) => task() });
  vi.useFakeTimers();
  try {
    mounted = await mount(withEditorActions(editor, <SessionTimelinePanel session={editor} revision={0} />));
    await act(async () => mounted!.container.querySelector<HTMLButtonElement>('.timeline-roll')!.click());
    await mounted.rerender(withEditorActions(editor, <SessionTimelinePanel session={editor} revision={1} />));
    const hint = () => mounted!.container.querySelector('.timeline-hint-message')?.textContent ?? null;
    expect(hint()).toMatch(/的剪接點/u);
    for (let frame = 2; frame <= 14; frame += 1) {
      editor.state.playheadFrame = frame;
      await mounted.rerender(withEditorActions(editor, <SessionTimelinePanel session={editor} revision={frame} />));
      await act(async () => vi.advanceTimersByTime(450));
    }
    expect(hint()).toBeNull();
  } finally {
    vi.useRealTimers();
  }
});

it('draws a transition on its cut, over the frames it plays', async () => {
  const doc = {
    ...createNewProject(new Date(0)),
    tracks: ['v1', 'a1'].map((id) => newTrack(id)),
    assets: [fixtureVideo],
    clips: [videoClip('a', 0, 50), { ...videoClip('b', 50, 50), transition: { type: 'dissolve', durationFrames: 20 } }],
  };
  const editor = createEditorSession(doc, { now: () => 1, later: (task) => task() });
  mounted = await mount(withEditorActions(editor, <SessionTimelinePanel session={editor} revision={0} />));
  const bars = [...mounted.container.querySelectorAll<HTMLElement>('.track-lane[data-track-id="v1"] .timeline-transition-bar')];
  expect(bars.map((bar) => [bar.dataset.clipId, bar.textContent])).toEqual([['b', '交叉淡化']]);
  const start = Number(bars[0]!.dataset.startFrame);
  const length = Number(bars[0]!.dataset.durationFrames);
  // The window covers the cut at frame 50.
  expect(start <= 50 && start + length >= 50 && length === 20).toBe(true);
  expect(bars[0]!.title).toMatch(/^交叉淡化・0\.67 秒/u);
});

it('the toolbar’s 文字 T adds a text clip at the playhead, and the drawn range and zoom go to the page’s log', async () => {
  localStorage.setItem(TOOLBAR_VISIBILITY_KEY, JSON.stringify({ addText: true }));
  const doc = { ...createNewProject(new Date(0)), tracks: ['v1', 'a1'].map((id) => newTrack(id)), assets: [fixtureVideo], clips: [videoClip('a', 0, 50)] };
  const editor = createEditorSession(doc, { now: () => 1, later: (task) => task() });
  editor.state.playheadFrame = 12;
  mounted = await mount(withEditorActions(editor, <SessionTimelinePanel session={editor} revision={0} />));
  const button = [...mounted.container.querySelectorAll<HTMLButtonElement>('.timeline-toolbar button')].find((entry) => entry.textContent?.startsWith('文字'));
  await act(async () => button!.click());
  const text = editor.state.document.clips.find((clip) => typeof clip.text === 'string');
  expect(text?.timelineStartFrame).toBe(12);
  const logged = operationLogEntries().map((entry) => entry.type);
  expect(logged).toEqual(expect.arrayContaining(['時間軸畫的範圍', '時間軸縮放']));
  localStorage.clear();
});
