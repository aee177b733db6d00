// The user's own styles from the style library: the selected text's whole look saved as a new preset
// of the project (its style, advanced text and recipe, designed for the project canvas), and a saved
// style removed again.
import { canvasSizeForStyleGuide } from '../../../project/ui/model/canvas.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import type { ProjectDocument } from '../../../project/ui/model/document.ts';
import { normalizeTextStyle } from '../../../project/ui/model/text/textStyle.ts';
import { recipeFromClip } from '../../../pages/ui/textCards/styleRecipes.ts';
import { projectTextPresets } from '../../../pages/ui/textPresets/projectTextPresets.ts';
import { addStylePreset, createTextStylePreset, removeStylePreset, type TextPresetLibrary } from '../../../pages/ui/textPresets/textPresets.ts';
import type { StyleLibraryItem } from '../../../pages/ui/styleLibrary/styleLibraryItems.ts';
import type { EditorSession } from '../editor/editorSession.ts';

const SAMPLE_LENGTH = 10;
const DEFAULT_SAMPLE = '文字樣式';

/** The sample a saved style shows: the first ten characters of the clip's trimmed text. */
export function savedStyleSample(clip: Clip): string {
  const text = typeof clip.text === 'string' ? clip.text.trim() : '';
  return text === '' ? DEFAULT_SAMPLE : Array.from(text).slice(0, SAMPLE_LENGTH).join('');
}

/** The primary selected clip while it is one of the selected text clips. */
export function primarySelectedTextClip(session: EditorSession): Clip | undefined {
  const { state } = session;
  const selected = state.selectedClipIds.length > 0 ? state.selectedClipIds : [state.selectedClipId];
  if (!selected.includes(state.selectedClipId)) return undefined;
  const clip = state.document.clips.find((candidate) => candidate.id === state.selectedClipId);
  return clip && typeof clip.text === 'string' ? clip : undefined;
}

function withLibrary(document: ProjectDocument, library: TextPresetLibrary): ProjectDocument {
  return { ...document, softwareSettings: { ...document.softwareSettings, textPresets: library } };
}

/** A new preset of the clip's look, named `name`, for the project canvas and fps. */
export function styleFromClip(document: ProjectDocument, clip: Clip, name: string, now: Date) {
  const fps = document.fps > 0 ? document.fps : 30;
  const recipe = recipeFromClip(clip, name, fps);
  return createTextStylePreset(name, normalizeTextStyle(clip.textStyle), now, savedStyleSample(clip), {
    ...(clip.advancedText !== undefined ? { advancedText: clip.advancedText } : {}),
    designCanvas: canvasSizeForStyleGuide(document.styleGuide),
    ...(recipe ? { recipe } : {}),
  });
}

/** Saves the primary selected text clip's look as a new preset of the project; false without one. */
export function handleSaveStyleToLibrary(session: EditorSession, name: string): boolean {
  const clip = primarySelectedTextClip(session);
  if (!clip) return false;
  const { context } = session.timeline;
  const document = session.state.document;
  const preset = styleFromClip(document, clip, name, new Date(context.now()));
  context.replaceDocument(withLibrary(document, addStylePreset(projectTextPresets(document), preset)));
  return true;
}

/** Removes a saved style of the user from the project's presets. */
export function handleDeleteMineStyle(session: EditorSession, item: StyleLibraryItem): void {
  if (item.source !== 'mine') return;
  const { context } = session.timeline;
  const document = session.state.document;
  context.replaceDocument(withLibrary(document, removeStylePreset(projectTextPresets(document), item.preset.presetId)));
  context.report('success', `已刪除樣式「${item.name}」。`);
}
