// What the caption layout panel shows: its summary, the canvas and safe-area line, the overflow
// note, and the beat length a split preview asks for.
import { normalizeCaptionLayout, type TextCaptionLayout } from '../../../../project/ui/model/text/callout.ts';
import { canvasOf, layoutCaption, safeAreaLabel, type CanvasSize, type StyleInput } from '../../../../pages/ui/textLayout/captionLayout.ts';

export interface CaptionPanelState {
  readonly layout: TextCaptionLayout;
  readonly summary: string;
  readonly capacityLine: string;
  /** The note shown when the text is more than the lines hold comfortably. */
  readonly overflowNote?: string;
  /** Characters per beat a split preview uses. */
  readonly beatCharacters: number;
}

export function captionPanelState(
  style: StyleInput & { readonly captionLayout?: unknown },
  text: string,
  canvasSize: Partial<CanvasSize> | undefined,
): CaptionPanelState {
  const layout = normalizeCaptionLayout(style.captionLayout);
  const measured = layoutCaption({ canvasSize, style, text });
  const profile = safeAreaLabel(measured.safeArea.profile);
  const canvas = canvasOf(canvasSize);
  const capacity = Number.isFinite(measured.capacityUnitsPerLine) ? measured.capacityUnitsPerLine : layout.preferredCharactersPerLine;
  return {
    layout,
    summary: layout.enabled ? `${profile} · 最多 ${layout.maxLines} 行` : '關閉',
    capacityLine: `${canvas.width}×${canvas.height} · ${profile}安全區 · 目前約 ${capacity} 個中文字／行`,
    ...(measured.overflow ? { overflowNote: `這段超過 ${layout.maxLines} 行的舒適閱讀量。系統不會自動改動字幕。` } : {}),
    beatCharacters: Math.max(4, capacity * layout.maxLines),
  };
}
