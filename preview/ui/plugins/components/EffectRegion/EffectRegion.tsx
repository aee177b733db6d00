// The region of a native effect in its panel: the reset control (which also puts the effect's
// region box on the monitor while the effect is on) and the tracking row, which makes the region
// follow what lies under it in the clip.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import type { Asset } from '../../../../../project/ui/model/assets.ts';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { setClipVideoEffects, type NativeEffect } from '../../../../../project/ui/model/clipVideo.ts';
import type { EffectParam } from '../../../../../project/ui/model/effectParams.ts';
import {
  clipTrackingSource,
  effectRegionRunMessage,
  effectRegionSecondsAt,
  effectRegionTarget,
  effectRegionTrackingBox,
  runEffectRegionTracking,
  type EffectRegionStage,
} from '../../../../../project/ui/tracking/model/effectRegionRun.ts';
import { regionTrackFromSamples, type RegionTrack } from '../../../../../project/ui/tracking/model/regionTrack.ts';
import { cancelPixelTracking } from '../../../../../project/ui/tracking/trackingClient.ts';
import { trackingRunDeps } from '../../../../../project/ui/tracking/trackingRunDeps.ts';
import type { EffectRegionTarget } from '../../../overlays/components/previewOverlayTypes.ts';
import type { RegionParams } from '../../../overlays/model/regionBox.ts';
import type { NativeRegionSlot } from '../NativeEffectPanel/NativeEffectPanel.tsx';
import { effectRegionTargets } from '../../../overlays/regionTargets.ts';
import { boundRegionTrack, effectRegionOf, effectRegionShape, resetEffectRegion, withEffectRegion, withRegionTrack } from '../../model/effectRegion.ts';

/** What a native effect's manifest tells the region section. */
export interface RegionEffectInfo {
  readonly id: string;
  readonly name: string;
  readonly params: readonly EffectParam[];
}

/** The editor's state the region section reads: the project's media and rate, and the playhead. */
export interface EffectRegionContext {
  readonly assets: readonly Asset[];
  readonly fps: number;
  readonly projectRootPath?: string;
  /** The playhead frame, read when a run starts. */
  readonly playheadFrame?: () => number;
}

export interface EffectRegionPanelProps {
  readonly clip: Clip;
  readonly info: RegionEffectInfo;
  readonly enabled: boolean;
  readonly onReset: () => void;
  /** The region box this panel puts on the monitor while the effect is on. */
  readonly overlay?: EffectRegionTarget;
  readonly children?: ReactNode;
}

/** The overlay's identity: the stack is told again only when what the box shows changes. */
const overlayKey = (overlay: EffectRegionTarget | undefined): string => (overlay ? JSON.stringify({ ...overlay, write: undefined, secondsAt: undefined }) : '');

export function EffectRegionPanel({ enabled, onReset, overlay, children }: EffectRegionPanelProps) {
  const latest = useRef(overlay);
  latest.current = overlay;
  const key = overlayKey(overlay);
  useEffect(() => {
    const shown = latest.current;
    if (!enabled || !shown) return undefined;
    // The box writes through the newest controls, whatever the stack holds.
    return effectRegionTargets.register({
      ...shown,
      write: (region, track) => latest.current?.write?.(region, track),
      ...(shown.secondsAt ? { secondsAt: (frame: number) => latest.current?.secondsAt?.(frame) ?? 0 } : {}),
    });
  }, [enabled, key]);
  return (
    <div className="effect-region-panel">
      <p className="tracking-note">{enabled ? '在預覽畫面上拖範圍框：拖中間移動，拖邊或角改大小' : '效果打開後，預覽畫面上會出現範圍框'}</p>
      <button type="button" title="範圍回到預設的位置和大小（也會解除追蹤）" onClick={onReset}>
        重設範圍
      </button>
      {children}
    </div>
  );
}

export interface EffectRegionTrackingProps {
  readonly clip: Clip;
  readonly info: RegionEffectInfo;
  readonly effect: NativeEffect;
  readonly controls: RegionParams;
  readonly context: EffectRegionContext;
  readonly onCommitTrack: (track: RegionTrack | undefined) => void;
}

interface RunState {
  id?: string;
  stopped: boolean;
}

