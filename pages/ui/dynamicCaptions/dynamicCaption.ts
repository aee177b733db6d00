// Dynamic captions: a caption that highlights its words in time with speech, word by word, phrase
// by phrase, as a karaoke colour sweep, or by revealing words as they are spoken. Timings come from
// alignment to the audio when the clip has them and are estimated from character counts otherwise.
import { isRecord } from '../../../project/ui/model/records.ts';
import { lenient } from '../../../project/ui/model/text/coerce.ts';

export const DYNAMIC_CAPTION_MODES = [
  ['off', '關閉'],
  ['word', '逐字高亮'],
  ['phrase', '逐句節奏'],
  ['karaoke', '卡拉 OK 掃色'],
  ['reveal', '逐字出現'],
] as const;
export type DynamicCaptionMode = (typeof DYNAMIC_CAPTION_MODES)[number][0];

export const FOLLOW_MOTIONS = [
  ['off', '不移動'],
  ['lift', '輕抬'],
  ['bounce', '彈跳'],
  ['sway', '左右擺動'],
] as const;
export type FollowMotion = (typeof FOLLOW_MOTIONS)[number][0];

export const ACTIVE_ANIMATIONS = [
  ['highlight', '純高亮'],
  ['pop', '彈出縮放'],
  ['bounce', '節拍跳動'],
  ['slide', '向上滑入'],
] as const;
export type ActiveAnimation = (typeof ACTIVE_ANIMATIONS)[number][0];

/** One aligned word or phrase: a range of the caption text and the frames it is spoken in. */
export interface CaptionTiming {
  readonly id: string;
  readonly startOffset: number;
  readonly endOffset: number;
  readonly startFrame: number;
  readonly endFrame: number;
}

export interface DynamicCaption {
  readonly mode: DynamicCaptionMode;
  readonly followMotion: FollowMotion;
  readonly followMotionAmount: number;
  readonly colorMode: 'base' | 'custom';
  readonly timingSource?: unknown;
  readonly unreadColor: string;
  readonly readColor: string;
  readonly followScaleMode: 'off' | 'read' | 'active';
  readonly followScale: number;
  readonly timedText?: string;
  readonly highlightColor: string;
  readonly keywordColor: string;
  readonly inactiveOpacity: number;
  readonly phraseSize: number;
  readonly activeAnimation: ActiveAnimation;
  readonly animationIntensity: number;
  readonly keywords: readonly string[];
  readonly timings?: readonly CaptionTiming[];
}

export interface CaptionSegment {
  readonly id: string;
  readonly startOffset: number;
  readonly endOffset: number;
  readonly startFrame: number;
  readonly endFrame: number;
  readonly text: string;
  readonly active: boolean;
}

export interface CaptionSegmentsAt {
  readonly activeSegmentId?: string;
  readonly activeProgress: number;
  readonly segments: readonly CaptionSegment[];
}

/** A text run of the caption (a range with its own partial style). */
export interface DynamicCaptionRun {
  readonly id: string;
  readonly startOffset: number;
  readonly endOffset: number;
  readonly label: string;
  readonly style: { readonly [key: string]: string | number };
}

/** Inline CSS of one drawn character. */
export type CharCss = { readonly [key: string]: string | number | undefined };
export type KaraokeCharStyle = (offset: number, character: string, style: CharCss) => CharCss;

const MAX_KEYWORDS = 20;
const HEX6 = /^#[0-9a-fA-F]{6}$/;

function pick<T extends string>(value: unknown, table: readonly (readonly [T, string])[], fallback: T): T {
  return table.some(([key]) => key === value) ? (value as T) : fallback;
}

function hex(value: unknown, fallback: string): string {
  const trimmed = typeof value === 'string' ? value.trim() : '';
  return HEX6.test(trimmed) ? trimmed.toUpperCase() : fallback;
}

function finiteNumber(value: unknown): number | undefined {
  const number = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : Number.NaN;
  return Number.isFinite(number) ? number : undefined;
}

function normalizeKeywords(value: unknown): readonly string[] {
  if (!Array.isArray(value)) return [];
  const keywords: string[] = [];
  for (const entry of value) {
    const keyword = typeof entry === 'string' ? entry.trim() : '';
    if (keyword !== '' && !keywords.includes(keyword)) keywords.push(keyword);
    if (keywords.length >= MAX_KEYWORDS) break;
  }
  return keywords;
}

