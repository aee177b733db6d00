// The glyph mask of laid-out text: every visible character piece (its font, stroke, sharp shadow
// copies and transforms) and every mask picture under an element, drawn in black into one canvas
// that covers them, for the GPU passes (profile bevel, perspective extrusion) that work on it.

export interface TextMask {
  readonly canvas: HTMLCanvasElement;
  /** Where the canvas lies in the container, in CSS pixels. */
  readonly left: number;
  readonly top: number;
  readonly width: number;
  readonly height: number;
  /** Canvas pixels per CSS pixel. */
  readonly scale: number;
  readonly signature: string;
}

export interface TextMaskOptions {
  readonly pad: number;
  readonly scale: number;
  readonly extraSignature?: string;
  /** The previous capture: returned unchanged when nothing differs, else its canvas is drawn again. */
  readonly reuse?: TextMask;
}

type Matrix = readonly [number, number, number, number, number, number];

interface MaskRun {
  readonly x: number;
  readonly y: number;
  readonly width: number;
  readonly height: number;
  readonly text: string;
  readonly font: string;
  readonly letterSpacing: string;
  readonly strokeWidth: number;
  readonly filled: boolean;
  readonly shadows: readonly (readonly [number, number])[];
  /** The run's own transform about its origin, in its own coordinates. */
  readonly own?: Matrix;
  readonly origin: readonly [number, number];
  readonly alpha: number;
  /** The transform of the nearest ancestor marked `data-mask-transform`, in container coordinates. */
  readonly ancestor?: Matrix;
}

interface MaskImage {
  readonly canvas: HTMLCanvasElement;
  readonly x: number;
  readonly y: number;
  readonly width: number;
  readonly height: number;
  readonly key: string;
}

/** The longest canvas side and the most pixels a mask may have, and its smallest scale. */
export const MASK_MAX_SIDE = 8192;
export const MASK_MAX_PIXELS = 8_000_000;
export const MASK_MIN_SCALE = 0.25;

/** The scale a mask of a box is drawn at: the requested one, reduced to stay within the limits. */
export function maskScale(requested: number, width: number, height: number): number {
  const w = Math.max(1, width);
  const h = Math.max(1, height);
  return Math.max(MASK_MIN_SCALE, Math.min(requested, MASK_MAX_SIDE / w, MASK_MAX_SIDE / h, Math.sqrt(MASK_MAX_PIXELS / (w * h))));
}

const GENERIC_FAMILIES = new Set([
  'serif',
  'sans-serif',
  'monospace',
  'cursive',
  'fantasy',
  'system-ui',
  'ui-serif',
  'ui-sans-serif',
  'ui-monospace',
  'ui-rounded',
  'emoji',
  'math',
  'fangsong',
]);

/** A computed font family list as a canvas font list: generic names bare, others quoted. */
export function canvasFontFamilies(families: string): string {
  return families
    .split(',')
    .map((family) => family.trim().replace(/^["']|["']$/g, ''))
    .filter((family) => family !== '')
    .map((family) => (GENERIC_FAMILIES.has(family.toLowerCase()) ? family : `"${family.replace(/"/g, '')}"`))
    .join(', ');
}

/** The x and y offsets of the text shadows drawn without blur (at most 0.01 px), from a computed `text-shadow`. */
export function sharpShadowOffsets(textShadow: string): [number, number][] {
  if (!textShadow || textShadow === 'none') return [];
  const entries = textShadow.split(/,(?![^(]*\))/);
  const offsets: [number, number][] = [];
  for (const entry of entries) {
    const lengths = [...entry.replace(/\([^)]*\)/g, '').matchAll(/(-?\d*\.?\d+(?:e[-+]?\d+)?)px/gi)].map((match) => Number(match[1]));
    if (lengths.length < 2) continue;
    const blur = lengths[2] ?? 0;
    if (blur <= 0.01) offsets.push([lengths[0], lengths[1]]);
  }
  return offsets;
}

function multiply(a: Matrix, b: Matrix): Matrix {
  return [
    a[0] * b[0] + a[2] * b[1],
    a[1] * b[0] + a[3] * b[1],
    a[0] * b[2] + a[2] * b[3],
    a[1] * b[2] + a[3] * b[3],
    a[0] * b[4] + a[2] * b[5] + a[4],
    a[1] * b[4] + a[3] * b[5] + a[5],
  ];
}

function apply(m: Matrix, x: number, y: number): [number, number] {
  return [m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]];
}

/** A computed 2D transform as a matrix; none for "none" or a transform that is not plane. */
function parseTransform(transform: string): Matrix | undefined {
  if (!transform || transform === 'none') return undefined;
  const plain = /^matrix\(([^)]*)\)$/.exec(transform);
  if (plain) {
    const v = plain[1].split(',').map(Number);
    return v.length === 6 && v.every(Number.isFinite) ? (v as unknown as Matrix) : undefined;
  }
  const solid = /^matrix3d\(([^)]*)\)$/.exec(transform);
  if (solid) {
    const v = solid[1].split(',').map(Number);
    return v.length === 16 && v.every(Number.isFinite) ? [v[0], v[1], v[4], v[5], v[12], v[13]] : undefined;
  }
  return undefined;
}

