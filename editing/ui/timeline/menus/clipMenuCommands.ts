// The clip menu's own edits: speed presets and ready speed ramps for a clip and its link partners, disabling and enabling,
// and colour labels. Each commits through the timeline's commit step with the current selection.
import type { EditorSession } from '../../editor/editorSession.ts';
import { changeClipsSpeed, editReasonMessage, linkedClipIds } from '../ops/index.ts';
import type { Clip } from '../ops/types.ts';
import { QUICK_RAMPS, rampClipWithPreset } from '../ops/speedRamp.ts';
import { shortcutText } from '../../../../pages/ground/keys/keyTable.ts';

export interface ClipMenuCommands {
  handleClipMenuSpeed(clipId: string, speed: number): void;
  /** Bakes a ready speed ramp into the clip and its linked partners; the clip alone is selected after. */
  handleClipMenuSpeedRamp(clipId: string, rampId: string): void;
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
    handleClipMenuSpeedRamp(clipId, rampId) {
      const ramp = QUICK_RAMPS.find((entry) => entry.id === rampId);
      const result = rampClipWithPreset(editor.document.clips, clipId, rampId);
      if (!result.ok) {
        context.refuse(result.reason ?? '這段不能做速度漸變。');
        return;
      }
      const fps = Math.max(1, editor.document.fps);
      const change = result.deltaFrames >= 0 ? '變長' : '變短';
      const seconds = (Math.abs(result.deltaFrames) / fps).toFixed(2);
      if (timeline.commitTimelineClips(result.clips, clipId, [clipId])) {
        context.report(
          'success',
          `${ramp?.label ?? ''}：切成 ${result.segmentCount} 段，${change} ${seconds}秒，後面的片段已經一起移動；不滿意按 ${shortcutText('⌘Z')}。`,
        );
      }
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
