// Audio plug-ins of a clip's sound: their identities, the normaliser every reader applies, the
// catalogue of sound effects with the FFmpeg chain that defines each, the vocal-separation and
// speech-denoise settings, and the gain model that turns the level and ducking plug-ins into a
// volume factor at any frame. Nothing here touches samples: the render service processes the
// effect plug-ins from their stored settings.
import type { Clip } from '../model/clip.ts';
import { clamp, isFiniteNumber, isRecord, type JsonRecord } from '../model/records.ts';

export type AudioPluginKind = 'audio-effect' | 'audio-analysis';

export interface AudioPluginEntry {
  readonly id: AudioPluginId;
  readonly kind: AudioPluginKind;
  readonly name: string;
  readonly version: 1;
  readonly latencySamples: 0;
}

export const AUDIO_PLUGIN_IDS = [
  'korvel.audio.voice',
  'korvel.audio.level',
  'korvel.audio.duck',
  'korvel.audio.tone',
  'korvel.audio.fx',
  'korvel.audio.stems',
  'korvel.audio.denoise',
] as const;
export type AudioPluginId = (typeof AUDIO_PLUGIN_IDS)[number];

const entry = (id: AudioPluginId, kind: AudioPluginKind, name: string): AudioPluginEntry => ({ id, kind, name, version: 1, latencySamples: 0 });

export const AUDIO_PLUGIN_REGISTRY: readonly AudioPluginEntry[] = [
  entry('korvel.audio.voice', 'audio-effect', '人聲清楚'),
  entry('korvel.audio.level', 'audio-analysis', '音量一致'),
  entry('korvel.audio.duck', 'audio-analysis', '配樂退後'),
  entry('korvel.audio.tone', 'audio-effect', '等化／壓縮'),
  entry('korvel.audio.fx', 'audio-effect', '聲音效果'),
  entry('korvel.audio.stems', 'audio-effect', '人聲分離'),
  entry('korvel.audio.denoise', 'audio-effect', '說話降噪'),
];

export function isAudioPluginId(value: unknown): value is AudioPluginId {
  return typeof value === 'string' && (AUDIO_PLUGIN_IDS as readonly string[]).includes(value);
}

export interface ToneSettings {
  readonly low: number;
  readonly mid: number;
  readonly high: number;
  readonly compress: number;
}
export interface FxSettings {
  readonly kind: string;
  readonly params: { readonly [key: string]: number };
}
export interface StemsSettings {
  readonly vocalsDb: number;
  readonly musicDb: number;
}
export interface DenoiseSettings {
  readonly amount: number;
}
export interface VoiceSettings {
  readonly profile: 'indoor' | 'outdoor';
  readonly amount: number;
  readonly mix: number;
}

/** One entry of a clip's `audio.plugins`, as the normaliser leaves it. */
export interface AudioPluginInstance {
  readonly id: AudioPluginId;
  readonly version: 1;
  readonly enabled: boolean;
  readonly gainDb: number;
  readonly points: readonly (readonly [number, number])[];
  readonly anchorSourceInFrame?: number;
  readonly anchorSpeed?: number;
  readonly tone?: ToneSettings;
  readonly fx?: FxSettings;
  readonly stems?: StemsSettings;
  readonly denoise?: DenoiseSettings;
  readonly voice?: VoiceSettings;
  readonly analysisKey: string;
  readonly referenceTrackId?: string;
}

export interface FxParam {
  readonly key: string;
  readonly label: string;
  readonly min: number;
  readonly max: number;
  readonly default: number;
  readonly step: number;
  readonly unit?: string;
}
export type FxGroup = 'voice' | 'space' | 'tone' | 'clean';
export interface FxKind {
  readonly kind: string;
  readonly group: FxGroup;
  readonly label: string;
  readonly params: readonly FxParam[];
}

export const AUDIO_FX_GROUPS: readonly { readonly id: FxGroup; readonly label: string }[] = [
  { id: 'voice', label: '變聲' },
  { id: 'space', label: '空間' },
  { id: 'tone', label: '音色' },
  { id: 'clean', label: '清理' },
];

