// After a card is laid out: the parts drawn from the laid-out glyphs rather than by markup alone.
// The perspective copies turn towards the vanishing point, the profile bevel is computed on the GPU
// from its host layer's glyph mask, and the GPU perspective extrusion is ray-marched from the
// text's mask. Each drawing is kept by its signature, so an unchanged card is not drawn again.
import { buildExtrusionLut } from '../textPaint/advancedText.ts';
import { colorAtStop } from '../textPaint/glow.ts';
import { renderGpuExtrusion } from '../textPaint/gpuExtrusion.ts';
import { profileBevelCapture, renderProfileBevel, type ProfileBevelParams } from '../textPaint/profileBevel.ts';
import { captureTextMask, type TextMask } from '../textPaint/textMask.ts';
import { placePerspectiveOrigins } from './perspectiveOrigins.ts';

/** What the GPU extrusion canvas of a card carries in its `data-extrusion` attribute. */
export interface GpuExtrusionSpec {
  readonly camera: number;
  readonly depth: number;
  /** The vanishing point as fractions of the canvas. */
  readonly vanishX: number;
  readonly vanishY: number;
  readonly stops: readonly { readonly color: string; readonly position: number }[];
  readonly color: string;
  readonly lutKey: string;
}

/** Kept drawings: the most recent few, by signature. */
class RecentCanvases {
  private readonly entries = new Map<string, HTMLCanvasElement>();
  constructor(private readonly limit: number) {}
  get(signature: string): HTMLCanvasElement | undefined {
    const found = this.entries.get(signature);
    if (found) {
      this.entries.delete(signature);
      this.entries.set(signature, found);
    }
    return found;
  }
  put(signature: string, canvas: HTMLCanvasElement): void {
    this.entries.delete(signature);
    this.entries.set(signature, canvas);
    while (this.entries.size > this.limit) this.entries.delete(this.entries.keys().next().value!);
  }
}

const bevels = new RecentCanvases(6);
const extrusions = new RecentCanvases(6);
const masks = new WeakMap<HTMLCanvasElement, TextMask>();
let fontEpoch = 0;

if (typeof document !== 'undefined' && document.fonts) {
  // A font that finishes loading changes the glyphs: every kept drawing is out of date.
  document.fonts.addEventListener('loadingdone', () => {
    fontEpoch += 1;
  });
}

function ratio(): number {
  return Math.min(2, Math.max(1, typeof devicePixelRatio === 'number' ? devicePixelRatio : 1));
}

function place(canvas: HTMLCanvasElement, left: number, top: number, width: number, height: number): void {
  canvas.style.left = `${left}px`;
  canvas.style.top = `${top}px`;
  canvas.style.width = `${width}px`;
  canvas.style.height = `${height}px`;
}

function copyInto(target: HTMLCanvasElement, source: HTMLCanvasElement): void {
  target.width = source.width;
  target.height = source.height;
  const context = target.getContext('2d');
  if (!context) return;
  context.clearRect(0, 0, target.width, target.height);
  context.drawImage(source, 0, 0);
}

function parsed<T>(text: string | undefined): T | undefined {
  try {
    return text ? (JSON.parse(text) as T) : undefined;
  } catch {
    return undefined;
  }
}

/** Draws every profile bevel under `root` from the glyphs of its host layer's copy; answers how many were drawn anew. */
export function drawProfileBevels(root: ParentNode): number {
  let drawn = 0;
  for (const canvas of root.querySelectorAll<HTMLCanvasElement>('canvas.subtitle-text-profile-bevel')) {
    const group = canvas.parentElement;
    const clone = group?.querySelector<HTMLElement>('[data-surface-clone]');
    const params = parsed<ProfileBevelParams>(canvas.dataset.bevelParams);
    const widthCss = Number(canvas.dataset.bevelWidth);
    if (!group || !clone || !params || !(widthCss > 0)) continue;
    const capture = profileBevelCapture(widthCss, ratio());
    const mask = captureTextMask(clone, group, {
      ...capture,
      extraSignature: `${widthCss.toFixed(3)}|${canvas.dataset.bevelParams}|${fontEpoch}`,
      reuse: masks.get(canvas),
    });
    if (!mask) {
      canvas.style.display = 'none';
      continue;
    }
    canvas.style.display = '';
    if (masks.get(canvas) === mask && canvas.dataset.drawn === mask.signature) continue;
    masks.set(canvas, mask);
    const kept = bevels.get(mask.signature);
    if (kept) copyInto(canvas, kept);
    else {
      const result = document.createElement('canvas');
      if (!renderProfileBevel(mask.canvas, params, widthCss * mask.scale, 1.5 * mask.scale, result)) continue;
      bevels.put(mask.signature, result);
      copyInto(canvas, result);
    }
    canvas.dataset.drawn = mask.signature;
    place(canvas, mask.left, mask.top, mask.width, mask.height);
    drawn += 1;
  }
  return drawn;
}

