// The inspector's tracking sections for a selected clip outside the section stack: for a title the
// clip it follows and its pixel tracking, for other visual clips their track matte; each change is
// one undo step.
import type { EditorSession } from '../../../editing/ui/editor/editorSession';
import { useSessionValue } from '../../../editing/ui/editor/useEditorSession';
import { isSectionStackClip } from '../../../editing/ui/inspector/model/clipInspector';
import { matteAtFrame } from '../../../pages/ui/clipState/matteAtFrame';
import { isStickerAsset } from '../../../project/ui/model/assets';
import { isTitleClip, type Clip } from '../../../project/ui/model/clip';
import { clipPlacedFrames } from '../../../project/ui/model/clipTiming';
import { omitKeys } from '../../../project/ui/model/records';
import { normalizeMediaFill, type TextMediaFill } from '../../../project/ui/model/text/mediaFill';
import type { TextTracking } from '../../../project/ui/model/textTracking';
import { MediaMattePanel } from '../../../project/ui/tracking/components/MediaMattePanel';
import { TextTrackingPanel } from '../../../project/ui/tracking/components/TextTrackingPanel';
import { trackingTargetsFor } from '../../../project/ui/tracking/model/trackingTargets';
import { TrackMattePanel } from '../../../preview/ui/overlays/components/TrackMattePanel';
import { isVisualClip } from '../../../preview/ui/overlays/model/trackMatte';

export function TrackingInspector({ session }: { readonly session: EditorSession }) {
  const document = useSessionValue(session, (current) => current.state.document);
  const selectedId = useSessionValue(session, (current) => current.state.selectedClipId);
  const playheadFrame = useSessionValue(session, (current) => current.state.playheadFrame);
  const clip = document.clips.find((candidate) => candidate.id === selectedId);
  const asset = clip ? document.assets.find((candidate) => candidate.id === clip.assetId) : undefined;
  if (!clip) return <p className="panel-empty-hint">選取時間軸的片段後，這裡可以設定追蹤與軌道遮罩。</p>;
  // A picture clip's follow and matte sections live in the inspector's section stack.
  const stacked = isSectionStackClip(document, clip);
  const visual = isVisualClip(document, clip) && !stacked;
  const follows = isTitleClip(clip) || (isStickerAsset(asset) && !stacked);
  const targets = trackingTargetsFor(document, clip.id);
  const fps = typeof document.fps === 'number' && document.fps > 0 ? document.fps : 30;

  function commit(change: (current: Clip) => Clip): void {
    const current = session.state.document.clips.find((candidate) => candidate.id === selectedId);
    if (!current) return;
    const next = change(current);
    if (next === current) return;
    const clips = session.state.document.clips.map((candidate) => (candidate === current ? next : candidate));
    session.timeline.commitTimelineClips(clips, current.id, [current.id]);
  }
  const storeFill = (fill: TextMediaFill) =>
    commit((current) => (current.textStyle ? { ...current, textStyle: { ...current.textStyle, mediaFill: normalizeMediaFill(fill) } } : current));
  const store = (value: TextTracking | undefined) => commit((current) => (value ? { ...current, textTracking: value } : omitKeys(current, ['textTracking'])));

  return (
    <>
      {follows ? (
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
      ) : null}
      {isTitleClip(clip) && clip.textStyle ? (
        <MediaMattePanel
          assets={document.assets}
          clip={clip}
          onUpdateClip={(next) => commit(() => next)}
          playheadFrame={playheadFrame}
          projectFps={fps}
          projectRootPath={typeof document.projectRootPath === 'string' ? document.projectRootPath : ''}
          onNavigateToFrame={(frame) => session.transport.handleTimelinePlayheadChange(frame)}
          value={clip.textStyle.mediaFill}
          onChange={storeFill}
          matteAtFrame={matteAtFrame}
        />
      ) : null}
      {visual ? <TrackMattePanel clip={clip} project={document} onUpdateClip={(next) => commit(() => next)} /> : null}
    </>
  );
}
