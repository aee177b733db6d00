// The track-matte composite the page draws when the native engine does not: which matte is active
// at the playhead, the size of the work canvases, the per-pixel matte, and the layout of a text
// source without media.
import type { Asset } from '../../../../project/ui/model/assets.ts';
import { isTitleClip, type Clip } from '../../../../project/ui/model/clip.ts';
import type { TrackMatte } from '../../../../project/ui/model/clipParts.ts';
import { clipPlacedFrames } from '../../../../project/ui/model/clipTiming.ts';
import { isTrackPlaying, trackOrderIndex, trackTypeOf, type Track } from '../../../../project/ui/model/tracks.ts';
import { clipShownAt } from './clipBoxes.ts';
import type { CanvasSize } from './transformGesture.ts';

export interface ActiveTrackMatte {
  readonly target: Clip;
  readonly source: Clip;
  readonly matte: TrackMatte;
  /** The source's track lies above the target's: a shown source is drawn over the result. */
  readonly sourceAbove: boolean;
}

interface MatteDocument {
  readonly clips: readonly Clip[];
  readonly assets: readonly Asset[];
  readonly tracks: readonly Track[];
}

export type TrackMatteStatus = 'ready' | 'disabled' | 'missing-source' | 'source-not-visual' | 'source-track-muted' | 'no-overlap' | 'cycle';

export const TRACK_MATTE_STATUS_LABELS: Readonly<Record<TrackMatteStatus, string>> = {
  ready: '可用',
  disabled: '已關閉',
  'missing-source': '來源片段不存在',
  'source-not-visual': '來源不是畫面片段',
  'source-track-muted': '來源軌道已靜音／隱藏',
  'no-overlap': '來源與目標時間沒有重疊',
  cycle: '來源形成循環參照',
};

export function trackMatteStatusLabel(status: TrackMatteStatus): string {
  return TRACK_MATTE_STATUS_LABELS[status];
}

/** A clip that draws a picture: on a picture or text track, a title or a video, image, subtitle or non-music generated asset. */
export function isVisualClip(document: MatteDocument, clip: Clip): boolean {
  const trackType = trackTypeOf(document.tracks, clip.trackId);
  if (trackType !== 'video' && trackType !== 'text') return false;
  if (isTitleClip(clip)) return true;
  const asset = document.assets.find((candidate) => candidate.id === clip.assetId);
  if (!asset) return false;
  if (asset.type === 'generated') return asset.generatedKind !== 'music';
  return asset.type === 'video' || asset.type === 'image' || asset.type === 'subtitle';
}

export function clipsOverlap(a: Clip, b: Clip): boolean {
  return a.timelineStartFrame < b.timelineStartFrame + clipPlacedFrames(b) && b.timelineStartFrame < a.timelineStartFrame + clipPlacedFrames(a);
}

/**
 * Whether using `sourceId` as the matte of `targetId` closes a loop: the chain of enabled mattes from
 * the source comes back to a clip it has passed (the target included).
 */
export function formsMatteCycle(document: MatteDocument, targetId: string, sourceId: string): boolean {
  if (targetId === '' || targetId === sourceId) return true;
  const seen = new Set([targetId]);
  let current: string | undefined = sourceId;
  while (current !== undefined) {
    if (seen.has(current)) return true;
    seen.add(current);
    const clip = document.clips.find((candidate) => candidate.id === current);
    current = clip?.trackMatte?.enabled === true ? clip.trackMatte.sourceClipId : undefined;
  }
  return false;
}

export function trackMatteStatus(document: MatteDocument, clip: Clip): TrackMatteStatus {
  const matte = clip.trackMatte;
  if (!matte?.enabled) return 'disabled';
  const source = document.clips.find((candidate) => candidate.id === matte.sourceClipId);
  if (!source) return 'missing-source';
  if (!isVisualClip(document, source)) return 'source-not-visual';
  const track = document.tracks.find((candidate) => candidate.id === source.trackId);
  if (track && !isTrackPlaying(track, document.tracks)) return 'source-track-muted';
  if (formsMatteCycle(document, clip.id, source.id)) return 'cycle';
  return clipsOverlap(clip, source) ? 'ready' : 'no-overlap';
}

