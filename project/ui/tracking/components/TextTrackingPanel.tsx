// A title or sticker following another clip (its `TextTracking`): the clip to follow, "連結動作"
// (the target's own transform and keyframes) or "像素自動追蹤" (a path measured in its picture),
// how strongly it follows, a fixed offset, and removing the tracking.
import { normalizeTextTracking, type TextTracking } from '../../model/textTracking.ts';
import type { TrackingCuts, TrackingDomains } from '../model/trackingPlan.ts';
import type { TrackingTargetCandidate } from '../model/trackingTargets.ts';
import { PixelTrackingControls, type PixelTrackingChange } from './PixelTrackingControls.tsx';
import { TrackingCorrectionPanel } from './TrackingCorrectionPanel.tsx';
import { TrackingQualityReview } from './TrackingQualityReview.tsx';

export interface TextTrackingPanelProps {
  readonly targets: readonly TrackingTargetCandidate[];
  readonly playheadFrame: number;
  readonly projectFps: number;
  /** The clip's tracking record, when it has one. */
  readonly value: TextTracking | undefined;
  /** The new record, or nothing to remove it. */
  readonly onChange: (value: TextTracking | undefined) => void;
  readonly onNavigateToFrame?: (frame: number) => void;
  readonly title?: string;
  readonly emptyHint?: string;
  readonly allowPerspective?: boolean;
  /** Where the following clip sits on the timeline. */
  readonly ownerSpan?: { readonly startFrame: number; readonly durationFrames: number };
  readonly suggestedTargetId?: string;
  readonly startAtOwnerStart?: boolean;
  /** Takes a run's new record together with the cuts it stopped at, instead of `onChange`. */
  readonly onCuts?: (value: TextTracking, cuts: TrackingCuts) => void;
}

const EMPTY = normalizeTextTracking({});

export function TextTrackingPanel(props: TextTrackingPanelProps) {
  const { targets, playheadFrame, projectFps, value, onChange } = props;
  const record = value ?? EMPTY;
  const target = targets.find((candidate) => candidate.id === record.targetClipId);
  const suggested = targets.find((candidate) => candidate.id === props.suggestedTargetId);
  const write = (patch: Partial<TextTracking>) => {
    const next = normalizeTextTracking({ ...record, ...patch });
    onChange(next.enabled || next.targetClipId !== '' ? next : undefined);
  };
  const choose = (targetClipId: string) => write({ targetClipId, enabled: targetClipId !== '', points: [], corrections: [] });
  const domains: TrackingDomains = { position: record.followPosition, scale: record.followScale, rotation: record.followRotation, perspective: record.followPerspective };
  const targetStart = target?.timelineStartFrame ?? 0;
  const targetLength = Math.max(1, target?.timelineDurationFrames ?? 1);
  const currentFrameOffset = Math.min(targetLength - 1, Math.max(0, Math.round(playheadFrame - targetStart)));
  const ownerRange = props.ownerSpan
    ? {
        startFrameOffset: props.ownerSpan.startFrame - targetStart,
        endFrameOffset: props.ownerSpan.startFrame - targetStart + Math.max(1, props.ownerSpan.durationFrames) - 1,
      }
    : undefined;
  const storeRun = (change: PixelTrackingChange) => {
    const patch = { enabled: true, mode: 'pixel' as const, region: change.region, points: change.points };
    if (change.cuts && props.onCuts) props.onCuts(normalizeTextTracking({ ...record, ...patch }), change.cuts);
    else write(patch);
  };

  return (
    <details className="tracking-panel text-tracking-panel" open>
      <summary>{props.title ?? '追蹤文字'}</summary>
      {targets.length === 0 ? <p className="tracking-note">{props.emptyHint ?? '先選擇影片或圖片片段；文字會跟隨它的 Transform 與關鍵影格。'}</p> : null}
      <label className="tracking-field">
        <span>追蹤目標片段</span>
        <select value={record.targetClipId} onChange={(event) => choose(event.currentTarget.value)}>
          <option value="">選擇畫面片段</option>
          {targets.map((candidate) => (
            <option key={candidate.id} value={candidate.id}>
              {`${candidate.trackId} · ${candidate.label}`}
            </option>
          ))}
        </select>
      </label>
      {suggested && record.targetClipId === '' ? (
        <button type="button" className="tracking-suggested" onClick={() => choose(suggested.id)}>
          {`跟隨下面的影片：${suggested.label}`}
        </button>
      ) : null}
      {record.targetClipId !== '' ? (
        <>
          <div className="tracking-modes" role="group" aria-label="追蹤方式">
            <button type="button" aria-pressed={record.mode === 'transform'} onClick={() => write({ mode: 'transform' })}>
              連結動作
            </button>
            <button type="button" aria-pressed={record.mode === 'pixel'} onClick={() => write({ mode: 'pixel' })}>
              像素自動追蹤
            </button>
          </div>
          {record.mode === 'pixel' ? (
            <>
              <PixelTrackingControls
                target={target}
                baseRegion={record.region}
                points={record.points}
                currentFrameOffset={currentFrameOffset}
                projectFps={projectFps}
                domains={domains}
                allowPerspective={props.allowPerspective ?? true}
                onDomainsChange={(next) =>
                  write({ followPosition: next.position, followScale: next.scale, followRotation: next.rotation, followPerspective: next.perspective })
                }
                onChange={storeRun}
                ownerRange={ownerRange}
                startAtOwnerStart={props.startAtOwnerStart}
              />
              <p className="tracking-note">{`目前保存 ${record.points.length} 個可插值追蹤點。`}</p>
              <TrackingCorrectionPanel
                points={record.points}
                corrections={record.corrections}
                currentFrameOffset={currentFrameOffset}
                projectFps={projectFps}
                perspective={record.followPerspective}
                onChange={(corrections) => write({ corrections })}
              />
              {record.points.length > 0 ? (
                <TrackingQualityReview
                  currentFrameOffset={currentFrameOffset}
                  points={record.points}
                  projectFps={projectFps}
                  onNavigate={(offset) => props.onNavigateToFrame?.(targetStart + offset)}
                />
              ) : null}
            </>
          ) : (
            <div className="tracking-follow">
              <label>
                <input type="checkbox" checked={record.followPosition} onChange={(event) => write({ followPosition: event.currentTarget.checked })} />
                跟隨位置
              </label>
              <label>
                <input type="checkbox" checked={record.followScale} onChange={(event) => write({ followScale: event.currentTarget.checked })} />
                跟隨縮放
              </label>
              <label>
                <input type="checkbox" checked={record.followRotation} onChange={(event) => write({ followRotation: event.currentTarget.checked })} />
                跟隨旋轉
              </label>
            </div>
          )}
          <label className="tracking-field">
            <span>跟隨程度</span>
            <input type="range" min={0} max={1} step={0.05} value={record.influence} onChange={(event) => write({ influence: Number(event.currentTarget.value) })} />
            <output>{`${Math.round(record.influence * 100)}%`}</output>
          </label>
          <label className="tracking-field">
            <span>水平偏移</span>
            <input type="number" min={-100} max={100} value={record.offsetX} onChange={(event) => write({ offsetX: Number(event.currentTarget.value) })} />
          </label>
          <label className="tracking-field">
            <span>垂直偏移</span>
            <input type="number" min={-100} max={100} value={record.offsetY} onChange={(event) => write({ offsetY: Number(event.currentTarget.value) })} />
          </label>
          <button type="button" className="tracking-remove" onClick={() => onChange(undefined)}>
            解除追蹤
          </button>
        </>
      ) : null}
    </details>
  );
}
