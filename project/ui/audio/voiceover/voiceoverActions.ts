// The voice-over recorder's record button as an action: the track header's ● passes its track, the
// menus and the palette record to A1. Pressed again on the recording track, it stops.
import { serviceAction } from '../../../../pages/ground/actions/serviceAction.ts';
import type { ActionRecord } from '../../../../editing/ui/actions/types.ts';

const uiAction = serviceAction('ui');

export const VOICEOVER_RECORD = 'voiceover_record';

export const voiceoverActions: readonly ActionRecord[] = [
  uiAction({
    id: VOICEOVER_RECORD,
    label: '錄製旁白到 A1',
    enabled: (ui) => typeof ui.recordVoiceover === 'function',
    run: (ui, args) => ui.recordVoiceover?.(typeof args.trackId === 'string' && args.trackId ? args.trackId : 'a1'),
  }),
];
