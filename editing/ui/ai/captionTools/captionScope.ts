// The captions the AI subtitle tools work on, and the text a caption counts as its source.
import type { Clip } from '../../../../project/ui/model/clip.ts';
import type { ProjectDocument } from '../../../../project/ui/model/document.ts';
import { isRecord } from '../../../../project/ui/model/records.ts';

/** How a translated caption remembers what it was translated from. */
export interface SubtitleTranslation {
  readonly source: string;
  readonly target: string;
  readonly mode: 'bilingual' | 'replace';
}

export const isCaption = (clip: Clip): boolean => typeof clip.text === 'string' && clip.text.trim() !== '';

export function captionTranslation(clip: Clip): SubtitleTranslation | undefined {
  const stored = clip.translation;
  if (!isRecord(stored) || typeof stored.source !== 'string') return undefined;
  return { source: stored.source, target: typeof stored.target === 'string' ? stored.target : '', mode: stored.mode === 'replace' ? 'replace' : 'bilingual' };
}

/** The text before any translation: `translation.source`, else the trimmed text. */
export function captionSourceText(clip: Clip): string {
  return captionTranslation(clip)?.source ?? (typeof clip.text === 'string' ? clip.text.trim() : '');
}

export interface CaptionScope {
  readonly clips: readonly Clip[];
  /** The clips are the user's selection (not the busiest caption track). */
  readonly selected: boolean;
}

const byStart = (clips: readonly Clip[]) => [...clips].sort((a, b) => a.timelineStartFrame - b.timelineStartFrame);

/** The selected captions; with none selected, those of the track holding the most captions (the first such in clip order on a tie). */
export function subtitleClipsForTool(project: ProjectDocument, selectedClipIds: readonly string[]): CaptionScope {
  const captions = project.clips.filter(isCaption);
  const chosen = new Set(selectedClipIds);
  const selected = captions.filter((clip) => chosen.has(clip.id));
  if (selected.length > 0) return { clips: byStart(selected), selected: true };
  const counts = new Map<string, number>();
  for (const clip of captions) counts.set(clip.trackId, (counts.get(clip.trackId) ?? 0) + 1);
  let track: string | undefined;
  // Map order is the order of each track's first caption in the clip list, so the first maximum wins a tie.
  for (const [id, count] of counts) if (track === undefined || count > counts.get(track)!) track = id;
  return { clips: byStart(captions.filter((clip) => clip.trackId === track)), selected: false };
}
