// SRT subtitles as the pages read and write them: cues with whole frames at the project's rate, the
// cleaning that makes them follow one another without overlap, and the text of a track's titles. Pure.
import { clipTimelineFrames, type ClipTimingFields } from './clipTiming.ts';

/** One subtitle: its number (0 when the file gave none), its frames (the end exclusive) and text. */
export interface SrtCue {
  readonly index: number;
  readonly startFrame: number;
  readonly endFrame: number;
  readonly text: string;
}

const TIME = /(\d+):(\d{1,2}):(\d{1,2})[,.](\d{1,3})/u;

/** A time side of a timing line as frames; a side without a time reads as frame 0. */
function sideFrames(side: string, fps: number): number {
  const found = TIME.exec(side);
  if (!found) return 0;
  const [, hours, minutes, seconds, fraction] = found;
  const total = Number(hours) * 3600 + Number(minutes) * 60 + Number(seconds) + Number(fraction!.padEnd(3, '0')) / 1000;
  return Math.round(total * Math.max(1, fps));
}

function readBlock(block: string, fps: number): SrtCue | undefined {
  const lines = block
    .split('\n')
    .map((line) => line.trim())
    .filter((line) => line !== '');
  if (lines.length < 2) return undefined;
  const numbered = /^\d+$/u.test(lines[0]!) && lines[1]!.includes('-->');
  const timing = numbered ? lines[1]! : lines[0]!;
  const text = lines.slice(numbered ? 2 : 1);
  if (text.length === 0 || !timing.includes('-->')) return undefined;
  const arrow = timing.indexOf('-->');
  const startFrame = sideFrames(timing.slice(0, arrow), fps);
  const endFrame = sideFrames(timing.slice(arrow + 3), fps);
  if (endFrame <= startFrame) return undefined;
  return { index: numbered ? Number(lines[0]) : 0, startFrame, endFrame, text: text.join('\n') };
}

/** The cues of an SRT text at `fps`; blocks that are not cues are left out. */
export function readSrt(text: string, fps: number): readonly SrtCue[] {
  return text
    .replace(/\r/gu, '')
    .split(/\n{2,}/u)
    .map((block) => readBlock(block, fps))
    .filter((cue): cue is SrtCue => cue !== undefined);
}

/** Cues in order (start, end, number), each ending no later than the next starts; empty ones dropped. */
export function cleanCues(cues: readonly SrtCue[]): readonly SrtCue[] {
  const sorted = cues.filter((cue) => cue.endFrame > cue.startFrame).sort((a, b) => a.startFrame - b.startFrame || a.endFrame - b.endFrame || a.index - b.index);
  return sorted
    .map((cue, position) => {
      const next = sorted[position + 1];
      return next && next.startFrame < cue.endFrame ? { ...cue, endFrame: next.startFrame } : cue;
    })
    .filter((cue) => cue.endFrame > cue.startFrame);
}

/** A frame count as SRT time text HH:MM:SS,mmm at `fps` (negative frames read as 0). */
export function srtTime(frames: number, fps: number): string {
  const total = Math.round((Math.max(0, frames) / Math.max(1, fps)) * 1000);
  const pad = (value: number, width = 2) => String(value).padStart(width, '0');
  const seconds = Math.floor(total / 1000);
  return `${pad(Math.floor(seconds / 3600))}:${pad(Math.floor(seconds / 60) % 60)}:${pad(seconds % 60)},${pad(total % 1000, 3)}`;
}

/** The clip fields the writer reads: timing and text. */
export interface SrtTitleClip extends ClipTimingFields {
  readonly text?: unknown;
}

/**
 * A cue's text as written: trimmed, without carriage returns and without blank lines, which would
 * end the cue early when the file is read back.
 */
function cueText(text: string): string {
  return text
    .replace(/\r/gu, '')
    .split('\n')
    .filter((line) => line.trim() !== '')
    .join('\n')
    .trim();
}

/**
 * The SRT text of the title clips with text, numbered from 1 in timeline order (ties by id), each
 * lasting its timeline length and at least one frame; cues are parted by one empty line and the
 * text has no final line feed.
 */
export function writeSrt(clips: readonly SrtTitleClip[], fps: number): string {
  return clips
    .filter((clip): clip is SrtTitleClip & { readonly text: string } => typeof clip.text === 'string' && clip.text.trim() !== '')
    .sort((a, b) => a.timelineStartFrame - b.timelineStartFrame || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0))
    .map((clip, position) => {
      const start = clip.timelineStartFrame;
      const end = Math.max(start + 1, start + clipTimelineFrames(clip));
      return `${position + 1}\n${srtTime(start, fps)} --> ${srtTime(end, fps)}\n${cueText(clip.text)}\n\n`;
    })
    .join('')
    .trimEnd();
}
