// A JianYing draft plan turned into clips of the open project, placed after its last clip: draft
// tracks map onto V1–V6 and A1–A4 in order (tracks the project lacks are added, locked ones passed
// over), text segments become title clips over one subtitle asset, media segments use the project
// assets of their files.
import type { Asset } from '../../model/assets.ts';
import { canvasSizeForStyleGuide } from '../../model/canvas.ts';
import type { Clip } from '../../model/clip.ts';
import { MAX_CLIP_SPEED, MIN_CLIP_SPEED, sequenceEndFrame } from '../../model/clipTiming.ts';
import type { ProjectDocument } from '../../model/document.ts';
import { clamp, isFiniteNumber } from '../../model/records.ts';
import { roundTo as round } from '../../model/reframe.ts';
import { defaultTextBackground } from '../../model/text/defaultTextBackground.ts';
import { normalizeTextStyle } from '../../model/text/textStyle.ts';
import { addTrack } from '../../model/tracks.ts';
import type { JianyingMedium, JianyingPlan, JianyingSegment } from './draftReader.ts';

export const JIANYING_TEXT_ASSET_NAME = '剪映字幕';
const VIDEO_TRACK_IDS = ['v1', 'v2', 'v3', 'v4', 'v5', 'v6'] as const;
const AUDIO_TRACK_IDS = ['a1', 'a2', 'a3', 'a4'] as const;

export interface DraftConversion {
  readonly project: ProjectDocument;
  /** Clips of pictures (videos and images) off the audio tracks, title clips, clips on audio tracks. */
  readonly visualCount: number;
  readonly textCount: number;
  readonly audioCount: number;
  /** Names of the media whose files are not in the project, each once. */
  readonly missing: readonly string[];
  readonly warnings: readonly string[];
}

/** The first line of a text, at most 40 characters. */
function titleLabel(text: string): string {
  const line = text.split(/\r?\n/)[0] ?? '';
  return Array.from(line).slice(0, 40).join('');
}

/**
 * The draft track index of each segment mapped to a project track id, in ascending order per kind.
 * Tracks the user locked are passed over, so nothing lands on them.
 */
function trackIdsOf(segments: readonly JianyingSegment[], project: ProjectDocument): ReadonlyMap<string, string> {
  const locked = new Set(project.tracks.filter((track) => track.locked === true).map((track) => track.id));
  const ids = new Map<string, string>();
  for (const [audio, all] of [
    [false, VIDEO_TRACK_IDS],
    [true, AUDIO_TRACK_IDS],
  ] as const) {
    const names = all.filter((id) => !locked.has(id));
    const indexes = [...new Set(segments.filter((segment) => (segment.trackKind === 'audio') === audio).map((segment) => segment.trackIndex))].sort((a, b) => a - b);
    indexes.forEach((index, position) => {
      const name = names[position];
      if (name) ids.set(`${audio ? 'a' : 'v'}${index}`, name);
    });
  }
  return ids;
}

const trackKey = (segment: JianyingSegment) => `${segment.trackKind === 'audio' ? 'a' : 'v'}${segment.trackIndex}`;

/** The project with track `id` present: tracks of its kind are added until it exists; undefined when it cannot be. */
function withTrack(project: ProjectDocument, id: string, now: Date): ProjectDocument | undefined {
  let next = project;
  while (!next.tracks.some((track) => track.id === id)) {
    const added = addTrack(next, id.startsWith('a') ? 'audio' : 'video', undefined, now);
    if (!added.ok) return undefined;
    next = added.project;
  }
  return next;
}

function mediaClip(
  segment: JianyingSegment,
  asset: Asset,
  medium: JianyingMedium,
  base: { readonly id: string; readonly trackId: string; readonly start: number },
  fps: number,
): { readonly clip: Clip; readonly clamped: boolean } {
  const image = medium.kind === 'image' || asset.type === 'image';
  const speed = image ? 1 : clamp(segment.speed, MIN_CLIP_SPEED, MAX_CLIP_SPEED);
  const clamped = !image && speed !== segment.speed;
  const sourceIn = image ? 0 : Math.max(0, Math.round(segment.sourceStartSeconds * fps));
  let sourceOut = sourceIn + Math.max(1, Math.round(segment.durationSeconds * speed * fps));
  if (!image && isFiniteNumber(asset.durationFrames) && asset.durationFrames > 0) sourceOut = Math.min(sourceOut, Math.max(sourceIn + 1, asset.durationFrames));
  const onVideo = base.trackId.startsWith('v');
  const moved = segment.x !== 0 || segment.y !== 0 || segment.rotation !== 0 || segment.scale !== 1 || segment.opacity !== 1;
  const clip: Clip = {
    id: base.id,
    assetId: asset.id,
    trackId: base.trackId,
    timelineStartFrame: base.start,
    sourceInFrame: sourceIn,
    sourceOutFrame: sourceOut,
    label: asset.name,
    source: 'user',
    ...(speed !== 1 ? { speed: round(speed, 4) } : {}),
    ...(onVideo && moved
      ? {
          transform: {
            scale: round(segment.scale, 4),
            xPercent: round(segment.x * 50, 2),
            yPercent: round(-segment.y * 50, 2),
            rotation: round(segment.rotation, 2),
            opacity: round(segment.opacity, 3),
          },
        }
      : {}),
    ...(segment.volume !== 1 ? { audio: { volume: Math.min(2, round(segment.volume, 3)), pan: 0 } } : {}),
  };
  return { clip, clamped };
}

