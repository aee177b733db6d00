// The clip menu's "節拍偵測…" and "畫質增強…" as actions: each opens its dialog for the clip named
// (the selected clip otherwise) when the dialog takes it.
import { serviceAction } from '../../../pages/ground/actions/serviceAction.ts';
import type { ActionRecord } from '../../../editing/ui/actions/types.ts';

const uiAction = serviceAction('ui');

export const BEAT_DETECTION_OPEN = 'beat_detection_open';
export const VIDEO_ENHANCE_OPEN = 'video_enhance_open';

const clipIdOf = (args: Readonly<Record<string, unknown>>) => (typeof args.clipId === 'string' && args.clipId !== '' ? args.clipId : undefined);

export const clipToolActions: readonly ActionRecord[] = [
  uiAction({
    id: BEAT_DETECTION_OPEN,
    label: '節拍偵測…',
    enabled: (ui) => typeof ui.openBeatDetection === 'function',
    run: (ui, args) => ui.openBeatDetection?.(clipIdOf(args)),
  }),
  uiAction({
    id: VIDEO_ENHANCE_OPEN,
    label: '畫質增強…',
    enabled: (ui) => typeof ui.openVideoEnhance === 'function',
    run: (ui, args) => ui.openVideoEnhance?.(clipIdOf(args)),
  }),
];
