// The monitor's host of the inline text editor: it opens the editor over a title once per request
// the session makes, shows the draft in the picture while the user types, writes a finished edit
// through the commit callback (one undo step) and closes; a cancelled edit changes nothing.
import { useEffect, useMemo, useRef, useState, type ReactElement } from 'react';
import type { Clip } from '../../../project/ui/model/clip.ts';
import type { ProjectDocument } from '../../../project/ui/model/document.ts';
import { keyframedTransformAt, textStyleAt } from '../../../pages/ui/clipState/index.ts';
import { selectionBetween } from '../../../pages/ui/textCards/textSelection.ts';
import { reportTitleSelection } from '../../../pages/ui/textCards/titleSelection.ts';
import { InlineTextEditor } from '../../../titles/ui/components/InlineTextEditor/InlineTextEditor.tsx';
import { beginInlineTextEdit, committedClip, previewedClip, type InlineTextEditState } from '../../../titles/ui/model/inlineTextEdit.ts';
import { clipBox } from '../overlays/model/clipBoxes.ts';

const NEUTRAL_TRANSFORM = { scale: 1, xPercent: 0, yPercent: 0, rotation: 0, opacity: 1 };

export interface MonitorTitleEdit {
  /** The document the monitor shows: the open draft in place of its clip. */
  readonly document: ProjectDocument;
  readonly editing: boolean;
  readonly editor: ReactElement | null;
}

export function useMonitorTitleEdit(
  request: { readonly id: number; readonly clipId: string } | undefined,
  document: ProjectDocument,
  frame: number,
  canvas: { readonly width: number; readonly height: number },
  commit: ((clip: Clip) => void) | undefined,
): MonitorTitleEdit {
  const [edit, setEdit] = useState<InlineTextEditState<Clip>>();
  // A request made before the monitor mounted is not opened again.
  const handled = useRef(request?.id ?? 0);
  const latest = useRef({ document, commit });
  latest.current = { document, commit };

  useEffect(() => {
    if (!request || request.id === handled.current) return;
    handled.current = request.id;
    setEdit(beginInlineTextEdit(latest.current.document, request.clipId, { canCommit: latest.current.commit !== undefined }));
  }, [request]);

  // The edit ends by itself when its clip leaves the project.
  const parent = edit ? document.clips.find((clip) => clip.id === edit.parentClipId) : undefined;
  useEffect(() => {
    if (edit && !parent) setEdit(undefined);
  }, [edit, parent]);

  const shown = useMemo(() => {
    if (!edit || !parent) return document;
    const draft = previewedClip(edit, parent);
    return { ...document, clips: document.clips.map((clip) => (clip === parent ? draft : clip)) };
  }, [document, edit, parent]);

  if (!edit || !parent) return { document, editing: false, editor: null };
  const original = edit.original;
  const box = clipBox(original, undefined, keyframedTransformAt(original, frame) ?? NEUTRAL_TRANSFORM, canvas, textStyleAt(original, frame));
  const editor = (
    <InlineTextEditor
      key={`${edit.parentClipId}:${handled.current}`}
      clip={original}
      box={box}
      canvas={canvas}
      onPreview={(draft) => setEdit((open) => (open ? { ...open, draft } : open))}
      onCancel={() => setEdit(undefined)}
      onSelectionChange={(start, end, text) => reportTitleSelection(selectionBetween(edit.parentClipId, text, start, end))}
      onCommit={(draft) => {
        setEdit(undefined);
        const next = committedClip({ ...edit, draft }, latest.current.document);
        if (next) latest.current.commit?.(next);
      }}
    />
  );
  return { document: shown, editing: true, editor };
}
