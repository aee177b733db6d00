// The plug-in preview cache as the page asks for it: every clip whose exec plug-ins cannot run in
// the compositor is cut into source chunks, nearest the playhead first, for the render service to
// pre-render; the service's entries are summed up per clip.
import type { Asset } from '../../../../project/ui/model/assets.ts';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { clipTimelineFrames, normalizeClipSpeed } from '../../../../project/ui/model/clipTiming.ts';
import { enabledPluginEffects, type VideoEffect } from '../../../../project/ui/model/clipVideo.ts';
import { assetFilePath } from '../../../../project/ui/model/mediaPaths.ts';
import type { Track } from '../../../../project/ui/model/tracks.ts';
import type { EffectPluginInfo } from '../../plan/planOptions.ts';
import { planEffectList } from '../../plan/planSegments.ts';

export const CHUNK_SECONDS = 10;
export const MARGIN_SECONDS = 1.5;
export const ANALYSIS_ORDER_ERROR = '鏡頭穩定請放在其他畫面效果之前，再重新預覽或輸出。';

export interface PluginPreviewCacheItem {
  readonly clipId: string;
  readonly assetPath: string;
  readonly width: number;
  readonly height: number;
  readonly fps: number;
  readonly rangeStart: number;
  readonly rangeEnd: number;
  readonly colorTransfer: unknown;
  readonly timelineTransfer: unknown;
  readonly effects: readonly { readonly pluginId: string; readonly params: { readonly [key: string]: unknown } }[];
  readonly analysisError?: string;
}

export interface PluginPreviewStabilization {
  readonly acceptedScenes?: number;
  readonly maxZoom?: number;
  readonly preservedScenes?: number;
  readonly reasons?: readonly string[];
}

/** One chunk as the service reports it. */
export interface PluginPreviewEntry {
  readonly key: string;
  readonly status: 'queued' | 'running' | 'ready' | 'error';
  readonly progress: number;
  readonly rangeStart: number;
  readonly rangeEnd: number;
  readonly path?: string;
  readonly stabilization?: PluginPreviewStabilization;
  readonly error?: string;
}

/** The chunks of one clip summed up. */
export interface PluginPreviewStatus extends Omit<PluginPreviewEntry, 'status'> {
  readonly status: string;
  readonly chunks: readonly PluginPreviewEntry[];
}

export interface CacheDocument {
  readonly fps?: number;
  readonly clips: readonly Clip[];
  readonly tracks: readonly Track[];
  readonly assets: readonly Asset[];
  readonly projectRootPath?: unknown;
  readonly colorStandard?: unknown;
}

const round3 = (value: number) => Math.round(value * 1000) / 1000;
const positive = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value) && value > 0;

function manifestOf(info: EffectPluginInfo | undefined): { readonly analysis?: unknown } | undefined {
  const manifest = info?.manifest;
  return typeof manifest === 'object' && manifest !== null ? (manifest as { analysis?: unknown }) : undefined;
}

/** The analysis error of a clip whose analysis plug-in is not the first enabled plug-in or native effect. */
function analysisOrderError(effects: readonly VideoEffect[], plugins: { readonly [id: string]: EffectPluginInfo | undefined }): string | undefined {
  const ordered = effects.filter((effect) => effect.enabled && (effect.type === 'plugin' || effect.type === 'effect'));
  const misplaced = ordered.some((effect, index) => index > 0 && effect.type === 'plugin' && manifestOf(plugins[effect.pluginId])?.analysis !== undefined);
  return misplaced ? ANALYSIS_ORDER_ERROR : undefined;
}

/** The scanned plug-ins by manifest id, the first item per id. */
export function execPluginsById(items: readonly EffectPluginInfo[]): { readonly [pluginId: string]: EffectPluginInfo } {
  const byId: Record<string, EffectPluginInfo> = {};
  for (const item of items) {
    const id = (item.manifest as { id?: unknown } | null)?.id;
    if (typeof id === 'string' && !(id in byId)) byId[id] = item;
  }
  return byId;
}

