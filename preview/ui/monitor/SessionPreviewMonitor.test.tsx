// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell } from '../../../pages/ground/bridge/testing/fakeShell';
import { mount, type Mounted } from '../../../app/ui/root/testing/mount';
import { withEditorActions } from '../../../app/ui/root/testing/withEditorActions';
import type { Asset } from '../../../project/ui/model/assets';
import { createNewProject } from '../../../project/ui/model/document';
import { newTrack } from '../../../project/ui/model/tracks';
import { createEditorSession } from '../../../editing/ui/editor/editorSession';
import { fixtureVideo, videoClip } from '../../../editing/ui/timeline/commands/commandFixture';
import { SessionPreviewMonitor } from './SessionPreviewMonitor';

let mounted: Mounted | undefined;
afterEach(async () => {
  await mounted?.unmount();
  mounted = undefined;
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const matteImage: Asset = { id: 'asset_m', type: 'image', name: 'm', path: '/m.png' } as Asset;

it('gives the track-matte composite the media of both its clips: the target video and the matte picture', async () => {
  const document = {
    ...createNewProject(new Date(0)),
    tracks: ['v2', 'v1'].map((id) => newTrack(id)),
    assets: [fixtureVideo, matteImage],
    clips: [
      videoClip('target', 0, 60, { trackMatte: { enabled: true, sourceClipId: 'matte', channel: 'alpha', inverted: false, showSource: false } }),
      videoClip('matte', 0, 60, { trackId: 'v2', assetId: 'asset_m' }),
    ],
  };
  const editor = createEditorSession(document, { now: () => 1, later: (task) => task() });
  mounted = await mount(withEditorActions(editor, <SessionPreviewMonitor session={editor} revision={0} runAction={() => undefined} />));
  const layer = mounted.container.querySelector('.track-matte-preview-layer');
  expect(layer).not.toBeNull();
  const sources = [...layer!.querySelectorAll('[data-matte-clip]')].map((element) => [
    element.getAttribute('data-matte-clip'),
    element.tagName,
    element.getAttribute('src'),
  ]);
  expect(sources).toHaveLength(2);
  expect(sources.map(([clip, tag]) => [clip, tag])).toEqual([
    ['target', 'VIDEO'],
    ['matte', 'IMG'],
  ]);
  // Each plays from the service's media address of its own file.
  expect(sources.map(([, , src]) => src)).toEqual([expect.stringMatching(/\/media\?path=%2Fv\.mp4$/), expect.stringMatching(/\/media\?path=%2Fm\.png$/)]);
});

it('fills the available space when the docked workspace asks: the picture is fitted into the whole viewer', async () => {
  // happy-dom lays nothing out: the viewer reports the room a docked panel gives it.
  const width = vi.spyOn(HTMLElement.prototype, 'clientWidth', 'get').mockReturnValue(1000);
  const height = vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockReturnValue(900);
  try {
    const editor = createEditorSession(
      { ...createNewProject(new Date(0)), tracks: [newTrack('v1')], assets: [fixtureVideo], clips: [videoClip('a', 0, 30)] },
      {
        now: () => 1,
        later: (task) => task(),
      },
    );
    const layout = { options: [], activeId: null, onApply: () => undefined, onSave: () => true, onDelete: () => undefined, fillAvailableSpace: true };
    mounted = await mount(withEditorActions(editor, <SessionPreviewMonitor session={editor} revision={0} runAction={() => undefined} layout={layout} />));
    expect(mounted.container.querySelector('section.program-monitor')?.classList.contains('fill-available')).toBe(true);
    const canvas = mounted.container.querySelector<HTMLElement>('[data-testid="program-viewer-canvas"]')!;
    // A 16:9 canvas in a 1000 × 900 viewer: as wide as the viewer, its height by the aspect ratio.
    expect([canvas.style.width, canvas.style.height]).toEqual(['1000px', '563px']);
  } finally {
    width.mockRestore();
    height.mockRestore();
  }
});

describe('the track-matte composite over the native picture', () => {
  // Two videos: the native player draws the matte itself. A picture as the matte: the plan leaves
  // the pair out, and the page draws the composite.
  it.each([
    { name: 'a video matted by a video', source: fixtureVideo, composited: false },
    { name: 'a video matted by a picture', source: matteImage, composited: true },
  ])('$name: the page composites it only where the native player does not', async ({ source, composited }) => {
    vi.useFakeTimers();
    installFakeShell(({ command }) => (command === 'native_preview_attach' ? true : null));
    const document = {
      ...createNewProject(new Date(0)),
      tracks: ['v2', 'v1'].map((id) => newTrack(id)),
      assets: [fixtureVideo, matteImage],
      clips: [
        videoClip('target', 0, 60, { trackMatte: { enabled: true, sourceClipId: 'matte', channel: 'luma', inverted: false, showSource: false } }),
        videoClip('matte', 0, 60, { trackId: 'v2', assetId: source.id }),
        // Something the native player plays whichever way the matte goes.
        videoClip('after', 60, 30),
      ],
    };
    const editor = createEditorSession(document, { now: () => 1, later: (task) => task() });
    mounted = await mount(withEditorActions(editor, <SessionPreviewMonitor session={editor} revision={0} runAction={() => undefined} />));
    await vi.advanceTimersByTimeAsync(500);
    expect(mounted.container.querySelector('[data-native-ready]')?.getAttribute('data-native-ready')).toBe('true');
    expect(mounted.container.querySelector('.track-matte-preview-layer') !== null).toBe(composited);
  });
});
