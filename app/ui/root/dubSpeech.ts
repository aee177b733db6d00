// 文字轉語音配音 from menus, palette and the agent: the editor's speech handler over the chosen text
// clips (the selection when none are named) or a typed line at the playhead.
import { numberArg, textArg } from '../../../pages/ground/actions/args.ts';
import { serviceAction } from '../../../pages/ground/actions/serviceAction.ts';
import type { ActionRecord } from '../../../editing/ui/actions/types.ts';
import { generateSpeech } from '../../../editing/ui/speech/generateSpeech.ts';

const editorAction = serviceAction('editor');

export const dubSpeechActions: readonly ActionRecord[] = [
  editorAction({
    id: 'text_to_speech',
    label: '文字轉語音配音',
    run: (editor, args) => {
      const named = Array.isArray(args.clipIds) ? args.clipIds.filter((id): id is string => typeof id === 'string') : undefined;
      const voice = textArg(args, 'voice');
      const typed = textArg(args, 'text');
      void generateSpeech(editor, {
        clipIds: named ?? editor.state.selectedClipIds,
        ...(voice ? { voice } : {}),
        ...(typed ? { customText: typed } : {}),
        speed: numberArg(args, 'speed', 1),
      });
    },
  }),
];