function parseOrigin(origin: string): [number, number] {
  const [x, y] = origin.split(/\s+/).map((part) => parseFloat(part));
  return [Number.isFinite(x) ? x : 0, Number.isFinite(y) ? y : 0];
}

/** A transform about an origin placed at (x, y): translate(x + ox, y + oy) · m · translate(−ox, −oy). */
function about(m: Matrix, x: number, y: number, origin: readonly [number, number]): Matrix {
  return multiply(multiply([1, 0, 0, 1, x + origin[0], y + origin[1]], m), [1, 0, 0, 1, -origin[0], -origin[1]]);
}

/** An element's untransformed place inside a container: by the offset chain, else by boxes. */
function placeWithin(element: HTMLElement, container: HTMLElement): [number, number] {
  let x = 0;
  let y = 0;
  let node: HTMLElement | null = element;
  while (node && node !== container) {
    x += node.offsetLeft;
    y += node.offsetTop;
    const parent: Element | null = node.offsetParent;
    if (parent === container) return [x, y];
    if (!(parent instanceof HTMLElement) || !container.contains(parent)) break;
    x += parent.clientLeft;
    y += parent.clientTop;
    node = parent;
  }
  const box = element.getBoundingClientRect();
  const outer = container.getBoundingClientRect();
  return [box.left - outer.left, box.top - outer.top];
}

function isShown(style: CSSStyleDeclaration): boolean {
  return style.visibility !== 'hidden' && style.visibility !== 'collapse' && style.display !== 'none';
}

function isTransparent(color: string): boolean {
  if (!color || color === 'transparent') return true;
  const rgba = /^rgba\([^,]+,[^,]+,[^,]+,\s*([\d.]+)\s*\)$/.exec(color);
  return rgba !== null && Number(rgba[1]) <= 0.001;
}

function ancestorMatrix(element: HTMLElement, container: HTMLElement): { matrix?: Matrix; host?: HTMLElement } {
  const host = element.parentElement?.closest<HTMLElement>('[data-mask-transform]');
  if (!host || !container.contains(host) || host === container) return {};
  const style = getComputedStyle(host);
  const own = parseTransform(style.transform);
  if (!own) return { host };
  const [x, y] = placeWithin(host, container);
  return { matrix: about(own, x, y, parseOrigin(style.transformOrigin)), host };
}

function collectRuns(root: HTMLElement, container: HTMLElement): MaskRun[] {
  const runs: MaskRun[] = [];
  for (const element of root.querySelectorAll<HTMLElement>('[data-text-offset]')) {
    const first = element.firstChild;
    if (!first || first.nodeType !== Node.TEXT_NODE || (first.textContent ?? '').trim() === '') continue;
    const style = getComputedStyle(element);
    const opacity = Number(style.opacity);
    if (!isShown(style) || !(opacity > 0.001) || element.getClientRects().length === 0) continue;
    const { matrix, host } = ancestorMatrix(element, container);
    const [x, y] = placeWithin(element, host ?? container);
    const strokeWidth = parseFloat(style.getPropertyValue('-webkit-text-stroke-width')) || 0;
    const fill = style.getPropertyValue('-webkit-text-fill-color') || style.color;
    const inline = style.display === 'inline';
    runs.push({
      x,
      y,
      width: element.offsetWidth,
      height: element.offsetHeight,
      text: first.textContent ?? '',
      font: `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${canvasFontFamilies(style.fontFamily)}`,
      letterSpacing: style.letterSpacing,
      strokeWidth,
      filled: !isTransparent(fill) || strokeWidth <= 0,
      shadows: sharpShadowOffsets(style.textShadow),
      own: inline ? undefined : parseTransform(style.transform),
      origin: parseOrigin(style.transformOrigin),
      alpha: Math.min(1, opacity),
      ancestor: matrix,
    });
  }
  return runs;
}

function collectImages(root: HTMLElement, container: HTMLElement): MaskImage[] {
  const images: MaskImage[] = [];
  for (const canvas of root.querySelectorAll<HTMLCanvasElement>('canvas[data-mask-image]')) {
    if (canvas.width <= 1 || canvas.getClientRects().length === 0) continue;
    const [x, y] = placeWithin(canvas, container);
    images.push({ canvas, x, y, width: canvas.offsetWidth, height: canvas.offsetHeight, key: canvas.dataset.maskKey ?? '' });
  }
  return images;
}