const p = (key: string, label: string, min: number, max: number, def: number, step = 1, unit?: string): FxParam =>
  unit === undefined ? { key, label, min, max, default: def, step } : { key, label, min, max, default: def, step, unit };
const k = (kind: string, group: FxGroup, label: string, ...params: FxParam[]): FxKind => ({ kind, group, label, params });

export const AUDIO_FX_CATALOGUE: readonly FxKind[] = [
  k('chipmunk', 'voice', '花栗鼠', p('pitch', '升高', 3, 12, 7, 1, '半音')),
  k('deep', 'voice', '低沉', p('pitch', '降低', -8, -1, -3, 1, '半音'), p('body', '厚度', 0, 8, 3, 0.5, 'dB')),
  k('pitch', 'voice', '變調', p('semitones', '音高', -12, 12, 0, 1, '半音')),
  k('sweet', 'voice', '甜美', p('amount', '程度', 0, 100, 65, 1, '%'), p('pitch', '升高（0＝自動）', 0, 8, 0, 0.5, '半音')),
  k('robot', 'voice', '機器人', p('depth', '程度', 1, 10, 5)),
  k('megaphone', 'voice', '大聲公', p('drive', '力道', 1, 10, 5)),
  k('whisper', 'voice', '氣音', p('air', '氣音量', 1, 10, 5)),
  k('room', 'space', '房間', p('size', '大小', 0, 100, 40, 1, '%')),
  k('hall', 'space', '大廳', p('size', '大小', 0, 100, 50, 1, '%')),
  k('cathedral', 'space', '教堂', p('size', '大小', 0, 100, 55, 1, '%')),
  k('plate', 'space', '金屬板殘響', p('size', '大小', 0, 100, 40, 1, '%')),
  k('stadium', 'space', '體育場', p('size', '大小', 1, 10, 6)),
  k('echo', 'space', '回音', p('delay', '間隔', 0.05, 1, 0.25, 0.01, '秒'), p('decay', '衰減', 0.1, 0.9, 0.4, 0.05)),
  k('underwater', 'space', '水底', p('depth', '深度', 1, 10, 5)),
  k('bass', 'tone', '加重低音', p('gain', '增加', 0, 12, 5, 0.5, 'dB')),
  k('bright', 'tone', '明亮', p('gain', '增加', 0, 12, 5, 0.5, 'dB')),
  k('treble', 'tone', '加重高音', p('gain', '增加', 0, 12, 4, 0.5, 'dB')),
  k('telephone', 'tone', '電話', p('drive', '力道', 0, 10, 3)),
  k('radio', 'tone', '老收音機', p('noise', '雜訊感', 0, 100, 30, 1, '%')),
  k('vinyl', 'tone', '黑膠', p('warmth', '溫暖', 0, 10, 5)),
  k('lofi', 'tone', 'Lo-fi', p('bits', '細緻度（越小越粗）', 4, 12, 8)),
  k('distorted', 'tone', '破音', p('drive', '力道', 0, 100, 50, 1, '%')),
  k('denoise', 'clean', '降噪', p('strength', '強度', 0, 100, 50, 1, '%')),
  k('enhanceVoice', 'clean', '人聲加強', p('amount', '程度', 0, 100, 60, 1, '%')),
  k('loudness', 'clean', '響度標準化', p('target', '目標', -30, -12, -23, 0.5, 'LUFS')),
];

export function fxKindOf(kind: unknown): FxKind | undefined {
  return AUDIO_FX_CATALOGUE.find((entry) => entry.kind === kind);
}

/** The two model resources vocal separation needs, and its presets (vocals dB, other dB). */
export const STEMS_RESOURCE_IDS = ['spleeter-vocals', 'spleeter-accompaniment'] as const;
export const STEMS_PRESETS: readonly { readonly id: string; readonly label: string; readonly vocalsDb: number; readonly musicDb: number }[] = [
  { id: 'vocals-only', label: '只留人聲', vocalsDb: 0, musicDb: -60 },
  { id: 'music-only', label: '去人聲（伴奏）', vocalsDb: -60, musicDb: 0 },
  { id: 'voice-up', label: '人聲突出', vocalsDb: 3, musicDb: -8 },
  { id: 'music-down', label: '音樂小聲一點', vocalsDb: 0, musicDb: -12 },
  { id: 'music-up', label: '音樂突出', vocalsDb: -8, musicDb: 3 },
];

