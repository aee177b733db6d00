// The inspector's sound section: volume, pan, fades, channel mode and speech noise reduction, for one
// clip (an audio clip or a video's own sound) or for several selected sound clips at once.
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { setClipFade } from '../../../../../project/ui/model/audioLevels.ts';
import {
  addAudioPoint,
  audioClipFrame,
  audioSettingsOf,
  audioSummary,
  CHANNEL_MODES,
  removeAudioPoints,
  fadeMaxSeconds,
  noiseReductionEffects,
  noiseReductionOf,
  sharedChannelMode,
} from '../../model/clipAudio.ts';

export interface AudioSectionProps {
  readonly clip: Clip;
  readonly fps: number;
  /** The selected sound clips; more than one puts the section in batch mode. */
  readonly audioClips: readonly Clip[];
  readonly onUpdateClip: (clip: Clip) => void;
  readonly onUpdateAudio: (clipIds: readonly string[], patch: { readonly [key: string]: unknown }) => void;
  /** The clip the audio points go on (the primary clip, also in batch mode). */
  readonly primary: Clip;
  readonly playheadFrame: number;
  readonly formatTime: (frames: number) => string;
}

const valueText = (value: number) => (Number.isInteger(value) ? String(value) : value.toFixed(2));

function AudioRange(props: {
  readonly label: string;
  readonly value: number;
  readonly min: number;
  readonly max: number;
  readonly step: number;
  readonly reset?: number;
  readonly onValue: (value: number) => void;
}) {
  const { label, value, min, max, step, reset, onValue } = props;
  const fieldLabel = reset === undefined ? `${label}數值` : `${label}數值；雙擊恢復預設值 ${valueText(reset)}`;
  const write = (text: string) => {
    const number = Number(text);
    if (text.trim() !== '' && Number.isFinite(number)) onValue(number);
  };
  return (
    <div className="batch-range audio-range">
      <span>{label}</span>
      <input type="range" aria-label={`${label}滑桿`} min={min} max={max} step={step} value={value} onChange={(event) => write(event.currentTarget.value)} />
      <input
        type="number"
        aria-label={fieldLabel}
        title={fieldLabel}
        min={min}
        max={max}
        step={step}
        value={value}
        onChange={(event) => write(event.currentTarget.value)}
        onDoubleClick={() => reset !== undefined && onValue(reset)}
      />
    </div>
  );
}

export function AudioSection({ clip, fps, audioClips, onUpdateClip, onUpdateAudio, primary, playheadFrame, formatTime }: AudioSectionProps) {
  const batch = audioClips.length > 1;
  const settings = audioSettingsOf(clip);
  const rate = Math.max(1, fps);
  const patch = (change: { readonly [key: string]: unknown }) => {
    if (batch)
      onUpdateAudio(
        audioClips.map((entry) => entry.id),
        change,
      );
    else onUpdateClip({ ...clip, audio: { ...settings, ...change } });
  };
  const channelMode = batch ? sharedChannelMode(audioClips) : sharedChannelMode([clip]);
  const noise = noiseReductionOf(clip);
  const fadeMax = fadeMaxSeconds(clip, rate);
  const fadeSeconds = (key: string) => Math.round(((typeof settings[key] === 'number' ? (settings[key] as number) : 0) / rate) * 100) / 100;
  return (
    <div className="audio-section">
      <h4>音訊</h4>
      {batch ? <p className="inspector-note">批次調整 {audioClips.length} 個聲音片段</p> : null}
      <AudioRange label="音量" value={Number(settings.volume)} min={0} max={2} step={0.05} onValue={(volume) => patch({ volume })} />
      <AudioRange label="左右聲道" value={Number(settings.pan)} min={-1} max={1} step={0.05} onValue={(pan) => patch({ pan })} />
      {batch ? null : (
        <>
          <AudioRange
            label="淡入（秒）"
            value={fadeSeconds('fadeInFrames')}
            min={0}
            max={fadeMax}
            step={0.1}
            reset={0}
            onValue={(seconds) => onUpdateClip(setClipFade(clip, 'in', seconds * rate))}
          />
          <AudioRange
            label="淡出（秒）"
            value={fadeSeconds('fadeOutFrames')}
            min={0}
            max={fadeMax}
            step={0.1}
            reset={0}
            onValue={(seconds) => onUpdateClip(setClipFade(clip, 'out', seconds * rate))}
          />
        </>
      )}
      <label className="inspector-field">
        聲道填軌
        <select
          value={channelMode}
          onChange={(event) => {
            const select = event.currentTarget;
            patch({ channelMode: select.value });
            select.blur();
          }}
        >
          {channelMode === 'mixed' ? (
            <option value="mixed" disabled>
              多個值
            </option>
          ) : null}
          {CHANNEL_MODES.map((mode) => (
            <option key={mode.value} value={mode.value}>
              {mode.label}
            </option>
          ))}
        </select>
      </label>
      <div className="noise-reduction-card">
        <label>
          <input
            type="checkbox"
            aria-label="啟用去除底噪"
            checked={noise?.enabled === true}
            onChange={(event) => patch({ effects: noiseReductionEffects(clip, { enabled: event.currentTarget.checked }) })}
          />
          <strong>去除底噪</strong> <small>語音降噪</small>
        </label>
        {noise?.enabled ? (
          <AudioRange
            label="降噪強度"
            value={noise.amount}
            min={0}
            max={100}
            step={1}
            onValue={(amount) => patch({ effects: noiseReductionEffects(clip, { amount }) })}
          />
        ) : null}
      </div>
      <AudioMotionPoints
        clip={primary}
        batch={batch}
        frame={audioClipFrame(primary, playheadFrame)}
        volume={Number(settings.volume)}
        pan={Number(settings.pan)}
        formatTime={formatTime}
        onUpdateClip={onUpdateClip}
      />
    </div>
  );
}

function AudioMotionPoints(props: {
  readonly clip: Clip;
  readonly batch: boolean;
  readonly frame: number;
  readonly volume: number;
  readonly pan: number;
  readonly formatTime: (frames: number) => string;
  readonly onUpdateClip: (clip: Clip) => void;
}) {
  const { clip, batch, frame, volume, pan, formatTime, onUpdateClip } = props;
  const points = (clip.motion ?? []).filter((keyframe) => keyframe.audio !== undefined);
  return (
    <div className="audio-motion">
      <div className="inspector-toolbar">
        <strong>Audio Motion</strong>
        <span>{points.length} 個</span>
        <button type="button" onClick={() => onUpdateClip(addAudioPoint(clip, frame, volume, pan))}>
          加目前音訊點
        </button>
        <button type="button" onClick={() => onUpdateClip(removeAudioPoints(clip))}>
          清除音訊動作
        </button>
      </div>
      {batch ? null : (
        <p className="keyframe-list-header">
          目前位置 <span className="inspector-time">{formatTime(frame)}</span>
        </p>
      )}
      {points.length === 0 ? <p className="inspector-note">還沒有音訊動作點。</p> : null}
      <ol className="keyframe-list">
        {points.map((keyframe) => (
          <li key={keyframe.id} className="keyframe-row">
            <span className="inspector-time">{formatTime(keyframe.frameOffset)}</span>
            <span className="keyframe-note">{typeof keyframe.note === 'string' ? keyframe.note : keyframe.easing}</span>
            <span className="keyframe-summary">{audioSummary(keyframe)}</span>
            <button type="button" onClick={() => onUpdateClip(removeAudioPoints(clip, keyframe.id))}>
              刪除
            </button>
          </li>
        ))}
      </ol>
    </div>
  );
}