/** The corners a run may cover, in container coordinates. */
function runCorners(run: MaskRun): [number, number][] {
  const grow = run.strokeWidth / 2 + (run.own ? Math.max(run.width, run.height) / 2 : 0);
  const dxs = [0, ...run.shadows.map(([dx]) => dx)];
  const dys = [0, ...run.shadows.map(([, dy]) => dy)];
  const left = run.x - grow + Math.min(...dxs);
  const right = run.x + run.width + grow + Math.max(...dxs);
  const top = run.y - grow + Math.min(...dys);
  const bottom = run.y + run.height + grow + Math.max(...dys);
  const corners: [number, number][] = [
    [left, top],
    [right, top],
    [left, bottom],
    [right, bottom],
  ];
  return run.ancestor ? corners.map(([x, y]) => apply(run.ancestor!, x, y)) : corners;
}

const round4 = (value: number) => Math.round(value * 10000) / 10000;

/**
 * Captures the glyph mask of `element` into a canvas placed in `container`'s coordinates: the text
 * pieces (elements with `data-text-offset` holding text) and the mask pictures (`canvas[data-mask-image]`)
 * under it, in black. Nothing when there is neither. A capture equal to `reuse` answers `reuse`.
 */
export function captureTextMask(element: HTMLElement, container: HTMLElement, options: TextMaskOptions): TextMask | undefined {
  const runs = collectRuns(element, container);
  const images = collectImages(element, container);
  if (runs.length === 0 && images.length === 0) return undefined;
  const xs: number[] = [];
  const ys: number[] = [];
  for (const run of runs)
    for (const [x, y] of runCorners(run)) {
      xs.push(x);
      ys.push(y);
    }
  for (const image of images) {
    xs.push(image.x, image.x + image.width);
    ys.push(image.y, image.y + image.height);
  }
  const left = Math.floor(Math.min(...xs) - options.pad);
  const top = Math.floor(Math.min(...ys) - options.pad);
  const width = Math.ceil(Math.max(...xs) + options.pad) - left;
  const height = Math.ceil(Math.max(...ys) + options.pad) - top;
  const scale = maskScale(options.scale, width, height);
  const signature = JSON.stringify([
    left,
    top,
    width,
    height,
    round4(scale),
    options.extraSignature ?? '',
    runs.map((run) => [
      round4(run.x),
      round4(run.y),
      round4(run.width),
      round4(run.height),
      run.text,
      run.font,
      run.letterSpacing,
      run.strokeWidth,
      run.filled,
      run.shadows,
      run.own?.map(round4),
      run.origin,
      run.alpha,
      run.ancestor?.map(round4),
    ]),
    images.map((image) => [round4(image.x), round4(image.y), image.width, image.height, image.key]),
  ]);
  if (options.reuse && options.reuse.signature === signature) return options.reuse;
  const canvas = options.reuse?.canvas ?? document.createElement('canvas');
  canvas.dataset.profileBevelMask = '';
  canvas.width = Math.max(2, Math.ceil(width * scale));
  canvas.height = Math.max(2, Math.ceil(height * scale));
  const context = canvas.getContext('2d');
  if (!context) return undefined;
  context.setTransform(1, 0, 0, 1, 0, 0);
  context.clearRect(0, 0, canvas.width, canvas.height);
  const base: Matrix = [scale, 0, 0, scale, -left * scale, -top * scale];
  context.fillStyle = '#000000';
  context.strokeStyle = '#000000';
  context.lineJoin = 'round';
  context.lineCap = 'round';
  context.textAlign = 'left';
  context.textBaseline = 'alphabetic';
  for (const run of runs) {
    let m = run.ancestor ? multiply(base, run.ancestor) : base;
    if (run.own) m = multiply(m, about(run.own, run.x, run.y, run.origin));
    else m = multiply(m, [1, 0, 0, 1, run.x, run.y]);
    context.setTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
    context.globalAlpha = run.alpha;
    context.font = run.font;
    if ('letterSpacing' in context) (context as { letterSpacing: string }).letterSpacing = run.letterSpacing === 'normal' ? '0px' : run.letterSpacing;
    context.lineWidth = run.strokeWidth;
    const metrics = context.measureText(run.text);
    const ascent = metrics.fontBoundingBoxAscent ?? metrics.actualBoundingBoxAscent;
    const descent = metrics.fontBoundingBoxDescent ?? metrics.actualBoundingBoxDescent;
    const baseline = run.height / 2 + (ascent - descent) / 2;
    for (const [dx, dy] of [[0, 0] as const, ...run.shadows]) {
      if (run.filled) context.fillText(run.text, dx, baseline + dy);
      if (run.strokeWidth > 0) context.strokeText(run.text, dx, baseline + dy);
    }
  }
  context.globalAlpha = 1;
  context.setTransform(base[0], base[1], base[2], base[3], base[4], base[5]);
  for (const image of images) context.drawImage(image.canvas, image.x, image.y, image.width, image.height);
  context.setTransform(1, 0, 0, 1, 0, 0);
  return { canvas, left, top, width, height, scale, signature };
}
