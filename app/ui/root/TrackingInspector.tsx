// The inspector's tracking section for the selected title or sticker: the clip it follows and its
// pixel tracking, committed to the timeline as one undo step per change.
import type { EditorSession } from '../../../editing/ui/editor/editorSession';
import { useSessionValue } from '../../../editing/ui/editor/useEditorSession';
import { isStickerAsset } from '../../../project/ui/model/assets';
import { isTitleClip, type Clip } from '../../../project/ui/model/clip';
import { clipPlacedFrames } from '../../../project/ui/model/clipTiming';
import { omitKeys } from '../../../project/ui/model/records';
import type { TextTracking } from '../../../project/ui/model/textTracking';
import { TextTrackingPanel } from '../../../project/ui/tracking/components/TextTrackingPanel';
import { trackingTargetsFor } from '../../../project/ui/tracking/model/trackingTargets';

export function TrackingInspector({ session }: { readonly session: EditorSession }) {
  const document = useSessionValue(session, (current) => current.state.document);
  const selectedId = useSessionValue(session, (current) => current.state.selectedClipId);
  const playheadFrame = useSessionValue(session, (current) => current.state.playheadFrame);
  const clip = document.clips.find((candidate) => candidate.id === selectedId);
  const asset = clip ? document.assets.find((candidate) => candidate.id === clip.assetId) : undefined;
  if (!clip || !(isTitleClip(clip) || isStickerAsset(asset))) {
    return <p className="panel-empty-hint">選取文字或貼紙片段後，這裡可以讓它跟隨畫面中的物件。</p>;
  }
  const targets = trackingTargetsFor(document, clip.id);
  const fps = typeof document.fps === 'number' && document.fps > 0 ? document.fps : 30;

  function store(value: TextTracking | undefined): void {
    const current = session.state.document.clips.find((candidate) => candidate.id === selectedId);
    if (!current) return;
    const next: Clip = value ? { ...current, textTracking: value } : omitKeys(current, ['textTracking']);
    const clips = session.state.document.clips.map((candidate) => (candidate === current ? next : candidate));
    session.timeline.commitTimelineClips(clips, current.id, [current.id]);
  }

  return (
    <TextTrackingPanel
      targets={targets}
      playheadFrame={playheadFrame}
      projectFps={fps}
      value={clip.textTracking}
      onChange={store}
      onNavigateToFrame={(frame) => session.transport.handleTimelinePlayheadChange(frame)}
      ownerSpan={{ startFrame: clip.timelineStartFrame, durationFrames: clipPlacedFrames(clip) }}
      suggestedTargetId={targets.find((target) => target.supportsPixelTracking && target.timelineStartFrame <= clip.timelineStartFrame)?.id}
    />
  );
}