function normalizeTimings(text: string, value: unknown): readonly CaptionTiming[] {
  if (!Array.isArray(value)) return [];
  const timings: CaptionTiming[] = [];
  value.forEach((entry, index) => {
    if (!isRecord(entry)) return;
    const start = Math.min(text.length, Math.max(0, Math.round(finiteNumber(entry.startOffset) ?? 0)));
    const end = Math.min(text.length, Math.max(start, Math.round(finiteNumber(entry.endOffset) ?? start)));
    if (end <= start) return;
    const startFrame = Math.max(0, Math.round(finiteNumber(entry.startFrame) ?? 0));
    const endValue = finiteNumber(entry.endFrame);
    const endFrame = Math.max(startFrame + 1, endValue === undefined ? startFrame + 1 : Math.round(endValue));
    const id = typeof entry.id === 'string' && entry.id !== '' ? entry.id : `caption_timing_${index + 1}`;
    timings.push({ id, startOffset: start, endOffset: end, startFrame, endFrame });
  });
  return timings;
}

/** The caption settings with every field in range; timings made for another text are dropped. */
export function normalizeDynamicCaption(text: string, value: unknown): DynamicCaption {
  const stored = isRecord(value) ? value : {};
  const highlightColor = hex(stored.highlightColor, '#FFE45C');
  const amount = finiteNumber(stored.followMotionAmount);
  const scale = finiteNumber(stored.followScale);
  const timedText = typeof stored.timedText === 'string' ? stored.timedText : undefined;
  const timings = timedText !== undefined && timedText !== text ? [] : normalizeTimings(text, stored.timings);
  return {
    mode: pick(stored.mode, DYNAMIC_CAPTION_MODES, 'off'),
    followMotion: pick(stored.followMotion, FOLLOW_MOTIONS, 'off'),
    followMotionAmount: amount === undefined ? 100 : Math.max(0, amount),
    colorMode: stored.colorMode === 'base' ? 'base' : 'custom',
    ...(stored.timingSource === undefined || stored.timingSource === null ? {} : { timingSource: stored.timingSource }),
    unreadColor: hex(stored.unreadColor, '#FFFFFF'),
    readColor: hex(stored.readColor, highlightColor),
    followScaleMode: stored.followScaleMode === 'read' || stored.followScaleMode === 'active' ? stored.followScaleMode : 'off',
    followScale: scale === undefined ? 1.12 : Math.max(1, scale),
    ...(timedText === undefined ? {} : { timedText }),
    highlightColor,
    keywordColor: hex(stored.keywordColor, '#42D1B6'),
    inactiveOpacity: lenient(stored.inactiveOpacity, 0.15, 0.95, 0.5),
    phraseSize: Math.round(lenient(stored.phraseSize, 2, 12, 4)),
    activeAnimation: pick(stored.activeAnimation, ACTIVE_ANIMATIONS, 'highlight'),
    animationIntensity: Math.round(lenient(stored.animationIntensity, 20, 100, 70)),
    keywords: normalizeKeywords(stored.keywords),
    ...(timings.length === 0 ? {} : { timings }),
  };
}

interface Token {
  readonly start: number;
  readonly end: number;
}

const KANA_HAN = /[\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}]/u;
const LETTER_OR_DIGIT = /[\p{L}\p{N}]/u;
const JOINERS = "'’_-";
const SPACE = /\s/u;
const TRAILING = '，。！？；：、,.!?;:）)】》」』…';
const PHRASE_END = /[，。！？；：,.!?;:]\s*$/u;

const isWordCharacter = (character: string | undefined): boolean => character !== undefined && LETTER_OR_DIGIT.test(character) && !KANA_HAN.test(character);

