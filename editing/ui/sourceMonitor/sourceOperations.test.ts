import { describe, expect, it } from 'vitest';
import type { Asset } from '../../../project/ui/model/assets.ts';
import { createNewProject } from '../../../project/ui/model/document.ts';
import { newTrack } from '../../../project/ui/model/tracks.ts';
import { createEditorSession } from '../editor/editorSession.ts';
import { makeClip } from '../timeline/ops/fixtures.ts';
import type { Clip } from '../timeline/ops/types.ts';
import { createSourceOperations } from './sourceOperations.ts';

const cam: Asset = { id: 'cam', type: 'video', name: 'cam.mp4', path: '/m/cam.mp4', fps: 30, durationFrames: 300 };
const song: Asset = { id: 'song', type: 'audio', name: 'song.wav', path: '/m/song.wav', fps: 30, durationFrames: 600 };
const srt: Asset = { id: 'srt', type: 'subtitle', name: 'a.srt', path: '/m/a.srt', fps: 30, durationFrames: 90 };

function editor(clips: readonly Clip[] = []) {
  const document = { ...createNewProject(new Date(0)), tracks: ['v6', 'v1', 'a1'].map(newTrack), assets: [cam, song, srt], clips };
  const session = createEditorSession(document, { now: () => 1_700_000_000_000 });
  const selected: string[] = [];
  const source = createSourceOperations(session, { selectAsset: (id) => selected.push(id) });
  return { session, source, selected };
}

describe('the source monitor', () => {
  it('opens a video on frame 1 with its whole length, and restores a marked range and frame when it comes back', () => {
    const { session, source, selected } = editor();
    source.handleOpenAssetInSource(cam);
    expect(source.state).toMatchObject({ sourceAssetId: 'cam', sourceFrame: 1, sourceInFrame: 0, sourceOutFrame: 300 });
    expect(session.view.monitorMode).toBe('source');
    source.handleSourceRangeChange({ inFrame: 30, outFrame: 90 });
    source.handleOpenAssetInSource(song);
    expect(source.state).toMatchObject({ sourceAssetId: 'song', sourceInFrame: 0, sourceOutFrame: 600 });
    source.handleOpenAssetInSource(cam);
    expect(source.state).toMatchObject({ sourceAssetId: 'cam', sourceFrame: 1, sourceInFrame: 30, sourceOutFrame: 90 });
    expect(selected).toEqual(['cam', 'song', 'cam']);
  });

  it('keeps subtitles out and clamps ranges to the asset', () => {
    const { session, source } = editor();
    source.handleOpenAssetInSource(srt);
    expect([session.state.statusTone, session.state.statusMessage]).toEqual(['error', '字幕素材不能放進 Source Monitor；請選 video、audio 或 image。']);
    expect(() => source.setSourceSelection(srt)).toThrow('字幕素材不能放進 Source Monitor。');
    source.handleOpenAssetInSource(cam);
    source.handleSourceRangeChange({ inFrame: -20, outFrame: 5000 });
    expect(source.state).toMatchObject({ sourceInFrame: 0, sourceOutFrame: 300 });
  });

  it('matches the frame under the playhead from the topmost clip and selects it with its partners', () => {
    const { session, source } = editor([
      makeClip('low', 'v1', 0, 100, 200, { assetId: 'cam' }),
      makeClip('top', 'v6', 0, 40, 100, { assetId: 'cam', linkGroupId: 'g' }),
      makeClip('snd', 'a1', 0, 40, 100, { assetId: 'cam', linkGroupId: 'g' }),
    ]);
    session.state.playheadFrame = 10;
    source.handleMatchFrameAtPlayhead();
    expect(session.state.statusMessage).toBe('已 Match Frame：cam.mp4 frame 50');
    expect(source.state).toMatchObject({ sourceInFrame: 40, sourceOutFrame: 100, sourceFrame: 50 });
    expect([...session.state.selectedClipIds].sort()).toEqual(['snd', 'top']);
  });

  it('opens a clip at the source frame under the pointer at its speed, never past its out point', () => {
    const { session, source } = editor([makeClip('c', 'v1', 100, 30, 90, { assetId: 'cam', speed: 2 })]);
    source.handleOpenClipInSource('c', 110);
    expect(source.state).toMatchObject({ sourceFrame: 50, sourceInFrame: 30, sourceOutFrame: 90 });
    expect(session.state.statusMessage).toBe('已在 Source 打開：cam.mp4（In／Out＝這段用到的範圍）');
    source.handleOpenClipInSource('c', 500);
    expect(source.state.sourceFrame).toBe(89);
    source.handleOpenClipInSource('missing', 0);
    expect(session.state.statusMessage).toBe('這個片段沒有可以在 Source 打開的素材。');
  });
});
