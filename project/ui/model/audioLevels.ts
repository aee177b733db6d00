// Sound arithmetic of the pages: clip volume and fades, the gain at a frame, pan, the meter scale,
// the preview noise filter, processing requests for the render service and time texts.
import { audioPluginGainDb, cachedAudioPlugins, denoiseActive, fxFilterChain, stemsActive, type AudioPluginInstance } from '../audio/audioPlugins.ts';
import { keyedValueAt } from './keyedValues.ts';
import type { Clip } from './clip.ts';
import { clipTimelineFrames } from './clipTiming.ts';
import { clamp, isFiniteNumber, isRecord, type JsonRecord } from './records.ts';

const MINUS = '\u2212';

export interface AudioDefaults {
  readonly volume: number;
  readonly pan: number;
  readonly channelMode: string;
  readonly effects: readonly unknown[];
  readonly [key: string]: unknown;
}

const AUDIO_DEFAULTS: AudioDefaults = { volume: 1, pan: 0, channelMode: 'stereo', effects: [] };

function audioOf(clip: { readonly audio?: unknown }): JsonRecord {
  return isRecord(clip.audio) ? clip.audio : {};
}

/** Gain rounded to 0.01 and limited to 0..2; the other audio keys stay, pan 0 when unset. */
export function setClipVolume<C extends Clip>(clip: C, gain: number): C {
  const audio = audioOf(clip);
  const volume = clamp(Math.round((Number.isFinite(gain) ? gain : 1) * 100) / 100, 0, 2);
  return { ...clip, audio: { ...audio, volume, pan: isFiniteNumber(audio.pan) ? audio.pan : 0 } };
}

/** A fade rounded and limited so both fades fit the clip; 0 removes it. Volume 1 and pan 0 fill in. */
export function setClipFade<C extends Clip>(clip: C, edge: 'in' | 'out', frames: number): C {
  const audio = audioOf(clip);
  const key = edge === 'in' ? 'fadeInFrames' : 'fadeOutFrames';
  const other = edge === 'in' ? audio.fadeOutFrames : audio.fadeInFrames;
  const room = Math.max(0, clipTimelineFrames(clip) - (isFiniteNumber(other) ? Math.round(other) : 0));
  const value = clamp(Math.round(Number.isFinite(frames) ? frames : 0), 0, room);
  const next: Record<string, unknown> = {
    ...audio,
    volume: isFiniteNumber(audio.volume) ? audio.volume : 1,
    pan: isFiniteNumber(audio.pan) ? audio.pan : 0,
  };
  if (value === 0) delete next[key];
  else next[key] = value;
  return { ...clip, audio: next };
}

/** Fade factor at a clip frame: the fade-in first, the fade-out within what remains. */
export function fadeFactor(clip: Clip, frame: number): number {
  const audio = audioOf(clip);
  const length = clipTimelineFrames(clip);
  const fadeIn = clamp(isFiniteNumber(audio.fadeInFrames) ? Math.round(audio.fadeInFrames) : 0, 0, length);
  const fadeOut = clamp(isFiniteNumber(audio.fadeOutFrames) ? Math.round(audio.fadeOutFrames) : 0, 0, length - fadeIn);
  let factor = 1;
  if (fadeIn > 0) factor = Math.min(factor, frame / fadeIn);
  if (fadeOut > 0) factor = Math.min(factor, (length - frame) / fadeOut);
  return Math.max(0, factor);
}

/**
 * Audio settings at a timeline frame: defaults under the clip's audio, keyed values interpolated,
 * volume times the fade factor and the audio plug-ins' gain (their summed level in dB at the frame).
 */
