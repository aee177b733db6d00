// Test helpers of the export pipeline: tiny media generated with FFmpeg, a two-clip project with a
// crossfade and a picture-in-picture, the render tools of the build folder, and ffprobe.
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { findRenderTools, type RenderTools } from './tools.ts';

/** The build folder's tools: $KORVEL_BUILD_DIR, else build/ of the checkout. */
export function testTools(): RenderTools {
  const build = process.env.KORVEL_BUILD_DIR ?? resolve(import.meta.dirname, '../../build');
  return findRenderTools({ ...process.env, KORVEL_BUILD_DIR: build });
}

/** A movie of test pictures with a tone, `seconds` long at 30 fps. */
export function makeMovie(path: string, options: { width?: number; height?: number; seconds?: number; tone?: number; pattern?: string; audio?: boolean } = {}): string {
  const { width = 320, height = 180, seconds = 3, tone = 440, pattern = 'testsrc2', audio = true } = options;
  if (existsSync(path)) return path;
  const args = ['-hide_banner', '-loglevel', 'error', '-y', '-f', 'lavfi', '-i', `${pattern}=size=${width}x${height}:rate=30:duration=${seconds}`];
  if (audio) args.push('-f', 'lavfi', '-i', `sine=frequency=${tone}:duration=${seconds}:sample_rate=48000`);
  args.push('-c:v', 'libx264', '-preset', 'ultrafast', '-pix_fmt', 'yuv420p', ...(audio ? ['-c:a', 'aac', '-shortest'] : []), path);
  execFileSync('ffmpeg', args);
  return path;
}

export interface ProbedFile {
  readonly formatName: string;
  readonly duration: number;
  readonly video?: {
    readonly codec: string;
    readonly width: number;
    readonly height: number;
    readonly fps: number;
    readonly pixFmt: string;
    readonly profile?: string;
    readonly tag: string;
  };
  readonly audio?: { readonly codec: string; readonly sampleRate: number; readonly channels: number };
}

export function probe(path: string): ProbedFile {
  const json = JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-show_format', '-show_streams', '-of', 'json', path], { encoding: 'utf8' })) as {
    format: { format_name: string; duration: string };
    streams: {
      codec_type: string;
      codec_name: string;
      codec_tag_string?: string;
      width?: number;
      height?: number;
      avg_frame_rate?: string;
      pix_fmt?: string;
      profile?: string;
      sample_rate?: string;
      channels?: number;
    }[];
  };
  const video = json.streams.find((stream) => stream.codec_type === 'video');
  const audio = json.streams.find((stream) => stream.codec_type === 'audio');
  const rate = (text = '0/1') => {
    const [n, d] = text.split('/').map(Number);
    return d ? n / d : n;
  };
  return {
    formatName: json.format.format_name,
    duration: Number(json.format.duration),
    ...(video
      ? {
          video: {
            codec: video.codec_name,
            width: video.width ?? 0,
            height: video.height ?? 0,
            fps: rate(video.avg_frame_rate),
            pixFmt: video.pix_fmt ?? '',
            profile: video.profile,
            tag: video.codec_tag_string ?? '',
          },
        }
      : {}),
    ...(audio ? { audio: { codec: audio.codec_name, sampleRate: Number(audio.sample_rate), channels: audio.channels ?? 0 } } : {}),
  };
}

const track = (id: string, type: string) => ({ id, type, name: id, solo: false });

function videoAsset(id: string, path: string, frames: number, width: number, height: number) {
  return { id, type: 'video', name: id, path, fps: 30, durationFrames: frames, durationSeconds: frames / 30, width, height, audioStreams: [{ index: 1 }] };
}

/**
 * Two clips on V1 with a 10-frame crossfade at frame 60, and a picture-in-picture on V2 from frame
 * 15 to 60: 120 frames (4 s) at 30 fps on a `width` × `height` canvas.
 */
export function twoClipProject(folder: string, size: { width: number; height: number } = { width: 320, height: 180 }, seconds = 3): Record<string, unknown> {
  const a = makeMovie(join(folder, `a-${size.width}x${size.height}-${seconds}.mp4`), { ...size, seconds, tone: 440 });
  const b = makeMovie(join(folder, `b-${size.width}x${size.height}-${seconds}.mp4`), { ...size, seconds, tone: 880, pattern: 'testsrc' });
  const frames = seconds * 30;
  const half = Math.round(frames * 0.66);
  return {
    id: 'project_test',
    name: '測試',
    fps: 30,
    styleGuide: { aspectRatio: '16:9', canvasSize: size },
    tracks: [track('v2', 'video'), track('v1', 'video'), track('a1', 'audio')],
    assets: [videoAsset('a', a, frames, size.width, size.height), videoAsset('b', b, frames, size.width, size.height)],
    clips: [
      { id: 'first', assetId: 'a', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: half, label: 'first', source: 'user' },
      {
        id: 'second',
        assetId: 'b',
        trackId: 'v1',
        timelineStartFrame: half,
        sourceInFrame: 15,
        sourceOutFrame: 15 + half,
        label: 'second',
        source: 'user',
        transition: { type: 'dissolve', durationFrames: 10, alignment: 'center' },
      },
      {
        id: 'pip',
        assetId: 'b',
        trackId: 'v2',
        timelineStartFrame: 15,
        sourceInFrame: 0,
        sourceOutFrame: 45,
        label: 'pip',
        source: 'user',
        transform: { scale: 0.35, xPercent: 30, yPercent: -25, rotation: 0, opacity: 1 },
      },
    ],
  };
}
