// Test footage for tracking: a still gray noise patch moving over a dark gray picture at 30 fps,
// made with FFmpeg at test time.
import { spawnSync } from 'node:child_process';
import { expect } from 'vitest';

export interface MovingPatch {
  /** The picture, "640x360". */
  readonly size: string;
  /** The patch, "120x90". */
  readonly patch: string;
  readonly seconds: number;
  /** FFmpeg expressions of t for the patch's top-left corner. */
  readonly x: string;
  readonly y: string;
}

/** Writes the movie as H.264 to `file`. */
export function writeMovingPatch(file: string, { size, patch, seconds, x, y }: MovingPatch): void {
  const made = spawnSync('ffmpeg', [
    '-v',
    'error',
    '-y',
    '-f',
    'lavfi',
    '-i',
    `color=c=0x404040:s=${size}:r=30:d=${seconds}`,
    '-f',
    'lavfi',
    '-i',
    `color=c=gray:s=${patch}:r=30:d=${seconds},noise=alls=90:allf=u,boxblur=1`,
    '-filter_complex',
    `[1:v]format=gray,format=yuv420p,loop=loop=-1:size=1:start=0[p];[0:v][p]overlay=x='${x}':y='${y}':shortest=1,format=yuv420p`,
    '-c:v',
    'libx264',
    '-preset',
    'veryfast',
    file,
  ]);
  expect(made.status, made.stderr?.toString()).toBe(0);
}
