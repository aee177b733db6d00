// Times the state of many title clips at one frame: each clip's drawn style and transform, its text
// animation with every character's per-unit state asked once, its caption layout, and its dynamic
// caption runs or karaoke character styles. The same code runs in Node and in the browser (bundled
// once per target), so it uses nothing but the language, `performance` and, where there is one, the
// page's canvas for text measurement.
import type { Clip } from '../../project/ui/model/clip.ts';
import { clipTransformAt, textStyleAt } from '../../pages/ui/clipState/index.ts';
import { dynamicCaptionRuns, karaokeCharStyle } from '../../pages/ui/dynamicCaptions/index.ts';
import { layoutCaption, measureChars, measureTextBox } from '../../pages/ui/textLayout/index.ts';
import { textMotionAt } from '../../pages/ui/textMotion/index.ts';
import { normalizeTextStyle } from '../../project/ui/model/text/textStyle.ts';

export interface Timing {
  readonly medianMs: number;
  readonly minMs: number;
  readonly maxMs: number;
  readonly runs: number;
}

export interface TextStateBenchOptions {
  readonly clipCount: number;
  readonly seed: number;
  readonly warmUpRuns: number;
  readonly runs: number;
}

export interface TextStateBenchResult {
  readonly clipCount: number;
  readonly frame: number;
  /** Style, transform, motion with per-character states, caption layout and dynamic captions. */
  readonly state: Timing;
  /** The same, plus each clip's text box measured with the environment's text metrics (uncached). */
  readonly stateAndMeasure: Timing;
  /** `structuredClone` of the clips: the floor for any full pass over them. */
  readonly clone: Timing;
  /** A check of the work, so that a broken state shows as a warning instead of a fast figure. */
  readonly problems: readonly string[];
}

const FRAME = 45;
const TEXTS = [
  '今天一起學剪輯',
  '三個小技巧讓影片更好看',
  'Subscribe now!',
  '這一段真的太好笑了哈哈哈',
  'AI 幫你自動上字幕',
  '重點提醒',
  '第一步：匯入素材，第二步：剪掉空白',
];
const ENTERS = ['fadeIn', 'typewriter', 'popIn', 'slideInUp', 'stampIn', 'blurIn', 'lightWipeIn'];
const EXITS = ['fadeOut', 'zoomOut', 'spinOut', 'flickerOut'];
const LOOPS = ['pulse', 'float', 'sway', 'breathe', 'neon', 'jitter', 'heartbeat', 'bounce', 'twinkle'];
const UNITS = [undefined, 'char', 'word', 'line'];
const CAPTIONS = ['off', 'word', 'phrase', 'karaoke', 'reveal'];

