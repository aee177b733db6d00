// The words the two caption tool panels share.
import type { CaptionScope } from './captionScope.ts';

export const NO_CAPTIONS = '時間軸上還沒有字幕。請先按「💬 自動上字幕」。';

/** "選取的 n 句" or "字幕軌的 n 句", with `unit` after the selected count ("字幕" in the translation panel). */
export function scopeText(scope: CaptionScope, unit = ''): string {
  return scope.selected ? `選取的 ${scope.clips.length} 句${unit}` : `字幕軌的 ${scope.clips.length} 句`;
}

export const errorText = (error: unknown, fallback: string): string => (error instanceof Error && error.message !== '' ? error.message : fallback);