/** Words of a caption: one Han or kana character, a run of letters and digits, or any other mark; closing punctuation joins the word before it. */
export function captionTokens(text: string): readonly Token[] {
  const characters = Array.from(text);
  const tokens: Token[] = [];
  let offset = 0;
  let index = 0;
  while (index < characters.length) {
    const character = characters[index];
    const start = offset;
    index += 1;
    offset += character.length;
    if (SPACE.test(character)) continue;
    if (!KANA_HAN.test(character) && isWordCharacter(character)) {
      // Letters and digits, joined by an apostrophe, underscore or hyphen to more of them.
      for (;;) {
        if (isWordCharacter(characters[index])) {
          offset += characters[index].length;
          index += 1;
        } else if (JOINERS.includes(characters[index] ?? '\u0000') && isWordCharacter(characters[index + 1])) {
          offset += characters[index].length;
          index += 1;
        } else {
          break;
        }
      }
    }
    if (tokens.length > 0 && offset - start === character.length && TRAILING.includes(character)) {
      tokens[tokens.length - 1] = { start: tokens[tokens.length - 1].start, end: offset };
    } else {
      tokens.push({ start, end: offset });
    }
  }
  return tokens;
}

function phrases(text: string, tokens: readonly Token[], size: number): readonly Token[] {
  const grouped: Token[] = [];
  let first: number | undefined;
  let count = 0;
  tokens.forEach((token, index) => {
    first ??= token.start;
    count += 1;
    if (count >= size || PHRASE_END.test(text.slice(token.start, token.end)) || index === tokens.length - 1) {
      grouped.push({ start: first, end: token.end });
      first = undefined;
      count = 0;
    }
  });
  return grouped;
}

const visibleCount = (text: string): number => Array.from(text).filter((character) => !SPACE.test(character)).length;
const clamp01 = (value: number): number => Math.min(1, Math.max(0, value));

/** A segment as remembered: not active until a frame makes it so. */
type TimedSegment = CaptionSegment;

// A caption is segmented again on every frame it is drawn, while its segments depend only on the
// text, the settings and the duration: remembered per settings record.
const segmentMemo = new WeakMap<object, Map<string, readonly TimedSegment[]>>();

function rememberedSegments(text: string, caption: DynamicCaption, span: number, stored: unknown): readonly TimedSegment[] {
  if (!isRecord(stored)) return segmentsOf(text, caption, span);
  let byText = segmentMemo.get(stored);
  if (!byText) {
    byText = new Map();
    segmentMemo.set(stored, byText);
  }
  const key = `${span}\u0000${text}`;
  let segments = byText.get(key);
  if (!segments) {
    if (byText.size >= 8) byText.clear();
    segments = segmentsOf(text, caption, span);
    byText.set(key, segments);
  }
  return segments;
}

function segmentsOf(text: string, caption: DynamicCaption, span: number): readonly TimedSegment[] {
  const timings = caption.timings ?? [];
  if ((caption.mode === 'karaoke' || caption.mode === 'reveal') && timings.length > 0) {
    return timings.map((timing) => ({
      id: timing.id,
      startOffset: timing.startOffset,
      endOffset: timing.endOffset,
      startFrame: Math.min(span, timing.startFrame),
      endFrame: Math.min(span, timing.endFrame),
      text: text.slice(timing.startOffset, timing.endOffset),
      active: false,
    }));
  }
  const tokens = captionTokens(text);
  const ranges = caption.mode === 'phrase' ? phrases(text, tokens, caption.phraseSize) : tokens;
  const weights = ranges.map((range) => Math.max(1, visibleCount(text.slice(range.start, range.end))));
  const total = weights.reduce((sum, weight) => sum + weight, 0);
  let before = 0;
  return ranges.map((range, index) => {
    const estimateStart = Math.floor((before / total) * span);
    before += weights[index];
    const estimateEnd = index === ranges.length - 1 ? span : Math.max(1, Math.ceil((before / total) * span));
    const covering = timings.filter((timing) => timing.startOffset < range.end && timing.endOffset > range.start);
    const timed = covering.length > 0;
    return {
      id: `dynamic_segment_${index + 1}`,
      startOffset: range.start,
      endOffset: range.end,
      startFrame: timed ? Math.max(0, Math.min(...covering.map((timing) => timing.startFrame))) : estimateStart,
      endFrame: timed ? Math.min(span, Math.max(...covering.map((timing) => timing.endFrame))) : estimateEnd,
      text: text.slice(range.start, range.end),
      active: false,
    };
  });
}