/** The three model resources speech denoise needs, and its presets (amount %). */
export const DENOISE_RESOURCE_IDS = ['dfn3-enc', 'dfn3-erb-dec', 'dfn3-df-dec'] as const;
export const DENOISE_PRESETS: readonly { readonly id: string; readonly label: string; readonly amount: number }[] = [
  { id: 'light', label: '輕度', amount: 40 },
  { id: 'normal', label: '一般', amount: 70 },
  { id: 'strong', label: '強力', amount: 100 },
];

const MAX_POINTS = 50000;

function round(value: number, decimals: number): number {
  const factor = 10 ** decimals;
  return Math.round(value * factor) / factor;
}

function numberOr(value: unknown, fallback: number): number {
  const number = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : Number.NaN;
  return Number.isFinite(number) ? number : fallback;
}

/** dB −12..12 in steps of 0.1 for the bands, whole percent 0..100 for compression; 0 when missing. */
export function normalizeTone(tone: unknown): ToneSettings {
  const t = isRecord(tone) ? tone : {};
  const band = (value: unknown) => round(clamp(numberOr(value, 0), -12, 12), 1);
  return { low: band(t.low), mid: band(t.mid), high: band(t.high), compress: Math.round(clamp(numberOr(t.compress, 0), 0, 100)) };
}

/** Vocals and other levels in dB −60..12, steps of 0.1; −60 is silent; 0 when missing. */
export function normalizeStems(stems: unknown): StemsSettings {
  const s = isRecord(stems) ? stems : {};
  const level = (value: unknown) => round(clamp(numberOr(value, 0), -60, 12), 1);
  return { vocalsDb: level(s.vocalsDb), musicDb: level(s.musicDb) };
}

/** Whole percent 0..100; 100 when missing. */
export function normalizeDenoise(denoise: unknown): DenoiseSettings {
  const d = isRecord(denoise) ? denoise : {};
  return { amount: Math.round(clamp(numberOr(d.amount, 100), 0, 100)) };
}

export function stemsActive(stems: StemsSettings): boolean {
  return stems.vocalsDb !== 0 || stems.musicDb !== 0;
}

export function denoiseActive(denoise: DenoiseSettings): boolean {
  return denoise.amount > 0;
}

/** Each parameter of the kind: the stored number or the default, clamped, snapped to its step. */
export function normalizeFx(fx: unknown): FxSettings | undefined {
  if (!isRecord(fx)) return undefined;
  const kind = fxKindOf(fx.kind);
  if (!kind) return undefined;
  const stored = isRecord(fx.params) ? fx.params : {};
  const params: Record<string, number> = {};
  for (const param of kind.params) {
    const value = clamp(numberOr(stored[param.key], param.default), param.min, param.max);
    params[param.key] = round(Math.round(value / param.step) * param.step, 4);
  }
  return { kind: kind.kind, params };
}

function normalizeVoice(voice: unknown): VoiceSettings {
  const v = isRecord(voice) ? voice : {};
  return {
    profile: v.profile === 'outdoor' ? 'outdoor' : 'indoor',
    amount: isFiniteNumber(v.amount) ? clamp(v.amount, 0, 100) : 40,
    mix: isFiniteNumber(v.mix) ? clamp(v.mix, 0, 1) : 1,
  };
}

function normalizePoints(stored: unknown): (readonly [number, number])[] {
  if (!Array.isArray(stored)) return [];
  const byFrame = new Map<number, number>();
  let taken = 0;
  for (const point of stored) {
    if (taken >= MAX_POINTS) break;
    if (!Array.isArray(point) || point.length !== 2 || !isFiniteNumber(point[0]) || !isFiniteNumber(point[1]) || point[0] < 0) continue;
    taken += 1;
    byFrame.set(point[0], clamp(point[1], -60, 0));
  }
  return [...byFrame.entries()].sort((a, b) => a[0] - b[0]).map(([frame, db]) => [frame, db] as const);
}

