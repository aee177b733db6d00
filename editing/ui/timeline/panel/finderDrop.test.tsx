// @vitest-environment happy-dom
import { act } from 'react';
import { afterAll, afterEach, describe, expect, it, vi } from 'vitest';
import { mount, type Mounted } from '../../../../app/ui/root/testing/mount';
import { withEditorActions } from '../../../../app/ui/root/testing/withEditorActions';
import type { Asset } from '../../../../project/ui/model/assets';
import { createNewProject, type ProjectDocument } from '../../../../project/ui/model/document';
import { newTrack } from '../../../../project/ui/model/tracks';
import { createEditorSession } from '../../editor/editorSession';
import { fixtureVideo, videoClip } from '../commands/commandFixture';
import type { Clip } from '../ops/types';
import { createTimelineFinderDrop, dropEditMode, DROP_TRACK_REFUSED, placeAssetClip } from './finderDrop';
import { SessionTimelinePanel } from './SessionTimelinePanel';

const sound: Asset = { id: 'asset_a', type: 'audio', name: 'voice.wav', path: '/voice.wav', fps: 30, durationFrames: 300 };
const talk: Asset = { id: 'asset_t', type: 'video', name: 'talk.mp4', path: '/talk.mp4', fps: 30, durationFrames: 300, audioStreams: 1 };

function project(clips: readonly Clip[], assets: readonly Asset[] = [fixtureVideo, sound]): ProjectDocument {
  return {
    ...createNewProject(new Date(0)),
    tracks: [newTrack('v1'), { ...newTrack('v2'), locked: true }, newTrack('a1')],
    assets,
    clips,
  };
}

// The placed clip reads "new", the sound asset's "snd", the pieces of a cut clip its id and the cut.
const clipName = (clip: Clip) =>
  clip.assetId === sound.id ? 'snd' : clip.id.startsWith(`clip_${clip.assetId}_`) ? 'new' : clip.id.replace(/^clip_(.*_after_(?:overwrite|insert))_\d+$/, '$1');
const spans = (clips: readonly Clip[]) =>
  clips.map((clip) => `${clip.trackId}:${clipName(clip)}@${clip.timelineStartFrame}+${clip.sourceOutFrame - clip.sourceInFrame}`).sort();

describe('placing one dropped asset', () => {
  const request = { assetId: fixtureVideo.id, sourceInFrame: 0, sourceOutFrame: 30, trackId: 'v1', timelineStartFrame: 40 };
  it.each([
    ['overwrite into an empty spot', 'overwrite', [videoClip('a', 0, 20)], ['v1:a@0+20', 'v1:new@40+30']],
    [
      'overwrite over the middle of a clip cuts it around the new one',
      'overwrite',
      [videoClip('a', 0, 100)],
      ['v1:a@0+40', 'v1:a_after_overwrite@70+30', 'v1:new@40+30'],
    ],
    ['insert pushes the later part right', 'insert', [videoClip('a', 0, 100)], ['v1:a@0+40', 'v1:a_after_insert@70+60', 'v1:new@40+30']],
  ] as const)('%s', (_name, editMode, clips, want) => {
    const placed = placeAssetClip(project(clips), { ...request, editMode }, 7);
    if ('reason' in placed) throw new Error(placed.reason);
    expect(placed.endFrame).toBe(70);
    expect(spans(placed.clips)).toEqual(want);
  });

  it.each([
    ['audio on a video track', { assetId: sound.id, trackId: 'v1' }, DROP_TRACK_REFUSED],
    ['a video without sound on an audio track', { trackId: 'a1' }, DROP_TRACK_REFUSED],
    ['a locked track', { trackId: 'v2' }, 'V2'],
  ])('refuses %s', (_name, change, reason) => {
    const placed = placeAssetClip(project([]), { ...request, editMode: 'overwrite', ...change }, 7);
    expect('reason' in placed && placed.reason).toContain(reason);
  });

  it.each([
    ['with its linked sound on the free sound track', [], ['a1:new@40+30', 'v1:new@40+30']],
    ['alone when the sound track is taken over the span', [videoClip('s', 50, 10, { trackId: 'a1' })], ['a1:s@50+10', 'v1:new@40+30']],
  ] as const)('places a video with sound %s', (_name, clips, want) => {
    const placed = placeAssetClip(project(clips, [fixtureVideo, talk]), { ...request, assetId: talk.id, editMode: 'overwrite' }, 7);
    if ('reason' in placed) throw new Error(placed.reason);
    expect(spans(placed.clips)).toEqual(want);
    const groups = new Set(placed.clipIds.map((id) => placed.clips.find((clip) => clip.id === id)?.linkGroupId));
    expect([placed.clipIds.length, groups.size]).toEqual([want.length - clips.length, 1]);
    expect(placed.clipId).toMatch(/^clip_asset_t_v1_/);
  });

  it('gives a second drop of one asset in the same millisecond ids of its own', () => {
    const first = placeAssetClip(project([]), { ...request, editMode: 'overwrite' }, 7);
    if ('reason' in first) throw new Error(first.reason);
    const second = placeAssetClip({ ...project([]), clips: first.clips }, { ...request, timelineStartFrame: 70, editMode: 'overwrite' }, 7);
    if ('reason' in second) throw new Error(second.reason);
    expect(new Set(second.clips.map((clip) => clip.id)).size).toBe(2);
    expect(second.clipId).not.toBe(first.clipId);
  });

  it('swaps the edit mode while Command is held', () => {
    expect([dropEditMode('insert', false), dropEditMode('insert', true), dropEditMode('overwrite', false), dropEditMode('overwrite', true)]).toEqual([
      'insert',
      'overwrite',
      'overwrite',
      'insert',
    ]);
  });
});