/** The caption's segments at a frame of the clip, which one is being spoken, and how far into it. */
export function captionSegmentsAt(text: string, value: unknown, frame: number, durationFrames: number): CaptionSegmentsAt {
  const caption = normalizeDynamicCaption(text, value);
  if (caption.mode === 'off' || text.trim() === '') return { activeProgress: 0, segments: [] };
  const span = Math.max(1, Math.round(Number.isFinite(durationFrames) ? durationFrames : 1));
  const current = Math.min(span - 1, Math.max(0, Math.round(Number.isFinite(frame) ? frame : 0)));
  const timed = rememberedSegments(text, caption, span, value);
  const activeIndex = timed.findIndex((segment) => segment.startFrame <= current && current < segment.endFrame);
  if (activeIndex < 0) return { activeProgress: 0, segments: timed };
  const active = { ...timed[activeIndex], active: true };
  const segments = timed.slice();
  segments[activeIndex] = active;
  return {
    activeSegmentId: active.id,
    activeProgress: clamp01((current - active.startFrame) / Math.max(1, active.endFrame - active.startFrame)),
    segments,
  };
}

/** The segments of the karaoke mode, for timing editors. */
export function karaokeSegments(text: string, value: unknown, durationFrames: number): readonly CaptionSegment[] {
  return captionSegmentsAt(text, { ...(isRecord(value) ? value : {}), mode: 'karaoke' }, 0, durationFrames).segments;
}

const round4 = (value: number): number => {
  const rounded = Math.round(value * 10000) / 10000;
  return rounded === 0 ? 0 : rounded;
};
const ease = (x: number): number => 1 - (1 - clamp01(x)) ** 3;
const lerp = (a: number, b: number, t: number): number => a + (b - a) * t;
const clampSize = (size: number): number => Math.min(2000, Math.max(8, size));

/** The extra style the active word gets from its animation at progress p. */
export function activeAnimationStyle(caption: DynamicCaption, progress: number, fontSize: number): { readonly [key: string]: number } {
  const r = Math.min(100, Math.max(20, caption.animationIntensity)) / 100;
  const p = progress;
  const F = Number.isFinite(fontSize) ? clampSize(fontSize) : 200;
  switch (caption.activeAnimation) {
    case 'pop': {
      const u = Math.min(1, p / 0.5);
      const k = u < 0.58 ? lerp(0.78, 1 + 0.16 * r, ease(u / 0.58)) : lerp(1 + 0.16 * r, 1, ease((u - 0.58) / 0.42));
      return { fontSize: round4(clampSize(F * k)), opacity: round4(lerp(0.35, 1, Math.min(1, p / 0.22))) };
    }
    case 'bounce': {
      const u = Math.min(1, p / 0.72);
      const k = Math.abs(Math.sin(2.5 * Math.PI * u)) * (1 - u);
      return { fontSize: round4(clampSize(F * (1 + 0.13 * k * r))), baselineOffset: round4(F * k * 0.2 * r) };
    }
    case 'slide': {
      const u = ease(Math.min(1, p / 0.46));
      return { baselineOffset: round4(-F * 0.55 * r * (1 - u)), opacity: round4(lerp(0.25, 1, u)) };
    }
    default:
      return {};
  }
}

function keywordRanges(text: string, keywords: readonly string[]): readonly Token[] {
  const lower = text.toLowerCase();
  const ranges: Token[] = [];
  for (const keyword of keywords) {
    const needle = keyword.toLowerCase();
    for (let at = lower.indexOf(needle); at >= 0; at = lower.indexOf(needle, at + needle.length)) ranges.push({ start: at, end: at + needle.length });
  }
  return ranges.sort((a, b) => a.start - b.start || a.end - b.end);
}