function normalizePlugin(stored: JsonRecord, id: AudioPluginId): AudioPluginInstance {
  const base: Record<string, unknown> = {
    id,
    version: 1,
    enabled: stored.enabled === true,
    gainDb: isFiniteNumber(stored.gainDb) ? clamp(stored.gainDb, -60, 24) : 0,
    points: normalizePoints(stored.points),
  };
  if (isFiniteNumber(stored.anchorSourceInFrame) && isFiniteNumber(stored.anchorSpeed) && stored.anchorSpeed > 0) {
    base.anchorSourceInFrame = stored.anchorSourceInFrame;
    base.anchorSpeed = stored.anchorSpeed;
  }
  if (id === 'korvel.audio.tone') base.tone = normalizeTone(stored.tone);
  if (id === 'korvel.audio.fx') {
    const fx = normalizeFx(stored.fx);
    if (fx) base.fx = fx;
  }
  if (id === 'korvel.audio.stems') base.stems = normalizeStems(stored.stems);
  if (id === 'korvel.audio.denoise') base.denoise = normalizeDenoise(stored.denoise);
  if (id === 'korvel.audio.voice') base.voice = normalizeVoice(stored.voice);
  base.analysisKey = typeof stored.analysisKey === 'string' ? stored.analysisKey : '';
  if (typeof stored.referenceTrackId === 'string') base.referenceTrackId = stored.referenceTrackId;
  return base as unknown as AudioPluginInstance;
}

/** A clean list: registry ids of version 1 only, the first of each id, every field checked. */
export function normalizeAudioPlugins(list: unknown): readonly AudioPluginInstance[] {
  if (!Array.isArray(list)) return [];
  const seen = new Set<string>();
  const plugins: AudioPluginInstance[] = [];
  for (const stored of list) {
    if (!isRecord(stored) || !isAudioPluginId(stored.id) || stored.version !== 1 || seen.has(stored.id)) continue;
    seen.add(stored.id);
    plugins.push(normalizePlugin(stored, stored.id));
  }
  return plugins;
}

const normalizedCache = new WeakMap<object, readonly AudioPluginInstance[]>();

/** The normalised list of a stored list, computed once per stored list object. */
export function cachedAudioPlugins(list: unknown): readonly AudioPluginInstance[] {
  if (!Array.isArray(list)) return [];
  const cached = normalizedCache.get(list);
  if (cached) return cached;
  const normalized = normalizeAudioPlugins(list);
  normalizedCache.set(list, normalized);
  return normalized;
}

// Number texts of the filter chains: rounded, trailing zeros dropped.
function decimals(value: number, places: number): string {
  return String(round(value, places) + 0);
}
const D1 = (x: number) => decimals(x, 1);
const D2 = (x: number) => decimals(x, 2);
const D4 = (x: number) => decimals(x, 4);
const D8 = (x: number) => decimals(x, 8);
const INT = (x: number) => String(Math.round(x) + 0);

function pitchFilters(semitones: number): string[] {
  const r = 2 ** (semitones / 12);
  return [`asetrate=${D4(48000 * r)}`, 'aresample=48000', `atempo=${D8(1 / r)}`];
}

function echoFilter(delays: readonly number[], decays: readonly number[], scale: number, gainIn: number, gainOut: number): string {
  return `aecho=${gainIn}:${gainOut}:${delays.map((delay) => INT(delay * scale)).join('|')}:${decays.join('|')}`;
}

const LIMIT_94 = 'alimiter=limit=0.94';
const LIMIT_95 = 'alimiter=limit=0.95';

