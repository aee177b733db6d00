import { execFileSync, spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { normalizeProjectDocument } from '../../project/ui/model/document.ts';
import { prepareRenderProject } from '../../pages/ui/render/index.ts';
import { textSoundEndpoints } from '../scripts/text-sounds.mjs';
import { runExport, type ExportRequest } from './runExport.ts';
import { makeMovie, probe, testTools, twoClipProject } from './testMedia.ts';

const tools = testTools();
let folder = '';

beforeAll(() => {
  folder = mkdtempSync(join(tmpdir(), 'korvel-export-'));
});
afterAll(() => {
  if (folder) rmSync(folder, { recursive: true, force: true });
});

function request(fields: Partial<ExportRequest> & Pick<ExportRequest, 'format'>, name: string): ExportRequest {
  return {
    project: twoClipProject(folder),
    target: 'full_timeline',
    options: {},
    outputPath: join(folder, 'out', name),
    workDir: join(folder, 'work', name),
    tools,
    ...fields,
  };
}

function run(req: ExportRequest, signal = new AbortController().signal, progress: number[] = []) {
  return runExport(req, { onProgress: (percent) => progress.push(percent), signal });
}

/** RGB of one pixel of a frame of the file. */
function pixel(path: string, seconds: number, x: number, y: number): readonly number[] {
  const raw = execFileSync('ffmpeg', [
    '-v',
    'error',
    '-ss',
    String(seconds),
    '-i',
    path,
    '-frames:v',
    '1',
    '-vf',
    `crop=2:2:${x}:${y}`,
    '-f',
    'rawvideo',
    '-pix_fmt',
    'rgb24',
    '-',
  ]);
  return [...raw.subarray(0, 3)];
}

/** The loudest sample of the file's sound in dB (-91 for digital silence). */
function maxVolume(path: string): number {
  const { stderr } = spawnSync('ffmpeg', ['-hide_banner', '-i', path, '-af', 'volumedetect', '-vn', '-f', 'null', '-'], { encoding: 'utf8' });
  const match = /max_volume: (-?[\d.]+|-inf) dB/.exec(stderr);
  return match && match[1] !== '-inf' ? Number(match[1]) : -Infinity;
}

const FULL_SECONDS = 118 / 30;

describe('runExport', () => {
  it.each([
    { format: 'mp4', codec: undefined, video: 'h264', size: [320, 180], fps: 30, audio: 'aac', pixFmt: 'yuv420p' },
    { format: 'mp4', codec: 'hevc', video: 'hevc', size: [320, 180], fps: 30, audio: 'aac', pixFmt: 'yuv420p' },
    { format: 'mp4', codec: 'av1', video: 'av1', size: [320, 180], fps: 30, audio: 'aac', pixFmt: 'yuv420p' },
    { format: 'mov', codec: 'prores', video: 'prores', size: [320, 180], fps: 30, audio: 'pcm_s24le', pixFmt: 'yuv422p10le' },
    { format: 'gif', codec: undefined, video: 'gif', size: [320, 180], fps: 12, audio: undefined, pixFmt: undefined },
    { format: 'wav', codec: undefined, video: undefined, size: undefined, fps: 30, audio: 'pcm_s24le', pixFmt: undefined },
    { format: 'mp3', codec: undefined, video: undefined, size: undefined, fps: 30, audio: 'mp3', pixFmt: undefined },
  ] as const)('writes $format ($video) of the crossfade and picture-in-picture timeline', { timeout: 120_000 }, async (c) => {
    const progress: number[] = [];
    const result = await run(request({ format: c.format, options: { codec: c.codec } }, `full-${c.video ?? c.format}.${c.format}`), undefined, progress);
    const file = probe(result.outputPath);
    expect(result.verification.level, JSON.stringify(result.verification)).toBe('ok');
    expect(result.gpuFallback).toBe(false);
    expect(Math.abs(file.duration - FULL_SECONDS)).toBeLessThanOrEqual(1 / c.fps + 1e-3);
    if (c.video) {
      expect(file.video).toMatchObject({ codec: c.video, width: c.size?.[0], height: c.size?.[1] });
      expect(file.video?.fps).toBeCloseTo(c.fps, 2);
      if (c.pixFmt) expect(file.video?.pixFmt).toBe(c.pixFmt);
    } else {
      expect(file.video).toBeUndefined();
    }
    if (c.audio) expect(file.audio).toEqual({ codec: c.audio, sampleRate: 48000, channels: 2 });
    else expect(file.audio).toBeUndefined();
    if (c.video === 'prores') expect(file.video?.profile).toBe('HQ');
    if (c.video === 'hevc') expect(file.video?.tag).toBe('hvc1');
    expect(progress[progress.length - 1]).toBe(100);
    expect(progress).toEqual([...progress].sort((a, b) => a - b));
  });

  it('writes an HDR project as 10-bit HEVC tagged with its transfer, and brings loudness to -14 LUFS', { timeout: 120_000 }, async () => {
    const hdr = await run(request({ format: 'mp4', project: { ...twoClipProject(folder), colorStandard: { transfer: 'pq' } } }, 'hdr.mp4'));
    expect(hdr.verification.level).toBe('ok');
    const tags = execFileSync(
      'ffprobe',
      ['-v', 'error', '-select_streams', 'v', '-show_entries', 'stream=codec_name,pix_fmt,color_transfer,color_primaries', '-of', 'csv=p=0', hdr.outputPath],
      {
        encoding: 'utf8',
      },
    );
    expect(tags.trim()).toBe('hevc,yuv420p10le,smpte2084,bt2020');

    const normalised = await run(request({ format: 'wav', options: { loudnorm: true } }, 'loud.wav'));
    const { stderr } = spawnSync('ffmpeg', ['-hide_banner', '-i', normalised.outputPath, '-af', 'ebur128', '-f', 'null', '-'], { encoding: 'utf8' });
    const integrated = Number(/I:\s+(-?[\d.]+) LUFS\s*\n\s*Threshold/.exec(stderr)?.[1]);
    expect(Math.abs(integrated - -14)).toBeLessThan(2);
  });

  it('draws the picture-in-picture over the main picture', { timeout: 120_000 }, async () => {
    const { outputPath } = await run(request({ format: 'mp4' }, 'look.mp4'));
    const pipCentre = { x: Math.round(160 + 0.3 * 320), y: Math.round(90 - 0.25 * 180) };
    // testsrc (the inset's source) has a white border column at its left edge; the main picture
    // under the inset's place at 1 s is testsrc2's colour bars.
    const withInset = pixel(outputPath, 1, pipCentre.x, pipCentre.y);
    const withoutInset = pixel(outputPath, 3, pipCentre.x, pipCentre.y);
    expect(withInset).not.toEqual(withoutInset);
  });

  it('exports an In/Out range and a selected clip with their own lengths', { timeout: 120_000 }, async () => {
    const range = await run(request({ format: 'mp4', target: 'timeline_range', inFrame: 30, outFrame: 75 }, 'range.mp4'));
    expect(range.verification.level).toBe('ok');
    expect(Math.abs(probe(range.outputPath).duration - 1.5)).toBeLessThanOrEqual(1 / 30 + 1e-3);

    const clip = await run(request({ format: 'mp4', target: 'selected_clip', clipId: 'pip' }, 'clip.mp4'));
    expect(Math.abs(probe(clip.outputPath).duration - 1.5)).toBeLessThanOrEqual(1 / 30 + 1e-3);
    // Only the inset is drawn: its own place has picture, the corner where V1 would show is black.
    expect(pixel(clip.outputPath, 0.5, 4, 170).every((channel) => channel < 24)).toBe(true);
  });

  // The engine encodes an SDR picture itself in one run; an HDR one goes through its intermediate
  // movies, encoded by FFmpeg in slices that are joined.
  it.each([
    { name: 'long.mov', colorStandard: undefined, encoded: 1 },
    { name: 'long-hdr.mov', colorStandard: { transfer: 'pq' }, encoded: 2 },
  ])('writes a timeline longer than one slice ($name) as one file of the exact length', { timeout: 120_000 }, async (c) => {
    const project = { ...twoClipProject(folder, { width: 320, height: 180 }, 9), ...(c.colorStandard ? { colorStandard: c.colorStandard } : {}) };
    const result = await run(request({ format: 'mov', project }, c.name));
    expect(result.verification.level, JSON.stringify(result.verification)).toBe('ok');
    expect(readdirSync(join(folder, 'work', c.name)).filter((name) => name.endsWith('.encoded.mov'))).toHaveLength(c.encoded);
    const frames = execFileSync(
      'ffprobe',
      ['-v', 'error', '-count_frames', '-select_streams', 'v', '-show_entries', 'stream=nb_read_frames', '-of', 'csv=p=0', result.outputPath],
      { encoding: 'utf8' },
    );
    expect(Number(frames)).toBe(2 * Math.round(270 * 0.66));
  });

  it('names in the output checks what the engine left out of the picture', { timeout: 60_000 }, async () => {
    const project = twoClipProject(folder);
    const clips = (project.clips as Record<string, unknown>[]).map((clip) =>
      clip.id === 'second' ? { ...clip, transition: { type: 'page-curl', durationFrames: 10, alignment: 'center' } } : clip,
    );
    const result = await run(request({ format: 'mp4', project: { ...project, clips } }, 'left-out.mp4'));
    expect(result.verification.level).toBe('warn');
    expect(result.verification.checks.filter((check) => !check.ok)).toEqual([
      expect.objectContaining({ id: 'leftOut', label: '畫面效果', detail: expect.stringContaining('page-curl') }),
    ]);
  });

  it('exports a built-in plug-in transition as itself, with nothing named as left out', { timeout: 60_000 }, async () => {
    const project = twoClipProject(folder);
    const clips = (project.clips as Record<string, unknown>[]).map((clip) =>
      clip.id === 'second' ? { ...clip, transition: { type: 'wipe', durationFrames: 10, alignment: 'center', params: { direction: 'right' } } } : clip,
    );
    const result = await run(request({ format: 'mp4', project: { ...project, clips } }, 'wipe.mp4'));
    expect(result.verification.checks.filter((check) => check.id === 'leftOut')).toEqual([]);
  });

  it('stops at cancel: AbortError, every child gone, no file left', { timeout: 120_000 }, async () => {
    const project = twoClipProject(folder, { width: 1280, height: 720 }, 8);
    const controller = new AbortController();
    const req = request({ format: 'mov', project }, 'cancelled.mov');
    const pending = run(req, controller.signal, []);
    // Cancel once the engine has started on the picture.
    const deadline = Date.now() + 60_000;
    const started = () => ['slice-0.plan.json', 'picture.plan.json'].some((name) => existsSync(join(req.workDir, name)));
    while (!started() && Date.now() < deadline) await new Promise((resolve) => setTimeout(resolve, 20));
    controller.abort();
    await expect(pending).rejects.toMatchObject({ name: 'AbortError' });
    expect(existsSync(req.outputPath)).toBe(false);
    expect(readdirSync(join(folder, 'out')).filter((name) => name.includes('cancelled'))).toEqual([]);
    const running = execFileSync('ps', ['-eo', 'args'], { encoding: 'utf8' });
    expect(running).not.toContain(req.workDir);
  });

  it('never replaces a file that took the output name: the export gets the next free name', { timeout: 60_000 }, async () => {
    const req = request({ format: 'wav' }, 'taken.wav');
    mkdirSync(join(folder, 'out'), { recursive: true });
    writeFileSync(req.outputPath, 'the user’s own recording');
    const result = await run(req);
    expect(result.outputPath).toBe(join(folder, 'out', 'taken 2.wav'));
    expect(readFileSync(req.outputPath, 'utf8')).toBe('the user’s own recording');
    expect(probe(result.outputPath).audio).toMatchObject({ codec: 'pcm_s24le' });
    expect(readdirSync(join(folder, 'out')).filter((name) => name.endsWith('.partial'))).toEqual([]);
  });

  it('refuses missing media with its name, and bad requests with their reason, writing nothing', { timeout: 60_000 }, async () => {
    const project = twoClipProject(folder);
    const assets = (project.assets as Record<string, unknown>[]).map((asset) =>
      asset.id === 'b' ? { ...asset, name: '海邊.mp4', path: join(folder, 'gone.mp4') } : asset,
    );
    await expect(run(request({ format: 'mp4', project: { ...project, assets } }, 'missing.mp4'))).rejects.toThrow(/找不到素材檔案：海邊\.mp4/);
    const lostSound = (project.clips as Record<string, unknown>[]).map((clip, index) =>
      index === 0 ? { ...clip, textSoundExport: { assetPath: join(folder, 'gone.wav'), volume: 1, hitOffsetsFrames: [0] } } : clip,
    );
    await expect(run(request({ format: 'wav', project: { ...project, clips: lostSound } }, 'lost.wav'))).rejects.toThrow(`找不到字卡音效檔：${join(folder, 'gone.wav')}`);
    await expect(run(request({ format: 'mp4', target: 'timeline_range', inFrame: 40, outFrame: 40 }, 'empty.mp4'))).rejects.toThrow('輸出範圍不正確');
    await expect(run(request({ format: 'mp4', target: 'selected_clip', clipId: 'nope' }, 'noclip.mp4'))).rejects.toThrow('找不到要輸出的片段');
    await expect(run(request({ format: 'webm' as never }, 'odd.webm'))).rejects.toThrow('不支援的輸出格式');
    const notPicture = join(folder, 'notes.png');
    writeFileSync(notPicture, 'not a picture');
    const withPicture = {
      ...project,
      assets: [...(project.assets as object[]), { id: 'p', type: 'image', name: '筆記.png', path: notPicture, fps: 30, durationFrames: 30 }],
      clips: [...(project.clips as object[]), { id: 'pic', assetId: 'p', trackId: 'v2', timelineStartFrame: 70, sourceInFrame: 0, sourceOutFrame: 20 }],
    };
    await expect(run(request({ format: 'mp4', project: withPicture }, 'picture-bad.mp4'))).rejects.toThrow('圖片「筆記.png」讀不出來');
    expect(existsSync(join(folder, 'out', 'missing.mp4'))).toBe(false);
  });

  it('refuses a named pipe as media before any tool opens it, instead of waiting on it for ever', { timeout: 60_000 }, async () => {
    const project = twoClipProject(folder);
    const fifo = join(folder, 'media-pipe.mp4');
    execFileSync('mkfifo', [fifo]);
    const assets = (project.assets as Record<string, unknown>[]).map((asset) => (asset.id === 'b' ? { ...asset, name: '管道.mp4', path: fifo } : asset));
    const controller = new AbortController();
    let timer: NodeJS.Timeout | undefined;
    const hung = new Promise<never>((_resolve, reject) => {
      timer = setTimeout(() => {
        controller.abort();
        reject(new Error('the export was still waiting on a named pipe after 20 s'));
      }, 20_000);
    });
    try {
      const exported = run(request({ format: 'mp4', project: { ...project, assets } }, 'from-pipe.mp4'), controller.signal);
      await expect(Promise.race([exported, hung])).rejects.toThrow(`找不到素材檔案：管道.mp4（${fifo}）`);
    } finally {
      clearTimeout(timer);
    }
  });

  it('fills a timeline without sound with silence, and one without picture with black', { timeout: 60_000 }, async () => {
    mkdirSync(join(folder, 'media'), { recursive: true });
    const mute = makeMovie(join(folder, 'media', 'mute.mp4'), { audio: false, seconds: 2 });
    const tone = join(folder, 'media', 'tone.wav');
    execFileSync('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'sine=frequency=300:duration=2', tone]);
    const base = {
      fps: 30,
      styleGuide: { aspectRatio: '16:9', canvasSize: { width: 320, height: 180 } },
      tracks: [
        { id: 'v1', type: 'video', name: 'v1' },
        { id: 'a1', type: 'audio', name: 'a1' },
      ],
    };
    const silent = {
      ...base,
      // The asset says it has sound but its file has none: the export is silent instead of failing.
      assets: [{ id: 'm', type: 'video', name: 'm', path: mute, fps: 30, durationFrames: 60, width: 320, height: 180, audioStreams: [{ index: 1 }] }],
      clips: [{ id: 'c', assetId: 'm', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 60 }],
    };
    const soundOnly = {
      ...base,
      assets: [{ id: 's', type: 'audio', name: 's', path: tone, fps: 30, durationFrames: 60 }],
      clips: [{ id: 'c', assetId: 's', trackId: 'a1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 60 }],
    };
    for (const [name, project] of [
      ['silent', silent],
      ['sound-only', soundOnly],
    ] as const) {
      const result = await run(request({ format: 'mp4', project }, `${name}.mp4`));
      expect(result.verification.level, name).toBe('ok');
      const file = probe(result.outputPath);
      expect(file.audio, name).toEqual({ codec: 'aac', sampleRate: 48000, channels: 2 });
      expect(file.video, name).toMatchObject({ width: 320, height: 180 });
    }
    expect(pixel(join(folder, 'out', 'sound-only.mp4'), 1, 100, 100).every((channel) => channel < 24)).toBe(true);
  });

  it('draws picture clips (a still image) over the video', { timeout: 60_000 }, async () => {
    mkdirSync(join(folder, 'media'), { recursive: true });
    const mute = makeMovie(join(folder, 'media', 'mute.mp4'), { audio: false, seconds: 2 });
    // A "%d" in a picture's name is part of the name, not a numbered sequence (a "1" file lies beside it).
    const red = join(folder, 'media', 'red%d.png');
    execFileSync('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'color=c=red:s=160x90', '-frames:v', '1', join(folder, 'media', 'red.png')]);
    copyFileSync(join(folder, 'media', 'red.png'), red);
    execFileSync('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'color=c=lime:s=160x90', '-frames:v', '1', join(folder, 'media', 'red1.png')]);
    const project = {
      fps: 30,
      styleGuide: { aspectRatio: '16:9', canvasSize: { width: 320, height: 180 } },
      tracks: [
        { id: 'v2', type: 'video', name: 'v2' },
        { id: 'v1', type: 'video', name: 'v1' },
      ],
      assets: [
        { id: 'm', type: 'video', name: 'm', path: mute, fps: 30, durationFrames: 60, width: 320, height: 180 },
        { id: 'r', type: 'image', name: 'red.png', path: red, fps: 30, durationFrames: 150, width: 160, height: 90 },
      ],
      clips: [
        { id: 'c', assetId: 'm', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 60 },
        {
          id: 'p',
          assetId: 'r',
          trackId: 'v2',
          timelineStartFrame: 15,
          sourceInFrame: 0,
          sourceOutFrame: 30,
          transform: { scale: 0.5, xPercent: 0, yPercent: 0, rotation: 0, opacity: 1 },
        },
      ],
    };
    const result = await run(request({ format: 'mp4', project }, 'picture.mp4'));
    const [r, g, b] = pixel(result.outputPath, 1, 160, 90);
    expect(r).toBeGreaterThan(200);
    expect(g + b).toBeLessThan(60);
    // Outside its frames and its box the video shows.
    expect(pixel(result.outputPath, 1, 20, 20)).not.toEqual([r, g, b]);
    expect(pixel(result.outputPath, 0.2, 160, 90)).not.toEqual([r, g, b]);
  });

  it('draws the stickers of a prepared title card under it, or over it when they follow its text', { timeout: 60_000 }, async () => {
    mkdirSync(join(folder, 'media'), { recursive: true });
    const mute = makeMovie(join(folder, 'media', 'mute.mp4'), { audio: false, seconds: 2 });
    const star = join(folder, 'media', 'star.png');
    execFileSync('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'color=c=yellow:s=60x60,format=rgba', '-frames:v', '1', star]);
    const sticker = {
      id: 'star',
      objectKey: 'obj_star',
      name: 'Star',
      path: star,
      mediaType: 'image',
      width: 60,
      height: 60,
      loop: false,
      xPercent: 0,
      yPercent: 0,
      scale: 1,
      rotation: 0,
      opacity: 1,
    };
    const cardProject = (linked: boolean) =>
      prepareRenderProject(
        normalizeProjectDocument({
          fps: 30,
          styleGuide: { aspectRatio: '16:9', canvasSize: { width: 320, height: 180 } },
          tracks: [
            { id: 'v2', type: 'video', name: 'v2' },
            { id: 'v1', type: 'video', name: 'v1' },
          ],
          assets: [{ id: 'm', type: 'video', name: 'm', path: mute, fps: 30, durationFrames: 60, width: 320, height: 180 }],
          clips: [
            { id: 'c', assetId: 'm', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 60 },
            {
              id: 'card',
              assetId: 'm',
              trackId: 'v2',
              timelineStartFrame: 0,
              sourceInFrame: 0,
              sourceOutFrame: 60,
              text: '標題標題',
              textStyle: { fontSize: 30, yPercent: 50, strokes: [], backgroundBox: { enabled: true, color: '#000000', opacity: 1 } },
              textCardStickers: [{ ...sticker, ...(linked ? { positionLink: { target: 'text', anchor: 'center' } } : {}) }],
            },
          ],
        }),
      );
    for (const linked of [false, true]) {
      const prepared = cardProject(linked);
      // The sticker and its card share the card's track, in the order that says which is on top.
      expect(prepared.clips.filter((clip) => clip.trackId === 'v2').map((clip) => clip.id)).toEqual(
        linked ? ['card', 'card__sticker_star'] : ['card__sticker_star', 'card'],
      );
      const result = await run(request({ format: 'mp4', project: prepared }, `sticker-${linked}.mp4`));
      const [r, g, b] = pixel(result.outputPath, 1, 160, 90);
      if (linked) expect(Math.min(r, g) > 200 && b < 60, `over the title: ${r},${g},${b}`).toBe(true);
      else expect(Math.max(r, g, b) < 60 || Math.min(r, g, b) > 200, `under the title's box or glyphs: ${r},${g},${b}`).toBe(true);
    }
  });

  it('draws titles through the overlay tool and mixes text sounds that have a file', { timeout: 120_000 }, async () => {
    mkdirSync(join(folder, 'media'), { recursive: true });
    const mute = makeMovie(join(folder, 'media', 'mute.mp4'), { audio: false, seconds: 2 });
    const pop = join(folder, 'media', 'pop.wav');
    execFileSync('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'sine=frequency=1000:duration=0.3', pop]);
    const title = (id: string, sound: Record<string, unknown>) => ({
      id,
      assetId: 'm',
      trackId: 'v2',
      timelineStartFrame: 0,
      sourceInFrame: 0,
      sourceOutFrame: 60,
      text: '標題 Title',
      textStyle: { fontSize: 40, color: '#ffcc00', backgroundBox: { enabled: false } },
      textSoundExport: sound,
    });
    const project = (sound: Record<string, unknown>) => ({
      fps: 30,
      styleGuide: { aspectRatio: '16:9', canvasSize: { width: 320, height: 180 } },
      tracks: [
        { id: 'v2', type: 'video', name: 'v2' },
        { id: 'v1', type: 'video', name: 'v1' },
      ],
      assets: [{ id: 'm', type: 'video', name: 'm', path: mute, fps: 30, durationFrames: 60, width: 320, height: 180 }],
      clips: [{ id: 'c', assetId: 'm', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 60 }, title('t', sound)],
    });
    const withFile = await run(request({ format: 'mp4', project: project({ assetPath: pop, volume: 1, hitOffsetsFrames: [0, 30] }) }, 'title.mp4'));
    expect(withFile.verification.level).toBe('ok');
    const plain = await run(request({ format: 'mp4', project: { ...project({}), clips: project({}).clips.slice(0, 1) } }, 'plain.mp4'));
    // The title's glyphs sit 82 % down the canvas, centred.
    const titleRow = Math.round(180 * 0.82);
    const changed = [100, 130, 160, 190, 220].filter((x) => pixel(withFile.outputPath, 0.5, x, titleRow).join() !== pixel(plain.outputPath, 0.5, x, titleRow).join());
    expect(changed.length).toBeGreaterThan(0);
    expect(maxVolume(withFile.outputPath)).toBeGreaterThan(-30);
    expect(maxVolume(plain.outputPath)).toBeLessThan(-80);

    const builtin = await run(request({ format: 'wav', project: project({ builtinId: 'pop', volume: 0.8, hitOffsetsFrames: [0] }) }, 'builtin.wav'));
    expect(builtin.verification.level).toBe('warn');
    expect(builtin.verification.checks.find((check) => !check.ok)).toMatchObject({ id: 'textSounds', label: '字卡音效' });
  });

  it('mixes built-in text sounds from the service at the hits only, none on a muted track', { timeout: 120_000 }, async () => {
    mkdirSync(join(folder, 'media'), { recursive: true });
    const mute = makeMovie(join(folder, 'media', 'mute-4s.mp4'), { audio: false, seconds: 4 });
    const sounds = textSoundEndpoints({ HttpError: Error as never, dataRoot: join(folder, 'service') });
    const ding = { enabled: true, source: 'builtin', soundId: 'ding', volume: 1, mode: 'start' };
    const title = (id: string, trackId: string, start: number, textSound: Record<string, unknown>) => ({
      id,
      assetId: 'm',
      trackId,
      timelineStartFrame: start,
      sourceInFrame: 0,
      sourceOutFrame: 30,
      text: '叮',
      textStyle: { fontSize: 40 },
      textSound,
    });
    const project = prepareRenderProject(
      normalizeProjectDocument({
        fps: 30,
        styleGuide: { aspectRatio: '16:9', canvasSize: { width: 320, height: 180 } },
        tracks: [
          { id: 'v3', type: 'video', name: 'v3', muted: true },
          { id: 'v2', type: 'video', name: 'v2' },
          { id: 'v1', type: 'video', name: 'v1' },
        ],
        assets: [{ id: 'm', type: 'video', name: 'm', path: mute, fps: 30, durationFrames: 120, width: 320, height: 180 }],
        clips: [
          { id: 'c', assetId: 'm', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 120 },
          // Hits at 0.5 s (its offset) and 2 s; the muted title's at 3 s stays silent.
          title('a', 'v2', 0, { ...ding, offsetSeconds: 0.5 }),
          title('b', 'v2', 60, ding),
          title('m', 'v3', 90, ding),
        ],
      }),
    );
    const result = await run(request({ format: 'wav', project, builtinTextSound: sounds.ensure }, 'ding.wav'));
    expect(result.verification.level).toBe('ok');
    const { stderr } = spawnSync('ffmpeg', ['-hide_banner', '-i', result.outputPath, '-af', 'silencedetect=noise=-50dB:d=0.1', '-f', 'null', '-'], { encoding: 'utf8' });
    const ends = [...stderr.matchAll(/silence_end: ([\d.]+)/g)].map((match) => Number(match[1]));
    const starts = [...stderr.matchAll(/silence_start: ([\d.]+)/g)].map((match) => Number(match[1]));
    // Silence from the start to the first hit, sound for the length of the ding after each hit, and
    // silence again up to the end of the file (past the muted title's hit at 3 s).
    expect(starts[0]).toBe(0);
    const heard = ends.slice(0, -1).map((end, index) => [end, starts[index + 1]]);
    expect(heard).toHaveLength(2);
    heard.forEach(([from, to], index) => {
      expect(from).toBeCloseTo([0.5, 2][index], 1);
      expect(to).toBeCloseTo([1.1, 2.6][index], 1);
    });
    expect(ends.at(-1)).toBeCloseTo(4, 1);
  });
});
