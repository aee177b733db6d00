// The edit state of the inline text editor the monitor opens over a title: which clip (or graphic
// layer of it) is being retyped, the clip as it was when editing began, and the draft the preview
// shows instead. Beginning, the draft's text changes and the commit decision are pure functions here.
import { isRecord } from '../../../project/ui/model/records.ts';
import { applyEditedText, replaceClipText } from './clipTextEdits.ts';

/** What the editor needs of a clip. */
export interface EditableClip {
  readonly id: string;
  readonly trackId: string;
  readonly text?: unknown;
  readonly label?: unknown;
  readonly textStyle?: unknown;
  readonly textRuns?: unknown;
  readonly textChunks?: unknown;
  readonly textGraphicLayers?: unknown;
  readonly [key: string]: unknown;
}

export interface EditableProject<C extends EditableClip = EditableClip> {
  readonly clips: readonly C[];
  readonly tracks: readonly { readonly id: string; readonly locked?: unknown }[];
}

export interface InlineTextEditState<C extends EditableClip = EditableClip> {
  readonly parentClipId: string;
  readonly layerId?: string;
  /** The edited clip as it was when editing began (for a layer: the clip with the layer's text and style). */
  readonly original: C;
  readonly draft: C;
}

function trackLocked(project: EditableProject, clip: EditableClip): boolean {
  return project.tracks.some((track) => track.id === clip.trackId && track.locked === true);
}

function layersOf(clip: EditableClip): readonly Record<string, unknown>[] {
  return Array.isArray(clip.textGraphicLayers) ? clip.textGraphicLayers.filter(isRecord) : [];
}

function layerText(clip: EditableClip, layer: Record<string, unknown>): string {
  if (layer.contentSource === 'clip') return typeof clip.text === 'string' ? clip.text : '';
  return typeof layer.text === 'string' ? layer.text : '';
}

/** Opens an edit; none without a commit handler, on a locked track, for an unknown clip or layer. */
export function beginInlineTextEdit<C extends EditableClip>(
  project: EditableProject<C>,
  clipId: string,
  options: { readonly layerId?: string; readonly canCommit: boolean },
): InlineTextEditState<C> | undefined {
  if (!options.canCommit) return undefined;
  const clip = project.clips.find((candidate) => candidate.id === clipId);
  if (!clip || trackLocked(project, clip)) return undefined;
  if (options.layerId === undefined) return { parentClipId: clip.id, original: clip, draft: clip };
  const layer = layersOf(clip).find((candidate) => candidate.id === options.layerId);
  if (!layer) return undefined;
  const { textRuns: _runs, textChunks: _chunks, ...rest } = clip;
  const edited = { ...rest, text: layerText(clip, layer), textStyle: layer.style } as unknown as C;
  return { parentClipId: clip.id, layerId: options.layerId, original: edited, draft: edited };
}

/** The edit with the draft retyped; runs and chunks follow the change. */
export function editDraftText<C extends EditableClip>(edit: InlineTextEditState<C>, text: string): InlineTextEditState<C> {
  return { ...edit, draft: replaceClipText(edit.draft, text) };
}

export function draftText(edit: InlineTextEditState): string {
  return typeof edit.draft.text === 'string' ? edit.draft.text : '';
}

function withLayerText<C extends EditableClip>(clip: C, layerId: string, text: string): C {
  const layers = Array.isArray(clip.textGraphicLayers) ? clip.textGraphicLayers : [];
  return {
    ...clip,
    textGraphicLayers: layers.map((layer: unknown) => (isRecord(layer) && layer.id === layerId ? { ...layer, text, contentSource: 'custom' } : layer)),
  };
}

/** The parent clip as the preview shows it while the edit is open. */
export function previewedClip<C extends EditableClip>(edit: InlineTextEditState<C>, parent: C): C {
  return edit.layerId === undefined ? edit.draft : withLayerText(parent, edit.layerId, draftText(edit));
}

/** The clip a commit writes, or none: the parent must still exist on an unlocked track and the text must differ from the start. */
export function committedClip<C extends EditableClip>(edit: InlineTextEditState<C>, project: EditableProject<C>): C | undefined {
  const parent = project.clips.find((clip) => clip.id === edit.parentClipId);
  if (!parent || trackLocked(project, parent)) return undefined;
  const text = draftText(edit);
  const before = typeof edit.original.text === 'string' ? edit.original.text : '';
  if (text === before) return undefined;
  return edit.layerId === undefined ? applyEditedText(parent, edit.draft) : withLayerText(parent, edit.layerId, text);
}

export interface Box {
  readonly x: number;
  readonly y: number;
  readonly width: number;
  readonly height: number;
}

/**
 * Where the editor sits over a text box given in design pixels, in pixels of a preview of the given
 * size: as wide as the scaled box, at least 320 and at most the preview width − 16, centred on the
 * box and kept 8 pixels inside the preview.
 */
export function inlineEditorPlacement(
  box: Box,
  canvas: { readonly width: number; readonly height: number },
  preview: { readonly width: number; readonly height: number },
  editorHeight: number,
): { readonly left: number; readonly top: number; readonly width: number } {
  const scale = canvas.width > 0 ? preview.width / canvas.width : 1;
  const width = Math.max(0, Math.min(Math.max(320, box.width * scale), preview.width - 16));
  const centreX = (box.x + box.width / 2) * scale;
  const centreY = (box.y + box.height / 2) * (canvas.height > 0 ? preview.height / canvas.height : 1);
  const inside = (value: number, size: number, room: number) => Math.max(8, Math.min(value, room - 8 - size));
  return { left: inside(centreX - width / 2, width, preview.width), top: inside(centreY - editorHeight / 2, editorHeight, preview.height), width };
}

/** Rows of the text area: one per line, 2 to 6. */
export function inlineEditorRows(text: string): number {
  return Math.min(6, Math.max(2, text.split('\n').length));
}
