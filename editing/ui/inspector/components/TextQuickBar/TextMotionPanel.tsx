// The text motion panel: the quick bar for the selected text clip, else a hint. Changes are whole clips
// committed through the timeline, so a locked track refuses them and one undo takes each back.
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { isTitleClip } from '../../../../../project/ui/model/clip.ts';
import type { EditorSession } from '../../../editor/editorSession.ts';
import { useSessionValue } from '../../../editor/useEditorSession.ts';
import { isTextClip } from '../../../agent/timelineValidation.ts';
import { useTitleSelection } from '../../../../../pages/ui/textCards/titleSelection.ts';
import { TextQuickBar } from './TextQuickBar.tsx';

export function TextMotionPanel({ session }: { readonly session: EditorSession }) {
  const document = useSessionValue(session, (current) => current.state.document);
  const selectedId = useSessionValue(session, (current) => current.state.selectedClipId);
  const clip = document.clips.find((candidate) => candidate.id === selectedId);
  const asset = clip && document.assets.find((candidate) => candidate.id === clip.assetId);
  // Characters selected in the preview's text editor narrow the quick bar's styles to them.
  const selectedTextRange = useTitleSelection(clip?.id ?? '', typeof clip?.text === 'string' ? clip.text : '');
  if (!clip || !(isTextClip(clip, asset) || isTitleClip(clip))) {
    return (
      <p className="panel-empty-hint">
        <span aria-hidden="true">↖</span> 選取時間軸的文字片段後，這裡會顯示文字動作。
      </p>
    );
  }
  const update = (next: Clip) => {
    const clips = session.state.document.clips.map((candidate) => (candidate.id === next.id ? next : candidate));
    session.timeline.commitTimelineClips(clips, session.state.selectedClipId, session.state.selectedClipIds);
  };
  return (
    <TextQuickBar
      key={clip.id}
      clip={clip}
      {...(selectedTextRange ? { selectedTextRange } : {})}
      styleItems={[]}
      onApplyStyle={() => undefined}
      onPreviewStyle={() => undefined}
      onUpdateClip={update}
      docked
    />
  );
}
