// What the preview monitor reads from and does to the editor session: the shown mode, the active
// range (the program up to its last clip, or the source asset), the frame, and the transport buttons'
// operations in either mode. The monitor's buttons, keys and the Agent bus reach these through the
// actions of monitorActions.ts.
import type { EditorSession } from '../../../editing/ui/editor/editorSession.ts';
import type { SourceClipDrag } from '../../../editing/ui/sourceMonitor/sourceOperations.ts';
import { clampSourceFrame, sourceAssetLength } from './model/sourceRange.ts';
import { storedColorStandard } from './model/colorStandardPicker.ts';
import { manualFormat, type ProjectFormat } from './model/projectFormatPicker.ts';
import { ASPECT_RATIOS, type AspectRatio } from '../../../project/ui/model/canvas.ts';
import { changeProjectFormat } from '../../../project/ui/actions/documentActions.ts';
import { timelineMenuServices } from '../../../editing/ui/timeline/menus/menuServices.ts';
import type { Asset } from '../../../project/ui/model/assets.ts';
import { sequenceEndFrame } from '../../../project/ui/model/clipTiming.ts';
import { isPreviewQuality, lastFrame, markSourceIn, markSourceOut, steppedFrame, type MonitorMode } from './monitorModel.ts';

export function sessionFps(session: EditorSession): number {
  const fps = session.state.document.fps;
  return typeof fps === 'number' && Number.isFinite(fps) && fps > 0 ? fps : 30;
}

/** The asset open in the source monitor, when it still exists. */
export function sourceAsset(session: EditorSession): Asset | undefined {
  const id = timelineMenuServices(session).source.state.sourceAssetId;
  return id === null ? undefined : session.state.document.assets.find((asset) => asset.id === id);
}

export function monitorMode(session: EditorSession): MonitorMode {
  return session.view.monitorMode;
}

/** The duration in frames of what the monitor shows in `mode`. */
export function activeDuration(session: EditorSession, mode: MonitorMode = monitorMode(session)): number {
  if (mode === 'source') return sourceAssetLength(sourceAsset(session), sessionFps(session));
  return sequenceEndFrame(session.state.document.clips);
}

/** The frame the monitor shows in `mode`. */
export function activeFrame(session: EditorSession, mode: MonitorMode = monitorMode(session)): number {
  return mode === 'source' ? timelineMenuServices(session).source.state.sourceFrame : session.state.playheadFrame;
}

/** Shows `frame` of the source asset, kept inside its length. */
export function setSourceFrame(session: EditorSession, frame: number): void {
  const source = timelineMenuServices(session).source.state;
  const next = clampSourceFrame(frame, activeDuration(session, 'source'));
  if (source.sourceFrame === next && session.view.monitorMode === 'source') return;
  source.sourceFrame = next;
  session.view.monitorMode = 'source';
  session.timeline.context.services.changed?.();
}

/** Moves what the monitor shows to `frame`: the playhead in the program, the source frame in the source. */
export function moveActiveFrame(session: EditorSession, frame: number, mode: MonitorMode = monitorMode(session)): void {
  if (mode === 'source') setSourceFrame(session, frame);
  else session.transport.handleTimelinePlayheadChange(frame);
}

function pauseIfPlaying(session: EditorSession): void {
  if (session.view.isPlaying) session.transport.handlePausePlayback();
}

/** The jump buttons: pause first, then the first frame or the last one (duration − 1). */
export function jumpTo(session: EditorSession, end: 'start' | 'end'): void {
  pauseIfPlaying(session);
  const mode = monitorMode(session);
  moveActiveFrame(session, end === 'start' ? 0 : lastFrame(activeDuration(session, mode)), mode);
}

/** The step buttons: pause, then move by `delta` frames inside 0..duration. */
export function stepBy(session: EditorSession, delta: number): void {
  const mode = monitorMode(session);
  if (mode === 'timeline') {
    session.transport.handleStepTimelinePlayhead(delta);
    return;
  }
  pauseIfPlaying(session);
  setSourceFrame(session, steppedFrame(activeFrame(session, 'source'), delta, activeDuration(session, 'source')));
}

