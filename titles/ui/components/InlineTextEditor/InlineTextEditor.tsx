// The inline text editor: a text area laid over a title on the paused monitor, in the title's own
// font and alignment, that retypes the clip as the user types. The host previews each draft, writes
// the commit as one edit, and closes the editor; Escape leaves the project as it was.
import { useEffect, useLayoutEffect, useRef, useState, type ReactElement } from 'react';
import { shortcutText } from '../../../../pages/ground/keys/keyTable.ts';
import { isRecord } from '../../../../project/ui/model/records.ts';
import { normalizeTextStyle } from '../../../../project/ui/model/text/textStyle.ts';
import { replaceClipText } from '../../model/clipTextEdits.ts';
import { inlineEditorPlacement, inlineEditorRows, type Box, type EditableClip } from '../../model/inlineTextEdit.ts';

export interface InlineTextEditorProps<C extends EditableClip> {
  /** The clip as it was when editing began. */
  readonly clip: C;
  /** The title's text box in design pixels. */
  readonly box: Box;
  readonly canvas: { readonly width: number; readonly height: number };
  readonly onPreview: (draft: C) => void;
  readonly onCommit: (draft: C) => void;
  readonly onCancel: () => void;
  /** The field's selection as it changes: its ends in UTF-16 offsets of the field's text (equal for a caret). */
  readonly onSelectionChange?: (start: number, end: number, text: string) => void;
}

const SMALLEST_FONT = 14;
const LARGEST_FONT = 72;

/** The hint of the editor's keys, with this keyboard's name for the primary modifier. */
const KEY_HINT = shortcutText('Enter 換行 · ⌘Enter 完成 · Esc 取消');

/** The alignment the title's style gives, else left. */
function alignmentOf(style: unknown): 'left' | 'center' | 'right' {
  const align = isRecord(style) ? (style.align ?? style.textAlign) : undefined;
  return align === 'center' || align === 'right' ? align : 'left';
}

function textOf(clip: EditableClip): string {
  return typeof clip.text === 'string' ? clip.text : '';
}

export function InlineTextEditor<C extends EditableClip>({
  clip,
  box,
  canvas,
  onPreview,
  onCommit,
  onCancel,
  onSelectionChange,
}: InlineTextEditorProps<C>): ReactElement {
  const layer = useRef<HTMLDivElement>(null);
  const group = useRef<HTMLDivElement>(null);
  const area = useRef<HTMLTextAreaElement>(null);
  const [text, setText] = useState(() => textOf(clip));
  const [preview, setPreview] = useState({ width: 0, height: 0 });
  const [editorHeight, setEditorHeight] = useState(0);
  const draft = useRef(clip);
  // Every draft by its text, so the text area's own undo and redo bring back runs and chunks as they were.
  const drafts = useRef(new Map<string, C>([[textOf(clip), clip]]));
  const finished = useRef(false);
  const callbacks = useRef({ onCommit, onCancel });
  callbacks.current = { onCommit, onCancel };

  const finish = (commit: boolean) => {
    if (finished.current) return;
    finished.current = true;
    if (commit) callbacks.current.onCommit(draft.current);
    else callbacks.current.onCancel();
  };

  // The page body says an inline edit is open, so page-wide keys leave the typing alone.
  useEffect(() => {
    const body = globalThis.document?.body;
    if (!body) return undefined;
    body.dataset.inlineTextEditing = '1';
    return () => {
      delete body.dataset.inlineTextEditing;
    };
  }, []);

  useLayoutEffect(() => {
    const field = area.current;
    if (!field) return;
    field.focus({ preventScroll: true });
    field.setSelectionRange(field.value.length, field.value.length);
  }, []);

  // The field's selection is reported after every change of it: a select, or a key or press that
  // may have moved it.
  const selectionReport = useRef(onSelectionChange);
  selectionReport.current = onSelectionChange;
  useEffect(() => {
    const field = area.current;
    if (!field) return undefined;
    const report = () => selectionReport.current?.(field.selectionStart, field.selectionEnd, field.value);
    const kinds = ['select', 'keyup', 'pointerup'] as const;
    for (const kind of kinds) field.addEventListener(kind, report);
    return () => {
      for (const kind of kinds) field.removeEventListener(kind, report);
    };
  }, []);

  // The box follows the preview's size and its own.
  useLayoutEffect(() => {
    const measure = () => {
      const host = layer.current;
      if (host) setPreview({ width: host.clientWidth, height: host.clientHeight });
      if (group.current) setEditorHeight(group.current.offsetHeight);
    };
    measure();
    if (typeof ResizeObserver === 'undefined') return undefined;
    const observer = new ResizeObserver(measure);
    if (layer.current) observer.observe(layer.current);
    if (group.current) observer.observe(group.current);
    return () => observer.disconnect();
  }, []);

  // A press anywhere outside the editor commits.
  useEffect(() => {
    const onPointerDown = (event: PointerEvent) => {
      if (group.current && event.target instanceof Node && group.current.contains(event.target)) return;
      finish(true);
    };
    globalThis.document?.addEventListener('pointerdown', onPointerDown, true);
    return () => globalThis.document?.removeEventListener('pointerdown', onPointerDown, true);
  }, []);

  const style = normalizeTextStyle(clip.textStyle);
  const scale = canvas.width > 0 && preview.width > 0 ? preview.width / canvas.width : 1;
  const place = inlineEditorPlacement(box, canvas, preview, editorHeight);
  const fontSize = Math.min(LARGEST_FONT, Math.max(SMALLEST_FONT, style.fontSize * scale));

  const change = (next: string, fromHistory: boolean) => {
    const earlier = fromHistory ? drafts.current.get(next) : undefined;
    const nextDraft = earlier ?? replaceClipText(draft.current, next);
    draft.current = nextDraft;
    if (!drafts.current.has(next)) drafts.current.set(next, nextDraft);
    setText(next);
    onPreview(nextDraft);
  };

  return (
    <div className="inline-text-editor-layer" ref={layer}>
      <div
        ref={group}
        className="inline-text-editor"
        role="group"
        aria-label="預覽直接改字"
        data-clip-id={clip.id}
        style={{ left: place.left, top: place.top, width: place.width }}
      >
        <textarea
          ref={area}
          className="inline-text-editor-field"
          aria-label="直接編輯文字"
          rows={inlineEditorRows(text)}
          value={text}
          spellCheck={false}
          style={{ fontFamily: style.fontFamily, textAlign: alignmentOf(clip.textStyle), fontSize }}
          onChange={(event) => {
            const kind = (event.nativeEvent as InputEvent).inputType;
            change(event.target.value, kind === 'historyUndo' || kind === 'historyRedo');
          }}
          onKeyDown={(event) => {
            if (event.nativeEvent.isComposing || event.keyCode === 229) return;
            if (event.key === 'Escape') {
              event.preventDefault();
              event.stopPropagation();
              finish(false);
            } else if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
              event.preventDefault();
              event.stopPropagation();
              finish(true);
            }
          }}
        />
        <div className="inline-text-editor-bar">
          <span className="inline-text-editor-hint">{KEY_HINT}</span>
          <button type="button" className="inline-text-editor-cancel" onClick={() => finish(false)}>
            取消
          </button>
          <button type="button" className="inline-text-editor-done" onClick={() => finish(true)}>
            完成
          </button>
        </div>
      </div>
    </div>
  );
}
