// "跟隨畫面" for a selected sticker: choose the video beneath it, frame the thing to follow on the
// sticker's first frame, and track it in one click; the sticker is trimmed where the shot changes.
// A notice offers to track again when the sticker moved or grew since; the detailed tracking editor
// waits under "進階". Every change is a whole clip handed to `onUpdateClip`.
import { useEffect, useRef, useState } from 'react';
import { localServiceToken } from '../../../../../pages/ground/bridge/localService.ts';
import type { Asset } from '../../../../../project/ui/model/assets.ts';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { playableUrl } from '../../../../../project/ui/model/mediaPaths.ts';
import { omitKeys } from '../../../../../project/ui/model/records.ts';
import { normalizeTextTracking, type TextTracking, type TrackingRegion } from '../../../../../project/ui/model/textTracking.ts';
import { formatTimecode } from '../../../../../project/ui/model/timeDisplay.ts';
import { TextTrackingPanel } from '../../../../../project/ui/tracking/components/TextTrackingPanel.tsx';
import { resetTrackingPoints, runOneClickTracking, trackingStaleness, type OneClickPhase } from '../../../../../project/ui/tracking/model/oneClickTracking.ts';
import type { TrackingCuts } from '../../../../../project/ui/tracking/model/trackingPlan.ts';
import type { TrackingTargetCandidate } from '../../../../../project/ui/tracking/model/trackingTargets.ts';
import { TrackingRegionEditor } from '../../../../../project/ui/tracking/components/TrackingRegionEditor.tsx';
import { useTargetStill } from '../../../../../project/ui/tracking/components/useTargetStill.ts';
import { cancelPixelTracking } from '../../../../../project/ui/tracking/trackingClient.ts';
import { trackingRunDeps } from '../../../../../project/ui/tracking/trackingRunDeps.ts';
import {
  defaultFollowBox,
  followSuccessLine,
  followTargets,
  isTrackableTarget,
  NO_FOLLOW_TARGETS,
  staleNoticeText,
  stickerLength,
  stickerTiming,
  storeFollow,
  trackedValue,
  type FollowProject,
} from '../../model/stickerFollow.ts';

export interface StickerFollowSectionProps {
  readonly project: FollowProject;
  readonly clip: Clip;
  readonly asset: Asset | undefined;
  readonly playheadFrame: number;
  /** The document as it is now (a run ends after the props were drawn). */
  readonly currentProject: () => FollowProject;
  readonly onUpdateClip: (clip: Clip) => void;
  readonly onNavigateToFrame: (frame: number) => void;
}

const DETAIL_HINT =
  '先選要跟的影片（例如人物那段），再框住要跟的地方（例如左眼），按「向前追蹤」：從貼紙第一格追到貼紙結束，遇到換鏡頭就停。追過之後在預覽上拖貼紙，會問你要整段一起移還是只修正那一格。';

interface CutNotice {
  readonly clipId: string;
  readonly text: string;
  readonly before: ReturnType<typeof stickerTiming>;
}

