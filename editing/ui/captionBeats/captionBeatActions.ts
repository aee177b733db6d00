// 預覽字幕節拍拆分 as an action (the title inspector's "預覽拆成短節拍", the palette): previews the split
// of a caption into short beats. Without arguments it works on the primary selected caption with
// the beat length of its caption layout.
import { canvasSizeForStyleGuide } from '../../../project/ui/model/canvas.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { captionPanelState } from '../../../titles/ui/controls/model/captionPanel.ts';
import type { ActionContext, ActionRecord } from '../actions/types.ts';

export const CAPTION_BEAT_SPLIT = 'caption_beat_split';

function targetCaption(context: ActionContext, clipId: unknown): Clip | undefined {
  const state = context.editor?.state;
  if (!state) return undefined;
  const id = typeof clipId === 'string' ? clipId : state.selectedClipIds.includes(state.selectedClipId) ? state.selectedClipId : '';
  const clip = state.document.clips.find((entry) => entry.id === id);
  return clip && typeof clip.text === 'string' && clip.text.trim() !== '' ? clip : undefined;
}

/** Characters per beat: what the caption's layout holds on its lines. */
function layoutBeatCharacters(context: ActionContext, clip: Clip): number {
  const canvas = canvasSizeForStyleGuide(context.editor?.state.document.styleGuide);
  return captionPanelState(clip.textStyle ?? {}, String(clip.text), canvas).beatCharacters;
}

export const captionBeatActions: readonly ActionRecord[] = [
  {
    id: CAPTION_BEAT_SPLIT,
    label: '預覽字幕節拍拆分…',
    enabled: (context) => context.timeline !== undefined && targetCaption(context, undefined) !== undefined,
    perform: (context, args) => {
      const clip = targetCaption(context, args?.clipId);
      if (!clip || !context.timeline) return;
      const wanted = Number(args?.maxCharacters);
      context.timeline.handlePreviewCaptionBeatSplit(clip, Number.isFinite(wanted) && wanted > 0 ? wanted : layoutBeatCharacters(context, clip));
    },
  },
];
