// Caption translation: the captions' source texts go to the AI provider and come back as a
// translation under the source line (bilingual) or in its place. The source stays on the clip, so a
// caption can be restored or translated again without stacking translations.
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { captionSourceText, captionTranslation, type SubtitleTranslation } from './captionScope.ts';

export const TARGET_LANGUAGES = [
  { id: 'en', label: '英文' },
  { id: 'ja', label: '日文' },
  { id: 'ko', label: '韓文' },
  { id: 'zh-Hans', label: '簡體中文' },
  { id: 'zh-Hant', label: '繁體中文' },
  { id: 'es', label: '西班牙文' },
] as const;

export type TargetLanguage = (typeof TARGET_LANGUAGES)[number]['id'];
export type TranslationMode = SubtitleTranslation['mode'];

/** The captions with their translations written in; a blank translation leaves its caption alone. */
export function applyTranslations(captions: readonly Clip[], translations: readonly unknown[], target: TargetLanguage, mode: TranslationMode): Clip[] {
  const changed: Clip[] = [];
  captions.forEach((clip, index) => {
    const line = translations[index];
    const translated = typeof line === 'string' ? line.trim() : '';
    if (translated === '') return;
    const source = captionSourceText(clip);
    changed.push({ ...clip, text: mode === 'bilingual' ? `${source}\n${translated}` : translated, translation: { source, target, mode } });
  });
  return changed;
}

/** The translated captions back to their source text, without their `translation`. */
export function restoreSourceTexts(captions: readonly Clip[]): Clip[] {
  return captions.flatMap((clip) => {
    const translation = captionTranslation(clip);
    if (!translation) return [];
    const { translation: _dropped, ...rest } = clip;
    return [{ ...rest, text: translation.source } as Clip];
  });
}
