// Style recipes of presets: their validity, motion between frames (at the recipe's frame rate) and
// a clip's seconds, text runs made from rules, and the small helpers of the preset tables (POP ids,
// stable JSON for comparing styles, pruning stale genre presets).
import type { Clip } from '../../../project/ui/model/clip.ts';
import { isRecord } from '../../../project/ui/model/records.ts';
import { normalizeEnterAnimation, normalizeExitAnimation, normalizeLoopAnimation } from '../../../project/ui/model/text/textAnimation.ts';
import { clipRangeText, normalizeRunStyle, normalizeTextRuns } from '../../../project/ui/model/text/textRuns.ts';
import { normalizeTextStyle } from '../../../project/ui/model/text/textStyle.ts';
import { normalizeDynamicCaption } from '../dynamicCaptions/dynamicCaption.ts';
import { normalizeTextSound } from '../textSound/textSound.ts';
import { normalizeGraphicLayers } from './graphicLayers.ts';

const MAX_FRAMES = 36000;
const isWhole = (value: unknown): value is number => typeof value === 'number' && Number.isInteger(value) && value >= 0;

function validAnimation(value: unknown): boolean {
  return (
    isRecord(value) &&
    typeof value.enabled === 'boolean' &&
    typeof value.type === 'string' &&
    isWhole(value.durationFrames) &&
    isWhole(value.delayFrames) &&
    isWhole(value.startOffsetFrames) &&
    (value.staggerFrames === undefined || isWhole(value.staggerFrames))
  );
}

/** Whether a value is a recipe the editor can apply. */
export function isValidRecipe(value: unknown): boolean {
  if (!isRecord(value) || value.schemaVersion !== 1) return false;
  if (!(typeof value.authorFps === 'number' && value.authorFps > 0)) return false;
  const motion = value.motion;
  if (!isRecord(motion) || !validAnimation(motion.enter) || !validAnimation(motion.exit)) return false;
  const loop = motion.loop;
  if (!isRecord(loop) || typeof loop.enabled !== 'boolean' || !isWhole(loop.periodFrames)) return false;
  const sound = value.sound;
  if (!isRecord(sound) || typeof sound.enabled !== 'boolean' || !Number.isInteger(sound.offsetFrames)) return false;
  if (!isRecord(value.dynamicCaption) || !isRecord(value.layoutVariants)) return false;
  if (!Array.isArray(value.graphicLayers) || !Array.isArray(value.stickers) || !Array.isArray(value.textRunRules)) return false;
  return isRecord(value.dependencies) && Array.isArray(value.dependencies.fonts);
}

const fpsOr30 = (fps: number) => (Number.isFinite(fps) && fps > 0 ? fps : 30);

/** Frames at the author's rate as seconds at the target rate, whole target frames each. */
function framesToSeconds(frames: unknown, authorFps: number, targetFps: number): number {
  const k = typeof frames === 'number' && Number.isFinite(frames) ? frames : 0;
  const target = fpsOr30(targetFps);
  return Math.round((k * target) / fpsOr30(authorFps)) / target;
}

function animationSeconds(stored: unknown, authorFps: number, targetFps: number): Record<string, unknown> {
  const record = isRecord(stored) ? stored : {};
  const { durationFrames, delayFrames, startOffsetFrames, staggerFrames, periodFrames, ...rest } = record;
  return {
    ...rest,
    ...(durationFrames !== undefined ? { duration: framesToSeconds(durationFrames, authorFps, targetFps) } : {}),
    ...(delayFrames !== undefined ? { delay: framesToSeconds(delayFrames, authorFps, targetFps) } : {}),
    ...(startOffsetFrames !== undefined ? { startOffset: framesToSeconds(startOffsetFrames, authorFps, targetFps) } : {}),
    ...(staggerFrames !== undefined ? { stagger: framesToSeconds(staggerFrames, authorFps, targetFps) } : {}),
    ...(periodFrames !== undefined ? { duration: framesToSeconds(periodFrames, authorFps, targetFps) } : {}),
  };
}

