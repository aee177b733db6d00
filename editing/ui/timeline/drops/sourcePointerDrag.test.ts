// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Asset } from '../../../../project/ui/model/assets.ts';
import { createNewProject } from '../../../../project/ui/model/document.ts';
import { newTrack } from '../../../../project/ui/model/tracks.ts';
import { createEditorSession } from '../../editor/editorSession.ts';
import { createEditorActionRegistry } from '../../../../app/ui/root/editorActionList.ts';
import { createSourceDrops } from './sourceDrops.ts';
import { sourceDragView, sourcePreviewLabel, watchSourcePointerDrag, type DragPointerTarget } from './sourcePointerDrag.ts';

const cam: Asset = { id: 'cam', type: 'video', name: 'cam.mp4', path: '/m/cam.mp4', fps: 30, durationFrames: 300, audioStreams: 1 };
const song: Asset = { id: 'song', type: 'audio', name: 'song.mp3', path: '/m/song.mp3', fps: 30, durationFrames: 300 };
const payload = (assetId: string) => ({ type: 'source-clip' as const, assetId, sourceInFrame: 10, sourceOutFrame: 70 });
const project = (trackIds: readonly string[]) => ({ tracks: trackIds.map(newTrack), assets: [cam, song] });

describe('the view of a pointer drag of source material', () => {
  it.each<[string, string, readonly string[], DragPointerTarget, boolean, unknown]>([
    [
      'a video with sound over V1: its block on V1 and on the sound track',
      'cam',
      ['v1', 'a1'],
      { kind: 'track', trackId: 'v1', frame: 40 },
      false,
      [
        ['v1', 40, 60, 'overwrite'],
        ['a1', 40, 60, 'overwrite'],
      ],
    ],
    ['Ctrl held swaps overwrite for insert', 'song', ['v1', 'a1'], { kind: 'track', trackId: 'a1', frame: 5 }, true, [['a1', 5, 60, 'insert']]],
    ['sound over a video track: nothing', 'song', ['v1', 'a1'], { kind: 'track', trackId: 'v1', frame: 5 }, false, []],
    ['off the timeline: nothing', 'cam', ['v1', 'a1'], { kind: 'none' }, false, []],
  ])('%s', (_name, assetId, tracks, target, swap, want) => {
    const view = sourceDragView(payload(assetId), project(tracks), target, 'overwrite', swap);
    expect(view.previews.map((preview) => [preview.trackId, preview.frame, preview.frames, preview.editMode])).toEqual(want);
  });

  it('offers the new-track zone for pictures while there is no V4, drawing its line only over it', () => {
    const over: DragPointerTarget = { kind: 'new-video-track', frame: 12 };
    expect(sourceDragView(payload('cam'), project(['v1', 'a1']), over, 'insert', false)).toMatchObject({ zoneOffered: true, zoneFrame: 12, editMode: 'insert' });
    expect(sourceDragView(payload('cam'), project(['v1', 'v2', 'v3', 'v4', 'a1']), over, 'insert', false)).toMatchObject({ zoneOffered: false, zoneFrame: null });
    expect(sourceDragView(payload('song'), project(['v1', 'a1']), over, 'insert', false)).toMatchObject({ zoneOffered: false, zoneFrame: null });
  });

  it('shows only the replace outline while Alt is over a clip', () => {
    const outline = { clipId: 'c1', left: 1, top: 2, width: 3, height: 4, ok: false, message: '這條軌道鎖住了。' };
    const view = sourceDragView(payload('cam'), project(['v1', 'a1']), { kind: 'replace', outline }, 'overwrite', false);
    expect([view.replace, view.previews, view.zoneFrame]).toEqual([outline, [], null]);
  });

  it('labels the preview by its edit mode', () => {
    expect(sourcePreviewLabel('insert', '00:01', 'Ctrl')).toBe('插入：後面往後推 · 00:01　按住 Ctrl 改成覆蓋');
    expect(sourcePreviewLabel('overwrite', '00:01', 'Ctrl')).toBe('覆蓋：蓋掉底下的片段 · 00:01　按住 Ctrl 改成插入');
  });
});

describe('watching a pointer drag', () => {
  afterEach(() => vi.useRealTimers());

  it.each([
    ['Escape', () => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', cancelable: true }))],
    ['the right button', () => window.dispatchEvent(new MouseEvent('mousedown', { button: 2, cancelable: true }))],
    ['the window losing focus', () => window.dispatchEvent(new Event('blur'))],
  ])('is cancelled by %s, and stops listening when told', (_name, fire) => {
    const hooks = { evaluate: vi.fn(), cancel: vi.fn(), swapChanged: vi.fn() };
    const stop = watchSourcePointerDrag(window, hooks);
    fire();
    expect(hooks.cancel).toHaveBeenCalledTimes(1);
    stop();
    fire();
    expect(hooks.cancel).toHaveBeenCalledTimes(1);
  });

  it('evaluates the last move once per frame with its keys, and follows Ctrl', async () => {
    const hooks = { evaluate: vi.fn(), cancel: vi.fn(), swapChanged: vi.fn() };
    const stop = watchSourcePointerDrag(window, hooks);
    window.dispatchEvent(new PointerEvent('pointermove', { clientX: 5, clientY: 6 }));
    window.dispatchEvent(new PointerEvent('pointermove', { clientX: 7, clientY: 8, altKey: true, ctrlKey: true }));
    await new Promise((resolve) => requestAnimationFrame(resolve));
    expect(hooks.evaluate.mock.calls).toEqual([[7, 8, true, true]]);
    window.dispatchEvent(new KeyboardEvent('keyup', { key: 'Control', ctrlKey: false }));
    expect(hooks.swapChanged).toHaveBeenCalledWith(false);
    stop();
  });
});

describe('a release over the new-track zone', () => {
  it('places the range on a new video track, or says the material cannot go there', () => {
    const registry = createEditorActionRegistry();
    const document = { ...createNewProject(new Date(0)), tracks: ['v1', 'a1'].map(newTrack), assets: [cam, song], clips: [] };
    const session = createEditorSession(document, { now: () => 1_700_000_000_000 });
    const drops = createSourceDrops({
      session,
      dispatch: (id, args) => registry.dispatch(id, { editor: session, timeline: session.timeline }, args),
      locate: () => undefined,
      clipAt: () => undefined,
      openReplaceDialog: () => undefined,
      newTrackFrameAt: (x) => (x < 100 ? x : undefined),
    });
    drops.finishSourceDrop(payload('song'), 20, 0, false);
    expect(session.state.statusMessage).toBe('這份素材不能放到新的影片軌道上。');
    drops.finishSourceDrop(payload('cam'), 20, 0, false);
    expect(session.state.document.tracks.map((track) => track.id)).toContain('v2');
    expect(session.state.document.clips.find((clip) => clip.trackId === 'v2')?.timelineStartFrame).toBe(20);
  });
});
