// Media fill of a title (a picture or video painted into the glyphs) and the matte that says where
// the media shows through: the text, a rectangle or ellipse, or a pen path.
import { plain, plainValue } from './coerce.ts';
import { asRecord, hasKey, type JsonRecord } from '../records.ts';

export interface TextMattePathTangent {
  readonly xPercent: number;
  readonly yPercent: number;
}

export interface TextMattePathPoint {
  readonly id: string;
  readonly xPercent: number;
  readonly yPercent: number;
  readonly inTangent?: TextMattePathTangent;
  readonly outTangent?: TextMattePathTangent;
}

interface MatteCommon {
  readonly channel: 'alpha';
  readonly inverted: boolean;
  readonly opacity: number;
}

export interface TextMatteText extends MatteCommon {
  readonly kind: 'text';
  readonly maskOnlyFill: boolean;
}

export interface TextMatteShape extends MatteCommon {
  readonly kind: 'shape';
  readonly shape: 'rectangle' | 'ellipse';
  readonly xPercent: number;
  readonly yPercent: number;
  readonly widthPercent: number;
  readonly heightPercent: number;
  readonly rotation: number;
  readonly feather: number;
  readonly expansion: number;
}

export interface TextMattePen extends MatteCommon {
  readonly kind: 'pen';
  readonly closed: boolean;
  readonly points: readonly TextMattePathPoint[];
  readonly feather: number;
  readonly expansion: number;
}

export type TextMatteSource = TextMatteText | TextMatteShape | TextMattePen;
export type MatteMode = 'text' | 'rectangle' | 'ellipse' | 'pen';

export const MATTE_MODE_LABELS: { readonly [M in MatteMode]: string } = {
  text: '文字',
  pen: '鋼筆',
  ellipse: '橢圓',
  rectangle: '矩形',
};

const MAX_PEN_POINTS = 64;

function normalizeTangent(input: unknown): TextMattePathTangent | undefined {
  if (input === undefined || input === null) return undefined;
  const stored = asRecord(input);
  return { xPercent: plain(stored.xPercent, -100, 100, 0), yPercent: plain(stored.yPercent, -100, 100, 0) };
}

function normalizePenPoints(input: unknown): TextMattePathPoint[] {
  const used = new Set<string>();
  const points: TextMattePathPoint[] = [];
  (Array.isArray(input) ? input : []).slice(0, MAX_PEN_POINTS).forEach((entry, index) => {
    const stored = asRecord(entry);
    const position = index + 1;
    const given = typeof stored.id === 'string' ? stored.id.trim().slice(0, 80) : '';
    let id = given === '' ? `pen_${position}` : given;
    if (used.has(id)) {
      let suffix = used.size + 1;
      while (used.has(`pen_${position}_${suffix}`)) suffix += 1;
      id = `pen_${position}_${suffix}`;
    }
    used.add(id);
    const inTangent = normalizeTangent(stored.inTangent);
    const outTangent = normalizeTangent(stored.outTangent);
    points.push({
      id,
      xPercent: plain(stored.xPercent, 0, 100, 50),
      yPercent: plain(stored.yPercent, 0, 100, 50),
      ...(inTangent ? { inTangent } : {}),
      ...(outTangent ? { outTangent } : {}),
    });
  });
  return points;
}

function common(stored: JsonRecord): MatteCommon {
  return { channel: 'alpha', inverted: Boolean(stored.inverted), opacity: plain(stored.opacity, 0, 1, 1) };
}

/** Any value in; a text, shape or pen matte out (anything unrecognised is a text matte). */
export function normalizeTextMatte(input: unknown): TextMatteSource {
  const stored = asRecord(input);
  if (stored.kind === 'shape') {
    return {
      kind: 'shape',
      ...common(stored),
      shape: stored.shape === 'ellipse' ? 'ellipse' : 'rectangle',
      xPercent: plain(stored.xPercent, 0, 100, 50),
      yPercent: plain(stored.yPercent, 0, 100, 50),
      widthPercent: plain(stored.widthPercent, 5, 100, 86),
      heightPercent: plain(stored.heightPercent, 5, 100, 78),
      rotation: plain(stored.rotation, -180, 180, 0),
      feather: plain(stored.feather, 0, 200, 0),
      expansion: plain(stored.expansion, -200, 200, 0),
    };
  }
  if (stored.kind === 'pen') {
    const points = normalizePenPoints(stored.points);
    return {
      kind: 'pen',
      ...common(stored),
      closed: Boolean(stored.closed) && points.length >= 3,
      points,
      feather: plain(stored.feather, 0, 200, 0),
      expansion: plain(stored.expansion, -200, 200, 0),
    };
  }
  return {
    kind: 'text',
    ...common(stored),
    maskOnlyFill: hasKey(stored, 'maskOnlyFill') ? Boolean(stored.maskOnlyFill) : true,
  };
}

