// The masks of a media-filled title as drawn: the matte (a pen path, a rectangle or ellipse, or the
// text itself) as an SVG luminance mask sized to the text box, for a CSS mask image. Positions are
// percentages of the box; expansion and feather are design pixels times the preview scale.
import type { TextMattePathPoint, TextMatteSource } from '../../../project/ui/model/text/mediaFill.ts';
import { splitAtBreaks } from '../textLayout/measure.ts';

const r3 = (value: number) => {
  const rounded = Math.round(value * 1000) / 1000;
  return String(Object.is(rounded, -0) ? 0 : rounded);
};

/** The SVG path of pen points (percent of the box) at a size: cubic where a tangent bends it. */
export function penPath(points: readonly TextMattePathPoint[], width = 100, height = 100, closed = true): string {
  if (points.length === 0) return '';
  const at = (point: TextMattePathPoint) => [(point.xPercent / 100) * width, (point.yPercent / 100) * height];
  const control = (point: TextMattePathPoint, tangent: TextMattePathPoint['inTangent']) =>
    tangent ? [((point.xPercent + tangent.xPercent) / 100) * width, ((point.yPercent + tangent.yPercent) / 100) * height] : at(point);
  const segment = (from: TextMattePathPoint, to: TextMattePathPoint) => {
    if (!from.outTangent && !to.inTangent) return `L ${at(to).map(r3).join(' ')}`;
    return `C ${[...control(from, from.outTangent), ...control(to, to.inTangent), ...at(to)].map(r3).join(' ')}`;
  };
  const parts = [`M ${at(points[0]).map(r3).join(' ')}`];
  for (let index = 1; index < points.length; index += 1) parts.push(segment(points[index - 1], points[index]));
  if (closed && points.length >= 3) parts.push(segment(points[points.length - 1], points[0]), 'Z');
  return parts.join(' ');
}

const escapeXml = (text: string) => text.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

function maskDocument(width: number, height: number, id: string, inverted: boolean, shape: (fill: string) => string, defs = ''): string {
  const background = inverted ? 'white' : 'black';
  const fill = inverted ? 'black' : 'white';
  const svg =
    `<svg xmlns="http://www.w3.org/2000/svg" width="${r3(width)}" height="${r3(height)}" viewBox="0 0 ${r3(width)} ${r3(height)}">` +
    `<defs>${defs}<mask id="${id}" maskUnits="userSpaceOnUse" x="0" y="0" width="${r3(width)}" height="${r3(height)}">` +
    `<rect x="0" y="0" width="${r3(width)}" height="${r3(height)}" fill="${background}"/>${shape(fill)}</mask></defs>` +
    `<rect x="0" y="0" width="${r3(width)}" height="${r3(height)}" fill="white" mask="url(#${id})"/></svg>`;
  return `data:image/svg+xml,${encodeURIComponent(svg)}`;
}

interface MaskSize {
  readonly width: number;
  readonly height: number;
  readonly previewScale?: number;
}

/** A closed pen path with at least three points as a mask, or nothing. */
export function penMatteMask({ width, height, previewScale = 1, source }: MaskSize & { readonly source: TextMatteSource }): string | undefined {
  if (!(width > 0) || !(height > 0) || source.kind !== 'pen' || !source.closed || source.points.length < 3) return undefined;
  const radius = Math.abs(source.expansion) * previewScale;
  const deviation = (source.feather * previewScale) / 2;
  const edge =
    radius > 0 || deviation > 0
      ? `<filter id="edge" x="0" y="0" width="${r3(width)}" height="${r3(height)}" filterUnits="userSpaceOnUse">${
          radius > 0 ? `<feMorphology operator="${source.expansion >= 0 ? 'dilate' : 'erode'}" radius="${r3(radius)}"/>` : ''
        }${deviation > 0 ? `<feGaussianBlur stdDeviation="${r3(deviation)}"/>` : ''}</filter>`
      : '';
  return maskDocument(
    width,
    height,
    'pen-matte',
    source.inverted,
    (fill) => `<path d="${penPath(source.points, width, height, true)}" fill="${fill}" opacity="${r3(source.opacity)}"${edge ? ' filter="url(#edge)"' : ''}/>`,
    edge,
  );
}

