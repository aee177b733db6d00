// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, expect, it } from 'vitest';
import { mount, type Mounted } from '../../../../../app/ui/root/testing/mount';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { createNewProject } from '../../../../../project/ui/model/document.ts';
import { normalizeTextStyle } from '../../../../../project/ui/model/text/textStyle.ts';
import { newTrack } from '../../../../../project/ui/model/tracks.ts';
import { annotateMode } from '../../../ai/annotate/annotateMode.ts';
import { createEditorSession } from '../../../editor/editorSession.ts';
import { styleHoverPreview } from '../../../styleLibrary/styleHoverPreviewStore.ts';
import { ProgramTextQuickBar } from './TextMotionPanel.tsx';

let mounted: Mounted | undefined;
afterEach(async () => {
  await mounted?.unmount();
  mounted = undefined;
  annotateMode.set(false);
  localStorage.clear();
});

const title: Clip = {
  id: 'title',
  assetId: 'asset_title',
  trackId: 'v2',
  timelineStartFrame: 0,
  sourceInFrame: 0,
  sourceOutFrame: 60,
  label: '泡芙',
  text: '泡芙餓了麼',
  source: 'user',
  textStyle: normalizeTextStyle({ fontSize: 60, color: '#ffffff', yPercent: 70 }),
};
const video: Clip = { id: 'video', assetId: 'asset_video', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 60, label: 'box', source: 'user' };

async function viewerBar() {
  const tracks = ['v2', 'v1', 'a1'].map((id) => newTrack(id));
  const assets = [{ id: 'asset_video', type: 'video', name: 'box', path: '/tmp/box.mp4', durationFrames: 60 }];
  const session = createEditorSession({ ...createNewProject(new Date(0)), fps: 30, tracks, assets, clips: [title, video] } as never, { now: () => 1_700_000_000_000 });
  session.timeline.context.setSelection('title', ['title']);
  mounted = await mount(<ProgramTextQuickBar session={session} />);
  const bar = () => mounted!.container.querySelector<HTMLElement>('.text-quick-bar');
  const run = (change: () => void) => act(async () => change());
  return { session, bar, run };
}

it('sits over the viewer away from the text for a selected title while paused and the annotate tool is off', async () => {
  const { session, bar, run } = await viewerBar();
  expect(bar()?.classList.contains('text-quick-bar-top')).toBe(true);
  await run(() => session.transport.setLocalPlaybackIntent(true, 1));
  expect(bar()).toBeNull();
  await run(() => session.transport.setLocalPlaybackIntent(false, 0));
  await run(() => annotateMode.set(true));
  expect(bar()).toBeNull();
  await run(() => annotateMode.set(false));
  expect(bar()).not.toBeNull();
  await run(() => session.timeline.context.setSelection('video', ['video']));
  expect(bar()).toBeNull();
});

it('applies a chip to the title as one undo step, and a preview it started ends with the bar', async () => {
  const { session, bar, run } = await viewerBar();
  const family = [...bar()!.querySelectorAll<HTMLButtonElement>('.quick-motion-chip')].find((chip) => chip.textContent === '霓虹')!;
  await run(() => family.click());
  const chip = [...bar()!.querySelectorAll<HTMLButtonElement>('.text-quick-bar-item')].find((item) => item.title === 'POP·霓虹粉（套用到整段）')!;
  await run(() => chip.click());
  expect(session.state.document.clips.find((clip) => clip.id === 'title')?.textStyle?.color).not.toBe('#ffffff');
  expect(session.state.history.past).toHaveLength(1);
  await run(() => session.timeline.handleUndo());
  expect(session.state.document.clips.find((clip) => clip.id === 'title')?.textStyle?.color).toBe('#ffffff');
  await run(() => chip.dispatchEvent(new MouseEvent('mouseover', { bubbles: true })));
  expect(styleHoverPreview()?.preview.targetIds).toEqual(['title']);
  await run(() => session.transport.setLocalPlaybackIntent(true, 1));
  expect(styleHoverPreview()).toBeNull();
});