/** The FFmpeg audio filters that make the effect; empty for an unknown kind or an effect that changes nothing. */
export function fxFilterChain(fx: unknown): readonly string[] {
  const normalized = normalizeFx(fx);
  if (!normalized) return [];
  const v = normalized.params;
  const at = (key: string) => v[key] ?? 0;
  switch (normalized.kind) {
    case 'chipmunk':
      return [...pitchFilters(at('pitch')), 'highpass=f=120', LIMIT_94];
    case 'deep':
      return [
        ...pitchFilters(at('pitch')),
        'highpass=f=55',
        `equalizer=f=140:t=q:w=1.0:g=${D2(at('body'))}`,
        'equalizer=f=2600:t=q:w=0.9:g=-1.2',
        'alimiter=limit=0.94:attack=5:release=60',
      ];
    case 'pitch':
      return at('semitones') === 0 ? [] : [...pitchFilters(at('semitones')), LIMIT_95];
    case 'sweet': {
      const a = at('amount') / 100;
      const pitch = at('pitch') > 0 ? at('pitch') : 1.2 + 3.8 * a;
      return [
        ...pitchFilters(pitch),
        'highpass=f=110',
        `equalizer=f=3200:t=q:w=1.2:g=${D2(1 + 3 * a)}`,
        `equalizer=f=9000:t=q:w=1.0:g=${D2(1 + 2.5 * a)}`,
        `acompressor=threshold=${D2(0.4 - 0.15 * a)}:ratio=${D1(2 + a)}:attack=10:release=120`,
        LIMIT_94,
      ];
    }
    case 'robot':
      return [`aphaser=type=t:speed=${D2(0.4 + (at('depth') / 10) * 1.6)}:decay=0.6`, 'flanger=delay=2:depth=4:speed=0.8', 'equalizer=f=1800:t=q:w=1.2:g=3', LIMIT_94];
    case 'megaphone':
      return ['highpass=f=550', 'lowpass=f=2800', `equalizer=f=1600:t=q:w=2.0:g=${D2(3 + 0.8 * at('drive'))}`, 'alimiter=limit=0.88'];
    case 'whisper':
      return [
        'highpass=f=500',
        `equalizer=f=3200:t=q:w=1.4:g=${D2(2 + 0.6 * at('air'))}`,
        `equalizer=f=7500:t=q:w=1.2:g=${D2(1 + 0.5 * at('air'))}`,
        'alimiter=limit=0.92',
      ];
    case 'room':
      return [echoFilter([23, 41, 67, 97], [0.32, 0.24, 0.17, 0.11], 0.4 + (at('size') / 100) * 1.6, 0.8, 0.88)];
    case 'hall':
      return [echoFilter([60, 110, 180, 270], [0.5, 0.4, 0.3, 0.2], 0.5 + (at('size') / 100) * 1.5, 0.8, 0.85)];
    case 'cathedral':
      return [echoFilter([120, 230, 390, 600], [0.6, 0.5, 0.4, 0.3], 0.5 + (at('size') / 100) * 1.5, 0.8, 0.9)];
    case 'plate':
      return [echoFilter([8, 17, 29, 43], [0.45, 0.35, 0.25, 0.15], 0.5 + (at('size') / 100) * 1.5, 0.8, 0.9)];
    case 'stadium':
      return [`aecho=0.8:0.88:${INT(120 + 18 * at('size'))}|${INT(240 + 36 * at('size'))}:0.45|0.28`, 'lowpass=f=6500'];
    case 'echo':
      return [`aecho=0.8:0.85:${INT(at('delay') * 1000)}:${D2(at('decay'))}`];
    case 'underwater':
      return [`lowpass=f=${D1(800 - 40 * at('depth'))}`, `equalizer=f=200:t=q:w=2.0:g=${D2(2 + 0.3 * at('depth'))}`, 'alimiter=limit=0.92'];
    case 'bass':
      return at('gain') === 0 ? [] : [`bass=g=${D2(at('gain'))}:f=110:w=0.6`, LIMIT_95];
    case 'bright':
      return at('gain') === 0 ? [] : [`treble=g=${D2(at('gain'))}:f=6000:w=0.8`, LIMIT_95];
    case 'treble':
      return at('gain') === 0 ? [] : [`treble=g=${D2(at('gain'))}:f=9000:w=0.7`, LIMIT_95];
    case 'telephone':
      return ['highpass=f=400', 'lowpass=f=3400', `equalizer=f=1600:t=q:w=1.4:g=${D2(3 + at('drive') / 2)}`, 'alimiter=limit=0.92'];
    case 'radio':
      return ['highpass=f=300', 'lowpass=f=3400', `acrusher=bits=${INT(16 - (at('noise') / 100) * 12)}:mode=log:mix=0.6`, 'alimiter=limit=0.9'];
    case 'vinyl':
      return ['highpass=f=250', 'lowpass=f=5000', `equalizer=f=1200:t=q:w=1.5:g=${D2(2 + 0.4 * at('warmth'))}`, LIMIT_95];
    case 'lofi':
      return ['lowpass=f=3200', `acrusher=bits=${INT(at('bits'))}:mode=log:mix=0.8`, 'alimiter=limit=0.9'];
    case 'distorted':
      return at('drive') === 0
        ? []
        : [`volume=${D2(1 + (at('drive') / 100) * 7)}`, `acrusher=bits=6:mode=lin:mix=${D2((at('drive') / 100) * 0.7)}`, 'alimiter=limit=0.85:level=false'];
    case 'denoise':
      return at('strength') === 0 ? [] : [`afftdn=nf=${D1(-20 - (at('strength') / 100) * 30)}:nr=${D1(6 + (at('strength') / 100) * 30)}`];
    case 'enhanceVoice': {
      const a = at('amount') / 100;
      return at('amount') === 0
        ? []
        : [
            'highpass=f=80',
            `afftdn=nf=${D1(-25 - a * 20)}:nr=${D1(6 + a * 18)}`,
            `deesser=i=${D2(a * 0.5)}`,
            `acompressor=threshold=${D2(0.5 - a * 0.3)}:ratio=${D1(2 + a * 2)}:attack=15:release=120`,
            LIMIT_95,
          ];
    }
    case 'loudness':
      return [`loudnorm=I=${D1(at('target'))}:TP=-1.5:LRA=11`, 'aresample=48000'];
    default:
      return [];
  }
}