/** A rectangle or ellipse matte as a mask, or nothing. */
export function shapeMatteMask({ width, height, previewScale = 1, source }: MaskSize & { readonly source: TextMatteSource }): string | undefined {
  if (!(width > 0) || !(height > 0) || source.kind !== 'shape') return undefined;
  const e = source.expansion * previewScale;
  const w = Math.max(1, (width * source.widthPercent) / 100 + 2 * e);
  const h = Math.max(1, (height * source.heightPercent) / 100 + 2 * e);
  const cx = (width * source.xPercent) / 100;
  const cy = (height * source.yPercent) / 100;
  const deviation = (source.feather * previewScale) / 2;
  const feather = deviation > 0 ? `<filter id="feather"><feGaussianBlur stdDeviation="${r3(deviation)}"/></filter>` : '';
  const body =
    source.shape === 'ellipse'
      ? `<ellipse cx="${r3(cx)}" cy="${r3(cy)}" rx="${r3(w / 2)}" ry="${r3(h / 2)}"/>`
      : `<rect x="${r3(cx - w / 2)}" y="${r3(cy - h / 2)}" width="${r3(w)}" height="${r3(h)}"/>`;
  return maskDocument(
    width,
    height,
    'shape-matte',
    source.inverted,
    (fill) =>
      `<g fill="${fill}" opacity="${r3(source.opacity)}" transform="rotate(${r3(source.rotation)} ${r3(cx)} ${r3(cy)})"${feather ? ' filter="url(#feather)"' : ''}>${body}</g>`,
    feather,
  );
}

export interface MaskTextStyle {
  readonly fontSize?: number;
  readonly lineHeight?: number;
  readonly align?: string;
  readonly fontFamily?: string;
  readonly fontStyle?: string;
  readonly fontWeight?: string | number;
  readonly letterSpacing?: number;
}

/**
 * The text itself as a mask: each line centred on its row, anchored by the alignment. Lines sit on
 * the central baseline (the middle of the glyph box), where the page's own line boxes centre their
 * glyphs; the "middle" baseline (half the x-height) would lift Chinese letters above the text drawn.
 */
export function textMatteMask({
  width,
  height,
  text,
  breakOffsets,
  source,
  style,
}: MaskSize & { readonly text: string; readonly breakOffsets: readonly number[]; readonly source: TextMatteSource; readonly style: MaskTextStyle }): string | undefined {
  if (!(width > 0) || !(height > 0) || source.kind !== 'text') return undefined;
  const size = Math.max(1, style.fontSize ?? 0);
  const row = size * Math.min(2.4, Math.max(0.8, style.lineHeight ?? 1.18));
  const lines = splitAtBreaks(text, breakOffsets);
  const y0 = (height - Math.max(row, lines.length * row)) / 2 + row / 2;
  const [x, anchor] = style.align === 'left' ? [0, 'start'] : style.align === 'right' ? [width, 'end'] : [width / 2, 'middle'];
  const texts = lines
    .map((line, k) => `<text x="${r3(x)}" y="${r3(y0 + k * row)}" text-anchor="${anchor}" dominant-baseline="central" xml:space="preserve">${escapeXml(line)}</text>`)
    .join('');
  const font = `font-family="${escapeXml(style.fontFamily ?? 'sans-serif')}" font-size="${r3(size)}" font-style="${style.fontStyle === 'italic' ? 'italic' : 'normal'}" font-weight="${escapeXml(String(style.fontWeight ?? 400))}" letter-spacing="${r3(style.letterSpacing ?? 0)}"`;
  return maskDocument(width, height, 'text-cutout', source.inverted, (fill) => `<g fill="${fill}" opacity="${r3(source.opacity)}" ${font}>${texts}</g>`);
}

/** The mask of a matte for a box of the given size. */
export function matteMaskFor(
  matte: TextMatteSource,
  size: { readonly width: number; readonly height: number },
  previewScale: number,
  text: string,
  breakOffsets: readonly number[],
  style: MaskTextStyle,
): string | undefined {
  if (matte.kind === 'text') return textMatteMask({ ...size, text, breakOffsets, source: matte, style });
  if (matte.kind === 'shape') return shapeMatteMask({ ...size, previewScale, source: matte });
  return penMatteMask({ ...size, previewScale, source: matte });
}