/** Mark In / Mark Out of the source range at the shown source frame. */
export function markSource(session: EditorSession, which: 'in' | 'out'): boolean {
  const source = timelineMenuServices(session).source;
  if (!sourceAsset(session)) return false;
  const { sourceFrame, sourceInFrame, sourceOutFrame } = source.state;
  if (which === 'in') source.handleSourceRangeChange({ inFrame: markSourceIn(sourceFrame, sourceOutFrame), outFrame: sourceOutFrame });
  else source.handleSourceRangeChange({ inFrame: sourceInFrame, outFrame: markSourceOut(sourceFrame, sourceInFrame, activeDuration(session, 'source')) });
  return true;
}

/** The drag payload of the marked source range. */
export function sourceRangeDrag(session: EditorSession, interaction?: 'pointer'): SourceClipDrag | null {
  const asset = sourceAsset(session);
  if (!asset) return null;
  const { sourceInFrame, sourceOutFrame } = timelineMenuServices(session).source.state;
  return { type: 'source-clip', assetId: asset.id, sourceInFrame, sourceOutFrame, ...(interaction ? { interaction } : {}) };
}

/** Arms a click-to-place of the marked range on the timeline, or cancels the armed one. */
export function toggleSourcePlacement(session: EditorSession, arm?: boolean): void {
  const source = timelineMenuServices(session).source;
  const armed = source.state.sourceInsertDrag !== null;
  const wanted = arm ?? !armed;
  if (wanted === armed) return;
  source.handleSourceDragStateChange(wanted, wanted ? sourceRangeDrag(session) : null);
}

export function sourcePlacementArmed(session: EditorSession): boolean {
  return timelineMenuServices(session).source.state.sourceInsertDrag !== null;
}

/** The length of an asset for the monitor (5 seconds when unknown). */
export function assetLength(session: EditorSession, asset: Asset | undefined): number {
  return sourceAssetLength(asset, sessionFps(session));
}

/** The preview quality of the project's playback settings (shared by playing and still frames). */
/** Sets the timeline's colour standard (as the header's picker makes it); answers false for anything else. */
export function setColorStandard(session: EditorSession, standard: unknown): boolean {
  const stored = storedColorStandard(standard);
  if (!stored || !(stored.width > 0 && stored.height > 0)) return false;
  session.timeline.context.replaceDocument({ ...session.state.document, colorStandard: stored });
  return true;
}

/** Changes the canvas to a checked format as one undo step; the status line names the new format. */
export function setProjectFormat(
  session: EditorSession,
  args: { readonly width?: unknown; readonly height?: unknown; readonly aspectRatio?: unknown },
): ProjectFormat | undefined {
  const width = typeof args.width === 'number' ? args.width : Number.NaN;
  const height = typeof args.height === 'number' ? args.height : Number.NaN;
  const result = manualFormat(width, height);
  const context = session.timeline.context;
  if ('problem' in result) {
    context.report('error', result.problem);
    return undefined;
  }
  context.history.pushTimelineSnapshot(context.history.makeTimelineSnapshot(), { trim: true });
  // A preset names its ratio; a typed size takes the listed ratio it reads as.
  const named = (ASPECT_RATIOS as readonly unknown[]).includes(args.aspectRatio) ? (args.aspectRatio as AspectRatio) : result.format.aspectRatio;
  const edit = changeProjectFormat(session.state.document, { ...result.format, aspectRatio: named });
  context.replaceDocument(edit.document);
  if (edit.message) context.report('success', edit.message);
  return { ...result.format, aspectRatio: named };
}

export function setPreviewQuality(session: EditorSession, quality: unknown): boolean {
  if (!isPreviewQuality(quality)) return false;
  const { document } = session.state;
  const settings = document.softwareSettings as unknown as { readonly playback?: Record<string, unknown> } & Record<string, unknown>;
  if (settings.playback?.previewQuality === quality) return true;
  session.timeline.context.replaceDocument({
    ...document,
    softwareSettings: { ...document.softwareSettings, playback: { ...settings.playback, previewQuality: quality } },
  });
  return true;
}
