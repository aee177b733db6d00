// The clip inspector: the selected clip (or the one under the playhead) with its transform controls,
// motion tools and basic timing. Every change is a whole new clip committed through the timeline's clip
// commit, so locked tracks are refused there and undo covers it; the panel keeps no copy of the document.
import type { ReactNode } from 'react';
import { canvasSizeForStyleGuide } from '../../../../../project/ui/model/canvas.ts';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { clipPlacedFrames } from '../../../../../project/ui/model/clipTiming.ts';
import { applyTransformPatchAt, togglePropertyKeyframe } from '../../../../../project/ui/model/keyframes.ts';
import { formatTimelineTime, useTimeDisplayMode } from '../../../../../project/ui/state/useTimeDisplay.ts';
import type { EditorSession } from '../../../editor/editorSession.ts';
import { usePanelPlayheadFrame, useSessionValue } from '../../../editor/useEditorSession.ts';
import { fillScaleForAsset } from '../../../timeline/ops/cameraEffects.ts';
import { setClipBlendMode } from '../../../../../preview/ui/plan/previewRules.ts';
import { currentClipFrame, inspectedClip, isSectionStackClip, resetTransform, sourceInValue, sourceOutValue, TRANSFORM_CONTROLS } from '../../model/clipInspector.ts';
import { InspectorSectionStack } from './InspectorSectionStack.tsx';
import { KeyframeRangeControl } from './KeyframeRangeControl.tsx';
import { MotionSection } from './MotionSection.tsx';
import { BlendModeControl } from './BlendModeControl.tsx';
import { BatchAdjustPanel } from './BatchAdjustPanel.tsx';
import { AudioSection } from './AudioSection.tsx';
import { applyAudioSettingsToClips, isAudioClip } from '../../model/clipAudio.ts';
import { StickerFollowSection } from './StickerFollowSection.tsx';
import { ReframeSection } from './ReframeSection.tsx';
import { clipOffersReframe } from '../../../reframe/reframeRun.ts';
import type { ReframeControls } from '../../../reframe/ReframeHost.tsx';
import { TrackMattePanel } from '../../../../../preview/ui/overlays/components/TrackMattePanel.tsx';
import { acceptsClipAnimation } from '../../../../../preview/ui/plugins/components/ClipAnimationPanel/ClipAnimationPanel.tsx';
import { isTextClip } from '../../../../../titles/ui/inspector/model/filledTextStyle.ts';
import { TextClipStyleSection } from './TextClipStyleSection.tsx';
import { TextStudioEntry } from './TextStudioEntry.tsx';

export interface ClipInspectorProps {
  readonly session: EditorSession;
  /** Sections other panels add below the clip's own (a title's tracking and fill, mattes of clips outside the stack). */
  readonly children?: ReactNode;
  /** The framing operations; without them no framing section is offered. */
  readonly reframeControls?: ReframeControls;
  /** The plug-in host's stack entries for a clip: its animation section and its plug-in summary. */
  readonly pluginEntries?: InspectorPluginEntries;
  /** The style library shown over several selected text clips. */
  readonly batchLibrary?: ReactNode;
}

export interface InspectorPluginEntries {
  readonly animation: (clip: Clip) => ReactNode;
  readonly plugins: (clip: Clip) => ReactNode;
}