/** Whether a clip is drawn as a picture of its own: no clip uses it as a matte, or one that does shows it. */
export function isMatteSourceVisible(document: MatteDocument, clipId: string): boolean {
  const users = document.clips.filter((clip) => clip.trackMatte?.enabled === true && clip.trackMatte.sourceClipId === clipId);
  return users.length === 0 || users.some((clip) => clip.trackMatte?.showSource === true);
}

/** The matte and source of a clip whose matte is ready and whose source is shown at the frame. */
export function readyMatteAt(document: MatteDocument, clip: Clip, frame: number): { settings: TrackMatte; source: Clip } | undefined {
  if (trackMatteStatus(document, clip) !== 'ready') return undefined;
  const settings = clip.trackMatte as TrackMatte;
  const source = document.clips.find((candidate) => candidate.id === settings.sourceClipId);
  return source && clipShownAt(source, frame) ? { settings, source } : undefined;
}

export interface MattePair {
  readonly targetClipId: string;
  readonly sourceClipId: string;
  readonly backgroundClipId?: string;
}

/**
 * The one matte the preview can composite at a frame: the topmost ready matte with no other picture
 * above it (a clip drawn on its own, not a title or subtitle), and the first such picture below it.
 */
export function previewMattePair(document: MatteDocument, frame: number): MattePair | undefined {
  const playing = new Set(document.tracks.filter((track) => isTrackPlaying(track, document.tracks)).map((track) => track.id));
  const shown = document.clips
    .filter((clip) => clip.disabled !== true && playing.has(clip.trackId) && clipShownAt(clip, frame) && isVisualClip(document, clip))
    .sort((a, b) => trackOrderIndex(a.trackId) - trackOrderIndex(b.trackId) || b.timelineStartFrame - a.timelineStartFrame);
  const isPicture = (clip: Clip) =>
    !isTitleClip(clip) && document.assets.find((asset) => asset.id === clip.assetId)?.type !== 'subtitle' && isMatteSourceVisible(document, clip.id);
  for (const target of shown) {
    const ready = readyMatteAt(document, target, frame);
    if (!ready) continue;
    const rank = trackOrderIndex(target.trackId);
    const others = shown.filter((clip) => clip.id !== target.id && clip.id !== ready.source.id && isPicture(clip));
    if (others.some((clip) => trackOrderIndex(clip.trackId) < rank)) continue;
    const background = others.find((clip) => trackOrderIndex(clip.trackId) > rank);
    return { targetClipId: target.id, sourceClipId: ready.source.id, ...(background ? { backgroundClipId: background.id } : {}) };
  }
  return undefined;
}

/** The matte the preview composites at the frame, with its clips. */
export function activeTrackMatteAt(document: MatteDocument, frame: number): ActiveTrackMatte | undefined {
  const pair = previewMattePair(document, frame);
  if (!pair) return undefined;
  const target = document.clips.find((clip) => clip.id === pair.targetClipId);
  const source = document.clips.find((clip) => clip.id === pair.sourceClipId);
  if (!target?.trackMatte || !source) return undefined;
  return { target, source, matte: target.trackMatte, sourceAbove: trackOrderIndex(source.trackId) < trackOrderIndex(target.trackId) };
}

/** The work canvas: the project canvas scaled so its longer side is at most max(320, maximum), never enlarged. */
export function matteWorkSize(canvas: CanvasSize | undefined, maximumDimension: number, aspect?: string): CanvasSize {
  const base = canvas && canvas.width > 0 && canvas.height > 0 ? canvas : aspect === '9:16' ? { width: 1080, height: 1920 } : { width: 1920, height: 1080 };
  const factor = Math.min(1, Math.max(320, maximumDimension) / Math.max(base.width, base.height));
  return { width: Math.max(1, Math.round(base.width * factor)), height: Math.max(1, Math.round(base.height * factor)) };
}

/**
 * Multiplies the target's alpha by the matte read from the source (straight RGBA bytes of the same
 * size): the source's alpha, or its luma (0.2126 R + 0.7152 G + 0.0722 B) times its alpha, inverted
 * when asked.
 */