/**
 * The project with the plan's clips after its last clip. `assetFor` answers the project asset of a
 * medium (none: its file is missing); `now` stamps the ids, the text asset and the document.
 */
export function convertJianyingPlan(project: ProjectDocument, plan: JianyingPlan, assetFor: (medium: JianyingMedium) => Asset | undefined, now: Date): DraftConversion {
  const fps = Math.max(1, project.fps);
  const frames = (seconds: number) => Math.round(seconds * fps);
  const base = sequenceEndFrame(project.clips);
  // JianYing sizes text against the height of its canvas; the project may have another canvas (the
  // media import gives an empty project its first video's), so sizes follow the project's height,
  // as positions follow its proportions.
  const canvasHeight = canvasSizeForStyleGuide(project.styleGuide).height;
  const stamp = now.getTime();
  const textAssetId = `asset_jianying_${stamp}`;
  const mediaById = new Map(plan.media.map((medium) => [medium.id, medium]));
  const trackIds = trackIdsOf(plan.segments, project);

  let next = project;
  const clips: Clip[] = [];
  const missing: string[] = [];
  let lackingTrack = 0;
  let clampedSpeed = 0;
  plan.segments.forEach((segment, position) => {
    const trackId = trackIds.get(trackKey(segment));
    const withTarget = trackId === undefined ? undefined : withTrack(next, trackId, now);
    if (trackId === undefined || withTarget === undefined) {
      lackingTrack += 1;
      return;
    }
    const id = `jy_${stamp}_${position}`;
    const start = base + frames(segment.startSeconds);
    if (segment.text !== undefined) {
      next = withTarget;
      const size = segment.textSize !== undefined ? segment.textSize * 5.8 : 64;
      clips.push({
        id,
        assetId: textAssetId,
        trackId,
        timelineStartFrame: start,
        sourceInFrame: 0,
        sourceOutFrame: Math.max(1, frames(segment.durationSeconds)),
        label: titleLabel(segment.text),
        text: segment.text,
        source: 'user',
        textStyle: normalizeTextStyle({
          fontFamily: 'Inter, system-ui, sans-serif',
          fontSize: Math.max(8, Math.round((size * canvasHeight) / 1080)),
          fontWeight: '800',
          color: segment.textColor ?? '#ffffff',
          ...defaultTextBackground(),
          align: 'center',
          xPercent: round(50 + segment.x * 50, 2),
          yPercent: round(50 - segment.y * 50, 2),
          widthPercent: 82,
        }),
      });
      return;
    }
    const medium = segment.mediaId === undefined ? undefined : mediaById.get(segment.mediaId);
    const asset = medium ? assetFor(medium) : undefined;
    if (!medium || !asset) {
      const name = medium?.name ?? '（不明素材）';
      if (!missing.includes(name)) missing.push(name);
      return;
    }
    next = withTarget;
    const made = mediaClip(segment, asset, medium, { id, trackId, start }, fps);
    if (made.clamped) clampedSpeed += 1;
    clips.push(made.clip);
  });

  const warnings: string[] = [];
  if (lackingTrack > 0) warnings.push(`有 ${lackingTrack} 個片段因為軌道不夠（畫面最多 6 軌、聲音最多 4 軌）沒有匯入。`);
  if (clampedSpeed > 0) warnings.push(`有 ${clampedSpeed} 個片段的速度超出 0.25～4 倍，已調到範圍邊緣。`);
  const canvas = canvasSizeForStyleGuide(project.styleGuide);
  if (project.clips.length > 0 && (canvas.width !== plan.canvas.width || canvas.height !== plan.canvas.height)) {
    warnings.push(`剪映專案的畫布是 ${plan.canvas.width}×${plan.canvas.height}，和目前專案（${canvas.width}×${canvas.height}）不同，位置與大小是照目前畫布比例換算。`);
  }

  const titles = clips.filter((clip) => clip.assetId === textAssetId);
  const textAsset: Asset | undefined =
    titles.length > 0
      ? {
          id: textAssetId,
          type: 'subtitle',
          name: JIANYING_TEXT_ASSET_NAME,
          path: JIANYING_TEXT_ASSET_NAME,
          durationFrames: Math.max(1, ...titles.map((clip) => clip.sourceOutFrame - clip.sourceInFrame)),
          fps,
          storage: 'referenced',
          importedAt: now.toISOString(),
        }
      : undefined;
  const onAudio = (clip: Clip) => clip.trackId.startsWith('a');
  return {
    project: {
      ...next,
      assets: textAsset ? [...next.assets, textAsset] : next.assets,
      clips: [...next.clips, ...clips],
      updatedAt: now.toISOString(),
    },
    visualCount: clips.filter((clip) => clip.assetId !== textAssetId && !onAudio(clip)).length,
    textCount: titles.length,
    audioCount: clips.filter(onAudio).length,
    missing,
    warnings,
  };
}
