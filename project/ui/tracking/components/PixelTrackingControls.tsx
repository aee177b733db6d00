// The tracking controls every tracking panel shares: what to follow, the box on a still of the
// anchor frame, the five directions, progress with a stop, and what the last run did.
import { useEffect, useMemo, useRef, useState } from 'react';
import { localServiceToken } from '../../../../pages/ground/bridge/localService.ts';
import { playableUrl } from '../../model/mediaPaths.ts';
import { formatTimecode } from '../../model/timeDisplay.ts';
import { normalizeTrackingRegion, type TrackingPoint, type TrackingRegion } from '../../model/textTracking.ts';
import { trackedPointAt, regionCorners, type CornerQuad } from '../model/trackedPath.ts';
import { clampOwnerRange, regionAtFrame, TRACKING_MODES, type TrackingCuts, type TrackingDomains, type TrackingMode } from '../model/trackingPlan.ts';
import { isRunnableTarget, runPixelTracking, trackingAnchor, TRACKING_MODE_LABELS } from '../model/trackingRun.ts';
import { cancelPixelTracking, type TrackingTarget } from '../trackingClient.ts';
import { trackingRunDeps } from '../trackingRunDeps.ts';
import { TrackingRegionEditor } from './TrackingRegionEditor.tsx';
import { useTargetStill } from './useTargetStill.ts';

export interface PixelTrackingChange {
  readonly region: TrackingRegion;
  readonly points: readonly TrackingPoint[];
  readonly cuts?: TrackingCuts;
}

export interface PixelTrackingControlsProps {
  readonly target: TrackingTarget | undefined;
  readonly baseRegion: TrackingRegion;
  readonly points: readonly TrackingPoint[];
  readonly currentFrameOffset: number;
  readonly projectFps: number;
  readonly domains: TrackingDomains;
  readonly disabled?: boolean;
  readonly allowPerspective?: boolean;
  readonly onDomainsChange: (domains: TrackingDomains) => void;
  readonly onChange: (change: PixelTrackingChange) => void;
  readonly ownerRange?: { readonly startFrameOffset: number; readonly endFrameOffset: number };
  readonly startAtOwnerStart?: boolean;
}

const round2 = (value: number): number => Math.round(value * 100) / 100;

function numberField(label: string, value: number, min: number, max: number, step: number, disabled: boolean, onValue: (value: number) => void) {
  return (
    <label className="tracking-field">
      <span>{label}</span>
      <input
        type="number"
        value={round2(value)}
        min={min}
        max={max}
        step={step}
        disabled={disabled}
        onChange={(event) => {
          const read = Number(event.currentTarget.value);
          onValue(Number.isFinite(read) ? read : 0);
        }}
      />
    </label>
  );
}

