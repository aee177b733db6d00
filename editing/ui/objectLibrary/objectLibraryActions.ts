// The object library's operations as actions: a text card put on the timeline, the drag of a card
// over the window (the style library's gesture), and an object asset put in at the playhead.
// Callers hear the answer through `onResult` where they give one.
import { numberArg, textArg } from '../../../pages/ground/actions/args.ts';
import { isRecord } from '../../../project/ui/model/records.ts';
import type { CardDropTarget, TextCardInsert } from '../../../project/ui/objectLibrary/components/ObjectLibraryPanel/ObjectLibraryPanel.tsx';
import type { ActionArgs, ActionRecord } from '../actions/types.ts';
import { startLibraryDrag } from '../styleLibrary/drag/libraryDrag.ts';
import { handleDropObjectAssetAtPlayhead, handleInsertTextCard } from './objectLibraryDrops.ts';

export const OBJECT_LIBRARY_INSERT_CARD = 'object_library_insert_text_card';
export const OBJECT_LIBRARY_DRAG_CARD = 'object_library_drag_card';
export const OBJECT_LIBRARY_ADD_AT_PLAYHEAD = 'object_library_add_at_playhead';

function answer(args: ActionArgs, result: unknown): void {
  if (typeof args.onResult === 'function') args.onResult(result);
}

function targetArg(args: ActionArgs): CardDropTarget | undefined {
  const target = args.target;
  if (!isRecord(target) || typeof target.trackId !== 'string' || typeof target.frame !== 'number' || !Number.isFinite(target.frame)) return undefined;
  return { trackId: target.trackId, frame: target.frame };
}

function cardArg(args: ActionArgs): TextCardInsert | undefined {
  const card = args.card;
  if (!isRecord(card) || typeof card.text !== 'string' || typeof card.label !== 'string' || !isRecord(card.patch)) return undefined;
  return card as unknown as TextCardInsert;
}

export const objectLibraryActions: readonly ActionRecord[] = [
  {
    id: OBJECT_LIBRARY_INSERT_CARD,
    label: '加入物件資料庫的字卡',
    enabled: (context) => context.editor !== undefined,
    perform: (context, args) => {
      const card = cardArg(args);
      answer(args, context.editor && card ? handleInsertTextCard(context.editor, card, targetArg(args)) : false);
    },
  },
  {
    id: OBJECT_LIBRARY_DRAG_CARD,
    label: '拖曳物件資料庫的字卡',
    perform: (_context, args) => {
      const onDrop = args.onDrop;
      if (typeof onDrop !== 'function') return;
      const press = { button: numberArg(args, 'button', 0), clientX: numberArg(args, 'clientX', 0), clientY: numberArg(args, 'clientY', 0) };
      startLibraryDrag(press, { label: textArg(args, 'label') ?? '', onDrop: (target, x, y) => onDrop(target, x, y) });
    },
  },
  {
    id: OBJECT_LIBRARY_ADD_AT_PLAYHEAD,
    label: '在播放頭加入物件',
    enabled: (context) => context.editor !== undefined,
    perform: (context, args) => {
      const editor = context.editor;
      const asset = editor?.state.document.assets.find((entry) => entry.id === textArg(args, 'assetId'));
      const point = isRecord(args.point) && typeof args.point.x === 'number' && typeof args.point.y === 'number' ? { x: args.point.x, y: args.point.y } : undefined;
      answer(args, editor && asset ? handleDropObjectAssetAtPlayhead(editor, asset, point) : false);
    },
  },
];
