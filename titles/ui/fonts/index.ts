// System fonts in the title editors: the font picker, the face menu, the installed-font hook and
// the font-name display preference.
export { FontPicker, fontStatusLine, type FontPickerProps } from './components/FontPicker/FontPicker.tsx';
export { FontFaceSelect, type FontFaceSelectProps } from './components/FontFaceSelect/FontFaceSelect.tsx';
export { FONT_NAMES_ENGLISH_KEY, setFontNamesInEnglish, useFontNamesInEnglish } from './fontNamesInEnglish.ts';
export { FAVORITE_FONTS_KEY, loadSystemFontFaces, toggleFavoriteFontValue, useSystemFonts, type SystemFontStatus, type SystemFonts } from './hooks/useSystemFonts.ts';
export {
  BUILTIN_FONT_OPTIONS,
  buildFontOptions,
  faceNamedBy,
  firstFontFamily,
  fontFaceChoice,
  normalizeSystemFontFamilyList,
  type FontOption,
  type SystemFontFace,
} from './model/fontOptions.ts';