/** A recipe's motion (frames at `authorFps`) as the clip's animations at `targetFps`. */
export function recipeMotionToClip(motion: unknown, authorFps: number, targetFps: number) {
  const record = isRecord(motion) ? motion : {};
  return {
    enterAnimation: normalizeEnterAnimation(animationSeconds(record.enter, authorFps, targetFps)),
    exitAnimation: normalizeExitAnimation(animationSeconds(record.exit, authorFps, targetFps)),
    loopAnimation: normalizeLoopAnimation(animationSeconds(record.loop, authorFps, targetFps)),
  };
}

const toFrames = (seconds: unknown, fps: number) =>
  Math.min(MAX_FRAMES, Math.max(0, Math.round((typeof seconds === 'number' && Number.isFinite(seconds) ? seconds : 0) * fps)));

function animationFrames(stored: Record<string, unknown>, fps: number): Record<string, unknown> {
  const { duration, delay, startOffset, stagger, ...rest } = stored;
  return {
    ...rest,
    durationFrames: toFrames(duration, fps),
    delayFrames: toFrames(delay, fps),
    startOffsetFrames: toFrames(startOffset, fps),
    ...(typeof stagger === 'number' ? { staggerFrames: toFrames(stagger, fps) } : {}),
  };
}

/** The clip's animations as recipe motion in frames at `fps`. */
export function clipMotionToRecipe(clip: { readonly enterAnimation?: unknown; readonly exitAnimation?: unknown; readonly loopAnimation?: unknown }, fps = 30) {
  const rate = fpsOr30(fps);
  const enter = normalizeEnterAnimation(clip.enterAnimation) as unknown as Record<string, unknown>;
  const exit = normalizeExitAnimation(clip.exitAnimation) as unknown as Record<string, unknown>;
  const { duration, stagger, ...loop } = normalizeLoopAnimation(clip.loopAnimation) as unknown as Record<string, unknown>;
  return {
    enter: animationFrames(enter, rate),
    exit: animationFrames(exit, rate),
    loop: { ...loop, periodFrames: toFrames(duration, rate), ...(typeof stagger === 'number' ? { staggerFrames: toFrames(stagger, rate) } : {}) },
  };
}

export interface TextRunRule {
  readonly id?: string;
  readonly kind: 'literal' | 'prefix' | 'linePrefix';
  readonly text: string;
  readonly style: Record<string, unknown>;
}

const MAX_RUNS_PER_RULE = 128;

/** Runs of a text from a recipe's rules: a prefix at the start, literals everywhere, line prefixes at line starts. */
export function textRunsFromRules(text: string, rules: readonly TextRunRule[]) {
  const runs: { id: string; startOffset: number; endOffset: number; style: Record<string, unknown> }[] = [];
  rules.forEach((rule, index) => {
    const id = rule.id && rule.id !== '' ? rule.id : `rule_${index}`;
    if (typeof rule.text !== 'string' || rule.text.length < 1 || rule.text.length > 256) return;
    const add = (at: number) => runs.push({ id: `${id}:${at}`, startOffset: at, endOffset: at + rule.text.length, style: { ...rule.style } });
    if (rule.kind === 'prefix') {
      if (text.startsWith(rule.text)) add(0);
      return;
    }
    let count = 0;
    for (let at = text.indexOf(rule.text); at >= 0 && count < MAX_RUNS_PER_RULE; at = text.indexOf(rule.text, at + rule.text.length)) {
      if (rule.kind === 'linePrefix' && at !== 0 && text[at - 1] !== '\n') continue;
      add(at);
      count += 1;
    }
  });
  return runs;
}

/** POP table entries are named by this prefix. */
export function isPopStyleId(id: string): boolean {
  return id.startsWith('korvel4k_pop_');
}