export function defaultTextMatte(kind: 'text' | 'shape' | 'pen'): TextMatteSource {
  if (kind === 'pen') {
    return normalizeTextMatte({
      kind: 'pen',
      closed: true,
      points: [
        { id: 'pen_1', xPercent: 18, yPercent: 28 },
        { id: 'pen_2', xPercent: 76, yPercent: 18, inTangent: { xPercent: -12, yPercent: 0 }, outTangent: { xPercent: 10, yPercent: 7 } },
        { id: 'pen_3', xPercent: 84, yPercent: 72 },
        { id: 'pen_4', xPercent: 30, yPercent: 84, inTangent: { xPercent: 10, yPercent: 0 }, outTangent: { xPercent: -10, yPercent: -8 } },
      ],
    });
  }
  return normalizeTextMatte({ kind });
}

/** A copy whose pen points and tangents are new records. */
export function copyTextMatte(matte: TextMatteSource): TextMatteSource {
  if (matte.kind !== 'pen') return { ...matte };
  return {
    ...matte,
    points: matte.points.map((point) => ({
      ...point,
      ...(point.inTangent ? { inTangent: { ...point.inTangent } } : {}),
      ...(point.outTangent ? { outTangent: { ...point.outTangent } } : {}),
    })),
  };
}

export function matteMode(matte: TextMatteSource): MatteMode {
  return matte.kind === 'shape' ? matte.shape : matte.kind;
}

/** The matte switched to another mode, keeping its inversion and opacity. */
export function switchMatteKind(mode: MatteMode, current: TextMatteSource): TextMatteSource {
  const keep = { inverted: current.inverted, opacity: current.opacity };
  if (mode === 'text') return { ...(defaultTextMatte('text') as TextMatteText), ...keep };
  if (mode === 'pen') {
    const base = current.kind === 'pen' ? current : defaultTextMatte('pen');
    return { ...(copyTextMatte(base) as TextMattePen), ...keep };
  }
  const base = current.kind === 'shape' ? current : (defaultTextMatte('shape') as TextMatteShape);
  return { ...base, shape: mode, ...keep };
}

export interface TextMediaFill {
  readonly enabled: boolean;
  readonly assetId?: string;
  readonly fit: 'cover' | 'contain';
  readonly offsetXPercent: number;
  readonly offsetYPercent: number;
  readonly loop: boolean;
  readonly matte: TextMatteSource;
}

function offsetPercent(value: unknown): number {
  const number = plainValue(value);
  return Number.isFinite(number) ? Math.min(100, Math.max(-100, number)) : 0;
}

/** A media fill, or undefined when the input is falsy. */
export function normalizeMediaFill(input: unknown): TextMediaFill | undefined {
  if (!input) return undefined;
  const stored = asRecord(input);
  const assetId = typeof stored.assetId === 'string' ? stored.assetId.trim() : '';
  return {
    enabled: Boolean(stored.enabled),
    ...(assetId === '' ? {} : { assetId }),
    fit: stored.fit === 'contain' ? 'contain' : 'cover',
    offsetXPercent: offsetPercent(stored.offsetXPercent),
    offsetYPercent: offsetPercent(stored.offsetYPercent),
    loop: stored.loop === undefined || stored.loop === null ? true : Boolean(stored.loop),
    matte: normalizeTextMatte(stored.matte),
  };
}

interface FillAsset {
  readonly id?: unknown;
  readonly type?: unknown;
  readonly generatedKind?: unknown;
  readonly solidColor?: unknown;
}

export function canFillText(asset: FillAsset): boolean {
  if (asset.type === 'image' || asset.type === 'video') return true;
  const solid = asset.solidColor !== undefined && asset.solidColor !== null && asset.solidColor !== '';
  return asset.type === 'generated' && asset.generatedKind === 'image' && !solid;
}

export function mediaFillAssets<A extends FillAsset>(assets: readonly A[]): readonly A[] {
  return assets.filter(canFillText);
}

export function mediaFillAsset<A extends FillAsset>(fill: TextMediaFill | undefined, assets: readonly A[]): A | undefined {
  if (!fill?.assetId) return undefined;
  return mediaFillAssets(assets).find((asset) => asset.id === fill.assetId);
}

/** The status line the editors show below a media fill. */
export function mediaFillStatus(fill: TextMediaFill | undefined, assets: readonly FillAsset[]): string {
  if (!fill?.enabled) return '關閉';
  if (!fill.assetId) return '請選素材';
  const asset = mediaFillAsset(fill, assets);
  if (!asset) return '素材離線';
  const media = asset.type === 'video' ? '影片' : '圖片';
  const status = fill.matte.kind === 'text' ? `${media}填字` : `${media} · ${MATTE_MODE_LABELS[matteMode(fill.matte)]}遮罩`;
  return fill.matte.inverted ? `${status} · 反相` : status;
}
