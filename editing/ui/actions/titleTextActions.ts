// Retyping a title: opening the monitor's inline editor over a title clip (a double-click on the
// title in the paused monitor, the clip inspector's 改文字 or the palette), and replacing a clip
// with the edited one as one undo step.
import type { Clip } from '../../../project/ui/model/clip.ts';
import { clipEndFrame } from '../../../project/ui/model/clipTiming.ts';
import { isRecord } from '../../../project/ui/model/records.ts';
import { serviceAction } from '../../../pages/ground/actions/serviceAction.ts';
import type { EditorSession } from '../editor/editorSession.ts';
import type { ActionArgs, ActionRecord } from './types.ts';

const editorAction = serviceAction('editor');
const timelineAction = serviceAction('timeline');

const isTitle = (clip: Clip | undefined): clip is Clip => clip !== undefined && typeof clip.text === 'string';

function titleToEdit(editor: EditorSession, args: ActionArgs): Clip | undefined {
  const { document, selectedClipId } = editor.state;
  const id = typeof args.clipId === 'string' ? args.clipId : selectedClipId;
  const clip = document.clips.find((candidate) => candidate.id === id);
  return isTitle(clip) ? clip : undefined;
}

function onLockedTrack(editor: EditorSession, clip: Clip): boolean {
  return editor.state.document.tracks.some((track) => track.id === clip.trackId && track.locked === true);
}

function layerTexts(clip: Clip): string {
  const layers = Array.isArray(clip.textGraphicLayers) ? clip.textGraphicLayers : [];
  return JSON.stringify(layers.map((layer: unknown) => (isRecord(layer) ? [layer.text, layer.contentSource] : null)));
}

/** Whether an edit leaves a title's words alone: its text and each layer's text and text source. */
export function keepsWords(before: Clip, after: Clip): boolean {
  return before.text === after.text && layerTexts(before) === layerTexts(after);
}

export const titleTextActions: readonly ActionRecord[] = [
  editorAction({
    id: 'edit_title_text',
    label: '直接編輯文字',
    enabled: (editor) => editor.state.document.clips.some((clip) => isTitle(clip)),
    run: (editor, args) => {
      const clip = titleToEdit(editor, args);
      // A title on a locked track is not retyped; nothing is said.
      if (!clip || onLockedTrack(editor, clip)) return;
      const { view, state } = editor;
      editor.transport.handlePausePlayback();
      view.monitorMode = 'timeline';
      if (state.playheadFrame < clip.timelineStartFrame || state.playheadFrame >= clipEndFrame(clip)) {
        editor.transport.handleTimelinePlayheadChange(clip.timelineStartFrame);
      }
      view.inlineTextEditRequest = { id: (view.inlineTextEditRequest?.id ?? 0) + 1, clipId: clip.id };
      editor.selection.handleSelectClip(clip.id);
    },
  }),
  timelineAction({
    id: 'update_clip',
    label: '更新片段',
    run: (timeline, args) => {
      const next = isRecord(args.clip) ? (args.clip as Clip) : undefined;
      if (!next) return;
      const { state } = timeline.context;
      const current = state.document.clips.find((clip) => clip.id === next.id);
      if (!current) return;
      // Edits that leave the words alone (style, place) merge into one undo step per clip.
      const sameWords = keepsWords(current, next);
      const clips = state.document.clips.map((clip) => (clip === current ? next : clip));
      timeline.context.commitTimelineClips(
        clips,
        state.selectedClipId || next.id,
        state.selectedClipIds.length > 0 ? state.selectedClipIds : [next.id],
        sameWords ? { coalesceKey: `update-clip:${next.id}` } : {},
      );
    },
  }),
];
