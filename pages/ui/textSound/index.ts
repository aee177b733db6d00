// Text sounds of titles and their export records.
export {
  BUILTIN_TEXT_SOUNDS,
  TEXT_SOUND_IDS,
  buildTextSoundExport,
  hasTextSound,
  normalizeTextSound,
  prepareTextSoundExports,
  textSoundHits,
  textSoundLabel,
  type TextSound,
  type TextSoundExport,
  type TextSoundId,
  type TextSoundProject,
} from './textSound.ts';
