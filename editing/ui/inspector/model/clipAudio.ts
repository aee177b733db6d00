// The inspector's sound settings: a clip's audio with its defaults, one patch over several clips, the
// speech noise reduction entry of the effect list, the channel mode several clips share and fade limits.
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { clipPlacedFrames } from '../../../../project/ui/model/clipTiming.ts';
import type { MotionKeyframe } from '../../../../project/ui/model/clipTransform.ts';
import { withMotion } from '../../../../project/ui/model/keyframes.ts';

export type ChannelMode = 'stereo' | 'left_to_stereo' | 'right_to_stereo';

export const CHANNEL_MODES: readonly { readonly value: ChannelMode; readonly label: string }[] = [
  { value: 'stereo', label: '保持原本左右聲道' },
  { value: 'left_to_stereo', label: '左聲道填滿左右' },
  { value: 'right_to_stereo', label: '右聲道填滿左右' },
];

type AudioRecord = { readonly [key: string]: unknown };

/** The clip's audio with volume 1, pan 0 and channel mode "stereo" filled in; every other key kept. */
export function audioSettingsOf(clip: Pick<Clip, 'audio'>): AudioRecord {
  const audio = clip.audio !== null && typeof clip.audio === 'object' ? (clip.audio as AudioRecord) : {};
  return { volume: 1, pan: 0, channelMode: 'stereo', ...audio };
}

/** Each listed clip's audio with the patch merged over its settings; others untouched. */
export function applyAudioSettingsToClips(clips: readonly Clip[], clipIds: readonly string[], patch: AudioRecord): readonly Clip[] {
  const ids = new Set(clipIds);
  return clips.map((clip) => (ids.has(clip.id) ? { ...clip, audio: { ...audioSettingsOf(clip), ...patch } } : clip));
}

/** The channel mode to show: the one all clips share (stereo when unset), else "mixed". */
export function sharedChannelMode(clips: readonly Pick<Clip, 'audio'>[]): ChannelMode | 'mixed' {
  const modes = new Set(clips.map((clip) => String(audioSettingsOf(clip).channelMode)));
  const [only] = modes;
  return modes.size === 1 && CHANNEL_MODES.some((mode) => mode.value === only) ? (only as ChannelMode) : 'mixed';
}

interface NoiseReduction {
  readonly id: string;
  readonly enabled: boolean;
  readonly amount: number;
}

function effectsOf(clip: Pick<Clip, 'audio'>): readonly unknown[] {
  const effects = audioSettingsOf(clip).effects;
  return Array.isArray(effects) ? effects : [];
}

const isNoiseReduction = (effect: unknown) => effect !== null && typeof effect === 'object' && (effect as AudioRecord).type === 'noise_reduction';

/** The first noise reduction entry of the clip's effects, or none. */
export function noiseReductionOf(clip: Pick<Clip, 'audio'>): NoiseReduction | undefined {
  const entry = effectsOf(clip).find(isNoiseReduction) as AudioRecord | undefined;
  if (!entry) return undefined;
  return {
    id: typeof entry.id === 'string' ? entry.id : 'noise_reduction',
    enabled: entry.enabled === true,
    amount: typeof entry.amount === 'number' && Number.isFinite(entry.amount) ? entry.amount : 45,
  };
}

/** The effect list with the noise reduction entry first (switched or set as asked), the rest in order. */
export function noiseReductionEffects(clip: Pick<Clip, 'audio'>, change: { readonly enabled?: boolean; readonly amount?: number }): readonly unknown[] {
  const old = noiseReductionOf(clip);
  const entry = {
    id: old?.id ?? 'noise_reduction',
    type: 'noise_reduction',
    enabled: change.enabled ?? old?.enabled ?? false,
    amount: Math.min(100, Math.max(0, change.amount ?? old?.amount ?? 45)),
  };
  const firstIndex = effectsOf(clip).findIndex(isNoiseReduction);
  return [entry, ...effectsOf(clip).filter((_, index) => index !== firstIndex)];
}

/** The longest fade the section offers, in seconds: the clip's length, between 0.1 and 10. */
export function fadeMaxSeconds(clip: Clip, fps: number): number {
  return Math.min(10, Math.max(0.1, clipPlacedFrames(clip) / Math.max(1, fps)));
}

/** A sound clip: on an audio track or of an audio asset. */
export function isAudioClip(
  document: { readonly assets: readonly { readonly id: string; readonly type: string }[]; readonly tracks: readonly { readonly id: string; readonly type: string }[] },
  clip: Clip,
): boolean {
  return document.tracks.find((track) => track.id === clip.trackId)?.type === 'audio' || document.assets.find((asset) => asset.id === clip.assetId)?.type === 'audio';
}

/**
 * The clip frame the audio points use: the playhead's offset held inside the clip. Keyframe offsets
 * count timeline frames, so the bound is the clip's timeline length (at speed 2, half its source span).
 */
export function audioClipFrame(clip: Clip, playheadFrame: number): number {
  const offset = Math.round(playheadFrame - clip.timelineStartFrame);
  return Math.min(clipPlacedFrames(clip), Math.max(0, Number.isFinite(offset) ? offset : 0));
}

/** "加目前音訊點": the volume and pan as a point at the frame (on the keyframe already there), and on the clip. */
export function addAudioPoint(clip: Clip, frame: number, volume: number, pan: number, now: number = Date.now()): Clip {
  const audio = { volume: Math.min(2, Math.max(0, volume)), pan: Math.min(1, Math.max(-1, pan)) };
  const motion = clip.motion ?? [];
  const existing = motion.find((keyframe) => keyframe.frameOffset === frame);
  const next = existing
    ? motion.map((keyframe) => (keyframe === existing ? { ...keyframe, audio, ...(keyframe.note === undefined ? { note: '目前音訊設定' } : {}) } : keyframe))
    : [...motion, { id: `${clip.id}_audio_${frame}_${now}`, frameOffset: frame, easing: 'ease_in_out' as const, audio, note: '目前音訊設定' }];
  return { ...withMotion(clip, next), audio: { ...audioSettingsOf(clip), ...audio } };
}

function withoutAudio(keyframe: MotionKeyframe): MotionKeyframe {
  const { audio: _audio, ...rest } = keyframe;
  return rest as MotionKeyframe;
}

/** Takes the sound off one keyframe (or every one); a keyframe left with nothing disappears. */
export function removeAudioPoints(clip: Clip, id?: string): Clip {
  return withMotion(
    clip,
    (clip.motion ?? []).map((keyframe) => (id === undefined || keyframe.id === id ? withoutAudio(keyframe) : keyframe)),
  );
}

/** A keyframe's sound in one line. */
export function audioSummary(keyframe: MotionKeyframe): string {
  const audio = keyframe.audio;
  if (audio === null || typeof audio !== 'object') return 'no audio';
  const record = audio as AudioRecord;
  const parts: string[] = [];
  if (typeof record.volume === 'number') parts.push(`volume ${record.volume}`);
  if (typeof record.pan === 'number') parts.push(`pan ${record.pan}`);
  if (typeof record.channelMode === 'string') parts.push(`channels ${record.channelMode}`);
  return parts.length > 0 ? parts.join(' / ') : 'audio';
}
