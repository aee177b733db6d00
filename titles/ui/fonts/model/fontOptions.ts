// The font menus of the title editors: the built-in list merged with the installed families and the
// family a clip already uses, the names shown (localised or English), search, favourites, and the
// face (weight) menu of a family with several installed faces. No React here.

/** One installed face as the core lists it (trimmed; `localized*` fall back to the plain names). */
export interface SystemFontFace {
  readonly family: string;
  readonly localizedFamily: string;
  readonly postscriptName: string;
  readonly style: string;
  readonly localizedStyle: string;
}

export type FontOptionSource = 'project' | 'builtin' | 'system';

/** One entry of a font menu; `value` is a CSS font-family list as a text style stores it. */
export interface FontOption {
  readonly label: string;
  readonly value: string;
  readonly source: FontOptionSource;
}

export const BUILTIN_FONT_OPTIONS: readonly FontOption[] = [
  { value: 'Inter, system-ui, sans-serif', label: 'System Sans', source: 'builtin' },
  { value: 'PingFang TC, system-ui, sans-serif', label: '蘋方繁中', source: 'builtin' },
  { value: 'Noto Sans TC, system-ui, sans-serif', label: 'Noto Sans TC', source: 'builtin' },
  { value: 'Georgia, serif', label: 'Serif', source: 'builtin' },
  { value: 'Menlo, monospace', label: 'Monospace', source: 'builtin' },
];

export const BUILTIN_FONT_VALUES: readonly string[] = BUILTIN_FONT_OPTIONS.map((option) => option.value);

/** The first family of a CSS font-family list: the text before the first comma, trimmed, one quote off each end. */
export function firstFontFamily(value: string): string {
  let first = value.split(',')[0].trim();
  if (first.startsWith('"') || first.startsWith("'")) first = first.slice(1);
  if (first.endsWith('"') || first.endsWith("'")) first = first.slice(0, -1);
  return first;
}

const BUILTIN_FIRST_FAMILIES = new Set(BUILTIN_FONT_VALUES.map((value) => firstFontFamily(value).toLowerCase()));

const familyCollator = new Intl.Collator(['zh-Hant', 'en']);

/** The installed families as the menus list them: trimmed, without hidden, built-in or repeated names, in locale order. */
export function normalizeSystemFontFamilyList(names: readonly unknown[]): string[] {
  const seen = new Set<string>();
  const kept: string[] = [];
  for (const name of names) {
    if (typeof name !== 'string') continue;
    const trimmed = name.trim();
    const lower = trimmed.toLowerCase();
    if (!trimmed || trimmed.startsWith('.') || BUILTIN_FIRST_FAMILIES.has(lower) || seen.has(lower)) continue;
    seen.add(lower);
    kept.push(trimmed);
  }
  return kept.sort(familyCollator.compare);
}

function text(value: unknown): string {
  return typeof value === 'string' ? value.trim() : '';
}

/** The face list as answered by the core, keeping records with a family and a PostScript name. */
export function normalizeSystemFontFaces(list: unknown): SystemFontFace[] {
  if (!Array.isArray(list)) return [];
  const faces: SystemFontFace[] = [];
  for (const entry of list) {
    if (typeof entry !== 'object' || entry === null) continue;
    const record = entry as Record<string, unknown>;
    const family = text(record.family);
    const postscriptName = text(record.postscriptName);
    if (!family || !postscriptName) continue;
    const style = text(record.style);
    faces.push({ family, localizedFamily: text(record.localizedFamily) || family, postscriptName, style, localizedStyle: text(record.localizedStyle) || style });
  }
  return faces;
}

/** The menu entries: the clip's own value first when it is neither built in nor installed, the built-in list, the installed families. */
export function buildFontOptions(currentValue: string, systemFamilies: readonly string[]): FontOption[] {
  const candidates: FontOption[] = [];
  const current = currentValue.trim();
  const known = new Set([...BUILTIN_FONT_VALUES, ...systemFamilies].map((value) => value.trim().toLowerCase()));
  if (current && !known.has(current.toLowerCase())) candidates.push({ label: currentValue, value: currentValue, source: 'project' });
  candidates.push(...BUILTIN_FONT_OPTIONS, ...systemFamilies.map((family): FontOption => ({ label: family, value: family, source: 'system' })));
  const seen = new Set<string>();
  return candidates.filter((option) => {
    const key = option.value.trim().toLowerCase();
    if (!key || seen.has(key)) return false;
    seen.add(key);
    return true;
  });
}

/** Lower-case family → its localised name, for faces whose localised family differs (first face wins). */
export function localizedFamilyNames(faces: readonly SystemFontFace[]): ReadonlyMap<string, string> {
  const names = new Map<string, string>();
  for (const face of faces) {
    const localized = face.localizedFamily.trim();
    if (!localized || localized === face.family) continue;
    const key = face.family.trim().toLowerCase();
    if (!names.has(key)) names.set(key, localized);
  }
  return names;
}

/** The name an entry shows: its localised family name (or, with English names, the family itself) when one exists, else its label. */
export function fontOptionDisplayName(option: FontOption, localized: ReadonlyMap<string, string>, english: boolean): string {
  const family = firstFontFamily(option.value);
  if (!localized.has(family.toLowerCase())) return option.label;
  return english ? family : (localized.get(family.toLowerCase()) ?? option.label);
}

