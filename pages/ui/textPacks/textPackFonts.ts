// The fonts a text pack needs, checked against the families installed here before a pack is
// imported or applied, and replaced by installed ones when the user picks replacements.
import { FONT_ALIASES } from './fontAliases.ts';

type PackFonts = {
  readonly dependencies: { readonly fonts: readonly string[] };
  readonly payload: { readonly style: { readonly fontFamily: string } };
};

export interface FontReport {
  readonly status: 'ready' | 'missing' | 'unknown';
  readonly requiredFonts: readonly string[];
  readonly availableFonts: readonly string[];
  readonly missingFonts: readonly string[];
}

const GENERIC = new Set([
  '-apple-system',
  'blinkmacsystemfont',
  'cursive',
  'fantasy',
  'monospace',
  'sans-serif',
  'serif',
  'system-ui',
  'ui-monospace',
  'ui-rounded',
  'ui-sans-serif',
  'ui-serif',
]);

function cleanName(value: unknown): string {
  if (typeof value !== 'string') return '';
  return Array.from(
    value
      .trim()
      .replace(/^["']+|["']+$/g, '')
      .trim(),
  )
    .slice(0, 120)
    .join('');
}

function key(name: string): string {
  return name.trim().toLowerCase();
}

export function dedupeFonts(names: readonly unknown[]): string[] {
  const out: string[] = [];
  const seen = new Set<string>();
  for (const entry of names) {
    const name = cleanName(entry);
    if (name === '' || seen.has(key(name))) continue;
    seen.add(key(name));
    out.push(name);
  }
  return out;
}

export function parseFontFamilyList(text: unknown): string[] {
  if (typeof text !== 'string') return [];
  const entries: string[] = [];
  let quote = '';
  let current = '';
  for (const ch of text) {
    if ((ch === '"' || ch === "'") && (quote === '' || quote === ch)) {
      quote = quote === '' ? ch : '';
      continue;
    }
    if (ch === ',' && quote === '') {
      entries.push(current);
      current = '';
      continue;
    }
    current += ch;
  }
  entries.push(current);
  return dedupeFonts(entries);
}

export function firstFontFamily(text: unknown): string {
  return parseFontFamilyList(text)[0] ?? 'system-ui';
}

export function requiredTextPackFonts(pack: PackFonts): string[] {
  const fonts = dedupeFonts(pack.dependencies.fonts);
  return fonts.length > 0 ? fonts : [firstFontFamily(pack.payload.style.fontFamily)];
}

/** The installed spelling of a family: itself, or the family its shipped alias stands for. */
function installedSpelling(name: string, installed: readonly string[]): string | undefined {
  const direct = installed.find((family) => key(family) === key(name));
  if (direct !== undefined) return direct;
  const alias = Object.entries(FONT_ALIASES).find(([from]) => key(from) === key(name));
  return alias && installed.some((family) => key(family) === key(alias[1])) ? name : undefined;
}

export function checkTextPackFonts(pack: PackFonts, installed: readonly string[] | null): FontReport {
  const requiredFonts = requiredTextPackFonts(pack);
  if (installed === null) return { status: 'unknown', requiredFonts, availableFonts: [], missingFonts: [] };
  const availableFonts: string[] = [];
  const missingFonts: string[] = [];
  for (const name of requiredFonts) {
    const spelling = installedSpelling(name, installed) ?? (GENERIC.has(key(name)) ? name : undefined);
    if (spelling === undefined) missingFonts.push(name);
    else availableFonts.push(spelling);
  }
  return { status: missingFonts.length > 0 ? 'missing' : 'ready', requiredFonts, availableFonts, missingFonts };
}

export function replaceTextPackFonts<P extends PackFonts>(pack: P, replacements: Readonly<Record<string, string>>): P {
  const map = new Map<string, string>();
  for (const [from, to] of Object.entries(replacements)) {
    const name = cleanName(to);
    if (key(from) !== '' && name !== '') map.set(key(from), name);
  }
  if (map.size === 0) return pack;
  const swap = (name: string) => map.get(key(name)) ?? name;
  const families = dedupeFonts(parseFontFamilyList(pack.payload.style.fontFamily).map(swap));
  return {
    ...pack,
    dependencies: { ...pack.dependencies, fonts: dedupeFonts(requiredTextPackFonts(pack).map(swap)) },
    payload: { ...pack.payload, style: { ...pack.payload.style, fontFamily: families.join(', ') } },
  };
}

/**
 * Replacement fonts offered for a missing family: the installed families, plus those of the four
 * usual replacements that are ready here (installed, or through their shipped alias), so a pick
 * never trades one missing font for another.
 */
export function textPackFontOptions(installed: readonly string[]): string[] {
  const usual = ['PingFang TC', 'Helvetica Neue', 'Arial', 'Menlo'].filter((name) => installedSpelling(name, installed) !== undefined);
  return dedupeFonts([...usual, ...installed]).sort((a, b) => a.localeCompare(b));
}
