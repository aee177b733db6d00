// The track-matte composite the page draws when the native engine does not: which matte is active
// at the playhead, the size of the work canvases, the per-pixel matte, and the layout of a text
// source without media.
import type { Asset } from '../../../../project/ui/model/assets.ts';
import { isTitleClip, type Clip } from '../../../../project/ui/model/clip.ts';
import type { TrackMatte } from '../../../../project/ui/model/clipParts.ts';
import { isTrackPlaying, trackOrderIndex, type Track } from '../../../../project/ui/model/tracks.ts';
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

/** The topmost clip under the playhead with an enabled track matte whose source clip exists. */
export function activeTrackMatteAt(document: MatteDocument, frame: number): ActiveTrackMatte | undefined {
  const shownTracks = new Set(document.tracks.filter((track) => isTrackPlaying(track, document.tracks)).map((track) => track.id));
  const candidates = document.clips
    .filter((clip) => clip.trackMatte?.enabled === true && clip.disabled !== true && shownTracks.has(clip.trackId) && clipShownAt(clip, frame))
    .sort((a, b) => trackOrderIndex(a.trackId) - trackOrderIndex(b.trackId));
  for (const target of candidates) {
    const matte = target.trackMatte as TrackMatte;
    const source = document.clips.find((clip) => clip.id === matte.sourceClipId && clip.id !== target.id);
    if (source) return { target, source, matte, sourceAbove: trackOrderIndex(source.trackId) < trackOrderIndex(target.trackId) };
  }
  return undefined;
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