/** Whether the entry matches a search: the query as a substring of its label, value and localised name. */
export function fontOptionMatches(option: FontOption, query: string, localized: ReadonlyMap<string, string>): boolean {
  const needle = query.trim().toLowerCase();
  if (!needle) return true;
  const haystack = [option.label, option.value, localized.get(firstFontFamily(option.value).toLowerCase()) ?? ''].join(' ').toLowerCase();
  return haystack.includes(needle);
}

/** The face a font value names directly: its first family equals (ignoring case) a face's PostScript name. */
export function faceNamedBy(value: string, faces: readonly SystemFontFace[]): SystemFontFace | undefined {
  const first = firstFontFamily(value).toLowerCase();
  if (!first) return undefined;
  return faces.find((face) => face.postscriptName.toLowerCase() === first);
}

/** The button text of a value naming a face: family and style (English) or the localised ones, each falling back to the plain one. */
export function namedFaceLabel(face: SystemFontFace, english: boolean): string {
  const family = english ? face.family : face.localizedFamily || face.family;
  const style = english ? face.style : face.localizedStyle || face.style;
  return style ? `${family} ${style}` : family;
}

// Favourites

/** A stored favourites list: not an array → the built-in values; otherwise trimmed texts, first of each spelling. */
export function normalizeFavoriteFonts(value: unknown): string[] {
  if (!Array.isArray(value)) return [...BUILTIN_FONT_VALUES];
  const seen = new Set<string>();
  const kept: string[] = [];
  for (const entry of value) {
    if (typeof entry !== 'string') continue;
    const trimmed = entry.trim();
    if (!trimmed || seen.has(trimmed.toLowerCase())) continue;
    seen.add(trimmed.toLowerCase());
    kept.push(trimmed);
  }
  return kept;
}

/** Adds the value, or removes every entry equal to it ignoring case; an empty value changes nothing. */
export function toggleFavoriteFont(favorites: readonly string[], value: string): string[] {
  const key = value.trim().toLowerCase();
  if (!key) return normalizeFavoriteFonts([...favorites]);
  const held = favorites.some((entry) => entry.trim().toLowerCase() === key);
  const next = held ? favorites.filter((entry) => entry.trim().toLowerCase() !== key) : [...favorites, value.trim()];
  return normalizeFavoriteFonts(next);
}

/** The favourites among the current options, in favourite order. */
export function favoriteFontOptions(options: readonly FontOption[], favorites: readonly string[]): FontOption[] {
  const byValue = new Map(options.map((option) => [option.value.trim().toLowerCase(), option] as const));
  return favorites.flatMap((value) => {
    const option = byValue.get(value.trim().toLowerCase());
    return option ? [option] : [];
  });
}

// Face (weight) menu

export const WEIGHT_RANKING: readonly string[] = [
  'ultralight',
  'ultra light',
  'thin',
  'hairline',
  'extralight',
  'extra light',
  'light',
  'book',
  'regular',
  'roman',
  'normal',
  'medium',
  'demibold',
  'demi bold',
  'semibold',
  'semi bold',
  'bold',
  'extrabold',
  'extra bold',
  'heavy',
  'black',
  'ultra',
  'ultrablack',
];

const REGULAR_RANK = WEIGHT_RANKING.indexOf('regular');

/** A style's place in the weight order: its rank in the list ("regular" when unknown or empty), plus 0.5 for italic or oblique. */
export function fontWeightRank(style: string): number {
  let name = style.toLowerCase();
  let slanted = 0;
  if (/italic|oblique/.test(name)) {
    slanted = 0.5;
    name = name.replace(/\s*(italic|oblique)\s*/g, ' ');
  }
  name = name.trim().replace(/\s+/g, ' ');
  const rank = WEIGHT_RANKING.indexOf(name || 'regular');
  return (rank < 0 ? REGULAR_RANK : rank) + slanted;
}

const styleCollator = new Intl.Collator();

/** The family the face menu is about: the named face's family, else the value's first family. */
export function faceMenuFamily(value: string, faces: readonly SystemFontFace[]): string {
  return faceNamedBy(value, faces)?.family ?? firstFontFamily(value);
}

/** The faces of a family (ignoring case) by weight rank, then style. */
export function facesOfFamily(family: string, faces: readonly SystemFontFace[]): SystemFontFace[] {
  const key = family.trim().toLowerCase();
  return faces
    .filter((face) => face.family.toLowerCase() === key)
    .map((face, index) => ({ face, index, rank: fontWeightRank(face.style) }))
    .sort((a, b) => a.rank - b.rank || styleCollator.compare(a.face.style, b.face.style) || a.index - b.index)
    .map((entry) => entry.face);
}

/** The text of a face's menu entry: localised style with the style in full-width parentheses when they differ, else the style, else the PostScript name. */
export function faceEntryLabel(face: SystemFontFace): string {
  if (face.localizedStyle && face.style && face.localizedStyle !== face.style) return `${face.localizedStyle}（${face.style}）`;
  return face.style || face.localizedStyle || face.postscriptName;
}

/** The style keys a face choice writes: the face by its PostScript name with its family after it, at weight 400. */
export function fontFaceChoice(face: SystemFontFace): { readonly fontFamily: string; readonly fontWeight: '400' } {
  return { fontFamily: `"${face.postscriptName}", "${face.family}"`, fontWeight: '400' };
}
