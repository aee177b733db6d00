// How the media bin sorts assets into tabs, searches, filters and orders them. No React here.
import type { Asset } from '../../model/assets';
import { isFiniteNumber, isRecord } from '../../model/records';

export type BinCategory = 'media' | 'solid' | 'text' | 'ai';

export const BIN_CATEGORIES: readonly { readonly id: BinCategory; readonly label: string }[] = [
  { id: 'media', label: '媒體' },
  { id: 'solid', label: '背景' },
  { id: 'text', label: '文字' },
  { id: 'ai', label: '物件資料庫' },
];

export function assetCategory(asset: Asset): Exclude<BinCategory, 'ai'> {
  if (typeof asset.solidColor === 'string' && asset.solidColor !== '') return 'solid';
  if (asset.type === 'subtitle' || asset.generatedKind === 'text') return 'text';
  if (asset.type === 'generated') return asset.generatedKind === 'music' ? 'media' : 'solid';
  return 'media';
}

function tagsOf(asset: Asset): readonly string[] {
  return Array.isArray(asset.tags) ? asset.tags.filter((tag): tag is string => typeof tag === 'string') : [];
}

function searchHaystack(asset: Asset): string {
  const head = `${asset.name} ${asset.type} ${typeof asset.solidColor === 'string' ? asset.solidColor : ''} `;
  const parts = [
    typeof asset.binFolder === 'string' ? asset.binFolder : '',
    ...tagsOf(asset).map((tag) => `#${tag} ${tag}`),
    typeof asset.aiDescription === 'string' ? asset.aiDescription : '',
  ];
  return `${head}${parts.join(' ')}`.toLowerCase();
}

const FILLER_WORDS = [
  '幫我',
  '我要',
  '我想',
  '請',
  '找一下',
  '找出',
  '找',
  '有沒有',
  '哪些',
  '哪個',
  '的畫面',
  '的影片',
  '的片段',
  '的素材',
  '的照片',
  '畫面',
  '影片',
  '片段',
  '素材',
  '照片',
  '鏡頭',
  '一些',
  '一下',
  '嗎',
  '呢',
  '的',
];
const HAN = /[\u3400-\u9fff]/;

/** Removes filler words from a term, the earlier word of the list winning where several start at one place. */
function stripFillers(term: string): string {
  let out = '';
  for (let index = 0; index < term.length;) {
    const word = FILLER_WORDS.find((filler) => term.startsWith(filler, index));
    if (word) index += word.length;
    else {
      out += term[index];
      index += 1;
    }
  }
  return out;
}

/** The search terms of a query: split on spaces and punctuation, fillers removed from Chinese terms. */
export function searchTerms(query: string): string[] {
  return query
    .trim()
    .toLowerCase()
    .split(/[\s,，、。.;；/]+/)
    .map((term) => (HAN.test(term) ? stripFillers(term) : term))
    .filter((term) => term !== '');
}

function termMatches(term: string, haystack: string): boolean {
  if (haystack.includes(term)) return true;
  const characters = [...term];
  if (!HAN.test(term) || characters.length < 3) return false;
  const hasPair = characters.slice(1).some((character, index) => haystack.includes(characters[index] + character));
  const present = characters.filter((character) => haystack.includes(character)).length;
  return hasPair && present >= characters.length * 0.7;
}

export function matchesSearch(asset: Asset, query: string): boolean {
  const trimmed = query.trim().toLowerCase();
  if (trimmed === '') return true;
  const haystack = searchHaystack(asset);
  const terms = searchTerms(query);
  if (terms.length === 0) return haystack.includes(trimmed);
  return terms.every((term) => termMatches(term, haystack));
}

export interface BinFilter {
  readonly folder: string;
  readonly tag: string;
  readonly minRating: number;
}

export const ALL_FOLDERS = '__all__';
export const UNFILED = '__unfiled__';
export const DEFAULT_FILTER: BinFilter = { folder: ALL_FOLDERS, tag: '', minRating: 0 };

export function matchesFilter(asset: Asset, filter: BinFilter): boolean {
  const folder = typeof asset.binFolder === 'string' ? asset.binFolder : '';
  if (filter.folder === UNFILED && folder !== '') return false;
  if (filter.folder !== ALL_FOLDERS && filter.folder !== UNFILED && folder !== filter.folder) return false;
  if (filter.tag !== '' && !tagsOf(asset).some((tag) => tag.toLowerCase() === filter.tag.toLowerCase())) return false;
  const rating = isFiniteNumber(asset.rating) ? asset.rating : 0;
  return rating >= filter.minRating;
}

