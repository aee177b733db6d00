// The preset dialogs in the editor: offers the actions their entry points (the library on its style
// or motion section, the apply dialog for one clip), passes the project's presets, the selected text
// clip and its selected characters, and writes back through the editor: a clip through its clip
// update (one undo step, merged per clip while the words stay), the library into the project's
// software settings (one undo step too).
import { useState } from 'react';
import { useOfferedUiServices, useOptionalActionDispatcher } from '../actions/dispatcher.tsx';
import type { EditorSession } from '../editor/editorSession.ts';
import { useSessionValue } from '../editor/useEditorSession.ts';
import { canvasSizeForStyleGuide } from '../../../project/ui/model/canvas.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { clipRangeText } from '../../../project/ui/model/text/textRuns.ts';
import { useTitleSelection } from '../../../pages/ui/textCards/titleSelection.ts';
import { projectTextPresets } from '../../../pages/ui/textPresets/projectTextPresets.ts';
import type { TextPresetLibrary } from '../../../pages/ui/textPresets/textPresets.ts';
import type { TextRange } from '../../../titles/ui/model/textRunEdits.ts';
import {
  presetLibraryTitle,
  TextPresetLibraryDialog,
  type PresetLibrarySection,
} from '../../../titles/ui/presetLibrary/components/TextPresetLibraryDialog/TextPresetLibraryDialog.tsx';
import { TextStyleApplyDialog } from '../../../titles/ui/presetLibrary/components/TextStyleApplyDialog/TextStyleApplyDialog.tsx';
import { handleTextPresetLibraryChange } from './libraryEdit.ts';

/** The dialog shown; `id` counts the openings, so opening again starts the dialog afresh. */
type OpenDialog = { readonly id: number } & (
  { readonly kind: 'library'; readonly section: PresetLibrarySection } | { readonly kind: 'apply'; readonly clipId: string; readonly presetId?: string }
);

const NO_TEXT_CLIP = '請先選一段文字。';

const isText = (clip: Clip | undefined): clip is Clip => clip !== undefined && typeof clip.text === 'string';

/** The characters chosen on the monitor (counted in characters) as offsets of the text in UTF-16 units. */
function utf16Range(text: string, chosen: { readonly start: number; readonly end: number } | undefined): TextRange | null {
  if (!chosen) return null;
  const characters = Array.from(text);
  const startOffset = characters.slice(0, chosen.start).join('').length;
  return { startOffset, endOffset: startOffset + characters.slice(chosen.start, chosen.end).join('').length };
}

export function TextPresetLibraryHost({ session }: { readonly session: EditorSession }) {
  const [open, setOpen] = useState<OpenDialog | null>(null);
  // Undefined while the dialog follows the characters chosen on the monitor; set once it reports its own.
  const [range, setRange] = useState<TextRange | null | undefined>(undefined);
  const dispatcher = useOptionalActionDispatcher();
  const document = useSessionValue(session, (current) => current.state.document);
  const selectedClipId = useSessionValue(session, (current) => current.state.selectedClipId);
  const selected = document.clips.find((clip) => clip.id === selectedClipId);
  const clip = isText(selected) ? selected : null;
  const chosen = useTitleSelection(clip?.id ?? '', clip ? clipRangeText(clip) : '');

  const openLibrary = (section: PresetLibrarySection) => {
    setRange(undefined);
    setOpen((current) => ({ id: (current?.id ?? 0) + 1, kind: 'library', section }));
    session.timeline.context.report('success', `已打開${presetLibraryTitle(section)}。`);
  };
  useOfferedUiServices({
    openTextStyleLibrary: () => openLibrary('style'),
    openTextMotionLibrary: () => openLibrary('motion'),
    openTextStyleApply: (clipId?: string, presetId?: string) => {
      const target = clipId ?? (clip ? clip.id : undefined);
      if (target === undefined) {
        session.timeline.context.report('error', NO_TEXT_CLIP);
        return;
      }
      setOpen((current) => ({ id: (current?.id ?? 0) + 1, kind: 'apply', clipId: target, ...(presetId !== undefined ? { presetId } : {}) }));
    },
  });
  if (!open) return null;

  const library = projectTextPresets(document);
  const canvasSize = canvasSizeForStyleGuide(document.styleGuide);
  const fps = document.fps > 0 ? document.fps : 30;
  const close = () => setOpen(null);
  const updateClip = (next: Clip) => void dispatcher?.dispatch('update_clip', { clip: next });
  const changeLibrary = (next: TextPresetLibrary) => handleTextPresetLibraryChange(session, next);

  if (open.kind === 'apply') {
    const target = document.clips.find((entry) => entry.id === open.clipId);
    if (!isText(target)) return null;
    return (
      <TextStyleApplyDialog
        key={open.id}
        canvasSize={canvasSize}
        fps={fps}
        clip={target}
        library={library}
        {...(open.presetId !== undefined ? { initialPresetId: open.presetId } : {})}
        onClose={close}
        onUpdateClip={updateClip}
      />
    );
  }
  return (
    <TextPresetLibraryDialog
      key={open.id}
      canvasSize={canvasSize}
      fps={fps}
      initialSection={open.section}
      library={library}
      clip={clip}
      textRange={range !== undefined ? range : clip ? utf16Range(clipRangeText(clip), chosen) : null}
      onClose={close}
      onLibraryChange={changeLibrary}
      onTextRangeChange={setRange}
      onUpdateClip={updateClip}
    />
  );
}