/** The vanishing point of a canvas-wide fraction in an element's own coordinates. */
function vanishingPoint(layer: HTMLElement, spec: GpuExtrusionSpec): { x: number; y: number } {
  const plane = layer.closest<HTMLElement>('.subtitle-perspective-plane');
  const area = (plane ?? layer).getBoundingClientRect();
  const own = layer.getBoundingClientRect();
  return { x: area.left + spec.vanishX * area.width - own.left, y: area.top + spec.vanishY * area.height - own.top };
}

/** Ray-marches every GPU perspective extrusion under `root`; answers how many were drawn anew. */
export function drawGpuExtrusions(root: ParentNode): number {
  let drawn = 0;
  for (const canvas of root.querySelectorAll<HTMLCanvasElement>('canvas.subtitle-gpu-extrusion')) {
    const layer = canvas.parentElement;
    const shape = layer?.querySelector<HTMLElement>('[data-extrusion-shape]');
    const spec = parsed<GpuExtrusionSpec>(canvas.dataset.extrusion);
    if (!layer || !shape || !spec) continue;
    const scale = ratio();
    const mask = captureTextMask(shape, layer, { pad: 2, scale, extraSignature: `extrusion-shape|${fontEpoch}`, reuse: masks.get(canvas) });
    if (!mask) {
      canvas.style.display = 'none';
      continue;
    }
    canvas.style.display = '';
    masks.set(canvas, mask);
    const vanish = vanishingPoint(layer, spec);
    const signature = [mask.signature, vanish.x.toFixed(1), vanish.y.toFixed(1), spec.camera.toFixed(1), spec.depth.toFixed(1), spec.lutKey, scale.toFixed(3)].join('|');
    canvas.dataset.maskKey = signature.slice(-80);
    if (canvas.dataset.drawn === signature) continue;
    const kept = extrusions.get(signature);
    let rect = parsed<{ left: number; top: number; width: number; height: number }>(kept?.dataset.rect);
    if (kept && rect) copyInto(canvas, kept);
    else {
      const result = document.createElement('canvas');
      const sample = spec.stops.length >= 2 ? (t: number) => colorAtStop(spec.stops, t) : () => spec.color;
      rect = renderGpuExtrusion(
        {
          mask: mask.canvas,
          maskRect: { left: mask.left, top: mask.top, width: mask.width, height: mask.height },
          maskScale: mask.scale,
          vanish,
          camera: spec.camera,
          depth: spec.depth,
          lut: buildExtrusionLut(sample),
          devicePixelRatio: scale,
        },
        result,
      );
      if (!rect) continue;
      result.dataset.rect = JSON.stringify(rect);
      extrusions.put(signature, result);
      copyInto(canvas, result);
    }
    canvas.dataset.drawn = signature;
    place(canvas, rect.left, rect.top, rect.width, rect.height);
    drawn += 1;
  }
  return drawn;
}

/** The laid-out size of each drawn title's text stack under `root`, by clip id, in display pixels. */
export function measureTextStacks(root: ParentNode): Map<string, { width: number; height: number }> {
  const sizes = new Map<string, { width: number; height: number }>();
  for (const plane of root.querySelectorAll<HTMLElement>('[data-text-clip-id]')) {
    const stack = plane.querySelector<HTMLElement>('.subtitle-text-stack');
    const id = plane.dataset.textClipId;
    if (stack && id && stack.offsetWidth > 0 && stack.offsetHeight > 0) sizes.set(id, { width: stack.offsetWidth, height: stack.offsetHeight });
  }
  return sizes;
}

/** Everything a card draws after layout, under `root`. */
export function finishCardLayout(root: HTMLElement): void {
  placePerspectiveOrigins(root);
  drawGpuExtrusions(root);
  drawProfileBevels(root);
}
