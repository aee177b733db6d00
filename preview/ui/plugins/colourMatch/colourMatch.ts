// Measuring a clip's colours for the match effect: an image once, a video on three frames across its
// source range, the measurements pooled by their pixel counts, and the twelve match parameters made
// from a source and a reference measurement.
import { nativeImageColorStats, prepareNativeVideoFrame } from '../../../../pages/ground/bridge/commands/previewCommands.ts';
import type { Asset } from '../../../../project/ui/model/assets.ts';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { setClipVideoEffects, type NativeEffect } from '../../../../project/ui/model/clipVideo.ts';
import { assetFilePath } from '../../../../project/ui/model/mediaPaths.ts';
import type { Track } from '../../../../project/ui/model/tracks.ts';
import { currentNativeValues, findNativeEffect, placeNativeEffect, withNativeValues, type NativePluginEntry } from '../model/nativeEffects.ts';

export interface ColourStats {
  readonly count: number;
  readonly L: number;
  readonly a: number;
  readonly b: number;
  readonly sL: number;
  readonly sA: number;
  readonly sB: number;
  readonly nA: number;
  readonly nB: number;
  readonly neutralFraction?: number;
}

export interface MeasureTarget {
  readonly name: string;
  readonly kind: 'video' | 'image';
  readonly path: string;
  readonly assetId: string;
  readonly projectRootPath?: string | null;
  readonly sourceInFrame: number;
  readonly sourceOutFrame: number;
  readonly fps: number;
}

export interface MeasureCommands {
  readonly imageStats: (args: { path: string; maxEdge: number }) => Promise<unknown>;
  readonly videoFrame: (args: {
    sourcePath: string;
    projectRootPath?: string | null;
    assetId: string;
    sourceSeconds: number;
    maxEdge: number;
  }) => Promise<{ outputPath: string }>;
}

const nativeCommands: MeasureCommands = { imageStats: nativeImageColorStats, videoFrame: prepareNativeVideoFrame };

/** The seconds of the three sampled frames: 20 %, 50 % and 80 % of the source range, at least one frame long. */
export function sampleSeconds(target: Pick<MeasureTarget, 'sourceInFrame' | 'sourceOutFrame' | 'fps'>): number[] {
  const fps = target.fps > 0 ? target.fps : 30;
  const length = Math.max(1, target.sourceOutFrame - target.sourceInFrame);
  return [0.2, 0.5, 0.8].map((fraction) => (target.sourceInFrame + length * fraction) / fps);
}

function statsOf(answer: unknown): ColourStats {
  const record = answer as { ok?: unknown; error?: unknown } | null;
  if (record?.ok !== true) throw new Error(typeof record?.error === 'string' && record.error !== '' ? record.error : '算不出顏色統計');
  return answer as ColourStats;
}

/** Every measurement of the target, in order; a path that is not absolute fails with the clip's name. */
export async function measureTarget(target: MeasureTarget, commands: MeasureCommands = nativeCommands): Promise<ColourStats[]> {
  if (!target.path.startsWith('/')) throw new Error(`「${target.name}」找不到素材檔案`);
  if (target.kind === 'image') return [statsOf(await commands.imageStats({ path: target.path, maxEdge: 256 }))];
  const measured: ColourStats[] = [];
  for (const sourceSeconds of sampleSeconds(target)) {
    const frame = await commands.videoFrame({
      sourcePath: target.path,
      projectRootPath: target.projectRootPath ?? null,
      assetId: target.assetId,
      sourceSeconds,
      maxEdge: 320,
    });
    measured.push(statsOf(await commands.imageStats({ path: frame.outputPath, maxEdge: 256 })));
  }
  return measured;
}

/** The measurements pooled by their counts; fails with the name when none is usable. */
export function poolStats(name: string, all: readonly ColourStats[]): { L: number; sL: number; sA: number; sB: number; nA: number; nB: number } {
  const usable = all.filter((stats) => stats.count > 0 && [stats.L, stats.a, stats.b, stats.sL, stats.sA, stats.sB, stats.nA, stats.nB].every(Number.isFinite));
  if (usable.length === 0) throw new Error(`「${name}」算不出顏色統計`);
  const total = usable.reduce((sum, stats) => sum + stats.count, 0);
  const mean = (pick: (stats: ColourStats) => number) => usable.reduce((sum, stats) => sum + stats.count * pick(stats), 0) / total;
  const spread = (value: (s: ColourStats) => number, sd: (s: ColourStats) => number) => {
    const average = mean(value);
    return Math.sqrt(Math.max(0, mean((stats) => sd(stats) ** 2 + value(stats) ** 2) - average ** 2));
  };
  const weights = usable.map((stats) => stats.count * Math.max(0, stats.neutralFraction ?? 0));
  const weightSum = weights.reduce((sum, weight) => sum + weight, 0);
  const neutral = (pick: (stats: ColourStats) => number) =>
    weightSum > 0 ? usable.reduce((sum, stats, index) => sum + weights[index] * pick(stats), 0) / weightSum : mean(pick);
  return {
    L: mean((stats) => stats.L),
    sL: spread(
      (stats) => stats.L,
      (stats) => stats.sL,
    ),
    sA: spread(
      (stats) => stats.a,
      (stats) => stats.sA,
    ),
    sB: spread(
      (stats) => stats.b,
      (stats) => stats.sB,
    ),
    nA: neutral((stats) => stats.nA),
    nB: neutral((stats) => stats.nB),
  };
}

const clamp = (value: number, min: number, max: number) => Math.round(Math.min(max, Math.max(min, value)) * 1e5) / 1e5;