/** JSON with object keys sorted by locale comparison and undefined entries dropped, for comparing styles. */
export function stableJson(value: unknown): string {
  if (Array.isArray(value)) return `[${value.map((entry) => stableJson(entry)).join(',')}]`;
  if (isRecord(value)) {
    const keys = Object.keys(value)
      .filter((key) => value[key] !== undefined)
      .sort((a, b) => a.localeCompare(b));
    return `{${keys.map((key) => `${JSON.stringify(key)}:${stableJson(value[key])}`).join(',')}}`;
  }
  return JSON.stringify(value) ?? 'null';
}

interface PresetLibrary {
  readonly textStyles?: readonly { readonly id: string }[];
  readonly textMotions?: readonly { readonly id: string }[];
}

/** Drops saved presets of a retired built-in family that the current built-ins no longer have. */
export function pruneStalePresets<T extends PresetLibrary>(library: T, builtIns: ReadonlySet<string>, prefixes: readonly string[] = ['korvel4k_genre_']): T {
  const stale = (preset: { readonly id: string }) => prefixes.some((prefix) => preset.id.startsWith(prefix)) && !builtIns.has(preset.id);
  const styles = library.textStyles ?? [];
  const motions = library.textMotions ?? [];
  if (!styles.some(stale) && !motions.some(stale)) return library;
  return { ...library, textStyles: styles.filter((preset) => !stale(preset)), textMotions: motions.filter((preset) => !stale(preset)) };
}

const MAX_RULES = 64;

/** The keys of the normalised record that the stored one had. */
function onlyKeysPresent(normalised: object, stored: Record<string, unknown>): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(normalised)) if (key in stored) out[key] = value;
  return out;
}

function normalizeRule(stored: unknown, index: number): TextRunRule | undefined {
  if (!isRecord(stored) || typeof stored.text !== 'string' || stored.text.length < 1 || stored.text.length > 256) return undefined;
  const kind = stored.kind === 'prefix' || stored.kind === 'linePrefix' ? stored.kind : 'literal';
  const style = isRecord(stored.style) ? onlyKeysPresent(normalizeRunStyle(stored.style), stored.style) : {};
  return { id: typeof stored.id === 'string' && stored.id !== '' ? stored.id : `rule_${index}`, kind, text: stored.text, style };
}

/** A sound with its offset in frames, clamped as a text sound's seconds are. */
function soundInFrames(stored: unknown, fps: number): Record<string, unknown> {
  const record = isRecord(stored) ? stored : {};
  const frames = typeof record.offsetFrames === 'number' && Number.isFinite(record.offsetFrames) ? record.offsetFrames : 0;
  const { offsetSeconds, ...sound } = normalizeTextSound({ ...record, offsetSeconds: frames / fps }) ?? { enabled: false };
  return { ...sound, offsetFrames: Math.round((offsetSeconds ?? 0) * fps) };
}

/** A layer of a recipe: its independent motion kept in frames at the recipe's rate. */
function recipeLayer(layer: Record<string, unknown>, stored: unknown, fps: number): Record<string, unknown> {
  const { enterAnimation, exitAnimation, loopAnimation, ...rest } = layer;
  if (layer.motionMode !== 'independent') return rest;
  const motion = isRecord(stored) && isRecord(stored.motion) ? recipeMotionToClip(stored.motion, fps, fps) : { enterAnimation, exitAnimation, loopAnimation };
  return { ...rest, motion: clipMotionToRecipe(motion, fps) };
}

function recipeLayers(list: unknown, fps: number): Record<string, unknown>[] {
  const stored = Array.isArray(list) ? list.filter(isRecord) : [];
  const layers = normalizeGraphicLayers(stored, {}) ?? [];
  return layers.map((layer, index) => recipeLayer(layer as unknown as Record<string, unknown>, stored[index], fps));
}

