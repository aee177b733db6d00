import { describe, expect, it } from 'vitest';
import {
  BUILTIN_FONT_VALUES,
  buildFontOptions,
  faceEntryLabel,
  faceNamedBy,
  facesOfFamily,
  favoriteFontOptions,
  firstFontFamily,
  fontFaceChoice,
  fontOptionDisplayName,
  fontOptionMatches,
  fontWeightRank,
  localizedFamilyNames,
  namedFaceLabel,
  normalizeFavoriteFonts,
  normalizeSystemFontFaces,
  normalizeSystemFontFamilyList,
  toggleFavoriteFont,
  type SystemFontFace,
} from './fontOptions.ts';

const face = (family: string, style: string, postscriptName: string, localizedFamily = family, localizedStyle = style): SystemFontFace => ({
  family,
  localizedFamily,
  postscriptName,
  style,
  localizedStyle,
});

const FACES: readonly SystemFontFace[] = [
  face('PingFang TC', 'Regular', 'PingFangTC-Regular', '蘋方-繁', '標準體'),
  face('Avenir', 'Heavy', 'Avenir-Heavy'),
  face('Avenir', 'Book Oblique', 'Avenir-BookOblique'),
  face('Avenir', 'Light', 'Avenir-Light'),
  face('avenir', 'Black', 'Avenir-Black'),
  face('Avenir', 'Book', 'Avenir-Book'),
  face('Avenir', 'Mystery', 'Avenir-Mystery'),
  face('Solo', 'Regular', 'Solo-Regular'),
];

describe('family lists', () => {
  it('drops hidden, built-in and repeated names and sorts by locale', () => {
    expect(normalizeSystemFontFamilyList([' Zapfino ', '.SF NS', '', 'inter', 'Menlo', 'zapfino', 'Arial', '標楷體', 7, 'Noto Sans TC'])).toEqual([
      '標楷體',
      'Arial',
      'Zapfino',
    ]);
  });

  it('puts a missing clip value first, marked as the project one, and drops repeats', () => {
    const options = buildFontOptions('Comic Sans MS', ['Arial', 'arial ', 'Georgia, serif']);
    expect(options.map((option) => [option.value, option.source])).toEqual([
      ['Comic Sans MS', 'project'],
      ...BUILTIN_FONT_VALUES.map((value) => [value, 'builtin']),
      ['Arial', 'system'],
    ]);
    expect(options[0].label).toBe('Comic Sans MS');
    // Built-in and installed values are not repeated as project entries; an empty value adds none.
    expect(buildFontOptions('menlo, monospace', ['Arial'])[0].source).toBe('builtin');
    expect(buildFontOptions('arial', ['Arial'])[0].source).toBe('builtin');
    expect(buildFontOptions('  ', [])).toHaveLength(5);
  });

  it.each([
    ['"Avenir-Heavy", "Avenir"', 'Avenir-Heavy'],
    [" 'Songti TC' , serif", 'Songti TC'],
    ['Menlo', 'Menlo'],
    ['', ''],
  ])('the first family of %j is %j', (value, want) => {
    expect(firstFontFamily(value)).toBe(want);
  });

  it('keeps faces with a family and a PostScript name, filling the localised names', () => {
    expect(normalizeSystemFontFaces([{ family: ' A ', postscriptName: 'A-1', style: 'Bold' }, { family: 'B' }, null, 'x'])).toEqual([face('A', 'Bold', 'A-1')]);
    expect(normalizeSystemFontFaces('nope')).toEqual([]);
  });
});

describe('display names and search', () => {
  const localized = localizedFamilyNames(FACES);
  const pingfang = { label: '蘋方繁中', value: 'PingFang TC, system-ui, sans-serif', source: 'builtin' as const };
  const avenir = { label: 'Avenir', value: 'Avenir', source: 'system' as const };

  it('shows the localised family, the English one when asked, else the label', () => {
    expect(localized.get('pingfang tc')).toBe('蘋方-繁');
    expect(localized.has('avenir')).toBe(false);
    expect(fontOptionDisplayName(pingfang, localized, false)).toBe('蘋方-繁');
    expect(fontOptionDisplayName(pingfang, localized, true)).toBe('PingFang TC');
    expect(fontOptionDisplayName(avenir, localized, false)).toBe('Avenir');
  });

  it.each([
    ['蘋方-繁', true],
    ['  PINGFANG ', true],
    ['sans-serif', true],
    ['繁中', true],
    ['avenir', false],
    ['', true],
  ])('query %j matches the PingFang entry: %s', (query, want) => {
    expect(fontOptionMatches(pingfang, query, localized)).toBe(want);
  });

  it('a value whose first family is a PostScript name names that face', () => {
    const named = faceNamedBy('"pingfangtc-regular", "PingFang TC"', FACES);
    expect(named?.postscriptName).toBe('PingFangTC-Regular');
    expect(namedFaceLabel(named!, false)).toBe('蘋方-繁 標準體');
    expect(namedFaceLabel(named!, true)).toBe('PingFang TC Regular');
    expect(faceNamedBy('PingFang TC', FACES)).toBeUndefined();
  });
});

describe('favourites', () => {
  it('normalises a stored list', () => {
    expect(normalizeFavoriteFonts(undefined)).toEqual(BUILTIN_FONT_VALUES);
    expect(normalizeFavoriteFonts({})).toEqual(BUILTIN_FONT_VALUES);
    expect(normalizeFavoriteFonts([' Arial ', 'arial', 3, '', 'Menlo'])).toEqual(['Arial', 'Menlo']);
  });

  it('toggles a value ignoring case; an empty one changes nothing', () => {
    expect(toggleFavoriteFont(['Arial', 'Menlo'], ' ARIAL ')).toEqual(['Menlo']);
    expect(toggleFavoriteFont(['Menlo'], ' Arial ')).toEqual(['Menlo', 'Arial']);
    expect(toggleFavoriteFont(['Menlo'], '  ')).toEqual(['Menlo']);
  });

  it('lists the favourites among the options in favourite order', () => {
    const options = buildFontOptions('', ['Arial', 'Zapfino']);
    expect(favoriteFontOptions(options, ['zapfino', 'Gone', 'Menlo, monospace']).map((option) => option.value)).toEqual(['Zapfino', 'Menlo, monospace']);
  });
});

describe('face menu', () => {
  it.each([
    ['Regular', 8],
    ['', 8],
    ['Bold', 16],
    ['Bold Italic', 16.5],
    ['Italic', 8.5],
    ['SemiBold', 14],
    ['Extra Light Oblique', 5.5],
    ['Mystery', 8],
    ['Hairline', 3],
  ])('%j ranks %s', (style, want) => {
    expect(fontWeightRank(style)).toBe(want);
  });

  it('orders a family’s faces by weight, then style, whatever the case of the family', () => {
    expect(facesOfFamily('AVENIR', FACES).map((entry) => entry.style)).toEqual(['Light', 'Book', 'Book Oblique', 'Mystery', 'Heavy', 'Black']);
    expect(facesOfFamily('Nothing', FACES)).toEqual([]);
  });

  it('labels and writes a face', () => {
    expect(faceEntryLabel(FACES[0])).toBe('標準體（Regular）');
    expect(faceEntryLabel(face('A', 'Bold', 'A-Bold'))).toBe('Bold');
    expect(faceEntryLabel(face('A', '', 'A-Plain'))).toBe('A-Plain');
    expect(fontFaceChoice(FACES[1])).toEqual({ fontFamily: '"Avenir-Heavy", "Avenir"', fontWeight: '400' });
  });
});
