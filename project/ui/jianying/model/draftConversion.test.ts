import { describe, expect, it } from 'vitest';
import type { Asset } from '../../model/assets.ts';
import type { Clip } from '../../model/clip.ts';
import { createNewProject, type ProjectDocument } from '../../model/document.ts';
import { convertJianyingPlan } from './draftConversion.ts';
import type { JianyingMedium, JianyingPlan, JianyingSegment } from './draftReader.ts';

const NOW = new Date(1_700_000_000_000);
const video: Asset = { id: 'asset_v', type: 'video', name: 'a.mp4', path: '/m/a.mp4', sourcePath: '/m/a.mp4', fps: 30, durationFrames: 300 };
const still: Asset = { id: 'asset_i', type: 'image', name: 'p.png', path: '/m/p.png', sourcePath: '/m/p.png', fps: 30, durationFrames: 150 };
const song: Asset = { id: 'asset_s', type: 'audio', name: 's.wav', path: '/m/s.wav', sourcePath: '/m/s.wav', fps: 30, durationFrames: 900 };
const MEDIA: readonly JianyingMedium[] = [
  { id: 'v', kind: 'video', path: '/m/a.mp4', name: 'a' },
  { id: 'i', kind: 'image', path: '/m/p.png', name: 'p' },
  { id: 's', kind: 'audio', path: '/m/s.wav', name: 's' },
  { id: 'gone', kind: 'video', path: '/m/gone.mp4', name: 'gone.mp4' },
];
const assets = [video, still, song];
const assetFor = (medium: JianyingMedium) => assets.find((asset) => asset.sourcePath === medium.path);

function segment(parts: Partial<JianyingSegment> = {}): JianyingSegment {
  return {
    trackIndex: 0,
    trackKind: 'video',
    startSeconds: 0,
    durationSeconds: 2,
    sourceStartSeconds: 0,
    sourceDurationSeconds: 2,
    speed: 1,
    volume: 1,
    opacity: 1,
    scale: 1,
    x: 0,
    y: 0,
    rotation: 0,
    mediaId: 'v',
    ...parts,
  };
}

function plan(segments: readonly JianyingSegment[], canvas = { width: 3840, height: 2160 }): JianyingPlan {
  return { canvas, fps: 30, durationSeconds: 0, media: MEDIA, segments, skipped: {}, warnings: [] };
}

function project(clips: readonly Clip[] = []): ProjectDocument {
  return { ...createNewProject(new Date(0)), assets: [...assets], clips };
}

const added = (result: { readonly project: ProjectDocument }) => result.project.clips.filter((clip) => clip.id.startsWith('jy_'));

