// The quick bar's styles over the editor session: the open project's style library entries, a chip
// applied to the selected text clip (or to its highlighted characters) with the library's apply mode
// as one undo step, and a hovered chip shown on the program monitor without a commit.
import { useEffect, useMemo, useRef } from 'react';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { projectStyleLibraryItems } from '../../../../../pages/ui/styleLibrary/projectStyleLibrary.ts';
import type { StyleTextRange } from '../../../../../pages/ui/styleLibrary/applyStyleLibraryItem.ts';
import { styleApplyScope } from '../../../../../pages/ui/styleLibrary/styleApplyScope.ts';
import type { StyleLibraryItem } from '../../../../../pages/ui/styleLibrary/styleLibraryItems.ts';
import { styleLibraryPrefs } from '../../../../../pages/ui/styleLibrary/styleLibraryPrefs.ts';
import type { EditorSession } from '../../../editor/editorSession.ts';
import { useSessionValue } from '../../../editor/useEditorSession.ts';
import { defaultApplyMode } from '../../../styleLibrary/model/panelModel.ts';
import { setStyleHoverPreview, styleHoverPreview } from '../../../styleLibrary/styleHoverPreviewStore.ts';
import { handleApplyStyleLibraryItem, type StyleApplyOutcome } from '../../../styleLibrary/styleLibraryEditing.ts';
import { textRangeOf } from '../../../styleLibrary/StyleLibraryHost.tsx';

/** Highlighted characters of the clip's text, by character position. */
export interface QuickBarTextRange {
  readonly start: number;
  readonly end: number;
}

function rangeOf(clip: Clip, range: QuickBarTextRange | undefined): StyleTextRange | null {
  return range ? textRangeOf(clip, range).range : null;
}

/** Puts a chip's entry on the clip (only on the highlighted characters when there are some) as one undo step. */
export function applyQuickBarStyle(session: EditorSession, clip: Clip, item: StyleLibraryItem, range?: QuickBarTextRange): StyleApplyOutcome {
  const outcome = handleApplyStyleLibraryItem(session, item, [clip.id], defaultApplyMode(item, styleApplyScope.snapshot()), rangeOf(clip, range));
  if (outcome.kind === 'applied' || outcome.kind === 'unchanged') styleLibraryPrefs.recordUsed(item.id);
  return outcome;
}

/** Shows a chip's entry on the clip in the program monitor, or ends the showing; nothing is committed. */
export function previewQuickBarStyle(clip: Clip, item: StyleLibraryItem | undefined, range?: QuickBarTextRange): void {
  setStyleHoverPreview(item ? { item, targetIds: [clip.id], mode: defaultApplyMode(item, styleApplyScope.snapshot()) } : null, item ? rangeOf(clip, range) : null);
}

/** The style props of a quick bar on the session's clip; a showing the bar started ends with the bar. */
export function useQuickBarStyles(session: EditorSession, clip: Clip, range: QuickBarTextRange | undefined) {
  const settings = useSessionValue(session, (current) => current.state.document.softwareSettings);
  const styleItems = useMemo(() => projectStyleLibraryItems({ softwareSettings: settings }, []), [settings]);
  const shown = useRef<ReturnType<typeof styleHoverPreview>>(null);
  useEffect(
    () => () => {
      if (shown.current && styleHoverPreview() === shown.current) setStyleHoverPreview(null);
    },
    [],
  );
  return {
    styleItems,
    onApplyStyle: (item: StyleLibraryItem) => {
      previewQuickBarStyle(clip, undefined);
      applyQuickBarStyle(session, clip, item, range);
    },
    onPreviewStyle: (item: StyleLibraryItem | undefined) => {
      previewQuickBarStyle(clip, item, range);
      shown.current = item ? styleHoverPreview() : null;
    },
  };
}