function paramText(param: FxParam, value: number): string {
  return `${param.label} ${value}${param.unit === undefined ? '' : ` ${param.unit}`}`;
}

/** "回音 · 間隔 0.25 秒 · 衰減 0.4": the effect's label and each parameter with its unit. */
export function fxSummary(fx: unknown): string {
  const normalized = normalizeFx(fx);
  const kind = normalized && fxKindOf(normalized.kind);
  if (!normalized || !kind) return '';
  return [kind.label, ...kind.params.map((param) => paramText(param, normalized.params[param.key] ?? param.default))].join(' · ');
}

function stemLevelText(db: number): string {
  if (db <= -60) return '靜音';
  return `${db > 0 ? '+' : ''}${db} dB`;
}

/** "人聲突出 · 人聲 +3 dB · 其他 -8 dB". */
export function stemsSummary(stems: unknown): string {
  const s = normalizeStems(stems);
  const preset = STEMS_PRESETS.find((entry) => entry.vocalsDb === s.vocalsDb && entry.musicDb === s.musicDb);
  return `${preset ? `${preset.label} · ` : ''}人聲 ${stemLevelText(s.vocalsDb)} · 其他 ${stemLevelText(s.musicDb)}`;
}

/** "說話降噪 一般 · 70%". */
export function denoiseSummary(denoise: unknown): string {
  const d = normalizeDenoise(denoise);
  const preset = DENOISE_PRESETS.find((entry) => entry.amount === d.amount);
  return `說話降噪 ${preset ? `${preset.label} · ` : ''}${d.amount}%`;
}