export function audioSettingsAt(clip: Clip, timelineFrame: number, pluginLevelDb: (clip: Clip, clipFrame: number) => number = clipPluginLevelDb): AudioDefaults {
  const frame = timelineFrame - clip.timelineStartFrame;
  const settings: Record<string, unknown> = { ...AUDIO_DEFAULTS, ...audioOf(clip) };
  const keyframes = clip.motion ?? [];
  const keyedKeys = new Set<string>();
  for (const keyframe of keyframes) if (isRecord(keyframe.audio)) for (const key of Object.keys(keyframe.audio)) keyedKeys.add(key);
  for (const key of keyedKeys) {
    settings[key] = keyedValueAt(keyframes, (keyframe) => (isRecord(keyframe.audio) ? keyframe.audio[key] : undefined), frame, settings[key]);
  }
  const volume = isFiniteNumber(settings.volume) ? settings.volume : 1;
  settings.volume = volume * fadeFactor(clip, frame) * 10 ** (pluginLevelDb(clip, frame) / 20);
  return settings as AudioDefaults;
}

/** The summed level of a clip's enabled sound plug-ins (levelling, ducking) at a clip frame. */
export function clipPluginLevelDb(clip: Clip, clipFrame: number): number {
  return audioPluginGainDb(audioOf(clip).plugins, clipFrame, clip);
}

/** Left and right gains of a pan −1..1: the far side is turned down. */
export function panGains(pan: number): { readonly left: number; readonly right: number } {
  const p = clamp(Number.isFinite(pan) ? pan : 0, -1, 1);
  return { left: p > 0 ? 1 - p : 1, right: p < 0 ? 1 + p : 1 };
}

/** Which input channel each output side plays for a channel mode (0 left, 1 right). */
export function channelRouting(channelMode: unknown): { readonly left: 0 | 1; readonly right: 0 | 1 } {
  return { left: channelMode === 'right_to_stereo' ? 1 : 0, right: channelMode === 'left_to_stereo' ? 0 : 1 };
}

/** How the preview plays one clip's element: gain, pan, channel mode, mute and noise reduction. */
export interface PreviewAudioSettings {
  readonly gain: number;
  readonly pan: number;
  readonly channelMode: string;
  readonly muted: boolean;
  readonly noiseReduction?: NoiseFilter;
}

/** Whether an element needs the audio graph: boost above 1, pan, a mono mode or noise reduction. */
export function needsAudioGraph(settings: PreviewAudioSettings): boolean {
  return !(settings.gain <= 1) || settings.pan !== 0 || (settings.channelMode ?? 'stereo') !== 'stereo' || settings.noiseReduction !== undefined;
}

/** What an element outside the audio graph is given directly: its volume 0..1 and its mute. */
export function directElementLevel(settings: PreviewAudioSettings): { readonly volume: number; readonly muted: boolean } {
  const gain = Number.isFinite(settings.gain) ? settings.gain : 0;
  return { volume: clamp(gain, 0, 1), muted: settings.muted || gain <= 0 };
}

/** Gain of a playing element: the master volume (0..1) times the clip's volume at the frame (0..64). */
export function previewElementGain(masterVolume: number, clipVolume: number): number {
  const master = Number.isFinite(masterVolume) ? clamp(masterVolume, 0, 1) : 0;
  const clip = Number.isFinite(clipVolume) ? clamp(clipVolume, 0, 64) : 0;
  return master * clip;
}

/** Position on the level meter, 0..1, for a gain (−40 dB at the bottom, +6 dB at the top). */
export function meterPosition(gain: number): number {
  if (!(gain > 0)) return 0;
  return clamp((20 * Math.log10(gain) + 40) / 46, 0, 1);
}

export function gainLabel(gain: number): string {
  if (!(gain > 0)) return `${MINUS}∞ dB`;
  const db = 20 * Math.log10(gain);
  return `${gain >= 1 ? '+' : MINUS}${Math.abs(db).toFixed(1)} dB`;
}

export interface NoiseFilter {
  readonly highPassHz: number;
  readonly lowPassHz: number;
  readonly q: number;
}

/** The preview's noise filter, from an enabled noise-reduction entry of the clip's audio effects. */
export function noiseReductionFilter(audio: unknown, sampleRate: number): NoiseFilter | undefined {
  const effects = isRecord(audio) && Array.isArray(audio.effects) ? audio.effects : [];
  const entry = effects.find((effect) => isRecord(effect) && effect.type === 'noise_reduction' && effect.enabled === true);
  if (!isRecord(entry)) return undefined;
  const amount = isFiniteNumber(entry.amount) ? clamp(entry.amount, 0, 100) : 45;
  return {
    highPassHz: Math.round(55 + 0.45 * amount),
    lowPassHz: Math.min(Math.round(19000 - 45 * amount), sampleRate / 2),
    q: 0.707,
  };
}

