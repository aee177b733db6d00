// One video track's titles as an SRT file: the File menu offers one item for each video track that
// holds titles with text, and saving goes through the save dialog to the file the user chose.
import type { Clip } from '../model/clip.ts';
import { writeSrt } from '../model/srt.ts';
import type { Track } from '../model/tracks.ts';
import { nonBlankText } from '../model/records.ts';
import { fileNameSafe } from './model/planParts.ts';

interface TrackDocument {
  readonly name: string;
  readonly fps: number;
  readonly tracks: readonly Track[];
  readonly clips: readonly Clip[];
}

const hasText = (clip: Clip) => typeof clip.text === 'string' && clip.text.trim() !== '';

/** The video tracks with titles to export, in the document's track order, with their menu labels. */
export function srtExportTracks(document: TrackDocument): readonly { readonly trackId: string; readonly label: string }[] {
  const withTitles = new Set(document.clips.filter(hasText).map((clip) => clip.trackId));
  return document.tracks
    .filter((track) => track.type === 'video' && withTitles.has(track.id))
    .map((track) => ({ trackId: track.id, label: `匯出 SRT 字幕：${nonBlankText(track.name)?.trim() ?? track.id.toUpperCase()}` }));
}

/** The SRT text of one track's titles ("" when it has none). */
export function trackSrtText(document: TrackDocument, trackId: string): string {
  return writeSrt(
    document.clips.filter((clip) => clip.trackId === trackId && hasText(clip)),
    document.fps > 0 ? document.fps : 30,
  );
}

/** The name the save dialog proposes: the project name (or "project"), "_", the track id, ".srt". */
export function trackSrtFileName(projectName: string, trackId: string): string {
  const stem = fileNameSafe(projectName);
  return `${stem === '' ? 'project' : stem}_${fileNameSafe(trackId)}.srt`;
}

export type SrtSaver = (args: { readonly defaultFileName: string; readonly content: string }) => Promise<string | null>;
export type SrtReport = (kind: 'success' | 'error', message: string) => void;

/**
 * Offers the track's SRT through the save dialog and reports the path written, or the failure; a
 * track without titles and a cancelled dialog report nothing.
 */
export async function exportTrackSrt(document: TrackDocument, trackId: string, save: SrtSaver, report: SrtReport): Promise<void> {
  const content = trackSrtText(document, trackId);
  if (content === '') return;
  try {
    const path = await save({ defaultFileName: trackSrtFileName(document.name, trackId), content });
    if (path !== null) report('success', `已匯出 SRT：${path}`);
  } catch (reason) {
    const message = reason instanceof Error ? reason.message.trim() : typeof reason === 'string' ? reason.trim() : '';
    report('error', message === '' ? 'SRT 匯出失敗。' : message);
  }
}