/** The chunks to render, nearest the playhead first (chunks behind it count double). */
export function pluginPreviewCacheItems(project: CacheDocument, playheadFrame: number, execPlugins: readonly EffectPluginInfo[]): readonly PluginPreviewCacheItem[] {
  const s = Math.max(1, positive(project.fps) ? project.fps : 30);
  const plugins = execPluginsById(execPlugins);
  const videoTracks = new Set(project.tracks.filter((track) => track.type === 'video').map((track) => track.id));
  const timelineTransfer = (project.colorStandard as { transfer?: unknown } | undefined)?.transfer;
  const chunks: { item: PluginPreviewCacheItem; distance: number }[] = [];
  for (const clip of project.clips) {
    if ((clip as { disabled?: unknown }).disabled === true || !videoTracks.has(clip.trackId)) continue;
    const effects = clip.video?.effects ?? [];
    const execEffects = enabledPluginEffects(effects);
    if (execEffects.length === 0 || !planEffectList(clip, plugins).needsCache) continue;
    const asset = project.assets.find((candidate) => candidate.id === clip.assetId);
    if (!asset || asset.type !== 'video' || !positive(asset.width) || !positive(asset.height)) continue;
    const assetPath = assetFilePath(asset, project.projectRootPath);
    if (!assetPath) continue;

    const speed = normalizeClipSpeed(clip.speed);
    const x = clip.sourceInFrame / s;
    const b = x + (clipTimelineFrames(clip) * speed) / s;
    const assetSeconds = positive(asset.durationSeconds) ? asset.durationSeconds : positive(asset.durationFrames) ? asset.durationFrames / s : b + MARGIN_SECONDS;
    const v = Math.max(0, x - MARGIN_SECONDS);
    const w = Math.min(assetSeconds, b + MARGIN_SECONDS);
    if (w <= v) continue;

    const analysis = execEffects.some((effect) => manifestOf(plugins[effect.pluginId])?.analysis !== undefined);
    const length = analysis ? Math.max(w, 1) : CHUNK_SECONDS;
    const first = Math.floor(v / length);
    const last = Math.max(first, Math.ceil(w / length) - 1);
    const analysisError = analysisOrderError(effects, plugins);
    const fps = positive(asset.fps) ? Math.min(asset.fps, s) : s;
    for (let chunk = first; chunk <= last; chunk += 1) {
      const start = Math.max(v, chunk * length);
      const end = Math.min(w, (chunk + 1) * length);
      if (end - start < 0.05) continue;
      const startFrame = clip.timelineStartFrame + ((start - x) * s) / speed;
      const endFrame = clip.timelineStartFrame + ((end - x) * s) / speed;
      const distance =
        playheadFrame >= startFrame && playheadFrame < endFrame ? 0 : playheadFrame < startFrame ? startFrame - playheadFrame : (playheadFrame - endFrame) * 2 + 1;
      chunks.push({
        distance,
        item: {
          clipId: `${clip.id}#chunk${chunk}`,
          assetPath,
          width: asset.width,
          height: asset.height,
          fps,
          rangeStart: round3(start),
          rangeEnd: round3(end),
          colorTransfer: asset.colorTransfer,
          timelineTransfer,
          effects: execEffects.map((effect) => ({ pluginId: effect.pluginId, params: effect.params ?? {} })),
          ...(analysisError ? { analysisError } : {}),
        },
      });
    }
  }
  return chunks
    .map((chunk, order) => ({ ...chunk, order }))
    .sort((a, b) => a.distance - b.distance || a.order - b.order)
    .map((chunk) => chunk.item);
}

const clipOfChunk = (chunkId: string): string => {
  const at = chunkId.lastIndexOf('#chunk');
  return at >= 0 ? chunkId.slice(0, at) : chunkId;
};

/** The entries of each clip (by chunk id) summed up per clip. */
export function summarizePluginPreviewChunks(entries: { readonly [chunkId: string]: PluginPreviewEntry }): { readonly [clipId: string]: PluginPreviewStatus } {
  const groups = new Map<string, PluginPreviewEntry[]>();
  for (const [chunkId, entry] of Object.entries(entries)) {
    const clipId = clipOfChunk(chunkId);
    groups.set(clipId, [...(groups.get(clipId) ?? []), entry]);
  }
  const summary: Record<string, PluginPreviewStatus> = {};
  for (const [clipId, group] of groups) {
    const chunks = [...group].sort((a, b) => a.rangeStart - b.rangeStart);
    const allReady = chunks.every((chunk) => chunk.status === 'ready');
    const status = allReady
      ? 'ready'
      : chunks.some((chunk) => chunk.status === 'running' || chunk.status === 'queued')
        ? 'running'
        : chunks.some((chunk) => chunk.status === 'error')
          ? 'error'
          : (chunks[0]?.status ?? 'queued');
    const lengths = chunks.map((chunk) => Math.max(0, chunk.rangeEnd - chunk.rangeStart));
    const total = lengths.reduce((sum, length) => sum + length, 0);
    const done = chunks.reduce((sum, chunk, index) => sum + lengths[index] * (chunk.status === 'ready' ? 1 : Math.min(1, Math.max(0, Number(chunk.progress) || 0))), 0);
    const failed = chunks.find((chunk) => chunk.status === 'error');
    summary[clipId] = {
      key: chunks.map((chunk) => chunk.key).join('+'),
      status,
      progress: allReady ? 1 : total === 0 ? 1 : done / total,
      rangeStart: chunks[0]?.rangeStart ?? 0,
      rangeEnd: chunks[chunks.length - 1]?.rangeEnd ?? 0,
      ...(chunks.length === 1 && chunks[0].path ? { path: chunks[0].path } : {}),
      ...(chunks.length === 1 && chunks[0].stabilization ? { stabilization: chunks[0].stabilization } : {}),
      ...(failed?.error ? { error: failed.error } : {}),
      chunks,
    };
  }
  return summary;
}

/** The toast of the background work: working while any chunk waits, then done or failed once. */
export interface BackgroundToast {
  readonly text: string;
  readonly tone: 'working' | 'done' | 'error';
}

export function pluginPreviewToast(statuses: { readonly [clipId: string]: PluginPreviewStatus }): BackgroundToast | null {
  const entries = Object.values(statuses).flatMap((status) => status.chunks);
  if (entries.length === 0) return null;
  const pending = entries.filter((entry) => entry.status === 'queued' || entry.status === 'running');
  if (pending.length > 0) {
    const mean = entries.reduce((sum, entry) => sum + (entry.status === 'ready' ? 1 : Math.min(1, Math.max(0, Number(entry.progress) || 0))), 0) / entries.length;
    return { text: `外掛效果背景計算中… ${Math.floor(mean * 100)}%（播放頭附近先算，算好的部分預覽就看得到；輸出不用等）`, tone: 'working' };
  }
  const failed = entries.find((entry) => entry.status === 'error');
  if (failed) return { text: `外掛效果計算失敗：${failed.error || '未知原因'}`, tone: 'error' };
  return { text: '外掛效果算好了，預覽可以看到完整效果。', tone: 'done' };
}
