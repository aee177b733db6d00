// Pointer images for trimming, rippling, rolling, slipping and sliding: small vector drawings set as
// style properties on the document root once per page, which the theme's cursor rules read.

const RED = '#ff5c7a';
const YELLOW = '#ffd400';
const WHITE = '#ffffff';
const OUTLINE_EXTRA = 2.4;

/** A stroked path drawn over a black outline 2.4 px wider. */
function stroke(d: string, color: string, width = 2): string {
  return `<path d="${d}" fill="none" stroke="#000" stroke-width="${width + OUTLINE_EXTRA}" stroke-linecap="round" stroke-linejoin="round"/><path d="${d}" fill="none" stroke="${color}" stroke-width="${width}" stroke-linecap="round" stroke-linejoin="round"/>`;
}

/** A small filled arrow head with a 1.2 px black outline. */
function head(points: string, color = WHITE): string {
  return `<polygon points="${points}" fill="${color}" stroke="#000" stroke-width="1.2" stroke-linejoin="round"/>`;
}

const leftArrow = (y: number, from: number, to: number) => stroke(`M${from} ${y}H${to}`, WHITE, 1.6) + head(`${to - 3},${y} ${to + 1},${y - 3} ${to + 1},${y + 3}`);
const rightArrow = (y: number, from: number, to: number) => stroke(`M${from} ${y}H${to}`, WHITE, 1.6) + head(`${to + 3},${y} ${to - 1},${y - 3} ${to - 1},${y + 3}`);

function svg(body: string): string {
  return `<svg xmlns="http://www.w3.org/2000/svg" width="28" height="28" viewBox="0 0 28 28">${body}</svg>`;
}

const openBracket = (color: string) => stroke('M14 6H11V22H14', color, 2.4);
const closeBracket = (color: string) => stroke('M14 6H17V22H14', color, 2.4);

const IMAGES: readonly (readonly [string, string, number, number, string])[] = [
  ['--tl-cursor-trim-in', svg(openBracket(RED) + leftArrow(14, 9, 4) + rightArrow(14, 15, 24)), 12, 14, 'ew-resize'],
  ['--tl-cursor-trim-out', svg(closeBracket(RED) + leftArrow(14, 13, 4) + rightArrow(14, 19, 24)), 16, 14, 'ew-resize'],
  ['--tl-cursor-ripple-in', svg(openBracket(YELLOW) + leftArrow(14, 9, 4) + rightArrow(14, 15, 24)), 12, 14, 'ew-resize'],
  ['--tl-cursor-ripple-out', svg(closeBracket(YELLOW) + leftArrow(14, 13, 4) + rightArrow(14, 19, 24)), 16, 14, 'ew-resize'],
  ['--tl-cursor-roll', svg(stroke('M11 6H13V22H11', RED, 2.4) + stroke('M17 6H15V22H17', RED, 2.4) + leftArrow(14, 9, 3) + rightArrow(14, 19, 25)), 14, 14, 'col-resize'],
  ['--tl-cursor-slip', svg(stroke('M10 5V23', WHITE, 2) + stroke('M18 5V23', WHITE, 2) + leftArrow(14, 13, 5) + rightArrow(14, 15, 23)), 14, 14, 'ew-resize'],
  [
    '--tl-cursor-slide',
    svg(`<rect x="9" y="9" width="10" height="10" fill="${WHITE}" stroke="#000" stroke-width="1.2"/>` + leftArrow(14, 7, 3) + rightArrow(14, 21, 25)),
    14,
    14,
    'move',
  ],
];

/** The cursor value of one image: the drawing as a data URL with its hot spot, then the system fallback. */
export function cursorValue(image: string, x: number, y: number, fallback: string): string {
  return `url("data:image/svg+xml,${encodeURIComponent(image)}") ${x} ${y}, ${fallback}`;
}

const installed = new WeakSet<HTMLElement>();

/** Sets the seven pointer images on the root once; later calls do nothing. */
export function installTrimCursors(root: HTMLElement = document.documentElement): void {
  if (installed.has(root)) return;
  installed.add(root);
  for (const [name, image, x, y, fallback] of IMAGES) root.style.setProperty(name, cursorValue(image, x, y, fallback));
}
