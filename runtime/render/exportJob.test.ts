import { describe, expect, it } from 'vitest';
import type { Clip } from '../../project/ui/model/clip.ts';
import type { Track } from '../../project/ui/model/tracks.ts';
import { encodeChoice, gifSize } from './exportFormats.ts';
import { exportJobOf, exportPlanOf, missingMedia, spreadOverlappingClips, type ExportRequestFields } from './exportJob.ts';
import { overlayConfigFor } from './titleCards.ts';
import { verificationOf, type ProbeResult } from './verifyOutput.ts';

const project = (fields: Record<string, unknown> = {}) => ({
  fps: 25,
  styleGuide: { aspectRatio: '9:16' },
  tracks: [{ id: 'v1', type: 'video', name: 'v1' }],
  assets: [{ id: 'a', type: 'video', name: '街景.mp4', path: '/media/a.mp4', fps: 25, durationFrames: 500, width: 1080, height: 1920 }],
  clips: [
    { id: 'c1', assetId: 'a', trackId: 'v1', timelineStartFrame: 10, sourceInFrame: 0, sourceOutFrame: 50 },
    { id: 'c2', assetId: 'a', trackId: 'v1', timelineStartFrame: 100, sourceInFrame: 0, sourceOutFrame: 100 },
  ],
  ...fields,
});
const ask = (fields: Partial<ExportRequestFields>): ExportRequestFields => ({
  project: project(),
  target: 'full_timeline',
  format: 'mp4',
  options: {},
  outputPath: '/out/x.mp4',
  ...fields,
});

describe('exportJobOf', () => {
  it.each([
    { name: 'full timeline', fields: {}, range: [0, 200] },
    { name: 'In/Out range', fields: { target: 'timeline_range' as const, inFrame: 20, outFrame: 120 }, range: [20, 120] },
    { name: 'selected clip alone', fields: { target: 'selected_clip' as const, clipId: 'c1' }, range: [10, 60], clips: ['c1'] },
  ])('$name covers its frames', ({ fields, range, clips }) => {
    const job = exportJobOf(ask(fields));
    expect([job.startFrame, job.endFrame]).toEqual(range);
    expect(job.canvas).toEqual({ width: 1080, height: 1920 });
    if (clips) expect(job.document.clips.map((clip) => clip.id)).toEqual(clips);
  });

  it.each([
    { name: 'a relative output path', fields: { outputPath: 'x.mp4' }, message: '輸出位置必須是完整路徑' },
    { name: 'an unknown format', fields: { format: 'webm' as never }, message: '不支援的輸出格式：webm' },
    { name: 'a reversed range', fields: { target: 'timeline_range' as const, inFrame: 50, outFrame: 20 }, message: '輸出範圍不正確' },
    { name: 'a fractional range', fields: { target: 'timeline_range' as const, inFrame: 10.5, outFrame: 20 }, message: '輸出範圍不正確' },
    { name: 'an unknown clip', fields: { target: 'selected_clip' as const, clipId: 'x' }, message: '找不到要輸出的片段' },
    { name: 'an empty timeline', fields: { project: project({ clips: [] }) }, message: '時間軸沒有內容' },
    { name: 'no project', fields: { project: 'text' }, message: '輸出需要專案資料' },
  ])('refuses $name', ({ fields, message }) => {
    expect(() => exportJobOf(ask(fields))).toThrow(message);
  });

  it('names media that is not on disk, only for clips in the range', () => {
    const job = exportJobOf(ask({ target: 'timeline_range', inFrame: 0, outFrame: 50 }));
    expect(missingMedia(job, () => false)).toEqual([['街景.mp4', '/media/a.mp4']]);
    expect(missingMedia(job, () => true)).toEqual([]);
    const web = project({ assets: [{ id: 'a', type: 'video', name: 'web', path: 'https://example.com/a.mp4', fps: 25, durationFrames: 500 }] });
    expect(missingMedia(exportJobOf(ask({ project: web })), () => true)).toEqual([['web', 'https://example.com/a.mp4']]);
  });
});

describe('spreadOverlappingClips', () => {
  const track = (id: string, type = 'video') => ({ id, type, name: id, solo: false }) as Track;
  const at = (id: string, trackId: string, start: number, length: number) =>
    ({ id, assetId: 'a', trackId, timelineStartFrame: start, sourceInFrame: 0, sourceOutFrame: length, label: id, source: 'user' }) as Clip;

  it.each([
    { name: 'clips one after another stay', clips: [at('a', 'v1', 0, 10), at('b', 'v1', 10, 10)], tracks: ['v1', 'a1'], moved: {} },
    {
      name: 'a clip over another goes to a track right above',
      clips: [at('title', 'v1', 0, 60), at('sticker', 'v1', 0, 60), at('later', 'v1', 60, 10)],
      tracks: ['v1+1', 'v1', 'a1'],
      moved: { sticker: 'v1+1' },
    },
    {
      name: 'three at once take two extra tracks, the later one higher',
      clips: [at('a', 'v1', 0, 30), at('b', 'v1', 5, 30), at('c', 'v1', 10, 30)],
      tracks: ['v1+2', 'v1+1', 'v1', 'a1'],
      moved: { b: 'v1+1', c: 'v1+2' },
    },
  ])('$name', ({ clips, tracks, moved }) => {
    const document = { tracks: [track('v1'), track('a1', 'audio')], clips };
    const spread = spreadOverlappingClips(document);
    expect(spread.tracks.map((entry) => entry.id)).toEqual(tracks);
    for (const clip of spread.clips) expect(clip.trackId, clip.id).toBe((moved as Record<string, string>)[clip.id] ?? 'v1');
    if (Object.keys(moved).length === 0) expect(spread).toBe(document);
  });
});

