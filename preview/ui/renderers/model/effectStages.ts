// The page-side effect chain of a clip: its enabled plug-in and native effects as stages, the
// signature that says when the chain must be redrawn, and the two ways of running it — one frame
// through every stage, or the temporal renderer for stages that read neighbouring frames, with a
// cache of stage results.
import type { VideoEffect } from '../../../../project/ui/model/clipVideo.ts';
import { execNeighborOffsets, normalizeExecPluginParams, type ExecPluginManifest } from './execPluginParams.ts';

export const NATIVE_EFFECT_PREFIX = 'native-effect:';
export const TEMPORAL_CHAIN_ERROR = '這組外掛需要前後影格，請使用時域處理器。';
export const TEMPORAL_SETUP_ERROR = '外掛影格範圍或快取設定不合理。';
export const FRAME_OUT_OF_CLIP = '外掛影格編號超出片段。';
export const ONE_FRAME_AT_A_TIME = '外掛預覽一次只能處理一格。';
export const SOURCE_FRAME_INCOMPLETE = '外掛或來源回傳畫面不完整。';
export const DEFAULT_CACHE_BYTES = 32 * 1024 * 1024;

/** The plug-in as the stage builder finds it: its manifest and whether it can run here. */
export interface PluginRegistryEntry {
  readonly manifest: ExecPluginManifest;
  readonly available: boolean;
}

export interface StageEffect {
  readonly id: string;
  readonly type: 'plugin';
  readonly pluginId: string;
  readonly enabled: boolean;
  readonly params: { readonly [key: string]: unknown };
}

/** One step of the chain. Native effects carry their own parameters in `nativeParams`. */
export interface EffectStage {
  readonly effect: StageEffect;
  readonly manifest: ExecPluginManifest;
  readonly revision: number;
  readonly nativeParams?: { readonly [key: string]: unknown };
}

export const missingPluginMessage = (pluginId: string): string => `缺少外掛：${pluginId}`;
export const incompleteFrameMessage = (name: string): string => `外掛 ${name} 回傳畫面不完整。`;

/**
 * The stages of a clip's effects: every enabled plug-in entry (which must be available in the
 * registry, else the build stops with its message) and every enabled native effect.
 */
export function buildEffectStages(
  effects: readonly VideoEffect[],
  registry: (pluginId: string) => PluginRegistryEntry | undefined,
  revision = 0,
): readonly EffectStage[] {
  const stages: EffectStage[] = [];
  for (const effect of effects) {
    if (!effect.enabled) continue;
    if (effect.type === 'plugin') {
      const entry = registry(effect.pluginId);
      if (!entry || !entry.available || entry.manifest.id !== effect.pluginId) throw missingPluginMessage(effect.pluginId);
      stages.push({ effect: { id: effect.id, type: 'plugin', pluginId: effect.pluginId, enabled: true, params: effect.params }, manifest: entry.manifest, revision });
    } else if (effect.type === 'effect') {
      const id = `${NATIVE_EFFECT_PREFIX}${effect.id}`;
      const manifest: ExecPluginManifest = {
        schema: 1,
        id,
        name: effect.id,
        version: effect.version === undefined ? '' : String(effect.version),
        kind: 'video-effect',
        groups: [],
        params: [],
      };
      stages.push({ effect: { id: effect.id, type: 'plugin', pluginId: id, enabled: true, params: {} }, manifest, revision, nativeParams: effect.params ?? {} });
    }
  }
  return stages;
}

/** The values a stage runs with: its native parameters, or the plug-in's values read through its manifest. */
export function stageParams(stage: EffectStage): { readonly [key: string]: unknown } {
  return stage.nativeParams ?? normalizeExecPluginParams(stage.manifest, stage.effect.params);
}

/** What decides whether the chain draws alike: per stage its id, version, revision and values. */
export function stagesSignature(stages: readonly EffectStage[]): string {
  return JSON.stringify(
    stages.map((stage) => {
      const params = stageParams(stage);
      const values = stage.nativeParams
        ? JSON.stringify(params)
        : `${stage.effect.pluginId}|${Object.keys(params)
            .sort()
            .map((key) => `${key}=${JSON.stringify(params[key])}`)
            .join('&')}`;
      return [stage.effect.id, stage.manifest.version, stage.revision, values];
    }),
  );
}

/** The neighbouring frame offsets a stage asks for with its current values; none for native effects. */
export function stageOffsets(stage: EffectStage): readonly number[] {
  return stage.nativeParams ? [] : execNeighborOffsets(stage.manifest, stageParams(stage));
}

export const isTemporalStage = (stage: EffectStage): boolean => stageOffsets(stage).length > 0;

/** One call of the frame runner: the frames (current first, then the neighbours) of one stage. */
export interface StageFrameRequest {
  readonly pluginId: string;
  readonly width: number;
  readonly height: number;
  readonly frameIndex: number;
  readonly pixelOrder: 'rgba';
  readonly frames: readonly Uint8Array[];
  readonly time: number;
  readonly params: { readonly [key: string]: unknown };
}

export type PluginFrameRunner = (request: StageFrameRequest) => Promise<Uint8Array>;