function portraitVariant(stored: unknown, fps: number): Record<string, unknown> | undefined {
  if (!isRecord(stored) || !isRecord(stored.designCanvas)) return undefined;
  const { width, height } = stored.designCanvas;
  if (!(typeof width === 'number' && width > 0 && typeof height === 'number' && height > 0)) return undefined;
  const style = isRecord(stored.style) ? onlyKeysPresent(normalizeTextStyle(stored.style), stored.style) : {};
  return { designCanvas: { width, height }, style, graphicLayers: recipeLayers(stored.graphicLayers, fps) };
}

/**
 * A stored recipe in its normal form; nothing for a non-object. A recipe that is not valid is handed
 * back as an untouched copy, so a newer format survives a round trip through this version.
 */
export function normalizeRecipe(value: unknown): Record<string, unknown> | undefined {
  if (!isRecord(value)) return undefined;
  if (!isValidRecipe(value)) return structuredClone(value);
  const fps = value.authorFps as number;
  const motion = value.motion as Record<string, unknown>;
  const { timings, timedText, timingSource, ...caption } = normalizeDynamicCaption('', value.dynamicCaption) as unknown as Record<string, unknown>;
  const rules = (value.textRunRules as unknown[])
    .slice(0, MAX_RULES)
    .map((rule, index) => normalizeRule(rule, index))
    .filter((rule) => rule !== undefined);
  const variants = value.layoutVariants as Record<string, unknown>;
  const portrait = portraitVariant(variants.portrait, fps);
  const fonts = ((value.dependencies as Record<string, unknown>).fonts as unknown[]).filter(isRecord).map((font) => structuredClone(font));
  return {
    schemaVersion: 1,
    authorFps: fps,
    motion: clipMotionToRecipe(recipeMotionToClip(motion, fps, fps), fps),
    sound: soundInFrames(value.sound, fps),
    dynamicCaption: caption,
    graphicLayers: recipeLayers(value.graphicLayers, fps),
    stickers: structuredClone(value.stickers as unknown[]),
    textRunRules: rules,
    layoutVariants: portrait ? { portrait } : {},
    dependencies: { fonts },
  };
}

/** A recipe that carries a clip's motion, sound, captions, layers, stickers and styled runs at `fps` (the label names the preset, not the recipe). */
export function recipeFromClip(clip: Clip, _label: string, fps = 30): Record<string, unknown> | undefined {
  const rate = fpsOr30(fps);
  const text = clipRangeText(clip);
  const style = normalizeTextStyle(clip.textStyle);
  const stored = normalizeTextSound(clip.textSound) ?? { enabled: false, source: 'builtin', soundId: 'pop', volume: 0, mode: 'start' };
  const { offsetSeconds, ...sound } = stored;
  const layers = (normalizeGraphicLayers(clip.textGraphicLayers, clip.textStyle) ?? []).map((layer) =>
    recipeLayer(layer as unknown as Record<string, unknown>, undefined, rate),
  );
  const runs = normalizeTextRuns(text, clip.textRuns) ?? [];
  return normalizeRecipe({
    schemaVersion: 1,
    authorFps: rate,
    motion: clipMotionToRecipe({ enterAnimation: clip.enterAnimation, exitAnimation: clip.exitAnimation, loopAnimation: clip.loopAnimation }, rate),
    sound: { ...sound, offsetFrames: Math.round((offsetSeconds ?? 0) * rate) },
    dynamicCaption: normalizeDynamicCaption(text, clip.dynamicCaption),
    graphicLayers: layers,
    stickers: Array.isArray(clip.textCardStickers) ? structuredClone(clip.textCardStickers) : [],
    textRunRules: runs.map((run, index) => ({ id: `rule_${index}`, kind: 'literal', text: text.slice(run.startOffset, run.endOffset), style: run.style })),
    layoutVariants: {},
    dependencies: {
      fonts: [{ family: style.fontFamily || 'PingFang TC', weight: style.fontWeight || '600', source: '使用者現有字型', license: '使用者保留原字型授權' }],
    },
  });
}
