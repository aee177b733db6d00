// The advanced motion panel (and the batch motion panel): combinations, dynamic caption, loop,
// saved motions, the enter and exit editors, and the text keyframes of the main clip. In batch mode
// every motion edit goes to each selected clip; keyframes change the main clip only.
import type { ReactElement } from 'react';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { clipPlacedFrames } from '../../../../../project/ui/model/clipTiming.ts';
import { omitKeys } from '../../../../../project/ui/model/records.ts';
import { formatTimecode } from '../../../../../project/ui/model/timeDisplay.ts';
import { TextTrackingPanel } from '../../../../../project/ui/tracking/components/TextTrackingPanel.tsx';
import type { TrackingTargetCandidate } from '../../../../../project/ui/tracking/model/trackingTargets.ts';
import { normalizeEnterAnimation, normalizeExitAnimation } from '../../../../../project/ui/model/text/textAnimation.ts';
import { normalizeTextStyle } from '../../../../../project/ui/model/text/textStyle.ts';
import { mergeAnimationPatch } from '../../../../../pages/ui/textMotion/motionPresets.ts';
import type { TextPresetLibrary } from '../../../../../pages/ui/textPresets/textPresets.ts';
import { DynamicCaptionEditor, LoopAnimationEditor, withClipKey } from '../../../editors/index.ts';
import { studioClipLength } from '../../timeline/model/phaseSpan.ts';
import { STUDIO_ENTER_TYPES, STUDIO_EXIT_TYPES } from '../model/motionTypes.ts';
import { applyMotionPreset } from '../model/slotOptions.ts';
import { addCurrentTextKeyframe, clearTextKeyframes, removeTextKeyframe, textKeyframes, textStyleKeyframeSummary } from '../model/textKeyframes.ts';
import { MotionComboList } from './MotionComboList.tsx';
import { MotionPresetBrowser } from './MotionPresetBrowser.tsx';
import { TextAnimationEditor } from './TextAnimationEditor.tsx';
import './MotionPanels.css';

export interface MotionControlsProps {
  /** The main clip. */
  readonly clip: Clip;
  /** The playhead, a timeline frame. */
  readonly playhead: number;
  readonly fps: number;
  readonly library: TextPresetLibrary;
  /** Every selected clip in batch mode (two or more), else empty. */
  readonly batchClips: readonly Clip[];
  readonly showDynamicCaption: boolean;
  /** The clips the main clip may follow (its text tracking). */
  readonly trackingTargets?: readonly TrackingTargetCandidate[];
  readonly onUpdateClip: (clip: Clip) => void;
  readonly onUpdateClips: (clips: readonly Clip[]) => void;
  readonly onSeek?: (frame: number) => void;
}

const isOn = (value: unknown): boolean => typeof value === 'object' && value !== null && (value as { enabled?: unknown }).enabled === true;

