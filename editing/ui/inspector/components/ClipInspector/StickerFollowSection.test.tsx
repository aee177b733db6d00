// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, expect, it } from 'vitest';
import { mount, type Mounted } from '../../../../../app/ui/root/testing/mount';
import type { Asset } from '../../../../../project/ui/model/assets';
import { createNewProject } from '../../../../../project/ui/model/document';
import { normalizeTextTracking } from '../../../../../project/ui/model/textTracking';
import { newTrack } from '../../../../../project/ui/model/tracks';
import { createEditorSession } from '../../../editor/editorSession';
import { fixtureVideo, videoClip } from '../../../timeline/commands/commandFixture';
import { ClipInspector } from './ClipInspector';

let mounted: Mounted | undefined;
afterEach(async () => {
  await mounted?.unmount();
  mounted = undefined;
});

const heart: Asset = {
  id: 'asset_heart',
  type: 'image',
  name: 'heart',
  path: '/heart.png',
  fps: 30,
  durationFrames: 150,
  width: 200,
  height: 200,
  objectLibrary: { type: 'sticker' },
};
const points = Array.from({ length: 30 }, (_, i) => ({ frameOffset: 10 + i, xPercent: 0, yPercent: 0, scale: 1, rotationDegrees: 0, confidence: 0.9 }));
const tracked = {
  targetClipId: 'cam',
  enabled: true,
  mode: 'pixel',
  points,
  corrections: [],
  region: { centerXPercent: 30, centerYPercent: 40, widthPercent: 20, heightPercent: 20 },
};

function session(stickerStart: number, textTracking?: unknown) {
  const document = {
    ...createNewProject(new Date(0)),
    tracks: ['v2', 'v1', 'a1'].map((id) => newTrack(id)),
    assets: [fixtureVideo, heart],
    clips: [
      videoClip('cam', 0, 300, { label: '人物' }),
      videoClip('sticker', stickerStart, 30, {
        assetId: 'asset_heart',
        trackId: 'v2',
        sourceInFrame: 0,
        label: '愛心',
        ...(textTracking ? { textTracking: normalizeTextTracking(textTracking) } : {}),
      }),
    ],
  };
  const editor = createEditorSession(document as never, { now: () => 1, later: (task) => task() });
  editor.timeline.context.setSelection('sticker', ['sticker']);
  return editor;
}

const text = () => mounted!.container.textContent ?? '';
const button = (label: string) => [...mounted!.container.querySelectorAll<HTMLButtonElement>('button')].find((entry) => entry.textContent === label);

it('a sticker offers 跟隨畫面 in the add menu; revealed, it lists the video under it and waits for a run', async () => {
  localStorage.clear();
  const editor = session(10);
  mounted = await mount(<ClipInspector session={editor} />);
  await act(async () => mounted!.container.querySelector<HTMLButtonElement>('.inspector-add-row button')!.click());
  await act(async () =>
    [...mounted!.container.querySelectorAll<HTMLButtonElement>('.inspector-add-item button')].find((entry) => entry.textContent?.includes('跟隨畫面'))!.click(),
  );
  const select = mounted.container.querySelector<HTMLSelectElement>('select[aria-label="要跟的影片"]')!;
  expect([...select.options].map((option) => option.textContent)).toEqual(['V1 · 人物']);
  expect(text()).toContain('還沒追蹤');
  expect(text()).toContain('貼紙第一格：把框拖到要跟的東西上 00:00:00:10');
  expect(button('開始追蹤')?.disabled).toBe(false);
  expect(button('解除追蹤')).toBeUndefined();
});

it('a tracked sticker moved two frames asks to track again; 更新追蹤 drops the points, keeps the box and goes to its start', async () => {
  localStorage.clear();
  const editor = session(12, tracked);
  mounted = await mount(<ClipInspector session={editor} />);
  expect(mounted.container.querySelector('.sticker-follow-section')).not.toBeNull();
  expect(text()).toContain('已追蹤');
  expect(mounted.container.querySelector('[role="alert"]')?.textContent).toContain(
    '貼紙移動過了：追蹤是從 00:00:00:10 開始算的，現在貼紙從 00:00:00:12 開始。要更新追蹤嗎？',
  );
  await act(async () => button('更新追蹤')!.click());
  const sticker = editor.state.document.clips.find((clip) => clip.id === 'sticker')!;
  expect(sticker.textTracking).toMatchObject({ targetClipId: 'cam', points: [], corrections: [], region: tracked.region });
  expect(editor.state.playheadFrame).toBe(12);
  expect(mounted.container.querySelector('.sticker-follow-stale')).toBeNull();
  await act(async () => editor.timeline.handleUndo());
  expect(editor.state.document.clips.find((clip) => clip.id === 'sticker')!.textTracking?.points).toHaveLength(30);
});

it('one frame off shows no notice, and 先不要 hides it until the sticker moves again', async () => {
  localStorage.clear();
  const editor = session(11, tracked);
  mounted = await mount(<ClipInspector session={editor} />);
  expect(mounted.container.querySelector('.sticker-follow-stale')).toBeNull();
  const move = async (start: number) =>
    act(async () =>
      editor.timeline.context.commitTimelineClips(
        editor.state.document.clips.map((clip) => (clip.id === 'sticker' ? { ...clip, timelineStartFrame: start } : clip)),
        'sticker',
        ['sticker'],
      ),
    );
  await move(13);
  await act(async () => button('先不要')!.click());
  expect(mounted.container.querySelector('.sticker-follow-stale')).toBeNull();
  await move(15);
  expect(mounted.container.querySelector('.sticker-follow-stale')).not.toBeNull();
});
