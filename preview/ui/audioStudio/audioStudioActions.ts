// The audio studio's edit as an action of the editor's registry: clips carrying new sound plug-ins
// replace theirs in one undo step. Nothing changes when a clip is gone or lies on a locked track;
// `done` hears whether the edit was made.
import type { Clip } from '../../../project/ui/model/clip.ts';
import { isRecord } from '../../../project/ui/model/records.ts';
import { serviceAction } from '../../../pages/ground/actions/serviceAction.ts';
import type { ActionRecord } from '../../../editing/ui/actions/types.ts';

const editorAction = serviceAction('editor');

export const APPLY_AUDIO_PLUGINS = 'apply_audio_plugins';

export const audioStudioActions: readonly ActionRecord[] = [
  editorAction({
    id: APPLY_AUDIO_PLUGINS,
    label: '套用聲音調整',
    run: (editor, args) => {
      const done = typeof args.done === 'function' ? (args.done as (applied: boolean) => void) : () => undefined;
      const changed = Array.isArray(args.clips) ? (args.clips.filter((clip) => isRecord(clip) && typeof clip.id === 'string') as Clip[]) : [];
      const { document, selectedClipId, selectedClipIds } = editor.state;
      const byId = new Map(changed.map((clip) => [clip.id, clip]));
      const existing = document.clips.filter((clip) => byId.has(clip.id));
      const lockedTracks = new Set(document.tracks.filter((track) => track.locked === true).map((track) => track.id));
      if (existing.length === 0 || existing.length !== byId.size || existing.some((clip) => lockedTracks.has(clip.trackId))) return done(false);
      const clips = document.clips.map((clip) => byId.get(clip.id) ?? clip);
      done(editor.timeline.context.commitTimelineClips(clips, selectedClipId, selectedClipIds));
    },
  }),
];
