// Text Studio in the editor: offers the action that opens it, pauses playback and shows the studio
// over the whole window for one text clip. Its edits go into the document as one undo step each,
// its library into the project's software settings; leaving puts the editor's playhead on the
// studio's frame.
import { useState } from 'react';
import { useOfferedUiServices, useOptionalActionDispatcher } from '../actions/dispatcher.tsx';
import { keepsWords } from '../actions/titleTextActions.ts';
import type { EditorSession } from '../editor/editorSession.ts';
import { useSessionValue } from '../editor/useEditorSession.ts';
import { applySelectedClipsTextChange } from '../inspector/components/ClipInspector/TextClipStyleSection.tsx';
import { handleTextPresetLibraryChange } from '../presetLibrary/libraryEdit.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { projectTextPresets } from '../../../pages/ui/textPresets/projectTextPresets.ts';
import { TextStudio } from '../../../titles/ui/textStudio/index.ts';

export const NO_TEXT_CLIP = '請先選一段文字。';

interface OpenStudio {
  readonly id: number;
  readonly clipId: string;
  readonly section: string;
  readonly selectedTextClipIds: readonly string[];
  readonly playheadFrame: number;
}

const isText = (clip: Clip | undefined): clip is Clip => clip !== undefined && typeof clip.text === 'string';

export function TextStudioHost({ session }: { readonly session: EditorSession }) {
  const [open, setOpen] = useState<OpenStudio | null>(null);
  const dispatcher = useOptionalActionDispatcher();
  const document = useSessionValue(session, (current) => current.state.document);

  useOfferedUiServices({
    openTextStudio: (clipId?: string, section = 'main/font') => {
      const { state } = session;
      const id = clipId ?? state.selectedClipId;
      const clip = state.document.clips.find((entry) => entry.id === id);
      if (!isText(clip)) {
        session.timeline.context.report('error', NO_TEXT_CLIP);
        return;
      }
      session.transport.handlePausePlayback();
      const texts = state.selectedClipIds.filter((selected) => isText(state.document.clips.find((entry) => entry.id === selected)));
      setOpen((now) => ({ id: (now?.id ?? 0) + 1, clipId: clip.id, section, selectedTextClipIds: texts, playheadFrame: state.playheadFrame }));
    },
  });
  if (!open) return null;
  const clip = document.clips.find((entry) => entry.id === open.clipId);
  if (!isText(clip)) return null;

  const hide = () => setOpen(null);
  // Each change is one undo step; changes of one clip that leave its words alone (a slider drag, a
  // colour tried and tried again) merge into one while they follow each other, as in the inspector.
  const replaceClips = (clips: readonly Clip[]) => {
    const current = session.state.document.clips;
    const changed = clips.filter((entry) => current.some((existing) => existing.id === entry.id && existing !== entry));
    if (changed.length === 0) return;
    const byId = new Map(changed.map((entry) => [entry.id, entry]));
    const before = current.find((existing) => existing.id === changed[0].id);
    const sameWords = changed.length === 1 && before !== undefined && keepsWords(before, changed[0]);
    session.timeline.commitTimelineClips(
      current.map((entry) => byId.get(entry.id) ?? entry),
      session.state.selectedClipId,
      session.state.selectedClipIds,
      sameWords ? { coalesceKey: `update-clip:${changed[0].id}` } : {},
    );
  };
  const run = (action: string) => void dispatcher?.dispatch(action);

  return (
    <TextStudio
      key={open.id}
      embedded
      project={document}
      clip={clip}
      library={projectTextPresets(document)}
      playheadFrame={open.playheadFrame}
      initialSection={open.section}
      selectedTextClipIds={open.selectedTextClipIds}
      onUpdateClip={(next) => replaceClips([next])}
      onUpdateClips={replaceClips}
      onUpdateSelectedClipTextProperties={(ids, change) => {
        const wanted = new Set(ids);
        replaceClips(session.state.document.clips.filter((entry) => wanted.has(entry.id)).map((entry) => applySelectedClipsTextChange(entry, change)));
      }}
      onLibraryChange={(library) => handleTextPresetLibraryChange(session, library)}
      onPlayheadSync={(frame) => session.transport.handleTimelinePlayheadChange(frame)}
      onOpenLibraryManager={(section) => {
        hide();
        if (section === 'packs') run('text_packs');
        else if (section === 'motion') run('text_motion_library');
        else run('text_preset_library');
      }}
      onPreviewCaptionBeatSplit={(target, maxCharacters) => {
        hide();
        session.timeline.handlePreviewCaptionBeatSplit(target, maxCharacters);
      }}
      onClose={(frame) => {
        hide();
        session.transport.handleTimelinePlayheadChange(frame);
      }}
      onUndo={() => run('undo')}
      onRedo={() => run('redo')}
    />
  );
}