export function StickerFollowSection(props: StickerFollowSectionProps) {
  const { project, clip, asset } = props;
  const fps = typeof project.fps === 'number' && project.fps > 0 ? project.fps : 30;
  const [cutNotice, setCutNotice] = useState<CutNotice | undefined>(undefined);
  const [dismissed, setDismissed] = useState('');
  // The last run's lines outlive the panel's rebuild that storing its result causes (the stored box
  // becomes the default one).
  const [lines, setLines] = useState<RunLines>({ clipId: clip.id, success: '', error: '' });
  const targets = followTargets(project, clip);
  const box = defaultFollowBox(project, clip, asset);
  const staleness = trackingStaleness(clip, project);
  const staleKey = `${clip.id}:${clip.timelineStartFrame}:${stickerLength(clip)}`;

  // Stores a value for the sticker as it is now, trimmed at the cuts when there are any.
  function store(value: TextTracking, cuts: TrackingCuts | undefined, fromRun: boolean): void {
    const now = props.currentProject();
    const current = now.clips.find((candidate) => candidate.id === clip.id);
    if (!current) return;
    const stored = storeFollow(now, current, value, cuts, fromRun);
    props.onUpdateClip(stored.clip);
    if (stored.notice) setCutNotice({ clipId: current.id, text: stored.notice, before: stickerTiming(current) });
  }
  function untrack(): void {
    const current = props.currentProject().clips.find((candidate) => candidate.id === clip.id);
    if (current) props.onUpdateClip(omitKeys(current, ['textTracking']));
  }
  function restoreLength(notice: CutNotice): void {
    const current = props.currentProject().clips.find((candidate) => candidate.id === notice.clipId);
    if (current) props.onUpdateClip({ ...omitKeys(current, ['timelineDurationFrames']), ...notice.before });
    setCutNotice(undefined);
  }

  const showStale = staleness !== undefined && dismissed !== staleKey;
  const ownerSpan = { startFrame: clip.timelineStartFrame, durationFrames: stickerLength(clip) };
  return (
    <details className="inspector-section sticker-follow-section" open>
      <summary>跟隨畫面</summary>
      {showStale ? (
        <div className="sticker-follow-stale" role="alert">
          <p>{staleNoticeText(staleness, fps)}要更新追蹤嗎？</p>
          <button
            type="button"
            title="清掉舊的追蹤點，框和要跟的項目保留；接著確認框住的東西，按「開始追蹤」從貼紙開頭重新追"
            onClick={() => {
              setDismissed('');
              const current = props.currentProject().clips.find((candidate) => candidate.id === clip.id);
              if (current) props.onUpdateClip(resetTrackingPoints(current));
              props.onNavigateToFrame(clip.timelineStartFrame);
            }}
          >
            更新追蹤
          </button>
          <button type="button" onClick={() => setDismissed(staleKey)}>
            先不要
          </button>
        </div>
      ) : null}
      <OneClickPanel
        key={`${clip.id}:${clip.timelineStartFrame}:${targets.defaultTarget?.id ?? ''}:${box.centerXPercent}:${box.centerYPercent}`}
        clip={clip}
        fps={fps}
        candidates={targets.candidates}
        defaultTarget={targets.defaultTarget}
        box={box}
        lines={lines.clipId === clip.id ? lines : { clipId: clip.id, success: '', error: '' }}
        onLines={(success, error) => setLines({ clipId: clip.id, success, error })}
        onStore={(value, cuts) => store(value, cuts, true)}
        onUntrack={untrack}
      />
      <details className="sticker-follow-advanced">
        <summary>進階（縮放、旋轉、方向、偏移…）</summary>
        <TextTrackingPanel
          title="跟隨畫面（細項）"
          allowPerspective={false}
          emptyHint={DETAIL_HINT}
          ownerSpan={ownerSpan}
          suggestedTargetId={targets.suggested?.id}
          startAtOwnerStart
          playheadFrame={props.playheadFrame}
          projectFps={fps}
          targets={targets.all}
          value={clip.textTracking}
          onNavigateToFrame={props.onNavigateToFrame}
          onCuts={(value, cuts) => store(value, cuts, false)}
          onChange={(value) => (value ? store(value, undefined, false) : untrack())}
        />
      </details>
      {cutNotice && cutNotice.clipId === clip.id ? (
        <p className="sticker-follow-cut" role="status">
          {cutNotice.text}
          <button type="button" title="貼紙恢復原本的長度；把播放頭移到新鏡頭，重新框住要跟的地方再追蹤" onClick={() => restoreLength(cutNotice)}>
            恢復長度（改成重新框）
          </button>
        </p>
      ) : null}
    </details>
  );
}

interface RunLines {
  readonly clipId: string;
  readonly success: string;
  readonly error: string;
}

interface OneClickPanelProps {
  readonly clip: Clip;
  readonly fps: number;
  readonly candidates: readonly TrackingTargetCandidate[];
  readonly defaultTarget: TrackingTargetCandidate | undefined;
  readonly box: TrackingRegion;
  readonly lines: RunLines;
  readonly onLines: (success: string, error: string) => void;
  readonly onStore: (value: TextTracking, cuts: TrackingCuts | undefined) => void;
  readonly onUntrack: () => void;
}