/**
 * One frame through every stage in order. Gives nothing when the caller stops caring between
 * stages; refuses chains with a temporal stage.
 */
export async function runStagesOnFrame(
  stages: readonly EffectStage[],
  frame: { readonly width: number; readonly height: number; readonly index: number; readonly sourceFps: number; readonly pixels: Uint8Array },
  run: PluginFrameRunner,
  isCurrent: () => boolean = () => true,
): Promise<Uint8Array | undefined> {
  if (stages.some(isTemporalStage)) throw TEMPORAL_CHAIN_ERROR;
  const expected = frame.width * frame.height * 4;
  let pixels = frame.pixels;
  for (const stage of stages) {
    if (!isCurrent()) return undefined;
    const result = await run({
      pluginId: stage.effect.pluginId,
      width: frame.width,
      height: frame.height,
      frameIndex: frame.index,
      pixelOrder: 'rgba',
      frames: [pixels],
      time: frame.index / frame.sourceFps,
      params: stageParams(stage),
    });
    if (result.byteLength !== expected) throw incompleteFrameMessage(stage.manifest.name);
    pixels = result;
  }
  return isCurrent() ? pixels : undefined;
}

export interface TemporalRendererOptions {
  readonly stages: readonly EffectStage[];
  readonly width: number;
  readonly height: number;
  readonly lastIndex: number;
  readonly fps?: number;
  readonly cacheBytes?: number;
  /** The source frame's RGBA bytes at an index. */
  readonly sourceFrame: (index: number) => Promise<Uint8Array>;
  readonly run: PluginFrameRunner;
}

export interface TemporalRenderer {
  /** Frame x through the chain; nothing when the cache was cleared or the caller stopped caring meanwhile. */
  render(index: number, isCurrent?: () => boolean): Promise<Uint8Array | undefined>;
  clear(): void;
}

/**
 * The renderer for chains whose stages read neighbouring frames. The result of stage s at frame f
 * needs stage s − 1 at f and at f plus each of the stage's offsets (clamped to the clip); results
 * (source frames included) are kept, least recently used first out, as many as fit the cache size.
 */
export function createTemporalRenderer(options: TemporalRendererOptions): TemporalRenderer {
  const frameBytes = options.width * options.height * 4;
  const cacheBytes = options.cacheBytes ?? DEFAULT_CACHE_BYTES;
  if (!Number.isSafeInteger(frameBytes) || frameBytes <= 0 || !Number.isSafeInteger(options.lastIndex) || options.lastIndex < 0 || !(cacheBytes >= 0)) {
    throw TEMPORAL_SETUP_ERROR;
  }
  const fps = options.fps && options.fps > 0 ? options.fps : 30;
  const capacity = Math.floor(cacheBytes / frameBytes);
  const cache = new Map<string, Uint8Array>();
  let generation = 0;
  let busy = false;

  const remember = (key: string, value: Uint8Array): void => {
    if (capacity <= 0) return;
    cache.delete(key);
    cache.set(key, value);
    while (cache.size > capacity) cache.delete(cache.keys().next().value as string);
  };
  const recall = (key: string): Uint8Array | undefined => {
    const value = cache.get(key);
    if (value !== undefined) {
      cache.delete(key);
      cache.set(key, value);
    }
    return value;
  };
  const clampFrame = (frame: number): number => Math.min(options.lastIndex, Math.max(0, frame));

  async function result(stageIndex: number, frame: number, live: () => boolean): Promise<Uint8Array | undefined> {
    const f = clampFrame(frame);
    const key = `${stageIndex}:${f}`;
    const cached = recall(key);
    if (cached) return cached;
    if (stageIndex < 0) {
      const source = await options.sourceFrame(f);
      if (!live()) return undefined;
      if (source.byteLength !== frameBytes) throw SOURCE_FRAME_INCOMPLETE;
      remember(key, source);
      return source;
    }
    const stage = options.stages[stageIndex];
    const inputs: Uint8Array[] = [];
    for (const offset of [0, ...stageOffsets(stage)]) {
      const input = await result(stageIndex - 1, f + offset, live);
      if (!input || !live()) return undefined;
      inputs.push(input);
    }
    const output = await options.run({
      pluginId: stage.effect.pluginId,
      width: options.width,
      height: options.height,
      frameIndex: f,
      pixelOrder: 'rgba',
      frames: inputs,
      time: f / fps,
      params: stageParams(stage),
    });
    if (!live()) return undefined;
    if (output.byteLength !== frameBytes) throw incompleteFrameMessage(stage.manifest.name);
    remember(key, output);
    return output;
  }

  return {
    async render(index, isCurrent = () => true) {
      if (!Number.isInteger(index) || index < 0 || index > options.lastIndex) throw FRAME_OUT_OF_CLIP;
      if (busy) throw ONE_FRAME_AT_A_TIME;
      busy = true;
      const started = generation;
      const live = () => generation === started && isCurrent();
      try {
        const output = await result(options.stages.length - 1, index, live);
        return live() ? output : undefined;
      } finally {
        busy = false;
      }
    },
    clear() {
      generation += 1;
      cache.clear();
    },
  };
}
