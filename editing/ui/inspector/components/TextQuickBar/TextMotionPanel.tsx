// The text quick bar over the editor session: docked in the text motion panel for the selected text
// clip (else a hint), and over the program viewer while a text clip is selected, the program is paused
// and the annotate tool is off. Changes are whole clips committed through the timeline, so a locked
// track refuses them and one undo takes each back.
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { isTitleClip } from '../../../../../project/ui/model/clip.ts';
import type { EditorSession } from '../../../editor/editorSession.ts';
import { useSessionValue } from '../../../editor/useEditorSession.ts';
import { isTextClip } from '../../../agent/timelineValidation.ts';
import { useAnnotating } from '../../../ai/annotate/AnnotateTool.tsx';
import { useTitleSelection } from '../../../../../pages/ui/textCards/titleSelection.ts';
import { useQuickBarStyles } from './quickBarStyles.ts';
import { TextQuickBar } from './TextQuickBar.tsx';

/** The selected clip when it is a text clip. */
function useSelectedTextClip(session: EditorSession): Clip | undefined {
  const document = useSessionValue(session, (current) => current.state.document);
  const selectedId = useSessionValue(session, (current) => current.state.selectedClipId);
  const clip = document.clips.find((candidate) => candidate.id === selectedId);
  const asset = clip && document.assets.find((candidate) => candidate.id === clip.assetId);
  return clip && (isTextClip(clip, asset) || isTitleClip(clip)) ? clip : undefined;
}

function SessionTextQuickBar({ session, clip, docked }: { readonly session: EditorSession; readonly clip: Clip; readonly docked: boolean }) {
  // Characters selected in the preview's text editor narrow the quick bar's styles to them.
  const selectedTextRange = useTitleSelection(clip.id, typeof clip.text === 'string' ? clip.text : '');
  const styles = useQuickBarStyles(session, clip, selectedTextRange);
  const update = (next: Clip) => {
    const clips = session.state.document.clips.map((candidate) => (candidate.id === next.id ? next : candidate));
    session.timeline.commitTimelineClips(clips, session.state.selectedClipId, session.state.selectedClipIds);
  };
  return <TextQuickBar clip={clip} {...(selectedTextRange ? { selectedTextRange } : {})} {...styles} onUpdateClip={update} docked={docked} />;
}

export function TextMotionPanel({ session }: { readonly session: EditorSession }) {
  const clip = useSelectedTextClip(session);
  if (!clip) {
    return (
      <p className="panel-empty-hint">
        <span aria-hidden="true">↖</span> 選取時間軸的文字片段後，這裡會顯示文字動作。
      </p>
    );
  }
  return <SessionTextQuickBar key={clip.id} session={session} clip={clip} docked />;
}

/** The quick bar over the program viewer, placed at the top or bottom so it leaves the text free. */
export function ProgramTextQuickBar({ session }: { readonly session: EditorSession }) {
  const clip = useSelectedTextClip(session);
  const playing = useSessionValue(session, (current) => current.view.isPlaying);
  const program = useSessionValue(session, (current) => current.view.monitorMode === 'timeline');
  const annotating = useAnnotating();
  if (!clip || playing || !program || annotating) return null;
  return <SessionTextQuickBar key={clip.id} session={session} clip={clip} docked={false} />;
}
