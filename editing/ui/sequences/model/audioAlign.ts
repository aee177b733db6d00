// Lining clips up by their sound: the local service measures how far each clip's sound lags the
// reference's; these turn the lags into clip moves, whole link groups at a time. Pure.
import { videoAssetHasAudio, type Asset } from '../../../../project/ui/model/assets.ts';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { clipEndFrame, normalizeClipSpeed } from '../../../../project/ui/model/clipTiming.ts';
import { linkPartnerIds } from '../../timeline/ops/common.ts';

export interface AudioLag {
  readonly clipId: string;
  readonly lagSeconds: number;
  readonly confidence: number;
}

export interface AlignProject {
  readonly fps: number;
  readonly clips: readonly Clip[];
}

export type AlignResult =
  { readonly clips: readonly Clip[]; readonly moved: readonly { readonly clipId: string; readonly deltaFrames: number }[] } | { readonly error: string };

export const TOO_FEW_SOUNDS_MESSAGE = '要對齊至少要選兩段有聲音的片段（不同機器或外錄的聲音）。';

/** Moves each lagging clip (with its link partners) so that its sound lines up with the reference's. */
export function alignClipsByAudioLag(project: AlignProject, referenceClipId: string, lags: readonly AudioLag[]): AlignResult {
  const byId = new Map(project.clips.map((clip) => [clip.id, clip]));
  const reference = byId.get(referenceClipId);
  if (!reference) return { error: '找不到基準片段。' };
  const aligned = lags.filter((lag) => lag.clipId !== referenceClipId && byId.has(lag.clipId));
  if ([reference, ...aligned.map((lag) => byId.get(lag.clipId) as Clip)].some((clip) => normalizeClipSpeed(clip.speed) !== 1)) {
    return { error: '有片段改過速度，先改回 1 倍再對齊。' };
  }
  const fps = project.fps >= 1 ? project.fps : 1;
  const base = reference.timelineStartFrame - reference.sourceInFrame;
  const deltas = new Map<string, number>();
  const referenceGroup = linkPartnerIds(project.clips, reference.id);
  for (const id of referenceGroup) deltas.set(id, 0);
  const moved: { clipId: string; deltaFrames: number }[] = [];
  for (const lag of aligned) {
    const clip = byId.get(lag.clipId) as Clip;
    const delta = Math.round(base + clip.sourceInFrame - lag.lagSeconds * fps) - clip.timelineStartFrame;
    for (const id of linkPartnerIds(project.clips, clip.id)) if (!deltas.has(id)) deltas.set(id, delta);
    moved.push({ clipId: clip.id, deltaFrames: deltas.get(clip.id) ?? delta });
  }
  const earliest = Math.min(...[...deltas].map(([id, delta]) => (byId.get(id) as Clip).timelineStartFrame + delta));
  if (earliest < 0) {
    const shift = -earliest;
    for (const [id, delta] of deltas) deltas.set(id, delta + shift);
    for (const entry of moved) entry.deltaFrames += shift;
    moved.unshift({ clipId: reference.id, deltaFrames: shift });
  }
  const clips = project.clips.map((clip) => {
    const delta = deltas.get(clip.id) ?? 0;
    return delta === 0 ? clip : { ...clip, timelineStartFrame: clip.timelineStartFrame + delta };
  });
  for (const clip of clips) {
    if ((deltas.get(clip.id) ?? 0) === 0) continue;
    const other = clips.find(
      (entry) =>
        entry.trackId === clip.trackId && !deltas.has(entry.id) && entry.timelineStartFrame < clipEndFrame(clip) && clip.timelineStartFrame < clipEndFrame(entry),
    );
    if (other) return { error: `「${clip.label}」對齊後會跟同一軌的「${other.label}」重疊；先把各台機器放在不同的軌道（或空的地方）再對齊。` };
  }
  return { clips, moved };
}

/**
 * The clips to compare: through the chosen clips in track-id order, the first of each link group
 * whose asset has a path and sound. The reference is the right-clicked clip (or one of its group).
 */
export function audioSyncCandidates(
  project: { readonly clips: readonly Clip[]; readonly assets: readonly Asset[] },
  clipIds: readonly string[],
  referenceId: string | undefined,
): { readonly clips: readonly Clip[]; readonly reference: Clip | undefined } {
  const assets = new Map(project.assets.map((asset) => [asset.id, asset]));
  const wanted = new Set(clipIds);
  const chosen = project.clips.filter((clip) => wanted.has(clip.id)).sort((a, b) => (a.trackId < b.trackId ? -1 : a.trackId > b.trackId ? 1 : 0));
  const seenGroups = new Set<string>();
  const candidates: Clip[] = [];
  for (const clip of chosen) {
    const asset = assets.get(clip.assetId);
    const hasSound = asset?.type === 'audio' || videoAssetHasAudio(asset);
    if (!asset || typeof asset.path !== 'string' || asset.path === '' || !hasSound) continue;
    const group = typeof clip.linkGroupId === 'string' ? clip.linkGroupId : `clip:${clip.id}`;
    if (seenGroups.has(group)) continue;
    seenGroups.add(group);
    candidates.push(clip);
  }
  const partners = referenceId === undefined ? [] : linkPartnerIds(project.clips, referenceId);
  const reference = candidates.find((clip) => clip.id === referenceId) ?? candidates.find((clip) => partners.includes(clip.id)) ?? candidates[0];
  return { clips: candidates, reference };
}

/** The status text after an alignment; `doubtful` counts the lags below 0.3 confidence. */
export function alignmentMessage(
  moved: readonly { readonly clipId: string; readonly deltaFrames: number }[],
  labels: ReadonlyMap<string, string>,
  fps: number,
  doubtful: number,
): string {
  const rate = fps > 0 ? fps : 30;
  const parts = moved.map(
    ({ clipId, deltaFrames }) => `「${labels.get(clipId) ?? clipId}」${deltaFrames >= 0 ? '往後' : '往前'} ${(Math.abs(deltaFrames) / rate).toFixed(2)} 秒`,
  );
  return `已用聲音對齊：${parts.join('、')}。${doubtful > 0 ? `其中 ${doubtful} 段聲音不太像，請聽一下確認。` : ''}不滿意按 ⌘Z。`;
}