describe('converting a draft plan into the project', () => {
  it('places the segments after the last clip: a segment at 0 s lands on frame 300', () => {
    const last: Clip = { id: 'c', assetId: 'asset_v', trackId: 'v1', timelineStartFrame: 200, sourceInFrame: 0, sourceOutFrame: 100, label: 'c', source: 'user' };
    const result = convertJianyingPlan(project([last]), plan([segment(), segment({ startSeconds: 1.5, sourceStartSeconds: 1 })]), assetFor, NOW);
    expect(added(result).map((clip) => [clip.id, clip.trackId, clip.timelineStartFrame, clip.sourceInFrame, clip.sourceOutFrame, clip.label])).toEqual([
      ['jy_1700000000000_0', 'v1', 300, 0, 60, 'a.mp4'],
      ['jy_1700000000000_1', 'v1', 345, 30, 90, 'a.mp4'],
    ]);
    expect(result.project.updatedAt).toBe(NOW.toISOString());
    expect(result).toMatchObject({ visualCount: 2, audioCount: 0, textCount: 0, missing: [], warnings: [] });
  });

  it('carries the speed: 2 plays twice the source, 8 is clamped to 4 and counted', () => {
    const result = convertJianyingPlan(
      project(),
      plan([segment({ speed: 2 }), segment({ speed: 8, startSeconds: 2 }), segment({ speed: 0.333333, startSeconds: 4 })]),
      assetFor,
      NOW,
    );
    expect(added(result).map((clip) => [clip.speed, clip.sourceOutFrame])).toEqual([
      [2, 120],
      [4, 240],
      [0.3333, 20],
    ]);
    expect(result.warnings).toEqual(['有 1 個片段的速度超出 0.25～4 倍，已調到範圍邊緣。']);
  });

  it('keeps a video inside its length and an image at speed 1 from its start', () => {
    const result = convertJianyingPlan(
      project(),
      plan([segment({ sourceStartSeconds: 9, durationSeconds: 5 }), segment({ mediaId: 'i', speed: 3, sourceStartSeconds: 4 })]),
      assetFor,
      NOW,
    );
    expect(added(result).map((clip) => [clip.assetId, clip.sourceInFrame, clip.sourceOutFrame, clip.speed])).toEqual([
      ['asset_v', 270, 300, undefined],
      ['asset_i', 0, 60, undefined],
    ]);
  });

  it('leaves out the seventh visual track and the fifth audio track and says so', () => {
    const visual = [0, 1, 2, 3, 4, 5, 6].map((index) => segment({ trackIndex: index }));
    const sound = [7, 8, 9, 10, 11].map((index) => segment({ trackIndex: index, trackKind: 'audio', mediaId: 's' }));
    const result = convertJianyingPlan(project(), plan([...visual, ...sound]), assetFor, NOW);
    expect(added(result).map((clip) => clip.trackId)).toEqual(['v1', 'v2', 'v3', 'v4', 'v5', 'v6', 'a1', 'a2', 'a3', 'a4']);
    expect(result.project.tracks.map((track) => track.id).sort()).toEqual(['a1', 'a2', 'a3', 'a4', 'v1', 'v2', 'v3', 'v4', 'v5', 'v6']);
    expect(result.warnings).toEqual(['有 2 個片段因為軌道不夠（畫面最多 6 軌、聲音最多 4 軌）沒有匯入。']);
    expect(result).toMatchObject({ visualCount: 6, audioCount: 4 });
  });

  it('passes over locked tracks', () => {
    const locked = { ...project(), tracks: project().tracks.map((track) => (track.id === 'v1' ? { ...track, locked: true } : track)) };
    const result = convertJianyingPlan(locked, plan([segment({ trackIndex: 0 }), segment({ trackIndex: 1 })]), assetFor, NOW);
    expect(added(result).map((clip) => clip.trackId)).toEqual(['v2', 'v3']);
    expect(result.project.tracks.find((track) => track.id === 'v1')?.locked).toBe(true);
  });

  it('makes a title clip at x 0.5, y −0.5 → 75 % / 75 %, over one subtitle asset', () => {
    const texts = [
      segment({
        trackIndex: 3,
        mediaId: undefined,
        text: '第一行很長很長很長很長很長很長很長很長很長很長很長很長很長很長很長很長很長很長很長很長很長\n第二行',
        x: 0.5,
        y: -0.5,
        textSize: 10,
      }),
      segment({ trackIndex: 3, mediaId: undefined, text: '白字', durationSeconds: 3, textColor: '#ff0080' }),
    ];
    const result = convertJianyingPlan(project(), plan(texts, { width: 1080, height: 1920 }), assetFor, NOW);
    const [first, second] = added(result);
    expect(first).toMatchObject({ assetId: 'asset_jianying_1700000000000', trackId: 'v1', sourceInFrame: 0, sourceOutFrame: 60, source: 'user' });
    expect(first?.label).toHaveLength(40);
    expect(first?.textStyle).toMatchObject({ xPercent: 75, yPercent: 75, widthPercent: 82, fontSize: 116, fontWeight: '800', color: '#ffffff', align: 'center' });
    // A JianYing text has nothing behind it: no background colour, and the box ready but off.
    expect(first?.textStyle).toMatchObject({
      backgroundColor: 'transparent',
      backgroundBox: { enabled: false, color: '#000000', opacity: 0.62, borderRadius: 10, paddingX: 14, paddingY: 8 },
    });
    expect(second?.textStyle).toMatchObject({ xPercent: 50, yPercent: 50, fontSize: 128, color: '#ff0080' });
    // Sizes follow the project's canvas, not the draft's: 64 px a 1080-line height on 360 lines.
    const small = { ...project(), styleGuide: { ...project().styleGuide, canvasSize: { width: 640, height: 360 } } };
    expect(added(convertJianyingPlan(small, plan(texts.slice(1), { width: 1920, height: 1080 }), assetFor, NOW))[0]?.textStyle).toMatchObject({ fontSize: 21 });
    expect(result.project.assets.at(-1)).toEqual({
      id: 'asset_jianying_1700000000000',
      type: 'subtitle',
      name: '剪映字幕',
      path: '剪映字幕',
      durationFrames: 90,
      fps: 30,
      storage: 'referenced',
      importedAt: NOW.toISOString(),
    });
    expect(result).toMatchObject({ visualCount: 0, textCount: 2 });
  });

  it('moves, turns and fades clips on video tracks only, and sets the volume', () => {
    const moved = segment({ x: 0.25, y: 0.5, rotation: 12.345, scale: 1.23456, opacity: 0.5, volume: 3 });
    const result = convertJianyingPlan(project(), plan([moved, segment({ trackIndex: 1, trackKind: 'audio', mediaId: 's', x: 0.5, volume: 0.5 })]), assetFor, NOW);
    const [picture, sound] = added(result);
    expect(picture?.transform).toEqual({ scale: 1.2346, xPercent: 12.5, yPercent: -25, rotation: 12.35, opacity: 0.5 });
    expect(picture?.audio).toEqual({ volume: 2, pan: 0 });
    expect(sound).toMatchObject({ trackId: 'a1', audio: { volume: 0.5, pan: 0 } });
    expect(sound?.transform).toBeUndefined();
  });

  it('lists each missing medium once and adds no track for it', () => {
    const result = convertJianyingPlan(
      project(),
      plan([segment({ mediaId: 'gone', trackIndex: 1 }), segment({ mediaId: 'gone', trackIndex: 1 }), segment({ trackIndex: 0 })]),
      assetFor,
      NOW,
    );
    expect(result.missing).toEqual(['gone.mp4']);
    expect(added(result).map((clip) => clip.trackId)).toEqual(['v1']);
    expect(result.project.tracks.map((track) => track.id)).not.toContain('v2');
  });

  it('warns when a project with clips has another canvas than the draft', () => {
    const last: Clip = { id: 'c', assetId: 'asset_v', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 30, label: 'c', source: 'user' };
    const narrow = { width: 1080, height: 1920 };
    expect(convertJianyingPlan(project([last]), plan([segment()], narrow), assetFor, NOW).warnings).toEqual([
      '剪映專案的畫布是 1080×1920，和目前專案（3840×2160）不同，位置與大小是照目前畫布比例換算。',
    ]);
    expect(convertJianyingPlan(project(), plan([segment()], narrow), assetFor, NOW).warnings).toEqual([]);
  });
});
