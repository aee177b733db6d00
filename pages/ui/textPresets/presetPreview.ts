// What a preset card shows before anything is applied: the short summary lines of a style or a
// motion, and the style's thumbnail, a small SVG card drawn from the style alone.
import { animationLabel, type TextEnterAnimation, type TextExitAnimation } from '../../../project/ui/model/text/textAnimation.ts';
import { shadowLayers, type TextShadow, type TextStyle } from '../../../project/ui/model/text/textStyle.ts';
import { calloutFramePath } from '../textPaint/callouts.ts';
import { fixed } from '../textPaint/hash.ts';

const MAX_SUMMARY = 6;

/** The first family of a font family list. */
function firstFamily(fontFamily: string): string {
  return fontFamily.split(',')[0].trim();
}

function visibleShadows(style: TextStyle): readonly TextShadow[] {
  return shadowLayers(style).filter((layer) => layer.enabled && layer.opacity > 0 && (layer.intensity ?? 1) > 0);
}

function drawnStrokes(style: TextStyle) {
  return style.strokes.filter((stroke) => stroke.enabled && stroke.width > 0);
}

function mediaFillLabel(style: TextStyle): string | undefined {
  const fill = style.mediaFill;
  if (!fill?.enabled) return undefined;
  const matte = fill.matte;
  if (matte.kind === 'text') return '媒體填字';
  if (matte.kind === 'pen') return '鋼筆遮罩';
  return matte.shape === 'ellipse' ? '橢圓遮罩' : '矩形遮罩';
}

/** Up to six short lines that say what a style looks like. */
export function styleSummary(style: TextStyle): string[] {
  const strokes = drawnStrokes(style).length;
  const shadows = visibleShadows(style).length;
  const effects = [mediaFillLabel(style), shadows > 0 ? `${shadows} 層陰影` : undefined, style.glow.enabled ? '發光' : undefined].filter(
    (entry): entry is string => entry !== undefined,
  );
  const lines = [
    `${firstFamily(style.fontFamily)} ${Math.round(style.fontSize)}px`,
    `Weight ${style.fontWeight}`,
    style.align === 'left' ? '靠左' : style.align === 'right' ? '靠右' : '置中',
    strokes > 0 ? `${strokes} 層外框` : '無外框',
    style.backgroundBox.enabled ? '底框' : '無底框',
    style.callout.enabled ? (style.callout.shape === 'thought' ? '想法氣泡' : '對話框') : '',
    effects.join(' + '),
  ];
  return lines.filter((line) => line !== '').slice(0, MAX_SUMMARY);
}

/** Up to six short lines that say how a motion enters and leaves. */
export function motionSummary(enter: TextEnterAnimation, exit: TextExitAnimation): string[] {
  const easing = enter.enabled ? enter.easing : exit.enabled ? exit.easing : '無動作';
  const lines = [
    `進 ${animationLabel(enter.enabled, enter.type)}`,
    `出 ${animationLabel(exit.enabled, exit.type)}`,
    enter.enabled ? `進場 ${enter.duration.toFixed(2)}s` : '',
    exit.enabled ? `出場 ${exit.duration.toFixed(2)}s` : '',
    easing,
  ];
  return lines.filter((line) => line !== '').slice(0, MAX_SUMMARY);
}

/** The part of a thumbnail's sample text drawn in another colour: its first `count` characters. */
export interface ThumbnailHighlight {
  readonly count: number;
  readonly color: string;
}

const CARD_WIDTH = 280;
const CARD_HEIGHT = 128;
const BOX = { x: 18, y: 35, width: 244, height: 58 } as const;
const FONT_TAIL = ', -apple-system, BlinkMacSystemFont, sans-serif';

