// Style recipes of presets: their validity, motion between frames (at the recipe's frame rate) and
// a clip's seconds, text runs made from rules, and the small helpers of the preset tables (POP ids,
// stable JSON for comparing styles, pruning stale genre presets).
import type { Clip } from '../../../project/ui/model/clip.ts';
import { isRecord } from '../../../project/ui/model/records.ts';
import { normalizeEnterAnimation, normalizeExitAnimation, normalizeLoopAnimation } from '../../../project/ui/model/text/textAnimation.ts';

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
export function clipMotionToRecipe(clip: Pick<Clip, 'enterAnimation' | 'exitAnimation' | 'loopAnimation'>, fps = 30) {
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
