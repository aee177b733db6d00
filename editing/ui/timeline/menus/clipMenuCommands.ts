// The clip menu's own edits: speed presets for a clip and its link partners, disabling and enabling,
// and colour labels. Each commits through the timeline's commit step with the current selection.
import type { EditorSession } from '../../editor/editorSession.ts';
import { changeClipsSpeed, editReasonMessage, linkedClipIds } from '../ops/index.ts';
import type { Clip } from '../ops/types.ts';

export interface ClipMenuCommands {
  handleClipMenuSpeed(clipId: string, speed: number): void;
  handleClipMenuToggleDisabled(clipId: string): void;
  handleClipMenuColor(clipId: string, color: string | null): void;
}

function withoutKey(clip: Clip, key: 'speed' | 'disabled' | 'colorLabel'): Clip {
  if (!(key in clip)) return clip;
  const { [key]: _dropped, ...rest } = clip;
  return rest as Clip;
}

export function createClipMenuCommands(session: EditorSession): ClipMenuCommands {
  const { timeline } = session;
  const { context } = timeline;
  const editor = session.state;
  const commitKeepingSelection = (clips: readonly Clip[]) => timeline.commitTimelineClips(clips, editor.selectedClipId || undefined, editor.selectedClipIds);
  /** The selection when the clip is in it, else the clip alone. */
  const targetsOf = (clipId: string): readonly string[] => (editor.selectedClipIds.includes(clipId) ? editor.selectedClipIds : [clipId]);

  return {
    handleClipMenuSpeed(clipId, speed) {
      const clips = editor.document.clips;
      if (!clips.some((clip) => clip.id === clipId)) return;
      const group = linkedClipIds(clips, clipId);
      const message = `速度改成 ${speed}x${group.length > 1 ? '（畫面和聲音一起）' : ''}。`;
      // A faster or slower clip changes length: one that would then overlap a neighbour is refused.
      const result = changeClipsSpeed(clips, [clipId], speed);
      if (!result.changed) {
        if (result.reason) context.refuse(editReasonMessage(result.reason, clips));
        else context.report('success', message);
        return;
      }
      if (commitKeepingSelection(result.clips)) context.report('success', message);
    },
    handleClipMenuToggleDisabled(clipId) {
      const clip = editor.document.clips.find((entry) => entry.id === clipId);
      if (!clip) return;
      const disable = clip.disabled !== true;
      const targets = new Set(targetsOf(clipId));
      const clips = editor.document.clips.map((entry) => (targets.has(entry.id) ? (disable ? { ...entry, disabled: true } : withoutKey(entry, 'disabled')) : entry));
      commitKeepingSelection(clips);
    },
    handleClipMenuColor(clipId, color) {
      const clips = editor.document.clips;
      if (!clips.some((entry) => entry.id === clipId)) return;
      const targets = new Set(editor.selectedClipIds.includes(clipId) ? editor.selectedClipIds : linkedClipIds(clips, clipId));
      const next = clips.map((entry) => {
        if (!targets.has(entry.id)) return entry;
        if (color === null) return withoutKey(entry, 'colorLabel');
        return entry.colorLabel === color ? entry : { ...entry, colorLabel: color };
      });
      if (next.some((entry, index) => entry !== clips[index])) commitKeepingSelection(next);
    },
  };
}