/** Level in dB that a plug-in gives at a frame of its curve: the level plug-in its gain, the ducking plug-in its curve. */
export function pluginGainDbAt(plugin: AudioPluginInstance, frame: number): number {
  if (plugin.id === 'korvel.audio.level') return plugin.gainDb;
  if (plugin.id !== 'korvel.audio.duck') return 0;
  const points = plugin.points;
  if (points.length === 0) return 0;
  const first = points[0]!;
  const last = points[points.length - 1]!;
  if (frame <= first[0]) return first[1];
  if (frame >= last[0]) return last[1];
  let low = 0;
  let high = points.length - 1;
  while (high - low > 1) {
    const middle = (low + high) >> 1;
    if (points[middle]![0] <= frame) low = middle;
    else high = middle;
  }
  const [f0, d0] = points[low]!;
  const [f1, d1] = points[high]!;
  return d0 + ((d1 - d0) * (frame - f0)) / (f1 - f0);
}

type AnchorClip = Pick<Clip, 'sourceInFrame' | 'speed'>;

function anchoredFrame(plugin: AudioPluginInstance, frame: number, clip: AnchorClip | undefined): number {
  if (!clip || plugin.anchorSourceInFrame === undefined || plugin.anchorSpeed === undefined) return frame;
  const speed = isFiniteNumber(clip.speed) ? clip.speed : 1;
  const sourceIn = isFiniteNumber(clip.sourceInFrame) ? clip.sourceInFrame : 0;
  return (sourceIn + frame * speed - plugin.anchorSourceInFrame) / plugin.anchorSpeed;
}

/** Sum in dB of the enabled plug-ins' levels at a clip frame (frames from the clip's timeline start). */
export function audioPluginGainDb(plugins: unknown, frame: number, clip?: AnchorClip): number {
  const t = Math.max(0, Number.isFinite(frame) ? frame : 0);
  let sum = 0;
  for (const plugin of cachedAudioPlugins(plugins)) if (plugin.enabled) sum += pluginGainDbAt(plugin, anchoredFrame(plugin, t, clip));
  return sum;
}

/** Volume factor of the plug-ins at a clip frame: 10^(summed dB ÷ 20). */
export function audioPluginGainFactor(plugins: unknown, frame: number, clip?: AnchorClip): number {
  return 10 ** (audioPluginGainDb(plugins, frame, clip) / 20);
}

/** The plug-ins stored on a clip's sound. */
export function clipAudioPlugins(clip: { readonly audio?: unknown }): readonly AudioPluginInstance[] {
  return isRecord(clip.audio) ? cachedAudioPlugins(clip.audio.plugins) : [];
}

/**
 * The clip with the plug-in put on its sound, replacing one of the same id; volume 1 and pan 0 fill
 * in. Putting on voice clean-up switches the older noise reduction off, so it is not done twice.
 */
export function setClipAudioPlugin<C extends Clip>(clip: C, plugin: AudioPluginInstance): C {
  const audio = isRecord(clip.audio) ? clip.audio : {};
  const stored = Array.isArray(audio.plugins) ? audio.plugins : [];
  const next: Record<string, unknown> = {
    ...audio,
    volume: isFiniteNumber(audio.volume) ? audio.volume : 1,
    pan: isFiniteNumber(audio.pan) ? audio.pan : 0,
    plugins: [...stored.filter((entry) => !(isRecord(entry) && entry.id === plugin.id)), plugin],
  };
  if (plugin.id === 'korvel.audio.voice' && Array.isArray(audio.effects)) {
    next.effects = audio.effects.map((effect) => (isRecord(effect) && effect.type === 'noise_reduction' ? { ...effect, enabled: false } : effect));
  }
  return { ...clip, audio: next };
}

/** The clip without any plug-in of that id on its sound. */
export function removeClipAudioPlugin<C extends Clip>(clip: C, id: AudioPluginId): C {
  const audio = isRecord(clip.audio) ? clip.audio : {};
  const stored = Array.isArray(audio.plugins) ? audio.plugins : [];
  return { ...clip, audio: { ...audio, plugins: stored.filter((entry) => !(isRecord(entry) && entry.id === id)) } };
}

/** A fresh plug-in record of an id with the given settings. */
export function makeAudioPlugin(id: AudioPluginId, settings: Partial<AudioPluginInstance> = {}): AudioPluginInstance {
  return normalizeAudioPlugins([{ id, version: 1, enabled: true, gainDb: 0, points: [], analysisKey: '', ...settings }])[0]!;
}