export function ClipInspector({ session, children, reframeControls, pluginEntries, batchLibrary }: ClipInspectorProps) {
  const document = useSessionValue(session, (current) => current.state.document);
  const selectedId = useSessionValue(session, (current) => current.state.selectedClipId);
  const selectedIds = useSessionValue(session, (current) => current.state.selectedClipIds);
  const playheadFrame = usePanelPlayheadFrame(session);
  const timeMode = useTimeDisplayMode();
  const fps = typeof document.fps === 'number' && document.fps > 0 ? document.fps : 30;
  const formatTime = (frames: number) => formatTimelineTime(frames, fps, timeMode);

  const target = inspectedClip(document, selectedId, playheadFrame);
  if (!target) {
    return (
      <div className="clip-inspector">
        <p className="panel-empty-hint">
          <span aria-hidden="true">↖</span> 選取時間軸片段後，這裡會顯示可調整的屬性。
        </p>
      </div>
    );
  }
  const { clip, playheadTarget } = target;
  const asset = document.assets.find((candidate) => candidate.id === clip.assetId);
  const selectionCount = playheadTarget ? 1 : Math.max(1, selectedIds.length);
  const length = clipPlacedFrames(clip);
  const frame = currentClipFrame(clip, playheadFrame);

  // One clip replaced in the document; a key merges a drag's steps into one undo step.
  function commit(change: (current: Clip) => Clip, coalesceKey?: string): void {
    const current = session.state.document.clips.find((candidate) => candidate.id === clip.id);
    if (!current) return;
    const next = change(current);
    if (next === current) return;
    const clips = session.state.document.clips.map((candidate) => (candidate === current ? next : candidate));
    session.timeline.commitTimelineClips(clips, session.state.selectedClipId, session.state.selectedClipIds, coalesceKey ? { coalesceKey } : {});
  }
  // A whole clip from the sound section (the shown one or the primary), merged per clip while dragging.
  const commitClip = (next: Clip) => {
    const clips = session.state.document.clips.map((candidate) => (candidate.id === next.id ? next : candidate));
    session.timeline.commitTimelineClips(clips, session.state.selectedClipId, session.state.selectedClipIds, { coalesceKey: `inspector-audio:${next.id}` });
  };
  const navigate = (offset: number) => session.transport.handleTimelinePlayheadChange(clip.timelineStartFrame + offset);
  const stackClip = selectionCount === 1 && isSectionStackClip(document, clip);
  const selectedClips = playheadTarget || selectedIds.length === 0 ? [clip] : selectedIds.flatMap((id) => document.clips.filter((candidate) => candidate.id === id));
  const audioClips = selectedClips.filter((candidate) => isAudioClip(document, candidate));
  const primaryIsAudio = isAudioClip(document, clip);
  const textClipOf = (candidate: Clip) =>
    isTextClip(candidate, document.assets.find((entry) => entry.id === candidate.assetId)?.type, document.tracks.find((track) => track.id === candidate.trackId)?.type);
  const textClipIds = selectedClips.filter(textClipOf).map((candidate) => candidate.id);
  const reframeOffered = reframeControls !== undefined && selectionCount === 1 && clipOffersReframe(document, clip);
  const reframeSection = reframeControls && reframeOffered ? <ReframeSection clip={clip} controls={reframeControls} /> : null;
  // One patch of sound settings over the selected sound clips, as one undo step.
  const updateAudio = (clipIds: readonly string[], patch: { readonly [key: string]: unknown }) => {
    const clips = applyAudioSettingsToClips(session.state.document.clips, clipIds, patch);
    session.timeline.commitTimelineClips(clips, session.state.selectedClipId, session.state.selectedClipIds, {
      coalesceKey: `inspector-audio:${clipIds.join(',')}:${Object.keys(patch).join(',')}`,
    });
  };
  const audioSection = (target: Clip, batchClips: readonly Clip[]) => (
    <AudioSection
      clip={target}
      fps={fps}
      audioClips={batchClips}
      primary={clip}
      playheadFrame={playheadFrame}
      formatTime={formatTime}
      onUpdateClip={(next) => commitClip(next)}
      onUpdateAudio={updateAudio}
    />
  );

  const transformSection = (
    <details className="inspector-section transform-section" open>
      <summary>變形</summary>
      <div className="inspector-toolbar">
        <span>位置、大小與透明度</span>
        {stackClip ? (
          <button
            type="button"
            onClick={() =>
              commit((current) =>
                applyTransformPatchAt(current, frame, {
                  scale: fillScaleForAsset(asset?.width, asset?.height, canvasSizeForStyleGuide(document.styleGuide)),
                  xPercent: 0,
                  yPercent: 0,
                }),
              )
            }
          >
            填滿畫面
          </button>
        ) : null}
        <button type="button" onClick={() => commit(resetTransform)}>
          重設
        </button>
      </div>
      {TRANSFORM_CONTROLS.map((control) => (
        <KeyframeRangeControl
          key={control.property}
          control={control}
          clip={clip}
          frame={frame}
          length={length}
          onValue={(value) => commit((current) => applyTransformPatchAt(current, frame, { [control.property]: value }), `inspector:${clip.id}:${control.property}`)}
          onToggleKeyframe={() => commit((current) => togglePropertyKeyframe(current, control.property, frame))}
          onNavigate={navigate}
        />
      ))}
      {stackClip && asset?.type === 'video' ? <BlendModeControl clip={clip} onChange={(mode) => commit((current) => setClipBlendMode(current, mode))} /> : null}
      <p className="inspector-note">按名稱前的 ◇ 在播放頭打點；有點之後拉滑桿或在預覽拖曳，會自動在播放頭打點。</p>
    </details>
  );

  return (
    <div className="clip-inspector" data-clip-id={clip.id}>
      <header className="inspector-context">
        <strong title={clip.label}>{clip.label}</strong>
        {playheadTarget ? (
          <span className="inspector-badge" title="沒有選取片段，這裡顯示播放頭下的片段；點時間軸上的片段就會改成選取">
            播放頭下
          </span>
        ) : null}
      </header>
      {selectionCount > 1 ? <p className="inspector-note">已選取 {selectionCount} 個片段</p> : null}
      {selectionCount > 1 ? (
        <BatchAdjustPanel
          project={document}
          clips={selectedClips}
          onCommit={(adjusted, mergeKey) => {
            const byId = new Map(adjusted.map((entry) => [entry.id, entry]));
            const clips = session.state.document.clips.map((candidate) => byId.get(candidate.id) ?? candidate);
            session.timeline.commitTimelineClips(clips, session.state.selectedClipId, session.state.selectedClipIds, { coalesceKey: mergeKey });
          }}
        />
      ) : null}
      {selectionCount > 1 && selectedClips.filter((candidate) => typeof candidate.text === 'string').length > 1 ? batchLibrary : null}
      {textClipOf(clip) ? <TextStudioEntry clip={clip} textClipIds={textClipIds} /> : null}
      {textClipOf(clip) ? <TextClipStyleSection key={clip.id} session={session} clip={clip} textClipIds={textClipIds} playheadFrame={playheadFrame} /> : null}
      {stackClip ? (
        <InspectorSectionStack
          clip={clip}
          asset={asset}
          offers={{ reframe: reframeOffered, animation: pluginEntries !== undefined && acceptsClipAnimation(clip, asset), plugins: pluginEntries !== undefined }}
          sections={{
            transform: transformSection,
            motion: <MotionSection clip={clip} frame={frame} length={length} formatTime={formatTime} onUpdateClip={(next) => commit(() => next)} />,
            'clip-animation': pluginEntries?.animation(clip),
            reframe: reframeSection,
            follow: (
              <StickerFollowSection
                project={document}
                clip={clip}
                asset={asset}
                playheadFrame={playheadFrame}
                currentProject={() => session.state.document}
                onUpdateClip={(next) => commit(() => next)}
                onNavigateToFrame={(frame) => session.transport.handleTimelinePlayheadChange(frame)}
              />
            ),
            'track-matte': <TrackMattePanel clip={clip} project={document} onUpdateClip={(next) => commit(() => next)} />,
            'embedded-audio': audioSection(clip, selectionCount > 1 ? audioClips : [clip]),
            'plugin-workspace': pluginEntries?.plugins(clip),
          }}
        />
      ) : null}
      {selectionCount > 1 && !primaryIsAudio && audioClips.length > 0 ? audioSection(audioClips[0], audioClips) : null}
      {!stackClip ? reframeSection : null}
      {!stackClip && primaryIsAudio && typeof clip.text !== 'string' ? audioSection(clip, selectionCount > 1 ? audioClips : [clip]) : null}
      {children}
      <details className="inspector-section basic-section" open>
        <summary>
          基本資訊 <small>{formatTime(length)}</small>
        </summary>
        <label className="inspector-field">
          名稱
          <input
            type="text"
            value={clip.label}
            onChange={(event) => commit((current) => ({ ...current, label: event.currentTarget.value }), `inspector:${clip.id}:label`)}
          />
        </label>
        <label className="inspector-field">
          Source In
          <input
            type="number"
            min={0}
            max={clip.sourceOutFrame - 1}
            value={clip.sourceInFrame}
            onChange={(event) => commit((current) => ({ ...current, sourceInFrame: sourceInValue(current, event.currentTarget.value) }), `inspector:${clip.id}:in`)}
          />
        </label>
        <label className="inspector-field">
          Source Out
          <input
            type="number"
            min={clip.sourceInFrame + 1}
            max={asset?.durationFrames}
            value={clip.sourceOutFrame}
            onChange={(event) =>
              commit((current) => ({ ...current, sourceOutFrame: sourceOutValue(current, asset?.durationFrames, event.currentTarget.value) }), `inspector:${clip.id}:out`)
            }
          />
        </label>
        <dl className="inspector-facts">
          <dt>來源</dt>
          <dd>{clip.source}</dd>
          <dt>In / Out</dt>
          <dd>
            {formatTime(clip.sourceInFrame)} - {formatTime(clip.sourceOutFrame)}
          </dd>
          <dt>長度</dt>
          <dd>{formatTime(length)}</dd>
        </dl>
      </details>
    </div>
  );
}