function enabledPlugin(audio: JsonRecord, id: string): AudioPluginInstance | undefined {
  return cachedAudioPlugins(audio.plugins).find((plugin) => plugin.id === id && plugin.enabled);
}

export interface AudioProcessingRequest {
  readonly path: string;
  readonly config: JsonRecord;
}

/**
 * What the render service's audio studio has to process for a clip, or undefined when nothing is
 * active: the voice plug-in (else the older noise-reduction amount), tone, effect, stems and denoise.
 */
export function audioProcessingRequest(path: string, audioSettings: unknown): AudioProcessingRequest | undefined {
  const audio = isRecord(audioSettings) ? audioSettings : {};
  const config: Record<string, unknown> = { version: 1 };
  const voice = enabledPlugin(audio, 'korvel.audio.voice')?.voice;
  if (voice && voice.amount > 0 && voice.mix > 0) config.voice = voice;
  else {
    const effects = Array.isArray(audio.effects) ? audio.effects : [];
    const legacy = effects.find((effect) => isRecord(effect) && effect.type === 'noise_reduction' && effect.enabled === true);
    if (isRecord(legacy)) config.legacyAmount = isFiniteNumber(legacy.amount) ? clamp(legacy.amount, 0, 100) : 45;
  }
  const tone = enabledPlugin(audio, 'korvel.audio.tone')?.tone;
  if (tone && (tone.low !== 0 || tone.mid !== 0 || tone.high !== 0 || tone.compress > 0)) config.tone = tone;
  const fx = enabledPlugin(audio, 'korvel.audio.fx')?.fx;
  if (fx && fxFilterChain(fx).length > 0) config.fx = fx;
  const stems = enabledPlugin(audio, 'korvel.audio.stems')?.stems;
  if (stems && stemsActive(stems)) config.stems = stems;
  const denoise = enabledPlugin(audio, 'korvel.audio.denoise')?.denoise;
  if (denoise && denoiseActive(denoise)) config.denoise = denoise;
  return Object.keys(config).length > 1 ? { path, config } : undefined;
}

/** Identical requests share one job: the requests keyed by their JSON, with the clips that need each. */
export function groupAudioRequests(
  requests: readonly { readonly clipId: string; readonly request: AudioProcessingRequest }[],
): ReadonlyMap<string, { readonly request: AudioProcessingRequest; readonly clipIds: readonly string[] }> {
  const groups = new Map<string, { request: AudioProcessingRequest; clipIds: string[] }>();
  for (const { clipId, request } of requests) {
    const key = JSON.stringify(request);
    const group = groups.get(key) ?? { request, clipIds: [] };
    group.clipIds.push(clipId);
    groups.set(key, group);
  }
  return groups;
}

export type TimeDisplayMode = 'seconds' | 'timecode';

function secondsPart(seconds: number, decimals: number, pad: boolean): string {
  const fixed = seconds.toFixed(decimals);
  const text = fixed.includes('.') ? fixed.replace(/0+$/, '').replace(/\.$/, '') : fixed;
  return pad && seconds < 10 ? `0${text}` : text;
}

/** A frame count as Chinese time text: "3秒", "3分00秒", "1時02分05秒"; negative counts get "−". */
export function formatTimeText(frames: number, fps: number, decimals = 2): string {
  const sign = frames < 0 ? MINUS : '';
  const total = Math.abs(frames) / Math.max(1, fps);
  if (total < 60) return `${sign}${secondsPart(total, decimals, false)}秒`;
  const hours = Math.floor(total / 3600);
  const minutes = Math.floor((total % 3600) / 60);
  const seconds = total - hours * 3600 - minutes * 60;
  const rest = `${secondsPart(seconds, decimals, true)}秒`;
  return hours > 0 ? `${sign}${hours}時${String(minutes).padStart(2, '0')}分${rest}` : `${sign}${minutes}分${rest}`;
}
