// Pixels of the editor's window in app tests: a screenshot's RGB bytes and where the red box of a
// title lies in it.
import { spawnSync } from 'node:child_process';
import { expect } from 'vitest';

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** The pixels of a PNG as RGB bytes, through ffmpeg. */
export function rgbOf(png: Buffer): { width: number; height: number; data: Buffer } {
  const width = png.readUInt32BE(16);
  const height = png.readUInt32BE(20);
  const run = spawnSync('ffmpeg', ['-v', 'error', '-i', 'pipe:0', '-f', 'rawvideo', '-pix_fmt', 'rgb24', 'pipe:1'], { input: png, maxBuffer: 64 * 1024 * 1024 });
  expect(run.status, run.stderr?.toString()).toBe(0);
  return { width, height, data: run.stdout };
}

/**
 * The red box's rectangle inside `area` of the picture, as fractions of the area (centre and size); none
 * when no red is there. Red: strong red, little green and blue (the selection outline is amber).
 */
export function redBox(picture: { width: number; height: number; data: Buffer }, area: Rect): { cx: number; cy: number; w: number; h: number } | null {
  let left = Infinity;
  let top = Infinity;
  let right = -Infinity;
  let bottom = -Infinity;
  const x0 = Math.max(0, Math.round(area.x));
  const y0 = Math.max(0, Math.round(area.y));
  const x1 = Math.min(picture.width, Math.round(area.x + area.width));
  const y1 = Math.min(picture.height, Math.round(area.y + area.height));
  for (let y = y0; y < y1; y += 1) {
    for (let x = x0; x < x1; x += 1) {
      const at = (y * picture.width + x) * 3;
      if (picture.data[at] > 190 && picture.data[at + 1] < 70 && picture.data[at + 2] < 70) {
        left = Math.min(left, x);
        right = Math.max(right, x);
        top = Math.min(top, y);
        bottom = Math.max(bottom, y);
      }
    }
  }
  if (right < left) return null;
  return {
    cx: ((left + right + 1) / 2 - area.x) / area.width,
    cy: ((top + bottom + 1) / 2 - area.y) / area.height,
    w: (right - left + 1) / area.width,
    h: (bottom - top + 1) / area.height,
  };
}
