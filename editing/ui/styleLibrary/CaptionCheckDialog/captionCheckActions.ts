// 字幕檢查 as an action (the Text menu, the palette): opens the caption check dialog for the primary
// selected clip while it is a selected text clip.
import type { ActionContext, ActionRecord } from '../../actions/types.ts';

export const CAPTION_CHECK = 'caption_check';

/** The primary selected clip when it is one of the selected clips and carries text. */
export function captionCheckClipId(context: ActionContext): string | undefined {
  const state = context.editor?.state;
  if (!state || state.selectedClipId === '' || !state.selectedClipIds.includes(state.selectedClipId)) return undefined;
  const clip = state.document.clips.find((entry) => entry.id === state.selectedClipId);
  return clip && typeof clip.text === 'string' ? clip.id : undefined;
}

export const captionCheckActions: readonly ActionRecord[] = [
  {
    id: CAPTION_CHECK,
    label: '字幕檢查（模板建議／可讀性／鏡頭切點）…',
    enabled: (context) => typeof context.ui?.openCaptionCheck === 'function' && captionCheckClipId(context) !== undefined,
    perform: (context) => {
      const clipId = captionCheckClipId(context);
      if (clipId !== undefined) context.ui?.openCaptionCheck?.(clipId);
    },
  },
];