/** A small fixed pseudo-random sequence, so every run times the same clips. */
function random(seed: number): () => number {
  let state = seed >>> 0 || 1;
  return () => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

export function generateTitleClips(count: number, seed: number): readonly Clip[] {
  const next = random(seed);
  const pick = <T>(list: readonly T[]): T => list[Math.floor(next() * list.length)];
  return Array.from({ length: count }, (_, index): Clip => {
    const text = pick(TEXTS);
    const unit = pick(UNITS);
    return {
      id: `clip_title_${index}`,
      assetId: `asset_text_${index}`,
      trackId: 'v2',
      timelineStartFrame: Math.floor(next() * 40),
      sourceInFrame: 0,
      sourceOutFrame: 60 + Math.floor(next() * 120),
      label: text,
      text,
      source: 'user',
      textStyle: normalizeTextStyle({
        fontFamily: 'PingFang TC',
        fontSize: 48 + Math.floor(next() * 120),
        fontWeight: '800',
        color: '#FFFFFF',
        strokes: [{ id: 'stroke_1', enabled: true, color: '#000000', width: 6 }],
        xPercent: 50,
        yPercent: 70 + next() * 29,
        widthPercent: 60 + next() * 40,
        captionLayout: { enabled: next() < 0.7, avoidOrphans: next() < 0.3 },
      }),
      enterAnimation: {
        enabled: next() < 0.8,
        type: pick(ENTERS),
        duration: 0.3 + next(),
        easing: 'easeOutCubic',
        ...(unit ? { unit, stagger: next() < 0.5 ? 0.05 : undefined } : {}),
      },
      exitAnimation: { enabled: next() < 0.5, type: pick(EXITS), duration: 0.4 },
      loopAnimation: { enabled: next() < 0.5, type: pick(LOOPS), duration: 1.6, intensity: 60, ...(next() < 0.3 ? { unit: 'char' } : {}) },
      dynamicCaption: { mode: pick(CAPTIONS), keywords: ['剪輯'], activeAnimation: 'pop' },
    } as Clip;
  });
}

function median(sorted: readonly number[]): number {
  const middle = sorted.length >> 1;
  return sorted.length % 2 === 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

function measure(options: TextStateBenchOptions, work: () => unknown): Timing {
  const sink: unknown[] = [];
  const times: number[] = [];
  for (let i = 0; i < options.warmUpRuns + options.runs; ++i) {
    const start = performance.now();
    sink[0] = work();
    const elapsed = performance.now() - start;
    if (i >= options.warmUpRuns) times.push(elapsed);
  }
  times.sort((a, b) => a - b);
  return { medianMs: median(times), minMs: times[0], maxMs: times[times.length - 1], runs: times.length };
}

const CANVAS = { width: 1920, height: 1080 };

/** The state of one clip at the frame, reduced to a number so nothing of it can be skipped. */
function clipState(clip: Clip, frame: number, withMeasure: boolean): number {
  const text = String(clip.text);
  const style = textStyleAt(clip, frame);
  const transform = clipTransformAt(clip, frame);
  const layout = layoutCaption({ canvasSize: CANVAS, style, text });
  const motion = textMotionAt(clip, frame, text, 30, layout.breakOffsets);
  let sum = motion.opacity + transform.scale + layout.yPercent + motion.text.length;
  if (motion.charState) {
    const length = Array.from(text).length;
    for (let index = 0; index < length; index += 1) sum += motion.charState(index)?.opacity ?? 1;
  }
  const local = frame - clip.timelineStartFrame;
  const duration = clip.sourceOutFrame - clip.sourceInFrame;
  sum += dynamicCaptionRuns(text, clip.dynamicCaption, local, duration, style.fontSize).length;
  const karaoke = karaokeCharStyle(text, clip.dynamicCaption, local, duration, true);
  if (karaoke) {
    let offset = 0;
    for (const character of text) {
      sum += Object.keys(karaoke(offset, character, {})).length;
      offset += character.length;
    }
  }
  if (withMeasure) sum += measureTextBox(style, { canvas: CANVAS, text, measureText: measureChars }).width;
  return sum;
}

export function runTextStateBench(options: TextStateBenchOptions): TextStateBenchResult {
  const clips = generateTitleClips(options.clipCount, options.seed);
  const all = (withMeasure: boolean) => () => clips.reduce((sum, clip) => sum + clipState(clip, FRAME, withMeasure), 0);
  const problems: string[] = [];
  const check = all(true)();
  if (!Number.isFinite(check)) problems.push(`the summed state is ${check}`);
  const typing = clips.find((clip) => (clip.enterAnimation as { type?: string }).type === 'typewriter' && (clip.enterAnimation as { unit?: string }).unit === undefined);
  if (
    typing &&
    textMotionAt({ ...typing, enterAnimation: { ...(typing.enterAnimation as object), enabled: true } }, typing.timelineStartFrame, String(typing.text)).text !== ''
  ) {
    problems.push('a typewriter title shows text before its enter begins');
  }
  return {
    clipCount: clips.length,
    frame: FRAME,
    state: measure(options, all(false)),
    stateAndMeasure: measure(options, all(true)),
    clone: measure(options, () => structuredClone(clips)),
    problems,
  };
}