export function applyTrackMatte(target: Uint8ClampedArray, source: Uint8ClampedArray, channel: TrackMatte['channel'], inverted: boolean): void {
  const length = Math.min(target.length, source.length);
  for (let index = 0; index < length; index += 4) {
    const alpha = source[index + 3] / 255;
    let value = channel === 'luma' ? ((0.2126 * source[index] + 0.7152 * source[index + 1] + 0.0722 * source[index + 2]) / 255) * alpha : alpha;
    if (inverted) value = 1 - value;
    target[index + 3] = Math.round(target[index + 3] * value);
  }
}

export interface MatteTextLayout {
  readonly fontSize: number;
  readonly lines: readonly string[];
  readonly centerX: number;
  readonly centerY: number;
  readonly lineHeight: number;
}

const MAX_TEXT_LINES = 12;

/**
 * A text source without media as the matte draws it: the font scaled to the work canvas (at least
 * 8 px, 64 by default), wrapped to 88 % of the width by the given measure, at most 12 lines, centred
 * at 50 % × 78 % of the canvas with a line height of 1.2.
 */
export function matteTextLayout(clip: Clip, work: CanvasSize, measure: (text: string, fontSize: number) => number): MatteTextLayout {
  const stored = clip.textStyle?.fontSize;
  const fontSize = Math.max(8, ((typeof stored === 'number' && stored > 0 ? stored : 64) * work.width) / 1920);
  const maxWidth = work.width * 0.88;
  const lines: string[] = [];
  const text = isTitleClip(clip) ? String(clip.text) : '';
  for (const paragraph of text.split('\n')) {
    let line = '';
    for (const glyph of paragraph) {
      if (line !== '' && measure(line + glyph, fontSize) > maxWidth) {
        lines.push(line);
        line = glyph.trimStart();
      } else {
        line += glyph;
      }
    }
    lines.push(line);
  }
  return { fontSize, lines: lines.slice(0, MAX_TEXT_LINES), centerX: work.width * 0.5, centerY: work.height * 0.78, lineHeight: fontSize * 1.2 };
}

export interface MatteSourceCandidate {
  readonly clipId: string;
  readonly clipLabel: string;
  readonly trackId: string;
  readonly trackLabel: string;
  readonly overlapsTarget: boolean;
}

/** The clips that may serve as the matte of a clip: other pictures that would close no loop, overlapping ones first. */
export function matteSourceCandidates(document: MatteDocument, targetClipId: string): readonly MatteSourceCandidate[] {
  const target = document.clips.find((clip) => clip.id === targetClipId);
  const candidates = document.clips.filter((clip) => clip.id !== targetClipId && isVisualClip(document, clip) && !formsMatteCycle(document, targetClipId, clip.id));
  return candidates
    .map((clip) => {
      const track = document.tracks.find((candidate) => candidate.id === clip.trackId);
      const name = typeof track?.name === 'string' && track.name.trim() !== '' ? track.name : clip.trackId.toUpperCase();
      return {
        clip,
        entry: {
          clipId: clip.id,
          clipLabel: clip.label || clip.id,
          trackId: clip.trackId,
          trackLabel: name,
          overlapsTarget: target ? clipsOverlap(target, clip) : false,
        },
      };
    })
    .sort(
      (a, b) =>
        Number(b.entry.overlapsTarget) - Number(a.entry.overlapsTarget) ||
        trackOrderIndex(a.clip.trackId) - trackOrderIndex(b.clip.trackId) ||
        a.clip.timelineStartFrame - b.clip.timelineStartFrame,
    )
    .map(({ entry }) => entry);
}

/** The clip with `sourceClipId` as its matte source; an empty id removes the matte. */
export function setTrackMatteSource(clip: Clip, sourceClipId: string): Clip {
  if (sourceClipId === '') {
    if (!clip.trackMatte) return clip;
    const { trackMatte: _removed, ...rest } = clip;
    return rest as Clip;
  }
  const base: TrackMatte = clip.trackMatte ?? { enabled: true, sourceClipId: '', channel: 'alpha', inverted: false, showSource: false };
  return { ...clip, trackMatte: { ...base, enabled: true, sourceClipId } };
}
