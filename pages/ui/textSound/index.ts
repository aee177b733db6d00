// Text sounds of titles and their export records.
export {
  TEXT_SOUND_IDS,
  buildTextSoundExport,
  hasTextSound,
  normalizeTextSound,
  prepareTextSoundExports,
  textSoundHits,
  type TextSound,
  type TextSoundExport,
  type TextSoundId,
  type TextSoundProject,
} from './textSound.ts';