/** The twelve match parameters from a pooled source and reference. */
export function matchParams(source: ReturnType<typeof poolStats>, reference: ReturnType<typeof poolStats>): Record<string, number> {
  const params: Record<string, number> = {};
  for (const [prefix, pooled] of [
    ['src', source],
    ['ref', reference],
  ] as const) {
    params[`${prefix}L`] = clamp(pooled.L, 0, 1);
    params[`${prefix}A`] = clamp(pooled.nA, -0.4, 0.4);
    params[`${prefix}B`] = clamp(pooled.nB, -0.4, 0.4);
    params[`${prefix}SL`] = clamp(pooled.sL, 0.001, 0.5);
    params[`${prefix}SA`] = clamp(pooled.sA, 0.001, 0.3);
    params[`${prefix}SB`] = clamp(pooled.sB, 0.001, 0.3);
  }
  return params;
}

// Matching clips of the project: which clips can be matched, how the reference menu names them, and
// writing or clearing the twelve parameters on a clip's match effect.

export const MATCH_EFFECT_ID = 'korvel.match';
export const MATCH_KEYS = ['srcL', 'srcA', 'srcB', 'srcSL', 'srcSA', 'srcSB', 'refL', 'refA', 'refB', 'refSL', 'refSA', 'refSB'] as const;

export interface MatchProject {
  readonly fps: number;
  readonly tracks: readonly Track[];
  readonly assets: readonly Asset[];
  readonly clips: readonly Clip[];
  readonly projectRootPath?: unknown;
}

const projectFps = (project: MatchProject) => (Number.isFinite(project.fps) && project.fps > 0 ? project.fps : 30);

/** Clips on video tracks whose asset is a video or an image, in order of timeline start. */
export function visualClips(project: MatchProject): Clip[] {
  const videoTracks = new Set(project.tracks.filter((track) => track.type === 'video').map((track) => track.id));
  const kinds = new Map(project.assets.map((asset) => [asset.id, asset.type]));
  return project.clips
    .filter((clip) => videoTracks.has(clip.trackId) && ['video', 'image'].includes(kinds.get(clip.assetId) ?? ''))
    .sort((a, b) => a.timelineStartFrame - b.timelineStartFrame);
}

/** The clip's label, else its asset's name. */
export function matchClipName(project: MatchProject, clip: Clip): string {
  if (clip.label.trim() !== '') return clip.label;
  return project.assets.find((asset) => asset.id === clip.assetId)?.name ?? clip.id;
}

/** "m:ss" + a full-width space + the clip's name: how the reference menu lists a clip. */
export function referenceOptionText(project: MatchProject, clip: Clip): string {
  const seconds = Math.max(0, Math.floor(clip.timelineStartFrame / projectFps(project)));
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}\u3000${matchClipName(project, clip)}`;
}

/** The visual clip just before this one in time, else the one just after. */
export function defaultReferenceId(project: MatchProject, clipId: string): string | undefined {
  const clips = visualClips(project);
  const at = clips.findIndex((clip) => clip.id === clipId);
  if (at < 0) return clips[0]?.id;
  return (clips[at - 1] ?? clips[at + 1])?.id;
}

/** What measuring a clip needs: its name, kind, file (empty when it does not resolve), range and rate. */
export function matchTarget(project: MatchProject, clip: Clip): MeasureTarget {
  const asset = project.assets.find((candidate) => candidate.id === clip.assetId);
  return {
    name: matchClipName(project, clip),
    kind: asset?.type === 'image' ? 'image' : 'video',
    path: (asset && assetFilePath(asset, project.projectRootPath)) ?? '',
    assetId: clip.assetId,
    projectRootPath: typeof project.projectRootPath === 'string' ? project.projectRootPath : null,
    sourceInFrame: clip.sourceInFrame,
    sourceOutFrame: clip.sourceOutFrame,
    fps: projectFps(project),
  };
}

/** A clip measured and pooled. */
export async function measureClip(project: MatchProject, clip: Clip, commands: MeasureCommands = nativeCommands) {
  const target = matchTarget(project, clip);
  return poolStats(target.name, await measureTarget(target, commands));
}

/**
 * The clip with the twelve values on its match effect, the other values kept and only non-defaults
 * stored: an existing match effect is updated in place, a new one goes first, since the match
 * compares the unprocessed pictures.
 */
export function withMatchParams(clip: Clip, entry: NativePluginEntry, params: Readonly<Record<string, number>>): Clip {
  const effects = clip.video?.effects ?? [];
  const existing = findNativeEffect(effects, entry.id);
  const effect: NativeEffect = existing ?? { type: 'effect', id: entry.id, enabled: true, params: {} };
  const next = withNativeValues(entry, effect, { ...currentNativeValues(entry, effect), ...params });
  return setClipVideoEffects(clip, placeNativeEffect(effects, next, true));
}

/** Whether the clip's match effect holds any of the twelve values. */
export function holdsMatchParams(effect: NativeEffect | undefined): boolean {
  return effect !== undefined && MATCH_KEYS.some((key) => key in effect.params);
}

/** The clip with the twelve values taken off its match effect, its other values kept. */
export function withoutMatchParams(clip: Clip, entry: NativePluginEntry): Clip {
  const effects = clip.video?.effects ?? [];
  const effect = findNativeEffect(effects, entry.id);
  if (!effect) return clip;
  const params = Object.fromEntries(Object.entries(effect.params).filter(([key]) => !(MATCH_KEYS as readonly string[]).includes(key)));
  return setClipVideoEffects(clip, placeNativeEffect(effects, { ...effect, params }));
}