/** The runs word and phrase modes lay over the caption at a frame: dimmed text, keywords, and the active segment. */
export function dynamicCaptionRuns(text: string, value: unknown, frame: number, durationFrames: number, fontSize = 32): readonly DynamicCaptionRun[] {
  const caption = normalizeDynamicCaption(text, value);
  if ((caption.mode !== 'word' && caption.mode !== 'phrase') || text.trim() === '') return [];
  const custom = caption.colorMode === 'custom';
  const runs: DynamicCaptionRun[] = [
    { id: 'dynamic_caption_inactive', startOffset: 0, endOffset: text.length, label: '動態字幕未讀', style: { opacity: caption.inactiveOpacity } },
  ];
  keywordRanges(text, caption.keywords).forEach((range, index) => {
    runs.push({
      id: `dynamic_caption_keyword_${index + 1}`,
      startOffset: range.start,
      endOffset: range.end,
      label: '關鍵詞',
      style: { opacity: 1, ...(custom ? { color: caption.keywordColor, fontWeight: '900' } : {}) },
    });
  });
  const state = captionSegmentsAt(text, value, frame, durationFrames);
  const active = state.segments.find((segment) => segment.id === state.activeSegmentId);
  if (active) {
    runs.push({
      id: `dynamic_caption_active_${active.id}`,
      startOffset: active.startOffset,
      endOffset: active.endOffset,
      label: DYNAMIC_CAPTION_MODES.find(([mode]) => mode === caption.mode)![1],
      style: { opacity: 1, ...(custom ? { color: caption.highlightColor } : {}), ...activeAnimationStyle(caption, state.activeProgress, fontSize) },
    });
  }
  return runs;
}

interface CharWindow {
  readonly segment: TimedSegment;
  /** Visible characters of the segment, and how many come before this one. */
  readonly count: number;
  readonly before: number;
}

const windowMemo = new WeakMap<readonly TimedSegment[], ReadonlyMap<number, CharWindow>>();

function rememberedWindows(segments: readonly TimedSegment[]): ReadonlyMap<number, CharWindow> {
  let windows = windowMemo.get(segments);
  if (!windows) {
    windows = charWindows(segments);
    windowMemo.set(segments, windows);
  }
  return windows;
}

function charWindows(segments: readonly TimedSegment[]): ReadonlyMap<number, CharWindow> {
  const windows = new Map<number, CharWindow>();
  for (const segment of segments) {
    const count = visibleCount(segment.text);
    let before = 0;
    let offset = segment.startOffset;
    for (const character of segment.text) {
      if (!SPACE.test(character) && !windows.has(offset)) {
        windows.set(offset, { segment, count, before });
        before += 1;
      }
      offset += character.length;
    }
  }
  return windows;
}

function withTransform(style: CharCss, transform: string, prepend: boolean): CharCss {
  const own = typeof style.transform === 'string' && style.transform !== '' && style.transform !== 'none' ? style.transform : '';
  return {
    ...style,
    display: 'inline-block',
    transformOrigin: style.transformOrigin ?? '50% 80%',
    transform: own === '' ? transform : prepend ? `${transform} ${own}` : `${own} ${transform}`,
  };
}

const percent = (value: number): string => `${round4(value)}%`;

/**
 * The per-character style of the karaoke and reveal modes at a frame: the colour sweep (with colour,
 * in custom colour mode), the scale and motion that follow the spoken character, and the reveal.
 * None for the other modes.
 */