function OneClickPanel({ clip, fps, candidates, defaultTarget, box, lines, onLines, onStore, onUntrack }: OneClickPanelProps) {
  const [targetId, setTargetId] = useState(defaultTarget?.id ?? '');
  const [region, setRegion] = useState(box);
  const [running, setRunning] = useState(false);
  const [progress, setProgress] = useState(0);
  const [phase, setPhase] = useState<OneClickPhase>('cuts');
  const [stopping, setStopping] = useState(false);
  const job = useRef<{ cancel: () => void } | undefined>(undefined);
  const target = candidates.find((candidate) => candidate.id === targetId);
  const trackable = target !== undefined && isTrackableTarget(target);
  const tracking = clip.textTracking ? normalizeTextTracking(clip.textTracking) : undefined;
  const done = tracking !== undefined && tracking.enabled && tracking.mode === 'pixel' && tracking.points.length > 0;
  const status = running ? 'running' : !trackable ? 'none' : done ? 'done' : 'idle';
  const length = stickerLength(clip);
  const offset = target ? Math.max(0, clip.timelineStartFrame - target.timelineStartFrame) : 0;
  // The target's frame at the sticker's first frame: its thumbnail until the core has decoded it.
  const still = useTargetStill(target, offset, trackable && (target.projectRootPath ?? '').startsWith('/'));

  // Leaving the panel stops a run that is going on.
  useEffect(() => () => job.current?.cancel(), []);

  async function start(): Promise<void> {
    if (running || !target || !trackable) return;
    const ownerOffset = clip.timelineStartFrame - target.timelineStartFrame;
    setProgress(0);
    setPhase('cuts');
    onLines('', '');
    setStopping(false);
    setRunning(true);
    const run = runOneClickTracking(
      { target, region, ownerRange: { startFrameOffset: ownerOffset, endFrameOffset: ownerOffset + length - 1 } },
      setProgress,
      { ...trackingRunDeps(target), cancel: (id) => cancelPixelTracking(id) },
      setPhase,
    );
    job.current = run;
    try {
      const result = await run.promise;
      if (result.nothingToTrack) onLines('貼紙太短了，沒有東西可以追蹤。', '');
      else if (result.points.length === 0) onLines(result.cancelled ? '已停止，沒有新增追蹤點。' : '沒有追到東西：把框縮小、貼緊要跟的東西再試一次。', '');
      else {
        const hasCuts = result.cuts.forward !== undefined || result.cuts.backward !== undefined;
        onLines(followSuccessLine(result), '');
        onStore(trackedValue(clip.textTracking, target.id, region, result.points), hasCuts ? result.cuts : undefined);
      }
    } catch (failure) {
      onLines('', failure instanceof Error ? failure.message : String(failure));
    } finally {
      job.current = undefined;
      setRunning(false);
      setStopping(false);
    }
  }

  function stop(): void {
    if (!job.current || stopping) return;
    setStopping(true);
    try {
      job.current.cancel();
    } catch (failure) {
      onLines(lines.success, failure instanceof Error ? failure.message : String(failure));
    }
  }

  const statusText = status === 'done' ? '已追蹤' : status === 'running' ? '追蹤中' : '還沒追蹤';
  const stillUrl = still ? playableUrl(still, { serviceToken: localServiceToken() }) : undefined;
  return (
    <section className="sticker-follow-panel" aria-label="跟隨畫面">
      <header className="sticker-follow-header">
        <strong>跟隨畫面</strong>
        <span className="inspector-badge">{statusText}</span>
      </header>
      {candidates.length === 0 ? (
        <p className="inspector-note">{NO_FOLLOW_TARGETS}</p>
      ) : (
        <>
          <label className="inspector-field">
            跟著
            <select aria-label="要跟的影片" value={targetId} disabled={running} onChange={(event) => setTargetId(event.currentTarget.value)}>
              {candidates.map((candidate) => (
                <option key={candidate.id} value={candidate.id}>{`${candidate.trackId} · ${candidate.label}`}</option>
              ))}
            </select>
          </label>
          <p className="inspector-note">
            貼紙第一格：把框拖到要跟的東西上 <span className="sticker-follow-timecode">{formatTimecode(clip.timelineStartFrame, fps)}</span>
          </p>
          <TrackingRegionEditor value={region} stillUrl={stillUrl} disabled={running} onChange={setRegion} />
        </>
      )}
      {running ? (
        <div className="tracking-progress">
          {progress > 0 ? <progress max={1} value={progress} /> : <progress aria-label="處理中" />}
          <span>{progress > 0 ? `${Math.round(progress * 100)}%` : phase === 'cuts' ? '偵測換鏡頭…' : '分析畫面…'}</span>
          <button type="button" disabled={stopping} onClick={stop}>
            {stopping ? '正在停止…' : '停止'}
          </button>
        </div>
      ) : (
        <div className="inspector-toolbar">
          <button type="button" className="sticker-follow-start" title="從貼紙開頭追到結尾，換鏡頭就停" disabled={status === 'none'} onClick={() => void start()}>
            {done ? '重新追蹤' : '開始追蹤'}
          </button>
          {done ? (
            <button
              type="button"
              onClick={() => {
                onLines('', '');
                onUntrack();
              }}
            >
              解除追蹤
            </button>
          ) : null}
        </div>
      )}
      {lines.success ? <p className="tracking-message sticker-follow-success">{lines.success}</p> : null}
      {lines.error ? (
        <p className="tracking-message is-error" role="alert">
          {lines.error}
        </p>
      ) : null}
    </section>
  );
}
