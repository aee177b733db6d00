// The default caption style on imported captions: the captions one SRT file or transcript makes get
// the user's default caption entry applied whole before they are committed, and the import's message
// says so.
import type { Clip } from '../../../project/ui/model/clip.ts';
import type { CanvasSize } from '../textLayout/index.ts';
import { applyStyleLibraryItem } from './applyStyleLibraryItem.ts';
import { findStyleLibraryItem, type StyleLibraryItem } from './styleLibraryItems.ts';

export interface SrtCaptionStyleOutcome<C extends Clip> {
  /** The captions, styled when the default entry changed any of them. */
  readonly clips: readonly C[];
  /** The default entry's name when it changed a caption. */
  readonly appliedName?: string;
  readonly warnings: readonly string[];
}

/**
 * Applies the default caption entry whole to new captions (a pack entry is left out). A failure is
 * logged and the captions stay as they came.
 */
export function srtImportCaptionStyle<C extends Clip>(
  captions: readonly C[],
  items: readonly StyleLibraryItem[],
  defaultCaptionItemId: string | null,
  context: { readonly canvasSize: CanvasSize; readonly fps: number },
  log: (message: string, error: unknown) => void = (message, error) => console.warn(message, error),
): SrtCaptionStyleOutcome<C> {
  const unstyled: SrtCaptionStyleOutcome<C> = { clips: captions, warnings: [] };
  const item = findStyleLibraryItem(items, defaultCaptionItemId);
  if (!item || item.source === 'pack' || captions.length === 0) return unstyled;
  try {
    const result = applyStyleLibraryItem(
      item,
      captions,
      captions.map((clip) => clip.id),
      { kind: 'whole' },
      { canvasSize: context.canvasSize, fps: context.fps },
    );
    if (result.changedClipIds.length === 0) return { clips: captions, warnings: result.warnings ?? [] };
    return { clips: result.nextClips, appliedName: item.name, warnings: result.warnings ?? [] };
  } catch (error) {
    log('failed to apply default caption style', error);
    return unstyled;
  }
}

/**
 * The import's success message: the head (such as "已導入 3 段字幕到 V1"), the default style when it
 * changed captions, the full stop, then the style's warnings.
 */
export function srtImportMessage(head: string, outcome: { readonly appliedName?: string; readonly warnings: readonly string[] }): string {
  const styled = outcome.appliedName !== undefined ? `，並套用預設字幕樣式「${outcome.appliedName}」` : '';
  return `${head}${styled}。${outcome.warnings.join('；')}`;
}