export interface MediaSort {
  readonly key: 'capturedAt' | 'name' | 'duration';
  readonly direction: 'asc' | 'desc';
}

export const DEFAULT_MEDIA_SORT: MediaSort = { key: 'capturedAt', direction: 'asc' };

export function readMediaSort(value: unknown): MediaSort {
  if (!isRecord(value)) return DEFAULT_MEDIA_SORT;
  const key = value.key === 'capturedAt' || value.key === 'name' || value.key === 'duration' ? value.key : undefined;
  const direction = value.direction === 'asc' || value.direction === 'desc' ? value.direction : undefined;
  return key && direction ? { key, direction } : DEFAULT_MEDIA_SORT;
}

export const MEDIA_SORT_CHOICES: readonly { readonly sort: MediaSort; readonly label: string }[] = [
  { sort: { key: 'capturedAt', direction: 'asc' }, label: '拍攝時間：舊到新' },
  { sort: { key: 'capturedAt', direction: 'desc' }, label: '拍攝時間：新到舊' },
  { sort: { key: 'name', direction: 'asc' }, label: '名稱：正序' },
  { sort: { key: 'name', direction: 'desc' }, label: '名稱：反序' },
  { sort: { key: 'duration', direction: 'asc' }, label: '片長：短到長' },
  { sort: { key: 'duration', direction: 'desc' }, label: '片長：長到短' },
];

const NAME_TIME = /(?<!\d)((?:19|20)\d{2})[-_]?(\d{2})[-_]?(\d{2})[T _.-]?(\d{2})[:._-]?(\d{2})[:._-]?(\d{2})(?!\d)/;

/** A local date-time written in a file name (IMG_20240102_030405), when it is a real calendar time. */
export function timeFromName(name: string): number | undefined {
  const found = NAME_TIME.exec(name);
  if (!found) return undefined;
  const [year, month, day, hour, minute, second] = found.slice(1).map(Number);
  const date = new Date(year, month - 1, day, hour, minute, second);
  const real =
    date.getFullYear() === year &&
    date.getMonth() === month - 1 &&
    date.getDate() === day &&
    date.getHours() === hour &&
    date.getMinutes() === minute &&
    date.getSeconds() === second;
  return real ? date.getTime() : undefined;
}

function capturedTime(asset: Asset): number | undefined {
  if (typeof asset.capturedAt === 'string' || typeof asset.capturedAt === 'number') {
    const parsed = new Date(asset.capturedAt).getTime();
    if (Number.isFinite(parsed)) return parsed;
  }
  return timeFromName(asset.name);
}

const collator = new Intl.Collator('zh-Hant', { numeric: true, sensitivity: 'base' });

/** The media tab's order; assets without a capture time come last in both directions. */
export function sortMediaAssets(assets: readonly Asset[], sort: MediaSort, projectFps: number): Asset[] {
  const sign = sort.direction === 'asc' ? 1 : -1;
  const duration = (asset: Asset) =>
    isFiniteNumber(asset.durationSeconds) && asset.durationSeconds >= 0 ? asset.durationSeconds : asset.durationFrames / Math.max(1, projectFps);
  const ties = (a: Asset, b: Asset) => collator.compare(a.name, b.name) || a.id.localeCompare(b.id);
  return [...assets].sort((a, b) => {
    if (sort.key === 'capturedAt') {
      const ta = capturedTime(a);
      const tb = capturedTime(b);
      if (ta === undefined || tb === undefined) return ta === tb ? ties(a, b) : ta === undefined ? 1 : -1;
      return sign * (ta - tb) || ties(a, b);
    }
    if (sort.key === 'duration') return sign * (duration(a) - duration(b)) || ties(a, b);
    return sign * collator.compare(a.name, b.name) || ties(a, b);
  });
}

/** A press becomes a drag once the pointer has moved this far from where it went down. */
export const DRAG_START_DISTANCE = 5;

export function isDragMove(from: { readonly x: number; readonly y: number }, to: { readonly x: number; readonly y: number }): boolean {
  return Math.hypot(to.x - from.x, to.y - from.y) >= DRAG_START_DISTANCE;
}
