// The sequence, nesting, sound-alignment, multicam and person-cutout operations as actions: the
// sequence tabs, the clip menu, the digit keys, the palette and the Agent bus run them through the
// one registry. The digit keys cut to an angle only while a multicam group is active in the active
// sequence and has that many angles; otherwise they are disabled and the key goes on to others.
import { serviceAction } from '../../../pages/ground/actions/serviceAction.ts';
import { textArg } from '../../../pages/ground/actions/args.ts';
import type { ActionArgs, ActionRecord } from '../actions/types.ts';
import type { EditorSession } from '../editor/editorSession.ts';
import { activeMulticam } from './model/multicam.ts';
import { sequenceOperations } from './sequenceOperations.ts';

const editorAction = serviceAction('editor');

function clipIdsArg(args: ActionArgs, editor: EditorSession): readonly string[] {
  const value = args.clipIds;
  if (Array.isArray(value)) return value.filter((entry): entry is string => typeof entry === 'string');
  const single = textArg(args, 'clipId');
  if (single !== undefined) return [single];
  return editor.state.selectedClipIds;
}

function answer(args: ActionArgs, result: unknown): void {
  if (typeof args.onResult === 'function') args.onResult(result);
}

const angleCount = (editor: EditorSession): number => activeMulticam(editor.state.document)?.trackIds.length ?? 0;

const angleActions: readonly ActionRecord[] = Array.from({ length: 9 }, (_, index) =>
  editorAction({
    id: `multicam_angle_${index + 1}`,
    label: `多機：切到第 ${index + 1} 台`,
    keys: [{ chord: `${index + 1}` }],
    passKeyWhenDisabled: true,
    enabled: (editor) => index < angleCount(editor),
    run: (editor) => void sequenceOperations(editor).switchAngle(index),
  }),
);

export const sequenceActions: readonly ActionRecord[] = [
  editorAction({
    id: 'sequence_switch',
    label: '切換序列',
    run: (editor, args) => {
      const id = textArg(args, 'sequenceId');
      if (id !== undefined) sequenceOperations(editor).switchTo(id);
    },
  }),
  editorAction({
    id: 'sequence_create',
    label: '新增序列',
    run: (editor, args) => sequenceOperations(editor).create({ name: textArg(args, 'name') }),
  }),
  editorAction({
    id: 'sequence_duplicate',
    label: '複製這條序列',
    run: (editor, args) => sequenceOperations(editor).create({ duplicateOf: textArg(args, 'sequenceId') ?? editor.state.document.activeSequenceId ?? 'seq_main' }),
  }),
  editorAction({
    id: 'sequence_rename',
    label: '序列改名',
    run: (editor, args) => {
      const id = textArg(args, 'sequenceId');
      if (id !== undefined) sequenceOperations(editor).rename(id, textArg(args, 'name') ?? '');
    },
  }),
  editorAction({
    id: 'sequence_delete',
    label: '刪除這條序列',
    run: (editor, args) => {
      const id = textArg(args, 'sequenceId') ?? editor.state.document.activeSequenceId;
      if (id !== undefined) sequenceOperations(editor).remove(id);
    },
  }),
  editorAction({
    id: 'open_nested_sequence',
    label: '打開巢狀片段',
    run: (editor, args) => {
      const id = textArg(args, 'sequenceId');
      if (id !== undefined) sequenceOperations(editor).switchTo(id);
    },
  }),
  editorAction({
    id: 'nest_clips',
    label: '包成巢狀片段',
    run: (editor, args) => sequenceOperations(editor).nest(clipIdsArg(args, editor)),
  }),
  editorAction({
    id: 'sync_clips_by_audio',
    label: '用聲音對齊',
    run: (editor, args) =>
      void sequenceOperations(editor)
        .syncByAudio(clipIdsArg(args, editor), textArg(args, 'referenceId'))
        .then((result) => answer(args, result)),
  }),
  editorAction({
    id: 'create_multicam',
    label: '建立多機組',
    run: (editor, args) => sequenceOperations(editor).createMulticam(clipIdsArg(args, editor)),
  }),
  ...angleActions,
  editorAction({
    id: 'end_multicam',
    label: '結束多機',
    enabled: (editor) => angleCount(editor) > 0,
    run: (editor) => sequenceOperations(editor).endMulticam(),
  }),
  editorAction({
    id: 'person_matte',
    label: '人物去背',
    run: (editor, args) => {
      const clipId = textArg(args, 'clipId') ?? editor.state.selectedClipId;
      answer(args, sequenceOperations(editor).personMatte(clipId));
    },
  }),
];