export function EffectRegionTracking({ clip, info, effect, controls, context, onCommitTrack }: EffectRegionTrackingProps) {
  const [stage, setStage] = useState<EffectRegionStage | undefined>(undefined);
  const [progress, setProgress] = useState(0);
  const [message, setMessage] = useState('');
  const [error, setError] = useState('');
  const running = useRef<RunState | undefined>(undefined);
  // A run ends long after it began: its track goes into the clip as it is by then.
  const commit = useRef(onCommitTrack);
  commit.current = onCommitTrack;
  const asset = context.assets.find((candidate) => candidate.id === clip.assetId);
  const target = effectRegionTarget(clip, asset, context.fps, context.projectRootPath);
  const track = boundRegionTrack(effect, controls);
  const hasPlayhead = context.playheadFrame !== undefined;

  // Leaving the panel while a run goes on stops it.
  useEffect(
    () => () => {
      const run = running.current;
      if (!run) return;
      run.stopped = true;
      if (run.id) void cancelPixelTracking(run.id).catch(() => undefined);
    },
    [],
  );

  async function run(): Promise<void> {
    if (!target || running.current) return;
    const state: RunState = { stopped: false };
    running.current = state;
    setMessage('');
    setError('');
    setProgress(0);
    setStage('cuts');
    const playhead = context.playheadFrame?.();
    const seconds = effectRegionSecondsAt(target, playhead ?? clip.timelineStartFrame);
    const region = effectRegionTrackingBox(effectRegionOf(info, effect, controls), track, controls.centerKey, seconds);
    const anchor = playhead === undefined ? undefined : playhead - clip.timelineStartFrame;
    try {
      const answer = await runEffectRegionTracking(
        {
          target,
          region,
          anchor,
          onStage: setStage,
          onProgress: setProgress,
          onRequest: (id) => {
            state.id = id;
          },
          stopped: () => state.stopped,
        },
        trackingRunDeps(target),
      );
      if (answer.samples.length > 0) {
        const built = regionTrackFromSamples({
          key: controls.centerKey,
          points: answer.samples,
          baseRegion: region,
          target,
          confidencePercent: answer.averageConfidencePercent,
        });
        if (built) commit.current(built);
      }
      setMessage(effectRegionRunMessage(answer));
    } catch (failure) {
      setError(`追蹤失敗：${failure instanceof Error ? failure.message : String(failure)}`);
    } finally {
      running.current = undefined;
      setStage(undefined);
    }
  }

  function stop(): void {
    const state = running.current;
    if (!state) return;
    state.stopped = true;
    if (state.id) void cancelPixelTracking(state.id).catch((failure: unknown) => setError(failure instanceof Error ? failure.message : String(failure)));
  }

  const percent = Math.round(progress * 100);
  return (
    <div className="effect-region-tracking">
      {stage ? (
        <div className="tracking-progress">
          {progress > 0 ? <progress max={1} value={progress} /> : <progress />}
          <span>{progress > 0 ? `${percent}%` : stage === 'cuts' ? '偵測換鏡頭…' : '分析畫面…'}</span>
          <button type="button" onClick={stop}>
            停止
          </button>
        </div>
      ) : (
        <div className="effect-region-tracking-row">
          <button
            type="button"
            disabled={!hasPlayhead || !target}
            title={target ? `從播放頭這一格開始，${info.name}的範圍框底下的東西往前、往後追` : '只有本機影片可以追蹤'}
            onClick={() => void run()}
          >
            {track ? '重新追蹤' : '追蹤'}
          </button>
          {track && (
            <button type="button" onClick={() => onCommitTrack(undefined)}>
              解除追蹤
            </button>
          )}
          <span className="effect-region-tracking-state">
            {track ? `跟著畫面走${track.confidence !== undefined ? ` · 可信度 ${track.confidence}%` : ''}` : '範圍不會動'}
          </span>
        </div>
      )}
      {message && <p className="tracking-message">{message}</p>}
      {error && <p className="tracking-message is-error">{error}</p>}
    </div>
  );
}

export interface NativeEffectRegionSectionProps {
  /** "tracking": the tracking row; "reset": the reset control in the region's group. */
  readonly part: 'tracking' | 'reset';
  readonly info: RegionEffectInfo;
  readonly clip: Clip;
  readonly effect: NativeEffect;
  readonly region: RegionParams;
  readonly onUpdateClip: (clip: Clip) => void;
  readonly context: EffectRegionContext;
}

/** The region section of a native effect's panel, writing every change into the clip it is given. */
export function NativeEffectRegionSection({ part, info, clip, effect, region, onUpdateClip, context }: NativeEffectRegionSectionProps) {
  const replace = (next: NativeEffect) =>
    onUpdateClip(
      setClipVideoEffects(
        clip,
        (clip.video?.effects ?? []).map((existing) => (existing.type === 'effect' && existing.id === effect.id ? next : existing)),
      ),
    );
  const source = clipTrackingSource(clip, context.fps);
  const track = boundRegionTrack(effect, region);
  const overlay: EffectRegionTarget = {
    clipId: clip.id,
    effectId: effect.id,
    effectName: info.name,
    paramLabel: region.centerLabel,
    region: effectRegionOf(info, effect, region),
    limits: region.limits,
    shape: effectRegionShape(info, effect),
    ...(track ? { regionTrack: track.points, secondsAt: (frame: number) => effectRegionSecondsAt(source, frame) } : {}),
  };
  if (part === 'reset') {
    return (
      <EffectRegionPanel
        clip={clip}
        info={info}
        enabled={effect.enabled}
        onReset={() => replace(resetEffectRegion(info, effect, region))}
        overlay={{ ...overlay, write: (next, points) => replace(withEffectRegion(info, effect, region, next, points)) }}
      />
    );
  }
  return (
    <EffectRegionTracking clip={clip} info={info} effect={effect} controls={region} context={context} onCommitTrack={(next) => replace(withRegionTrack(effect, next))} />
  );
}

/** The region section as the native effect panel mounts it, reading the project and the playhead it is given. */
export function nativeRegionSlot(
  project: { readonly assets: readonly Asset[]; readonly fps?: unknown; readonly projectRootPath?: unknown },
  playheadFrame: () => number,
): NativeRegionSlot {
  const context: EffectRegionContext = {
    assets: project.assets,
    fps: typeof project.fps === 'number' && project.fps > 0 ? project.fps : 30,
    ...(typeof project.projectRootPath === 'string' ? { projectRootPath: project.projectRootPath } : {}),
    playheadFrame,
  };
  return function RegionSlot(slot) {
    return <NativeEffectRegionSection {...slot} context={context} />;
  };
}
