// The text pack record: a shareable title effect (style, extra layers, motions, caption rhythm,
// loop and 3D text) with its catalogue data, the domains its author leaves open, the fonts it
// needs and optional custom preview media. Normalising never changes its input.
import { TEXT_PACK_DOMAINS, type TextPackDomain } from '../../../project/ui/model/clipParts.ts';
import { normalizeEnterAnimation, normalizeExitAnimation, normalizeLoopAnimation } from '../../../project/ui/model/text/textAnimation.ts';
import { normalizeTextStyle, type TextStyle } from '../../../project/ui/model/text/textStyle.ts';
import { normalizeDynamicCaption } from '../dynamicCaptions/dynamicCaption.ts';
import { normalizeGraphicLayers, type TextGraphicLayer } from '../textCards/graphicLayers.ts';
import { normalizeAdvancedText } from '../textPaint/advancedText.ts';
import { cssColor } from '../textPaint/paint.ts';
import { firstFontFamily } from './textPackFonts.ts';

export type TextPackCategory = 'brand' | 'caption' | 'title' | 'story' | 'alert';
export type TextPackOrigin = 'built_in' | 'user';
export type PreviewAssetKind = 'poster' | 'motion';

export interface TextPackPreviewAssetRef {
  readonly kind: PreviewAssetKind;
  readonly cacheKey: string;
  readonly mimeType: string;
  readonly byteLength: number;
  readonly fileName: string;
  readonly updatedAt?: string;
}

export interface TextPackPreviewAssets {
  readonly poster?: TextPackPreviewAssetRef;
  readonly motion?: TextPackPreviewAssetRef;
}

export interface TextPackPreview {
  readonly sampleText: string;
  readonly background: string;
  readonly accent: string;
  readonly assets?: TextPackPreviewAssets;
}

export interface TextPackPayload {
  readonly style: TextStyle;
  readonly graphicLayers?: readonly TextGraphicLayer[];
  readonly enterAnimation: unknown;
  readonly exitAnimation: unknown;
  readonly dynamicCaption: unknown;
  readonly loopAnimation: unknown;
  readonly advancedText: unknown;
}

export interface TextPack {
  readonly schemaVersion: 1;
  readonly id: string;
  readonly name: string;
  readonly version: string;
  readonly category: TextPackCategory;
  readonly origin: TextPackOrigin;
  readonly tags: readonly string[];
  readonly collection?: string;
  readonly designCanvas: { readonly width: number; readonly height: number };
  readonly summary: readonly string[];
  readonly preview: TextPackPreview;
  readonly editableDomains: readonly TextPackDomain[];
  readonly dependencies: { readonly fonts: readonly string[] };
  readonly author?: string;
  readonly createdAt?: string;
  readonly updatedAt?: string;
  readonly payload: TextPackPayload;
}

type Rec = { readonly [key: string]: unknown };