/** A colour an SVG attribute may carry: "#" with 3 to 8 hex digits, or rgb()/rgba(); else nothing. */
function safeColor(value: unknown): string | undefined {
  if (typeof value !== 'string') return undefined;
  const trimmed = value.trim();
  if (/^#[0-9a-fA-F]{3,8}$/.test(trimmed)) return trimmed;
  if (/^rgba?\(/.test(trimmed)) return trimmed;
  return undefined;
}

function escapeText(value: string): string {
  return value.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

const num = (value: number) => fixed(value, 2);

function attributes(values: Readonly<Record<string, string | number | undefined>>): string {
  return Object.entries(values)
    .filter((entry): entry is [string, string | number] => entry[1] !== undefined)
    .map(([key, value]) => `${key}="${typeof value === 'number' ? num(value) : escapeText(value)}"`)
    .join(' ');
}

function boxAndTail(style: TextStyle): string {
  const box = style.backgroundBox;
  if (!box.enabled) return '';
  const callout = style.callout;
  const thought = callout.enabled && callout.shape === 'thought';
  const radius = thought ? 29 : Math.min(18, box.borderRadius);
  const fill = safeColor(box.color) ?? safeColor(style.backgroundColor) ?? '#000000';
  const border = box.borderWidth > 0 ? { stroke: safeColor(box.borderColor) ?? '#000000', 'stroke-width': Math.min(12, box.borderWidth) } : {};
  const paint = { fill, 'fill-opacity': box.opacity, ...border };
  const parts: string[] = [];
  if (callout.enabled && callout.frame) {
    const d = calloutFramePath(callout.shape, BOX.width, BOX.height, radius, callout);
    parts.push(`<path ${attributes({ d, transform: `translate(${BOX.x} ${BOX.y})`, ...paint })}/>`);
  } else {
    parts.push(`<rect ${attributes({ x: BOX.x, y: BOX.y, width: BOX.width, height: BOX.height, rx: radius, ...paint })}/>`);
  }
  if (callout.enabled && (!callout.frame || thought)) parts.push(tail(style, paint));
  return parts.join('');
}

function tail(style: TextStyle, paint: Readonly<Record<string, string | number | undefined>>): string {
  const { callout, backgroundBox: box } = style;
  const along = BOX.x + (BOX.width * callout.position) / 100;
  const across = BOX.y + (BOX.height * callout.position) / 100;
  const right = BOX.x + BOX.width;
  const bottom = BOX.y + BOX.height;
  if (callout.shape === 'thought') {
    const steps: Readonly<Record<string, readonly (readonly [number, number])[]>> = {
      bottom: [93, 103, 112].map((y) => [along, y] as const),
      top: [35, 25, 16].map((y) => [along, y] as const),
      left: [18, 8, 1].map((x) => [x, across] as const),
      right: [262, 272, 279].map((x) => [x, across] as const),
    };
    const border = box.borderWidth > 0 ? { 'stroke-width': Math.min(6, box.borderWidth) } : {};
    return steps[callout.direction].map(([cx, cy], index) => `<circle ${attributes({ cx, cy, r: [7, 4.5, 2.8][index], ...paint, ...border })}/>`).join('');
  }
  const half = Math.min(20, callout.width * 0.3) / 2;
  const length = Math.min(20, callout.height * 0.45);
  const corners: Readonly<Record<string, readonly (readonly [number, number])[]>> = {
    bottom: [
      [along - half, bottom],
      [along + half, bottom],
      [along, bottom + length],
    ],
    top: [
      [along - half, BOX.y],
      [along + half, BOX.y],
      [along, BOX.y - length],
    ],
    left: [
      [BOX.x, across - half],
      [BOX.x, across + half],
      [BOX.x - length, across],
    ],
    right: [
      [right, across - half],
      [right, across + half],
      [right + length, across],
    ],
  };
  const points = corners[callout.direction].map(([x, y]) => `${num(x)},${num(y)}`).join(' ');
  return `<polygon ${attributes({ points, ...paint, 'stroke-linejoin': 'round' })}/>`;
}

function shadowFilter(shadows: readonly TextShadow[]): string {
  if (shadows.length === 0) return '';
  const drops = shadows.map(
    (shadow, index) =>
      `<feDropShadow ${attributes({
        in: 'SourceGraphic',
        dx: shadow.x,
        dy: shadow.y,
        stdDeviation: shadow.blur / 2,
        'flood-color': safeColor(shadow.color) ?? '#000000',
        'flood-opacity': shadow.opacity,
        result: `shadow${index}`,
      })}/>`,
  );
  const merge = [...shadows.map((_, index) => `<feMergeNode in="shadow${index}"/>`), '<feMergeNode in="SourceGraphic"/>'].join('');
  return `<defs><filter id="thumb-shadow" x="-40%" y="-60%" width="180%" height="220%">${drops.join('')}<feMerge>${merge}</feMerge></filter></defs>`;
}

function sampleText(style: TextStyle, sample: string, highlight: ThumbnailHighlight | undefined): string {
  const stroke = drawnStrokes(style)[0];
  const shadows = visibleShadows(style);
  const text = attributes({
    x: CARD_WIDTH / 2,
    y: 73,
    'text-anchor': 'middle',
    'dominant-baseline': 'middle',
    'font-family': `${firstFamily(style.fontFamily)}${FONT_TAIL}`,
    'font-size': Math.min(38, Math.max(18, style.fontSize * 0.58)),
    'font-weight': style.fontWeight,
    'font-style': style.fontStyle === 'italic' ? 'italic' : undefined,
    fill: safeColor(style.color) ?? '#ffffff',
    opacity: style.opacity,
    ...(stroke ? { stroke: safeColor(stroke.color) ?? '#000000', 'stroke-width': Math.min(8, stroke.width), 'stroke-linejoin': 'round', 'paint-order': 'stroke' } : {}),
    filter: shadows.length > 0 ? 'url(#thumb-shadow)' : undefined,
  });
  const characters = Array.from(sample);
  const count = highlight ? Math.max(0, Math.min(characters.length, Math.floor(highlight.count))) : 0;
  const lit =
    highlight && count > 0 ? `<tspan fill="${escapeText(safeColor(highlight.color) ?? '#ffffff')}">${escapeText(characters.slice(0, count).join(''))}</tspan>` : '';
  return `${shadowFilter(shadows)}<text ${text}>${lit}${escapeText(characters.slice(count).join(''))}</text>`;
}

/** A 280 × 128 card with the sample text drawn in the style, as an SVG data URL. */
export function styleThumbnail(style: TextStyle, sample: string, highlight?: ThumbnailHighlight): string {
  const svg = [
    `<svg xmlns="http://www.w3.org/2000/svg" width="${CARD_WIDTH}" height="${CARD_HEIGHT}" viewBox="0 0 ${CARD_WIDTH} ${CARD_HEIGHT}">`,
    `<rect width="${CARD_WIDTH}" height="${CARD_HEIGHT}" rx="14" fill="#111821"/>`,
    '<rect x="1" y="1" width="278" height="126" rx="13" fill="none" stroke="#303947"/>',
    boxAndTail(style),
    sampleText(style, sample, highlight),
    '</svg>',
  ].join('');
  return `data:image/svg+xml;utf8,${encodeURIComponent(svg)}`;
}
