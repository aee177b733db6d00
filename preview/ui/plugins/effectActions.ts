// Effect edits over several clips as one action of the editor's registry: each given clip replaces
// the clip of the same id in one undo step. Clips that are gone or lie on a locked track are left
// out; nothing happens when none is left.
import type { Clip } from '../../../project/ui/model/clip.ts';
import { isRecord } from '../../../project/ui/model/records.ts';
import { serviceAction } from '../../../pages/ground/actions/serviceAction.ts';
import type { ActionRecord } from '../../../editing/ui/actions/types.ts';

const editorAction = serviceAction('editor');

export const UPDATE_EFFECT_CLIPS = 'update_effect_clips';

export const effectActions: readonly ActionRecord[] = [
  editorAction({
    id: UPDATE_EFFECT_CLIPS,
    label: '更新片段效果',
    run: (editor, args) => {
      const given = Array.isArray(args.clips) ? (args.clips.filter((clip) => isRecord(clip) && typeof clip.id === 'string') as Clip[]) : [];
      const { document, selectedClipId, selectedClipIds } = editor.state;
      const lockedTracks = new Set(document.tracks.filter((track) => track.locked === true).map((track) => track.id));
      const byId = new Map(given.map((clip) => [clip.id, clip]));
      const changes = (clip: Clip) => byId.has(clip.id) && !lockedTracks.has(clip.trackId) && !lockedTracks.has(byId.get(clip.id)!.trackId);
      if (!document.clips.some(changes)) return;
      const clips = document.clips.map((clip) => (changes(clip) ? byId.get(clip.id)! : clip));
      editor.timeline.context.commitTimelineClips(clips, selectedClipId, selectedClipIds);
    },
  }),
];