export function isRec(value: unknown): value is Rec {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** The first `n` characters (code points) of a text. */
export function cut(text: string, n: number): string {
  const chars = Array.from(text);
  return chars.length <= n ? text : chars.slice(0, n).join('');
}

function trimmed(value: unknown): string {
  return typeof value === 'string' ? value.trim() : '';
}

export function parsesAsDate(value: unknown): value is string {
  return typeof value === 'string' && value.trim() !== '' && !Number.isNaN(Date.parse(value));
}

/** Strings trimmed and cut, blanks and exact repeats dropped, at most `most`. */
export function cleanList(value: unknown, length: number, most: number): string[] {
  const out: string[] = [];
  if (!Array.isArray(value)) return out;
  for (const entry of value) {
    if (typeof entry !== 'string') continue;
    const text = cut(entry.trim(), length);
    if (text !== '' && !out.includes(text)) out.push(text);
    if (out.length >= most) break;
  }
  return out;
}

const CATEGORIES: readonly TextPackCategory[] = ['brand', 'caption', 'title', 'story', 'alert'];
const VERSION = /^\d+\.\d+\.\d+(?:[-+][a-zA-Z0-9.-]+)?$/;

export function normalizeTextPackId(value: string): string {
  const id = cut(
    value
      .trim()
      .replace(/[^A-Za-z0-9_-]+/g, '-')
      .replace(/^-+|-+$/g, ''),
    100,
  );
  if (id === '') throw new Error('Text Pack 識別碼無效。');
  if (id.startsWith('korvel-pack-')) throw new Error('匯入檔不可冒用內建 Text Pack 識別碼。');
  return id.startsWith('user-text-pack-') ? id : `user-text-pack-${id}`;
}

/** A small stable hash (FNV-1a, base 36) of a text. */
function textHash(text: string): string {
  let hash = 0x811c9dc5;
  for (const ch of text) {
    hash ^= ch.codePointAt(0) ?? 0;
    hash = Math.imul(hash, 0x01000193) >>> 0;
  }
  return hash.toString(36);
}

/**
 * The id of a user pack stored without one. The name's slug keeps only ASCII letters and digits in
 * the end, so names without any (all-Chinese ones) would all become one id and an import would
 * replace a stranger's pack: such names get a hash of the whole name instead.
 */
function idFromName(name: string): string {
  const slug =
    name
      .trim()
      .toLowerCase()
      .replace(/[^a-z0-9\u4e00-\u9fff]+/g, '-')
      .replace(/^-+|-+$/g, '') || 'import';
  const kept = slug.replace(/[^A-Za-z0-9_-]+/g, '-').replace(/^-+|-+$/g, '');
  return /[a-z0-9]/.test(kept) && kept !== 'import'
    ? `user-text-pack-${slug}`
    : `user-text-pack-${kept === '' || kept === 'import' ? '' : `${kept}-`}${textHash(name.trim())}`;
}

export function uniqueTextPackName(name: string, inUse: readonly string[]): string {
  if (!inUse.includes(name)) return name;
  for (let k = 2; ; k += 1) {
    const candidate = `${name} (${k})`;
    if (!inUse.includes(candidate)) return candidate;
  }
}

export function textPackCollections(packs: readonly TextPack[]): string[] {
  const found = new Set<string>();
  for (const pack of packs) if (pack.origin === 'user' && pack.collection?.trim()) found.add(pack.collection.trim());
  return [...found].sort(new Intl.Collator('zh-Hant').compare);
}

export function compareTextPackVersions(a: string, b: string): 'newer' | 'older' | 'same' {
  const parts = (version: string) =>
    (version.split(/[+-]/)[0] ?? '').split('.').map((part) => {
      const n = Number(part);
      return Number.isFinite(n) ? n : 0;
    });
  const [pa, pb] = [parts(a), parts(b)];
  for (let i = 0; i < 3; i += 1) {
    const x = pa[i] ?? 0;
    const y = pb[i] ?? 0;
    if (x > y) return 'newer';
    if (x < y) return 'older';
  }
  return 'same';
}

const ASSET_RULES = {
  poster: { key: /^[a-zA-Z0-9_-]{1,100}\/poster\.(?:png|jpg|webp)$/, mimes: ['image/png', 'image/jpeg', 'image/webp'], cap: 2_000_000, name: '自訂縮圖' },
  motion: { key: /^[a-zA-Z0-9_-]{1,100}\/motion\.(?:mp4|webm)$/, mimes: ['video/mp4', 'video/webm'], cap: 12_000_000, name: '自訂短影片' },
} as const;

export function normalizePreviewAssetRef(value: unknown, kind: PreviewAssetKind): TextPackPreviewAssetRef | undefined {
  if (!isRec(value) || value.kind !== kind) return undefined;
  const rule = ASSET_RULES[kind];
  const cacheKey = cut(trimmed(value.cacheKey), 180);
  const mimeType = trimmed(value.mimeType).toLowerCase();
  const bytes = Math.round(Number(value.byteLength));
  if (!rule.key.test(cacheKey) || !(rule.mimes as readonly string[]).includes(mimeType) || !Number.isFinite(bytes) || bytes <= 0) return undefined;
  return {
    kind,
    cacheKey,
    mimeType,
    byteLength: Math.min(bytes, rule.cap),
    fileName: cut(trimmed(value.fileName) || rule.name, 120),
    ...(parsesAsDate(value.updatedAt) ? { updatedAt: value.updatedAt } : {}),
  };
}

const DEFAULT_ACCENT = '#42d1b6';

/** An accent a card may paint with: a plain colour, never anything that could carry more CSS. */
function acceptedAccent(value: unknown): string | undefined {
  const text = cut(trimmed(value), 80);
  if (text === '') return undefined;
  const color = cssColor(text, '');
  return color === '' ? undefined : color;
}

// Gradients of plain colours with optional stops, angles and shapes: nothing else reaches a card.
const GRADIENT_ARG =
  /^(?:-?\d+(?:\.\d+)?(?:deg|turn|rad)|to (?:top|bottom|left|right)(?: (?:top|bottom|left|right))?|(?:circle|ellipse)?(?: ?at \d+(?:\.\d+)?% \d+(?:\.\d+)?%)?)$/;
const STOP = /^(.+?)(?: (-?\d+(?:\.\d+)?%))?$/;

function splitArgs(text: string): string[] | undefined {
  const args: string[] = [];
  let depth = 0;
  let start = 0;
  for (let i = 0; i < text.length; i += 1) {
    const c = text[i];
    if (c === '(') depth += 1;
    else if (c === ')') depth -= 1;
    else if (c === ',' && depth === 0) {
      args.push(text.slice(start, i).trim());
      start = i + 1;
    }
    if (depth < 0) return undefined;
  }
  if (depth !== 0) return undefined;
  args.push(text.slice(start).trim());
  return args;
}

/** The background when it is one plain colour or one linear/radial gradient of plain colours. */
export function acceptedBackground(value: string): string | undefined {
  const text = value.trim();
  if (cssColor(text, '') !== '') return text;
  const match = /^(linear|radial)-gradient\((.*)\)$/is.exec(text);
  if (!match) return undefined;
  const args = splitArgs(match[2] ?? '');
  if (!args || args.length < 2) return undefined;
  let colours = 0;
  for (const [index, arg] of args.entries()) {
    if (index === 0 && GRADIENT_ARG.test(arg) && arg !== '') continue;
    const stop = STOP.exec(arg);
    if (!stop || cssColor(stop[1], '') === '') return undefined;
    colours += 1;
  }
  return colours >= 2 ? text : undefined;
}

function defaultBackground(styleColor: string): string {
  const color = acceptedAccent(styleColor) && /^#[0-9a-f]{6}$/i.test(styleColor.trim()) ? styleColor.trim() : DEFAULT_ACCENT;
  return `linear-gradient(135deg, #091117, ${color}33)`;
}

function normalizePreview(value: unknown, name: string, style: TextStyle): TextPackPreview {
  const input = isRec(value) ? value : {};
  const sampleText = cut(trimmed(input.sampleText) || name, 24);
  const accent = acceptedAccent(input.accent) ?? (acceptedAccent(style.color) ? style.color.trim() : DEFAULT_ACCENT);
  const background = acceptedBackground(cut(trimmed(input.background), 240)) ?? defaultBackground(style.color);
  const assetsIn = isRec(input.assets) ? input.assets : {};
  const poster = normalizePreviewAssetRef(assetsIn.poster, 'poster');
  const motion = normalizePreviewAssetRef(assetsIn.motion, 'motion');
  const assets = poster || motion ? { ...(poster ? { poster } : {}), ...(motion ? { motion } : {}) } : undefined;
  return { sampleText, background, accent, ...(assets ? { assets } : {}) };
}

export function normalizeDomains(value: unknown, fallback: readonly TextPackDomain[]): TextPackDomain[] {
  if (!Array.isArray(value)) return [...fallback];
  const out: TextPackDomain[] = [];
  for (const entry of value) if ((TEXT_PACK_DOMAINS as readonly unknown[]).includes(entry) && !out.includes(entry as TextPackDomain)) out.push(entry as TextPackDomain);
  return out;
}

function normalizeCanvas(value: unknown): { width: number; height: number } {
  const input = isRec(value) ? value : {};
  const side = (raw: unknown, fallback: number) => {
    const n = Number(raw);
    return Number.isFinite(n) && raw !== null && raw !== '' ? Math.min(8192, Math.max(320, Math.round(n))) : fallback;
  };
  return { width: side(input.width, 3840), height: side(input.height, 2160) };
}

function normalizePayload(value: Rec, sampleText: string): TextPackPayload {
  const style = normalizeTextStyle(value.style);
  const layers = Array.isArray(value.graphicLayers) ? normalizeGraphicLayers(value.graphicLayers, style) : undefined;
  return {
    style,
    ...(layers ? { graphicLayers: layers } : {}),
    enterAnimation: normalizeEnterAnimation(value.enterAnimation),
    exitAnimation: normalizeExitAnimation(value.exitAnimation),
    dynamicCaption: isRec(value.dynamicCaption) ? normalizeDynamicCaption(sampleText, value.dynamicCaption) : null,
    loopAnimation: isRec(value.loopAnimation) ? normalizeLoopAnimation(value.loopAnimation) : null,
    advancedText: isRec(value.advancedText) ? normalizeAdvancedText(value.advancedText) : null,
  };
}

export function textPackFeatureChips(pack: { readonly payload: TextPackPayload }): string[] {
  const chips = ['文字樣式', '進退場'];
  const layers = pack.payload.graphicLayers?.length ?? 0;
  if (layers > 0) chips.push(`${layers + 1} 層組合文字`);
  if (pack.payload.dynamicCaption) chips.push('動態字幕');
  if (isRec(pack.payload.loopAnimation) && pack.payload.loopAnimation.enabled === true) chips.push('循環動作');
  if (pack.payload.advancedText) chips.push('立體排版');
  if (pack.payload.style.captionLayout.enabled) chips.push('字幕安全區');
  return chips;
}

export function normalizeTextPack(value: unknown, origin: TextPackOrigin = 'user'): TextPack {
  if (!isRec(value)) throw new Error('Text Pack 內容必須是物件。');
  if (value.schemaVersion !== 1) throw new Error('這個 Text Pack 版本尚不支援。');
  if (!isRec(value.payload)) throw new Error('Text Pack 缺少 payload。');
  const name = cut(trimmed(value.name), 80);
  if (name === '') throw new Error('Text Pack 缺少名稱。');
  let id: string;
  if (origin === 'built_in') {
    id = cut(trimmed(value.id), 120);
    if (id === '') throw new Error('Text Pack 缺少識別碼。');
  } else {
    id = trimmed(value.id) !== '' ? normalizeTextPackId(trimmed(value.id)) : normalizeTextPackId(idFromName(name));
  }
  const versionText = cut(trimmed(value.version) || '1.0.0', 24);
  const sampleText = cut(trimmed(isRec(value.preview) ? value.preview.sampleText : undefined) || name, 24);
  const payload = normalizePayload(value.payload, sampleText);
  const collection = cut(trimmed(value.collection), 48);
  const author = cut(trimmed(value.author), 60);
  const fonts = cleanList(isRec(value.dependencies) ? value.dependencies.fonts : undefined, 120, 12);
  const pack: TextPack = {
    schemaVersion: 1,
    id,
    name,
    version: VERSION.test(versionText) ? versionText : '1.0.0',
    category: CATEGORIES.includes(value.category as TextPackCategory) ? (value.category as TextPackCategory) : 'brand',
    origin,
    tags: cleanList(value.tags, 28, 12),
    ...(collection ? { collection } : {}),
    designCanvas: normalizeCanvas(value.designCanvas),
    summary: cleanList(value.summary, 60, 6),
    preview: normalizePreview(value.preview, name, payload.style),
    editableDomains: normalizeDomains(value.editableDomains, ['content', 'colors']),
    dependencies: { fonts: fonts.length > 0 ? fonts : [firstFontFamily(payload.style.fontFamily)] },
    ...(author ? { author } : {}),
    ...(parsesAsDate(value.createdAt) ? { createdAt: value.createdAt } : {}),
    ...(parsesAsDate(value.updatedAt) ? { updatedAt: value.updatedAt } : {}),
    payload,
  };
  return pack.summary.length > 0 ? pack : { ...pack, summary: textPackFeatureChips(pack) };
}

export function findTextPack(packs: readonly TextPack[], id: string): TextPack | undefined {
  return packs.find((pack) => pack.id === id);
}

export interface CreatePackInput {
  readonly clip: Rec;
  readonly name: string;
  readonly category: string;
  readonly tags: readonly string[];
  readonly collection: string;
  readonly designCanvas: { readonly width: number; readonly height: number };
  readonly editableDomains: readonly string[];
  readonly author: string;
  readonly id?: string;
  readonly now?: string;
  readonly summary?: readonly string[];
}

export function createTextPackFromClip(input: CreatePackInput): TextPack {
  const { clip } = input;
  if (typeof clip.text !== 'string') throw new Error('只有文字片段能建立成套文字效果。');
  const now = parsesAsDate(input.now) ? input.now : new Date().toISOString();
  const style = normalizeTextStyle(clip.textStyle);
  if (style.mediaFill?.enabled) throw new Error('媒體填字使用目前專案的素材；請先關閉媒體填字，再建立可攜式 Text Pack。');
  const layers = normalizeGraphicLayers(clip.textGraphicLayers, style);
  if (layers?.some((layer) => layer.style.mediaFill?.enabled)) throw new Error('組合文字圖層含有專案媒體填字；請先關閉媒體填字，再建立可攜式 Text Pack。');
  const sampleText = cut(clip.text.trim() || trimmed(clip.label) || '文字效果', 24);
  const name = cut(input.name.trim() || '我的文字效果', 80);
  const random = Array.from({ length: 6 }, () => Math.floor(Math.random() * 36).toString(36)).join('');
  const id = normalizeTextPackId(input.id?.trim() ? input.id : `user-text-pack-${Date.now()}-${random}`);
  const accent = acceptedAccent(style.color) ? style.color.trim() : DEFAULT_ACCENT;
  const collection = cut(input.collection.trim(), 48);
  const author = cut(input.author.trim(), 60);
  const pack: TextPack = {
    schemaVersion: 1,
    id,
    name,
    version: '1.0.0',
    category: CATEGORIES.includes(input.category as TextPackCategory) ? (input.category as TextPackCategory) : 'brand',
    origin: 'user',
    tags: cleanList(input.tags, 28, 12),
    ...(collection ? { collection } : {}),
    designCanvas: normalizeCanvas(input.designCanvas),
    summary: cleanList(input.summary, 60, 6),
    preview: { sampleText, background: defaultBackground(style.color), accent },
    editableDomains: normalizeDomains(input.editableDomains, ['content', 'colors']),
    dependencies: { fonts: [firstFontFamily(style.fontFamily)] },
    ...(author ? { author } : {}),
    createdAt: now,
    updatedAt: now,
    payload: {
      style,
      ...(layers ? { graphicLayers: layers } : {}),
      enterAnimation: normalizeEnterAnimation(clip.enterAnimation),
      exitAnimation: normalizeExitAnimation(clip.exitAnimation),
      dynamicCaption: isRec(clip.dynamicCaption) ? normalizeDynamicCaption(clip.text, clip.dynamicCaption) : null,
      loopAnimation: isRec(clip.loopAnimation) ? normalizeLoopAnimation(clip.loopAnimation) : null,
      advancedText: isRec(clip.advancedText) ? normalizeAdvancedText(clip.advancedText) : null,
    },
  };
  return pack.summary.length > 0 ? pack : { ...pack, summary: textPackFeatureChips(pack) };
}