export function PixelTrackingControls(props: PixelTrackingControlsProps) {
  const { target, baseRegion, points, projectFps, domains, allowPerspective = true, onDomainsChange, onChange } = props;
  const duration = Math.max(1, Math.round(target?.timelineDurationFrames ?? 1));
  const range = clampOwnerRange(props.ownerRange, duration);
  const anchor = target
    ? trackingAnchor({ target, currentFrameOffset: props.currentFrameOffset, ownerRange: props.ownerRange, startAtOwnerStart: props.startAtOwnerStart, points })
    : 0;
  const shown = useMemo(() => regionAtFrame(baseRegion, points, anchor), [baseRegion, points, anchor]);
  const sample = trackedPointAt(points, anchor);
  const [region, setRegion] = useState<TrackingRegion>(shown);
  const [rotationBase, setRotationBase] = useState(sample?.rotationDegrees ?? 0);
  const [cornerPin, setCornerPin] = useState<CornerQuad>(sample?.cornerPin ?? regionCorners(shown));
  const [progress, setProgress] = useState<number | undefined>(undefined);
  const [stopping, setStopping] = useState(false);
  const [message, setMessage] = useState('');
  const [error, setError] = useState('');
  // The still of the anchor frame: the target's thumbnail until the core has decoded the frame.
  const still = useTargetStill(target, anchor, target !== undefined && target.sourcePath.startsWith('/') && target.sourceFps > 0);
  const running = useRef<{ id?: string; stopped: boolean } | undefined>(undefined);

  // The edit state follows the stored data whenever the anchor, the stored region, the sample there,
  // the perspective choice or the target changes.
  const resetKey = JSON.stringify([anchor, baseRegion, sample ?? null, domains.perspective, target?.assetId ?? '']);
  useEffect(() => {
    setRegion(shown);
    setRotationBase(sample?.rotationDegrees ?? 0);
    setCornerPin(sample?.cornerPin ?? regionCorners(shown));
  }, [resetKey]);

  // Leaving the panel stops a run that is going on.
  useEffect(
    () => () => {
      const run = running.current;
      if (run?.id) void cancelPixelTracking(run.id).catch(() => undefined);
    },
    [],
  );

  const isRunning = progress !== undefined;
  const runnable = isRunnableTarget(target, domains) && !isRunning;
  const anyDomain = domains.position || domains.scale || domains.rotation || domains.perspective;

  async function run(mode: TrackingMode): Promise<void> {
    if (!target || !runnable) return;
    const state = { stopped: false } as { id?: string; stopped: boolean };
    running.current = state;
    setMessage('');
    setError('');
    setStopping(false);
    setProgress(0);
    try {
      const outcome = await runPixelTracking(
        {
          mode,
          target,
          domains,
          region,
          baseRegion,
          cornerPin: domains.perspective ? cornerPin : undefined,
          points,
          rotationBase,
          currentFrameOffset: props.currentFrameOffset,
          projectFps,
          ownerRange: props.ownerRange,
          startAtOwnerStart: props.startAtOwnerStart,
          onProgress: setProgress,
          onRequest: (id) => {
            state.id = id;
          },
          stopped: () => state.stopped,
        },
        trackingRunDeps(target),
      );
      if (outcome.change) onChange(outcome.change);
      setMessage(outcome.message ?? '');
      setError(outcome.error ?? '');
    } finally {
      running.current = undefined;
      setProgress(undefined);
      setStopping(false);
    }
  }

  function stop(): void {
    const state = running.current;
    if (!state) return;
    state.stopped = true;
    setStopping(true);
    if (!state.id) return;
    cancelPixelTracking(state.id).catch((failure: unknown) => {
      setError(failure instanceof Error ? failure.message : String(failure));
      setStopping(false);
    });
  }

  const setDomain = (key: keyof TrackingDomains, on: boolean) => {
    if (key === 'perspective') onDomainsChange(on ? { position: false, scale: false, rotation: false, perspective: true } : { ...domains, perspective: false });
    else onDomainsChange({ ...domains, [key]: on, perspective: false });
  };
  const missingScale = domains.scale && points.length > 0 && !points.some((p) => Math.abs(p.scale - 1) > 0.0001);
  const missingTurn = domains.rotation && points.length > 0 && !points.some((p) => Math.abs(p.rotationDegrees) > 0.0001);
  const fromOwnerStart = Boolean(props.startAtOwnerStart && props.ownerRange && points.length === 0);
  const editRegion = (next: TrackingRegion) => {
    const normal = normalizeTrackingRegion(next);
    setRegion(normal);
    if (domains.perspective) setCornerPin(regionCorners(normal));
  };
  const buttonDisabled = (mode: TrackingMode): boolean => {
    if (props.disabled || isRunning || !runnable) return true;
    if ((mode === 'backwardFrame' || mode === 'backward') && anchor <= range.startFrameOffset) return true;
    if ((mode === 'forwardFrame' || mode === 'forward') && anchor >= range.endFrameOffset) return true;
    return mode === 'bidirectional' && range.endFrameOffset === range.startFrameOffset;
  };
  const stillUrl = still ? playableUrl(still, { serviceToken: localServiceToken() }) : undefined;

  return (
    <div className="pixel-tracking-controls">
      <fieldset className="tracking-domains">
        <legend>要跟隨</legend>
        {(['position', 'scale', 'rotation'] as const).map((key) => (
          <label key={key}>
            <input type="checkbox" checked={domains[key]} disabled={domains.perspective || isRunning} onChange={(event) => setDomain(key, event.currentTarget.checked)} />
            {{ position: '位置', scale: '縮放', rotation: '旋轉' }[key]}
          </label>
        ))}
        {allowPerspective ? (
          <label>
            <input type="checkbox" checked={domains.perspective} disabled={isRunning} onChange={(event) => setDomain('perspective', event.currentTarget.checked)} />
            透視／四角釘選
          </label>
        ) : null}
      </fieldset>
      {missingScale || missingTurn ? (
        <p className="tracking-note is-warning">
          {missingScale && missingTurn ? '縮放和旋轉' : missingScale ? '縮放' : '旋轉'}還沒有追蹤資料：請再按一次追蹤（只會更新追蹤點，位置修正會保留）。
        </p>
      ) : null}
      {domains.perspective ? <p className="tracking-note">透視會同時包含位置、縮放與旋轉；請框住同一平面，例如招牌、螢幕或牆面。</p> : null}
      <h4 className="tracking-anchor-title">
        {fromOwnerStart ? '從貼紙開頭開始追蹤' : '目前影格重新鎖定'}{' '}
        <span className="tracking-timecode">{formatTimecode((target?.timelineStartFrame ?? 0) + anchor, projectFps)}</span>
      </h4>
      <p className="tracking-note">
        {fromOwnerStart
          ? '下面是貼紙第一格的畫面：框住要跟的東西，按「向前追蹤」，會從貼紙開頭追到貼紙結束。'
          : '把播放頭移到目標清楚出現的影格，重新框住目標，再選擇追蹤方向。'}
      </p>
      <TrackingRegionEditor
        value={region}
        stillUrl={stillUrl}
        disabled={isRunning || props.disabled}
        cornerPin={domains.perspective ? cornerPin : undefined}
        onChange={editRegion}
        onCornerPinChange={setCornerPin}
      />
      <div className="tracking-fields">
        {numberField('中心 X', region.centerXPercent, 0, 100, 0.5, isRunning, (v) => editRegion({ ...region, centerXPercent: v }))}
        {numberField('中心 Y', region.centerYPercent, 0, 100, 0.5, isRunning, (v) => editRegion({ ...region, centerYPercent: v }))}
        {numberField('寬度', region.widthPercent, 4, 80, 0.5, isRunning, (v) => editRegion({ ...region, widthPercent: v }))}
        {numberField('高度', region.heightPercent, 4, 80, 0.5, isRunning, (v) => editRegion({ ...region, heightPercent: v }))}
        {domains.rotation && !domains.perspective ? numberField('旋轉基準', rotationBase, -1080, 1080, 0.25, isRunning, setRotationBase) : null}
      </div>
      <div className="tracking-directions" role="group" aria-label="追蹤方向">
        {TRACKING_MODES.map((mode) => (
          <button key={mode} type="button" className="tracking-direction" disabled={buttonDisabled(mode)} onClick={() => void run(mode)}>
            {TRACKING_MODE_LABELS[mode]}
          </button>
        ))}
      </div>
      {isRunning ? (
        <div className="tracking-progress">
          <progress max={1} value={progress} />
          <span>{Math.round((progress ?? 0) * 100)}%</span>
          <button type="button" className="tracking-stop" disabled={stopping} onClick={stop}>
            {stopping ? '正在停止…' : '停止追蹤'}
          </button>
        </div>
      ) : null}
      {!isRunnableTarget(target, domains) ? (
        <p className="tracking-note">{anyDomain ? '像素追蹤需要本機影片片段；圖片與非本機素材仍可使用「連結動作」。' : '請至少選擇一個分析項目。'}</p>
      ) : null}
      {message ? (
        <p className="tracking-message" role="status">
          {message}
        </p>
      ) : null}
      {error ? (
        <p className="tracking-message is-error" role="alert">
          {error}
        </p>
      ) : null}
    </div>
  );
}