export function karaokeCharStyle(text: string, value: unknown, frame: number, durationFrames: number, withColour: boolean, fps = 30): KaraokeCharStyle | undefined {
  const caption = normalizeDynamicCaption(text, value);
  if (caption.mode !== 'karaoke' && caption.mode !== 'reveal') return undefined;
  if (text.trim() === '') return (_offset, _character, style) => style;
  const span = Math.max(1, Math.round(Number.isFinite(durationFrames) ? durationFrames : 1));
  const windows = rememberedWindows(rememberedSegments(text, caption, span, value));
  const rate = Math.max(1, Number.isFinite(fps) ? fps : 30);
  return (offset, _character, style) => {
    const place = windows.get(offset);
    if (!place) return style;
    const { segment, count, before } = place;
    const q = (segment.endFrame - segment.startFrame) / Math.max(1, count);
    const w = segment.startFrame + before * q;
    let out = style;
    if (caption.followScaleMode !== 'off' && caption.followScale !== 1) {
      const ramp = Math.max(1, Math.min(Math.max(1, q) / 3, rate * 0.08));
      const rise = clamp01((frame - w) / ramp);
      const fall = caption.followScaleMode === 'active' ? clamp01((w + q - frame) / ramp) : 1;
      const h = Math.min(rise, fall);
      out = withTransform(out, `scale(${round4(1 + (caption.followScale - 1) * h * h * (3 - 2 * h))})`, false);
    }
    if (caption.followMotion !== 'off' && caption.followMotionAmount !== 0 && w < frame && frame < w + q) {
      const u = (frame - w) / q;
      const e = Math.sin(Math.PI * u) ** 2;
      const a = caption.followMotionAmount / 100;
      const motion =
        caption.followMotion === 'sway'
          ? `rotate(${round4(Math.sin(2 * Math.PI * u) * e * 10 * a)}deg)`
          : caption.followMotion === 'lift'
            ? `translateY(${round4(-0.22 * a * e)}em)`
            : `translateY(${round4(-0.22 * a * Math.sin(2 * Math.PI * u) ** 2 * (1 - 0.4 * u))}em)`;
      out = withTransform(out, motion, true);
    }
    if (caption.mode === 'reveal') return frame < segment.startFrame ? { ...out, opacity: 0 } : out;
    if (withColour && caption.colorMode === 'custom') {
      const k = clamp01((frame - segment.startFrame) / Math.max(1, segment.endFrame - segment.startFrame));
      const fill = clamp01(k * count - before) * 100;
      const sweep = k >= 1 ? caption.readColor : caption.highlightColor;
      return {
        ...out,
        color: 'transparent',
        WebkitTextFillColor: 'transparent',
        backgroundImage: `linear-gradient(90deg, ${sweep} 0%, ${sweep} ${percent(fill)}, ${caption.unreadColor} ${percent(fill)}, ${caption.unreadColor} 100%)`,
        backgroundRepeat: 'no-repeat',
        backgroundSize: '100% 100%',
        backgroundClip: 'text',
        WebkitBackgroundClip: 'text',
      };
    }
    return out;
  };
}

/** A line for the timing editor on where the caption's timing comes from. */
export function timingStatusText(text: string, value: unknown): string {
  const stored = isRecord(value) ? value : {};
  if (typeof stored.timedText === 'string' && stored.timedText !== text) return '文字已修改，請重新校正時間';
  const caption = normalizeDynamicCaption(text, value);
  if (caption.timings) return caption.timingSource === 'asr' ? '使用聽打對齊時間，請聽音確認' : '使用已校正的字詞時間';
  return '估算節奏，尚未對齊聲音';
}

/** A recipe's caption settings applied to a clip, keeping the clip's own word timings. */
export function applyRecipeCaption(text: string, existing: unknown, recipeValue: unknown): DynamicCaption {
  const own = isRecord(existing) ? existing : {};
  const recipe = isRecord(recipeValue) ? recipeValue : {};
  return normalizeDynamicCaption(text, { ...recipe, timings: own.timings, timedText: own.timedText, timingSource: own.timingSource });
}

/** One timing moved, or its start or end dragged, kept between its neighbours; the others stay. */
export function editCaptionTiming(
  timings: readonly CaptionTiming[],
  index: number,
  handle: 'move' | 'start' | 'end',
  deltaFrames: number,
  durationFrames: number,
): readonly CaptionTiming[] {
  const timing = timings[index];
  if (!timing || !Number.isFinite(deltaFrames)) return timings;
  const previousEnd = index > 0 ? timings[index - 1].endFrame : 0;
  const nextStart = index < timings.length - 1 ? timings[index + 1].startFrame : durationFrames;
  const within = (value: number, low: number, high: number): number => Math.round(Math.max(low, Math.min(high, value)));
  let { startFrame, endFrame } = timing;
  if (handle === 'move') {
    const length = endFrame - startFrame;
    startFrame = within(startFrame + deltaFrames, previousEnd, nextStart - length);
    endFrame = startFrame + length;
  } else if (handle === 'start') {
    startFrame = within(startFrame + deltaFrames, previousEnd, endFrame - 1);
  } else {
    endFrame = within(endFrame + deltaFrames, startFrame + 1, nextStart);
  }
  if (startFrame === timing.startFrame && endFrame === timing.endFrame) return timings;
  return timings.map((entry, position) => (position === index ? { ...entry, startFrame, endFrame } : entry));
}
