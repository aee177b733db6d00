// The sound handles of a timeline clip: the volume envelope (a level line dragged up and down, with
// the fades drawn as slopes) and the fade bars at both ends (dragged inward to add or lengthen a
// fade). Pure arithmetic; the components draw it and commit the changed clip.
import { formatTimeText, gainLabel, meterPosition, setClipFade, setClipVolume } from '../../../../../project/ui/model/audioLevels.ts';
import { clipTimelineFrames } from '../../../../../project/ui/model/clipTiming.ts';
import { isFiniteNumber, isRecord } from '../../../../../project/ui/model/records.ts';
import type { Clip } from '../../ops/types.ts';

export type FadeEdge = 'in' | 'out';

export const FADE_BAR_SELECTOR = 'button[data-audio-fade-bar]';
const SILENT_DB = -40;
const MAX_DB = 6;
const DB_PER_PIXEL = 0.3;
const FINE_DB_PER_PIXEL = 0.05;

function audioOf(clip: Clip): Record<string, unknown> {
  return isRecord(clip.audio) ? clip.audio : {};
}

export interface ClipFades {
  readonly fadeIn: number;
  readonly fadeOut: number;
  /** The clip's timeline length in frames. */
  readonly span: number;
}

/** The fades as they play: the fade-in within the clip, the fade-out within what the fade-in leaves. */
export function clipFades(clip: Clip): ClipFades {
  const audio = audioOf(clip);
  const span = clipTimelineFrames(clip);
  const whole = (value: unknown) => (isFiniteNumber(value) ? Math.round(value) : 0);
  const fadeIn = Math.min(Math.max(whole(audio.fadeInFrames), 0), span);
  const fadeOut = Math.min(Math.max(whole(audio.fadeOutFrames), 0), span - fadeIn);
  return { fadeIn, fadeOut, span };
}

/** The clip's volume, 0..2, 1 when unset. */
export function clipVolume(clip: Clip): number {
  const volume = audioOf(clip).volume;
  return isFiniteNumber(volume) ? volume : 1;
}

/** Keyframes that animate the volume lock the envelope: the inspector edits those. */
export function hasVolumeKeyframes(clip: Clip): boolean {
  return (clip.motion ?? []).some((keyframe) => isRecord(keyframe.audio) && isFiniteNumber(keyframe.audio.volume));
}

/** Height of the level line in percent from the top: −40 dB and below at 92, +6 dB at 8. */
export function envelopeLevelPercent(volume: number): number {
  return 8 + (1 - meterPosition(volume)) * 84;
}

/** The envelope as points of a 100 × 100 box stretched over the clip: fades slope down to the bottom. */
export function envelopePoints(volume: number, fades: ClipFades): readonly (readonly [number, number])[] {
  const h = envelopeLevelPercent(volume);
  const inEnd = fades.span > 0 ? (fades.fadeIn / fades.span) * 100 : 0;
  const outStart = fades.span > 0 ? 100 - (fades.fadeOut / fades.span) * 100 : 100;
  return [
    [0, fades.fadeIn > 0 ? 100 : h],
    [inEnd, h],
    [outStart, h],
    [100, fades.fadeOut > 0 ? 100 : h],
  ];
}

export function envelopeTitle(clip: Clip): string {
  return hasVolumeKeyframes(clip) ? '音量有關鍵點：請到檢查器調整' : `音量 ${gainLabel(clipVolume(clip))}（上下拖曳調整）`;
}

/**
 * The volume after dragging the line `upPixels` up (negative: down) from where it was pressed:
 * 0.3 dB a pixel (0.05 with Shift) from the starting level, at most +6 dB, silent at −40 dB and below.
 */
export function volumeAfterDrag(startVolume: number, upPixels: number, fine: boolean): number {
  const start = startVolume > 0 ? 20 * Math.log10(startVolume) : SILENT_DB;
  const level = Math.min(MAX_DB, start + upPixels * (fine ? FINE_DB_PER_PIXEL : DB_PER_PIXEL));
  return level <= SILENT_DB ? 0 : 10 ** (level / 20);
}

/** The clip with the dragged volume stored (rounded to 0.01, 0..2). */
export function clipWithDraggedVolume(clip: Clip, startVolume: number, upPixels: number, fine: boolean): Clip {
  return setClipVolume(clip, volumeAfterDrag(startVolume, upPixels, fine));
}

export interface FadeBarView {
  readonly hidden: boolean;
  /** Width in percent of the clip. */
  readonly widthPercent: number;
  /** "淡入" or "淡出". */
  readonly name: string;
  /** The length as seconds text, empty without a fade. */
  readonly lengthText: string;
  /** What the bar shows: the name and length, or an arrow pointing inward. */
  readonly text: string;
  readonly grip: boolean;
  readonly title: string;
  readonly ariaLabel: string;
}

/** How one fade bar looks for a fade of `frames` on the clip. */
export function fadeBarView(clip: Clip, edge: FadeEdge, frames: number, span: number, fps: number, locked: boolean): FadeBarView {
  const name = edge === 'in' ? '淡入' : '淡出';
  const has = frames > 0;
  const lengthText = has ? formatTimeText(frames, fps) : '';
  const label = clip.label || clip.id;
  const title = locked ? `${name} ${lengthText}（軌道已鎖定）` : has ? `${name} ${lengthText}｜拖內側改長度・點選後按 Delete 移除` : `向片段內拖曳加入${name}`;
  return {
    hidden: locked && !has,
    widthPercent: (frames / Math.max(1, span)) * 100,
    name,
    lengthText,
    text: has ? `${name} ${lengthText}` : edge === 'in' ? '›' : '‹',
    grip: has && !locked,
    title,
    ariaLabel: has ? `${label} ${name} ${lengthText}` : `${label} ${name}（向片段內拖曳加入）`,
  };
}

/**
 * The fade length after dragging the bar `dx` pixels (rightward positive) on a block `clipWidthPx`
 * wide: inward travel lengthens it. Nothing when the block has no width or the clip no length.
 */
export function fadeAfterDrag(edge: FadeEdge, startFrames: number, dx: number, clipWidthPx: number, span: number): number | undefined {
  if (!(clipWidthPx > 0) || !(span > 0)) return undefined;
  const inward = edge === 'in' ? dx : -dx;
  return startFrames + inward * (span / clipWidthPx);
}

/** The clip with the fade of the edge set (rounded, both fades within the clip; 0 removes it). */
export function clipWithFade(clip: Clip, edge: FadeEdge, frames: number): Clip {
  return setClipFade(clip, edge, frames);
}

/** Keys a focused fade bar handles itself, which the timeline's key layer lets through. */
export function isFadeBarKey(event: { readonly key: string; readonly target: EventTarget | null }): boolean {
  if (event.key !== 'Delete' && event.key !== 'Backspace' && event.key !== 'Escape') return false;
  const target = event.target as { closest?: (selector: string) => unknown } | null;
  return typeof target?.closest === 'function' && target.closest(FADE_BAR_SELECTOR) !== null;
}

/** Whether a key press on a focused bar removes its fade: Delete or Backspace alone, not repeated. */
export function removesFade(event: {
  readonly key: string;
  readonly repeat: boolean;
  readonly shiftKey: boolean;
  readonly altKey: boolean;
  readonly ctrlKey: boolean;
  readonly metaKey: boolean;
}): boolean {
  if (event.key !== 'Delete' && event.key !== 'Backspace') return false;
  return !event.repeat && !event.shiftKey && !event.altKey && !event.ctrlKey && !event.metaKey;
}