export function MotionControls({
  clip,
  playhead,
  fps,
  library,
  batchClips,
  showDynamicCaption,
  trackingTargets = [],
  onUpdateClip,
  onUpdateClips,
  onSeek,
}: MotionControlsProps): ReactElement {
  const rate = fps > 0 ? fps : 30;
  const length = studioClipLength(clip);
  const start = Number.isFinite(clip.timelineStartFrame) ? clip.timelineStartFrame : 0;
  const offset = Math.min(length, Math.max(0, Math.round(playhead - start)));
  const keyframes = textKeyframes(clip);
  const batch = batchClips.length >= 2;
  const ownSpan = {
    startFrame: start,
    durationFrames: Math.max(1, Math.round(typeof clip.timelineDurationFrames === 'number' ? clip.timelineDurationFrames : clipPlacedFrames(clip))),
  };

  /** One motion edit, for the main clip or every selected clip. */
  const toTargets = (edit: (target: Clip) => Clip) => {
    if (batch) onUpdateClips(batchClips.map(edit));
    else onUpdateClip(edit(clip));
  };

  const enter = normalizeEnterAnimation(clip.enterAnimation);
  const exit = normalizeExitAnimation(clip.exitAnimation);
  const animated = isOn(clip.enterAnimation) || isOn(clip.exitAnimation);

  return (
    <div className="motion-controls">
      <header className="motion-controls-header">
        <h4>文字動作</h4>
        <span>{`${keyframes.length} 個關鍵點`}</span>
      </header>
      <details className="motion-controls-section">
        <summary>
          <span>出現 / 中間 / 尾巴</span>
          <small>點一下套用</small>
        </summary>
        <MotionComboList clip={clip} onApply={(partial) => toTargets((target) => mergeAnimationPatch(target, partial))} />
      </details>
      {showDynamicCaption ? (
        <DynamicCaptionEditor
          clip={clip}
          fps={rate}
          durationFrames={length}
          playheadFrame={offset}
          onChange={(next) => toTargets((target) => withClipKey(target, 'dynamicCaption', next.dynamicCaption))}
          onSeek={onSeek ? (frame) => onSeek(start + frame) : undefined}
        />
      ) : null}
      <LoopAnimationEditor value={clip.loopAnimation} onChange={(next) => toTargets((target) => withClipKey(target, 'loopAnimation', next))} />
      <TextTrackingPanel
        targets={trackingTargets}
        playheadFrame={playhead}
        projectFps={rate}
        value={clip.textTracking}
        ownerSpan={ownSpan}
        onChange={(value) => onUpdateClip(value ? { ...clip, textTracking: value } : omitKeys(clip, ['textTracking']))}
        onNavigateToFrame={onSeek}
      />
      <details className="motion-controls-section">
        <summary>
          <span>文字動作 Preset</span>
          <small>{`${library.textMotions.length} 個`}</small>
        </summary>
        {library.textMotions.length === 0 ? (
          <p className="motion-panel-empty">還沒有儲存的文字動作。</p>
        ) : (
          <MotionPresetBrowser presets={library.textMotions} onApply={(preset) => toTargets((target) => applyMotionPreset(target, preset))} />
        )}
      </details>
      <details className="motion-controls-section">
        <summary>
          <span>文字動畫</span>
          <small>{animated ? '已啟用' : '關閉'}</small>
        </summary>
        <TextAnimationEditor
          kind="enter"
          label="進場動畫"
          animation={enter}
          options={STUDIO_ENTER_TYPES}
          clipSeconds={length / rate}
          onChange={(next) => toTargets((target) => ({ ...target, enterAnimation: next }))}
        />
        <TextAnimationEditor
          kind="exit"
          label="退場動畫"
          animation={exit}
          options={STUDIO_EXIT_TYPES}
          clipSeconds={length / rate}
          onChange={(next) => toTargets((target) => ({ ...target, exitAnimation: next }))}
        />
        <button type="button" onClick={() => toTargets((target) => withClipKey(withClipKey(target, 'enterAnimation', undefined), 'exitAnimation', undefined))}>
          清除文字動作
        </button>
      </details>
      <details className="motion-controls-section" open>
        <summary>
          <span>文字關鍵影格</span>
          <small>{`${keyframes.length} 個`}</small>
        </summary>
        <div className="motion-keyframes-bar">
          <span>{`Text Motion ${keyframes.length} 個`}</span>
          <button type="button" onClick={() => onUpdateClip(addCurrentTextKeyframe(clip, offset, normalizeTextStyle(clip.textStyle)))}>
            加目前文字點
          </button>
          <button type="button" onClick={() => onUpdateClip(clearTextKeyframes(clip))} disabled={keyframes.length === 0}>
            清除文字動作
          </button>
        </div>
        <p className="motion-keyframes-position">
          <span>目前位置</span> <time>{formatTimecode(offset, rate)}</time>
        </p>
        {keyframes.length === 0 ? (
          <p className="motion-panel-empty">還沒有文字動作點。</p>
        ) : (
          <ul className="motion-keyframes">
            {keyframes.map((keyframe) => (
              <li key={keyframe.id}>
                <time>{formatTimecode(keyframe.frameOffset, rate)}</time>
                <span>{typeof keyframe.note === 'string' && keyframe.note !== '' ? keyframe.note : keyframe.easing}</span>
                <span className="motion-keyframes-summary">{textStyleKeyframeSummary(keyframe.textStyle)}</span>
                <button type="button" onClick={() => onUpdateClip(removeTextKeyframe(clip, keyframe.id))}>
                  刪除
                </button>
              </li>
            ))}
          </ul>
        )}
      </details>
    </div>
  );
}
