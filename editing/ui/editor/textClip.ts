// A new text clip: its generated text asset, the track it goes to and the clip itself, as one change
// of the document. Pure model code, shared by the editor's "add text" action and agent commands.
import type { Asset } from '../../../project/ui/model/assets.ts';
import type { Clip, ClipSource } from '../../../project/ui/model/clip.ts';
import type { ProjectDocument } from '../../../project/ui/model/document.ts';
import { clipEndFrame } from '../../../project/ui/model/clipTiming.ts';
import { randomBase36 } from '../../../project/ui/model/ids.ts';
import { addTrack } from '../../../project/ui/model/tracks.ts';
import { defaultTextTrack } from '../timeline/ops/textTrack.ts';

export interface TextClipRequest {
  readonly text: string;
  readonly trackId?: string;
  readonly timelineStartFrame?: number;
  readonly durationFrames?: number;
  readonly label?: string;
  readonly source?: ClipSource;
}

export type TextClipResult =
  { readonly ok: true; readonly project: ProjectDocument; readonly asset: Asset; readonly clip: Clip } | { readonly ok: false; readonly reason: string };

interface FrameSpan {
  readonly start: number;
  readonly end: number;
}

const LARGEST_FRAME = Number.MAX_SAFE_INTEGER;

function isFree(document: ProjectDocument, trackId: string, spans: readonly FrameSpan[]): boolean {
  return document.clips.every((clip) => clip.trackId !== trackId || spans.every((span) => clip.timelineStartFrame >= span.end || clipEndFrame(clip) <= span.start));
}

/**
 * The track for text over the spans: the default text track, then the other tracks that are not
 * audio in document order; the first on which every span is free, locked or not. When none is free
 * a video track is added.
 */
export function chooseTextTrack(
  document: ProjectDocument,
  spans: readonly FrameSpan[],
): { readonly ok: true; readonly project: ProjectDocument; readonly trackId: string } | { readonly ok: false; readonly reason: string } {
  const first = defaultTextTrack(document);
  const candidates = [first, ...document.tracks.filter((track) => track.type !== 'audio' && track.id !== first).map((track) => track.id)];
  const free = candidates.find((id) => isFree(document, id, spans));
  if (free !== undefined) return { ok: true, project: document, trackId: free };
  const added = addTrack(document, 'video');
  if (!added.ok) return { ok: false, reason: '沒有可放文字的空影片軌，請先從 Timeline 選單新增 Video Track。' };
  return { ok: true, project: added.project, trackId: added.track.id };
}

function wholeIn(value: number | undefined, min: number, max: number): number | undefined {
  return typeof value === 'number' && Number.isFinite(value) ? Math.min(max, Math.max(min, Math.round(value))) : undefined;
}

/**
 * Adds a text clip and its generated text asset. The text must not be blank; the start defaults to
 * 0 and the length to three seconds; the label is the trimmed label, else the text's first 28
 * characters. Without a track the text goes where `chooseTextTrack` finds room.
 */
export function addTextClip(document: ProjectDocument, request: TextClipRequest, now: Date, random: () => number = Math.random): TextClipResult {
  const text = request.text.trim();
  if (text === '') return { ok: false, reason: 'text 不能是空白。' };
  const fps = document.fps > 0 ? document.fps : 30;
  const start = wholeIn(request.timelineStartFrame, 0, LARGEST_FRAME) ?? 0;
  const length = Math.max(1, wholeIn(request.durationFrames, 1, fps * 3600) ?? Math.round(fps * 3));
  const label = request.label?.trim() || [...text].slice(0, 28).join('') || '文字';
  const source: ClipSource = request.source === 'ai' ? 'ai' : 'user';

  let project = document;
  let trackId = request.trackId;
  if (trackId === undefined) {
    const chosen = chooseTextTrack(document, [{ start, end: start + length }]);
    if (!chosen.ok) return chosen;
    project = chosen.project;
    trackId = chosen.trackId;
  }
  const track = project.tracks.find((entry) => entry.id === trackId);
  if (!track) return { ok: false, reason: `找不到文字目標軌道：${trackId}` };
  if (track.type === 'audio') return { ok: false, reason: '文字 clip 不能放在音訊軌。' };

  const stamp = `${now.getTime()}_${randomBase36(6, random)}`;
  const clipId = `clip_text_${stamp}`;
  const createdAt = now.toISOString();
  const reference = `generated://text/${clipId}`;
  const asset: Asset = {
    id: `asset_text_${stamp}`,
    type: 'generated',
    generatedKind: 'text',
    name: label,
    path: reference,
    sourcePath: reference,
    durationFrames: length,
    durationSeconds: length / fps,
    fps,
    provider: source === 'ai' ? 'agent' : 'user',
    prompt: text,
    createdAt,
    importedAt: createdAt,
  };
  const clip: Clip = { id: clipId, assetId: asset.id, trackId: track.id, timelineStartFrame: start, sourceInFrame: 0, sourceOutFrame: length, label, text, source };
  if (!isFree(project, track.id, [{ start, end: start + length }])) return { ok: false, reason: '文字 clip 不能放在這個位置。' };
  return { ok: true, project: { ...project, assets: [...project.assets, asset], clips: [...project.clips, clip], updatedAt: createdAt }, asset, clip };
}