describe('the panel as the drop target', () => {
  let mounted: Mounted | undefined;
  // happy-dom lays nothing out: the scroll area at the window's top left, rows 62 px high from
  // y 100 in display order (V2, V1, A1), lanes 1000 px wide from x 97.
  const width = vi.spyOn(HTMLElement.prototype, 'clientWidth', 'get').mockReturnValue(1200);
  const boxes = vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (this: HTMLElement) {
    const box = (left: number, top: number, w: number, h: number) => ({ left, top, width: w, height: h, right: left + w, bottom: top + h, x: left, y: top }) as DOMRect;
    if (this.classList.contains('timeline-scroll')) return box(0, 0, 1200, 400);
    const row = this.closest<HTMLElement>('.timeline-track');
    const index = row ? [...row.parentElement!.querySelectorAll('.timeline-track')].indexOf(row) : -1;
    if (this.classList.contains('timeline-track')) return box(0, 100 + index * 62, 1097, 62);
    if (this.classList.contains('track-lane')) return box(97, 100 + index * 62, 1000, 62);
    return box(0, 0, 0, 0);
  });
  afterEach(async () => {
    await mounted?.unmount();
    mounted = undefined;
  });
  afterAll(() => {
    width.mockRestore();
    boxes.mockRestore();
  });

  async function setUp(clips: readonly Clip[]) {
    const document = project(clips, [fixtureVideo]);
    const editor = createEditorSession(document, { now: () => 1, later: (task) => task() });
    // The root already holds an asset the import just brought in.
    const rootDocument = { ...document, assets: [fixtureVideo, sound] };
    const drop = createTimelineFinderDrop(editor, { currentDocument: () => rootDocument, now: () => 5 });
    mounted = await mount(withEditorActions(editor, <SessionTimelinePanel session={editor} revision={0} extra={{ finderDrop: drop }} />));
    const duration = Number(mounted.container.querySelector<HTMLElement>('.track-lane')!.dataset.canvasDurationFrames);
    return { editor, drop, duration, xOf: (frame: number) => 97 + (frame / duration) * 1000 };
  }

  it('finds the track and frame under a position, snapped to clip edges, and nothing off the tracks', async () => {
    const { editor, drop, xOf } = await setUp([videoClip('a', 0, 100)]);
    editor.view.snapEnabled = false;
    expect(drop.targetAt({ x: xOf(250), y: 180 })).toEqual({ trackId: 'v1', frame: 250, editMode: 'overwrite' });
    expect(drop.targetAt({ x: xOf(250), y: 230 })).toMatchObject({ trackId: 'a1', frame: 250 });
    // Over a row's header the drop lands at the row's start.
    expect(drop.targetAt({ x: 40, y: 120 })).toMatchObject({ trackId: 'v2', frame: 0 });
    expect(drop.targetAt({ x: xOf(250), y: 60 })).toBeUndefined();
    expect(drop.targetAt({ x: 1300, y: 180 })).toBeUndefined();
    editor.view.snapEnabled = true;
    expect(drop.targetAt({ x: xOf(102), y: 180 })?.frame).toBe(100);
    editor.view.sourceEditMode = 'insert';
    expect(drop.targetAt({ x: xOf(250), y: 180 })?.editMode).toBe('insert');
  });

  it('shows the landing marker while dragging and the pending block while importing', async () => {
    const { drop, xOf } = await setUp([]);
    await act(async () => drop.showPreview({ x: xOf(60), y: 180 }));
    const lanes = mounted!.container.querySelectorAll('.track-lane');
    expect([...lanes].map((lane) => lane.classList.contains('is-finder-drop-target'))).toEqual([false, true, false]);
    expect(lanes[1].querySelector('.timeline-finder-drop-marker')?.textContent).toBe('覆蓋：蓋掉底下的片段 · 2秒　按住 Ctrl 改成插入');
    // Near the start of the lanes the label goes right of the marker, elsewhere left of it.
    const labelRight = () => mounted!.container.querySelector('.timeline-finder-drop-label')!.classList.contains('is-right');
    expect(labelRight()).toBe(true);
    await act(async () => drop.showPreview({ x: xOf(300), y: 180 }));
    expect(labelRight()).toBe(false);
    await act(async () => drop.showPreview(null));
    expect(mounted!.container.querySelector('.timeline-finder-drop-marker')).toBeNull();

    await act(async () => drop.showPending({ trackId: 'a1', frame: 30, names: ['voice.wav', 'b.wav'] }));
    expect(lanes[2].querySelector('.timeline-finder-import')?.textContent).toBe('匯入中…（2 個檔案）voice.wav');
    await act(async () => drop.showPending(null));
    expect(mounted!.container.querySelector('.timeline-finder-import')).toBeNull();
  });

  it('places a clip of an asset the session has not seen yet and keeps that asset', async () => {
    const { editor, drop } = await setUp([]);
    expect(drop.placeClip({ assetId: sound.id, sourceInFrame: 0, sourceOutFrame: 300, trackId: 'v2', timelineStartFrame: 15, editMode: 'overwrite' })).toMatchObject({
      placed: false,
    });
    const placed = drop.placeClip({ assetId: sound.id, sourceInFrame: 0, sourceOutFrame: 300, trackId: 'a1', timelineStartFrame: 15, editMode: 'overwrite' });
    expect(placed).toEqual({ placed: true, endFrame: 315 });
    expect(editor.state.document.assets.map((asset) => asset.id)).toEqual([fixtureVideo.id, sound.id]);
    expect(spans(editor.state.document.clips as readonly Clip[])).toEqual(['a1:snd@15+300']);
  });

  it('places a dropped video with its sound as one undo step, both clips selected', async () => {
    const { editor } = await setUp([]);
    const drop = createTimelineFinderDrop(editor, { currentDocument: () => ({ ...editor.state.document, assets: [fixtureVideo, talk] }), now: () => 5 });
    const before = editor.state.document.clips;
    expect(drop.placeClip({ assetId: talk.id, sourceInFrame: 0, sourceOutFrame: 300, trackId: 'v1', timelineStartFrame: 0, editMode: 'insert' })).toEqual({
      placed: true,
      endFrame: 300,
    });
    expect(spans(editor.state.document.clips as readonly Clip[])).toEqual(['a1:new@0+300', 'v1:new@0+300']);
    expect([...editor.state.selectedClipIds].sort()).toEqual(['clip_asset_t_a1_5', 'clip_asset_t_v1_5']);
    editor.timeline.handleUndo();
    expect(editor.state.document.clips).toEqual(before);
  });
});
