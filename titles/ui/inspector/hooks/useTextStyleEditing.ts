// The inspector's editing state and operations over one clip: the character selection (the host's
// when it owns one), and the style, text and run edits, each handed to the host as a whole new clip
// or, in batch mode, as one change for every selected clip.
import { useCallback, useRef, useState } from 'react';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import type { TextStyle } from '../../../../project/ui/model/text/textStyle.ts';
import type { TextRange } from '../../model/textRunEdits.ts';
import type { StackChange } from '../model/styleStack.ts';
import {
  applySelectionStyle,
  changedStyleKeys,
  clearAllTextRuns,
  clearSelectedTextRuns,
  clipSelection,
  fontSectionStyle,
  mergeTextStyle,
  stackSectionStyle,
  styleChangeRoute,
  updateTextContent,
  type StylePartial,
} from '../model/textStyleEdits.ts';

/** A change for every selected clip: style keys to merge and, when given, the advanced text (null clears it). */
export interface SelectedClipsTextChange {
  readonly textStyle?: StylePartial;
  readonly advancedText?: unknown;
}

export interface TextStyleEditingOptions {
  readonly clip: Clip;
  readonly selectedTextClipIds?: readonly string[];
  readonly selectedTextRange?: TextRange | null;
  readonly onUpdateClip: (clip: Clip) => void;
  readonly onUpdateSelectedClipTextProperties?: (clipIds: readonly string[], change: SelectedClipsTextChange) => void;
  readonly onSelectedTextRangeChange?: (range: TextRange | null) => void;
}

export interface TextStyleEditing {
  readonly selection: TextRange | undefined;
  readonly batch: boolean;
  readonly fontStyle: TextStyle;
  readonly stackStyle: TextStyle;
  readonly wholeStyle: TextStyle;
  readonly setSelection: (range: TextRange | null) => void;
  /** A selection event of the text area; an empty one on leaving keeps the previous selection. */
  readonly selectText: (start: number, end: number, leaving: boolean) => void;
  readonly updateTextStyle: (partial: StylePartial) => void;
  readonly updateWholeTextStyle: (partial: StylePartial) => void;
  readonly updateAdvancedText: (value: unknown) => void;
  readonly applyStackChange: (change: StackChange | undefined) => void;
  readonly updateTextContent: (text: string) => void;
  readonly clearSelectedTextRuns: () => void;
  readonly clearAllTextRuns: () => void;
}

export function useTextStyleEditing(options: TextStyleEditingOptions): TextStyleEditing {
  const { clip, selectedTextClipIds = [], onUpdateClip, onUpdateSelectedClipTextProperties, onSelectedTextRangeChange } = options;
  const hostOwned = options.selectedTextRange !== undefined;
  const [ownRange, setOwnRange] = useState<TextRange | null>(null);
  const range = hostOwned ? options.selectedTextRange : ownRange;
  const selection = clipSelection(clip, range ?? undefined);
  const batch = selectedTextClipIds.length >= 2 && onUpdateSelectedClipTextProperties !== undefined;
  // The newest clip, so that two edits in one event build on each other.
  const latest = useRef(clip);
  latest.current = clip;

  const setSelection = useCallback(
    (next: TextRange | null) => {
      if (!hostOwned) setOwnRange(next);
      onSelectedTextRangeChange?.(next);
    },
    [hostOwned, onSelectedTextRangeChange],
  );

  const commit = (next: Clip) => {
    if (next === latest.current) return;
    latest.current = next;
    onUpdateClip(next);
  };

  const styleChange = (partial: StylePartial, whole: boolean) => {
    // A control may report keys it left as they were (a fill colour with the switched-off gradient):
    // only the keys that change decide whether the selected characters get a run.
    const changed = selection ? changedStyleKeys(partial, fontSectionStyle(latest.current, selection)) : partial;
    const route = styleChangeRoute(changed, selection, batch, whole);
    if (route === 'runs' && selection) commit(applySelectionStyle(latest.current, selection, changed));
    else if (route === 'batch') onUpdateSelectedClipTextProperties?.(selectedTextClipIds, { textStyle: partial });
    else commit(mergeTextStyle(latest.current, partial));
  };

  const updateAdvancedText = (value: unknown) => {
    if (batch) onUpdateSelectedClipTextProperties?.(selectedTextClipIds, { advancedText: value ?? null });
    else {
      const { advancedText: _old, ...rest } = latest.current;
      commit((value === undefined || value === null ? rest : { ...rest, advancedText: value }) as Clip);
    }
  };

  return {
    selection,
    batch,
    fontStyle: fontSectionStyle(clip, selection),
    stackStyle: stackSectionStyle(clip, selection),
    wholeStyle: fontSectionStyle(clip, undefined),
    setSelection,
    selectText: (start, end, leaving) => {
      if (start === end && leaving) return;
      setSelection(start === end ? null : { startOffset: Math.min(start, end), endOffset: Math.max(start, end) });
    },
    updateTextStyle: (partial) => styleChange(partial, false),
    updateWholeTextStyle: (partial) => styleChange(partial, true),
    updateAdvancedText,
    applyStackChange: (change) => {
      if (!change) return;
      if (Object.keys(change.style).length > 0) styleChange(change.style, false);
      if (change.advancedText !== undefined) updateAdvancedText(change.advancedText);
    },
    updateTextContent: (text) => {
      setSelection(null);
      commit(updateTextContent(latest.current, text));
    },
    clearSelectedTextRuns: () => commit(clearSelectedTextRuns(latest.current, selection)),
    clearAllTextRuns: () => commit(clearAllTextRuns(latest.current)),
  };
}
