// What a playing clip's sound element is set to: its volume from the master volume and the clip's
// own level, pan and channel mode, and the preview noise filter, read at a timeline frame.
import { audioSettingsAt, noiseReductionFilter, type NoiseFilter } from '../../../project/ui/model/audioLevels.ts';
import type { AudioMeter } from '../../../editing/ui/editor/editorView.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { resolveAudioVolume } from '../clipState/audioAtFrame.ts';

function finiteOr(value: number, fallback: number): number {
  return Number.isFinite(value) ? value : fallback;
}

/** An element's volume 0..1: 0 when muted, else the volume (0..1) times a scale (0..2). */
export function elementVolume(volume: number, muted: boolean, scale = 1): number {
  if (muted) return 0;
  const level = Math.min(1, Math.max(0, finiteOr(volume, 1)));
  const factor = Math.min(2, Math.max(0, finiteOr(scale, 1)));
  return Math.min(1, Math.max(0, level * factor));
}

/** `elementVolume` scaled by the clip's volume, or the fallback when the clip has none. */
export function clipElementVolume(volume: number, muted: boolean, clipVolume: number | undefined, fallback = 0): number {
  return elementVolume(volume, muted, clipVolume ?? fallback);
}

export function clampPan(pan: number): number {
  return Number.isFinite(pan) ? Math.min(1, Math.max(-1, pan)) : 0;
}

export type ChannelMode = 'stereo' | 'left_to_stereo' | 'right_to_stereo';

export function channelModeOf(mode: unknown): ChannelMode {
  return mode === 'left_to_stereo' || mode === 'right_to_stereo' ? mode : 'stereo';
}

/** The clip's volume at a timeline frame (keyframes, fades and plug-in levels applied). */
export function clipVolumeAt(clip: Clip, frame: number): number {
  const volume = resolveAudioVolume(clip, frame);
  return Number.isFinite(volume) ? volume : 1;
}

export interface ClipAudioParams {
  readonly gain: number;
  readonly muted: boolean;
  readonly pan: number;
  readonly channelMode: ChannelMode;
  readonly noiseReduction?: NoiseFilter;
}

/**
 * How a clip's element sounds at a timeline frame. Pan, channel mode and noise reduction apply only
 * to processed playback; the noise filter's top is limited to the graph's sample rate when applied.
 */
export function clipAudioParams(clip: Clip, frame: number, masterVolume: number, muted: boolean, processed = true, skipNoiseReduction = false): ClipAudioParams {
  const settings = audioSettingsAt(clip, frame);
  const master = Math.min(1, Math.max(0, finiteOr(masterVolume, 1)));
  const clipVolume = typeof settings.volume === 'number' && Number.isFinite(settings.volume) ? Math.min(64, Math.max(0, settings.volume)) : 1;
  const noiseReduction = processed && !skipNoiseReduction ? noiseReductionFilter(clip.audio, Number.POSITIVE_INFINITY) : undefined;
  return {
    gain: master * clipVolume,
    muted,
    pan: processed ? clampPan(Number(settings.pan)) : 0,
    channelMode: processed ? channelModeOf(settings.channelMode) : 'stereo',
    ...(noiseReduction ? { noiseReduction } : {}),
  };
}

/** A level meter reading: the editor's meter record, as the monitor reports it. */
export type MeterReading = AudioMeter;

export function silentMeterReading(): MeterReading {
  return { level: 0, peak: 0, leftLevel: 0, rightLevel: 0, leftPeak: 0, rightPeak: 0, clipping: false };
}