describe('exportPlanOf', () => {
  it('plans the range at the full canvas, keeping the viewing simulation only with matchPreview', () => {
    const matched = exportPlanOf(exportJobOf(ask({ target: 'timeline_range', inFrame: 20, outFrame: 120 })), {});
    expect([matched.renderWidth, matched.renderHeight, matched.duration]).toEqual([1080, 1920, 4]);
    expect(matched.viewTarget).toBe('mac');
    const plain = exportPlanOf(exportJobOf(ask({ options: { matchPreview: false } })), {});
    expect(plain).not.toHaveProperty('viewTarget');
    expect(plain).not.toHaveProperty('showOverRange');
  });

  it('plans a GIF at its own size, 540 wide', () => {
    const job = exportJobOf(ask({ format: 'gif', project: project({ styleGuide: { aspectRatio: '16:9', canvasSize: { width: 1920, height: 1080 } } }) }));
    expect(job.outputSize).toEqual({ width: 540, height: 304 });
    const plan = exportPlanOf(job, {});
    expect([plan.renderWidth, plan.renderHeight]).toEqual([540, 304]);
    expect(gifSize({ width: 1080, height: 1920 })).toEqual({ width: 540, height: 960 });
  });
});

describe('encodeChoice', () => {
  it.each([
    { format: 'mp4', codec: undefined, hdr: undefined, want: { video: 'h264', hasAudio: true } },
    { format: 'mp4', codec: 'av1', hdr: undefined, want: { video: 'av1', hasAudio: true } },
    { format: 'mp4', codec: 'prores', hdr: undefined, want: { video: 'h264' } },
    { format: 'mp4', codec: 'h264', hdr: 'pq', want: { video: 'hevc', hdr: 'pq' } },
    { format: 'mov', codec: 'h264', hdr: 'hlg', want: { video: 'prores', hdr: 'hlg' } },
    { format: 'gif', codec: 'h264', hdr: 'pq', want: { video: 'gif', hasAudio: false } },
    { format: 'wav', codec: 'h264', hdr: undefined, want: { format: 'wav', hasAudio: true } },
  ] as const)('$format with $codec (HDR $hdr)', ({ format, codec, hdr, want }) => {
    expect(encodeChoice(format, codec, 'high', hdr)).toMatchObject(want);
  });
});

describe('overlayConfigFor', () => {
  const title = (fields: Record<string, unknown>) =>
    ({
      id: 't',
      assetId: 'a',
      trackId: 'v1',
      timelineStartFrame: 0,
      sourceInFrame: 0,
      sourceOutFrame: 30,
      label: 't',
      source: 'user',
      text: '你好',
      ...fields,
    }) as unknown as Clip;

  it('passes only values of the types the overlay tool reads, and the canvas as whole numbers', () => {
    const config = overlayConfigFor(
      title({
        textStyle: { fontSize: '40', fontWeight: 700, color: '#ff0000', strokes: [{ width: 3, color: 1 }], shadow: { blur: 'x', opacity: 0.5 }, xPercent: 30 },
        textRuns: [{ startOffset: 0.4, endOffset: 1, style: { color: '#00ff00', fontSize: 50, rotation: 4 } }, { startOffset: 0, style: { color: '#fff' } }, 'bad'],
      }),
      { width: 1920.4, height: 1080 },
      '/w/t.png',
    );
    const style = config.style as Record<string, unknown>;
    expect(config).toMatchObject({ width: 1920, height: 1080, text: '你好', outputPath: '/w/t.png' });
    expect(style).not.toHaveProperty('fontSize');
    expect(style.fontWeight).toBe('700');
    expect(style.xPercent).toBe(30);
    expect(style.strokes).toEqual([{ width: 3 }]);
    expect(style.shadow).toEqual({ opacity: 0.5 });
    expect(style).not.toHaveProperty('backgroundColor');
    expect(config.textRuns).toEqual([{ startOffset: 0, endOffset: 1, style: { color: '#00ff00', fontSize: 50 } }]);
  });
});

describe('verificationOf', () => {
  const choice = encodeChoice('mp4', 'h264', 'high', undefined);
  const expected = { choice, width: 320, height: 180, fps: 30, durationSeconds: 4, frameSeconds: 1 / 30 };
  const probe = (fields: { width?: number; fps?: string; duration?: string; audio?: boolean; codec?: string }): ProbeResult => ({
    format: { format_name: 'mov,mp4,m4a,3gp,3g2,mj2', duration: fields.duration ?? '4.02' },
    streams: [
      { codec_type: 'video', codec_name: fields.codec ?? 'h264', width: fields.width ?? 320, height: 180, avg_frame_rate: fields.fps ?? '30/1' },
      ...(fields.audio === false ? [] : [{ codec_type: 'audio', codec_name: 'aac', sample_rate: '48000', channels: 2 }]),
    ],
  });
  it.each([
    { name: 'everything as asked', fields: {}, level: 'ok', failed: [] },
    { name: 'another size', fields: { width: 318 }, level: 'warn', failed: ['size'] },
    { name: 'another rate', fields: { fps: '25/1' }, level: 'warn', failed: ['frameRate'] },
    { name: 'two frames short', fields: { duration: '3.933' }, level: 'warn', failed: ['duration'] },
    { name: 'no sound', fields: { audio: false }, level: 'warn', failed: ['audio'] },
    { name: 'another codec', fields: { codec: 'mpeg4' }, level: 'error', failed: ['container'] },
  ])('$name: $level', ({ fields, level, failed }) => {
    const result = verificationOf(probe(fields), expected);
    expect(result.level).toBe(level);
    expect(result.checks.filter((check) => !check.ok).map((check) => check.id)).toEqual(failed);
    for (const check of result.checks) expect(check.label).toMatch(/[\u4e00-\u9fff]/);
  });
});
