// What the timeline does with source material released over it: a pointer drag from the media bin or
// the source monitor (the window event it sends on release) and a native drag carrying a source range.
// A drop on a track places the range there in the editor's edit mode (swapped while Ctrl is held);
// with Alt held over a clip it replaces that clip's medium, at once for a still, else through the
// replace dialog. Every placement and replace runs as an action of the registry.
import type { EditorSession } from '../../editor/editorSession.ts';
import { dropEditMode } from '../panel/finderDrop.ts';
import type { ActionArgs } from '../../actions/types.ts';
import type { ClipReplaceDialogRequest } from './ClipReplaceDialog.tsx';
import { checkClipReplace, isStillAsset, REPLACE_LOCKED, type ClipReplaceResult } from './model/clipReplace.ts';
import {
  canDropOnNewVideoTrack,
  DROP_NOT_ON_NEW_TRACK,
  DROP_NOT_ON_TIMELINE,
  DROP_WRONG_TRACK,
  REPLACE_REFUSED,
  trackAcceptsSource,
  type SourceClipPayload,
} from './model/sourceDrop.ts';

/** Runs an action of the page's registry. */
export type RunAction = (id: string, args: ActionArgs) => unknown;

export interface SourceDropDeps {
  readonly session: EditorSession;
  readonly dispatch: RunAction;
  /** The track and snapped frame under a window position, or none. */
  locate(x: number, y: number): { readonly trackId: string; readonly frame: number } | undefined;
  /** The clip block under a window position, or none. */
  clipAt(x: number, y: number): string | undefined;
  openReplaceDialog(request: ClipReplaceDialogRequest): void;
  /** The frame under a window position over the new-track zone, when the zone is drawn there. */
  newTrackFrameAt?(x: number, y: number): number | undefined;
}

/** What an Alt release at a position would replace: the clip, and whether it may (else why not). */
export interface ReplaceTarget {
  readonly clipId: string;
  readonly ok: boolean;
  readonly message: string;
}

/** A release this close (px, straight line) to the last place on a track still drops there. */
export const DROP_REMEMBER_RADIUS = 24;

export interface SourceDrops {
  /** Remembers the track and frame under a position of a drag in progress, when it is over a track. */
  rememberDropPoint(x: number, y: number): void;
  forgetDropPoint(): void;
  /** Places the payload on a track at a frame; answers whether it was placed. */
  placeSourceClip(payload: SourceClipPayload, trackId: string, frame: number, swap: boolean): boolean;
  /** A release at a window position: on a track it places, elsewhere it says why not. */
  finishSourceDrop(payload: SourceClipPayload, x: number, y: number, swap: boolean): void;
  /** An Alt release over a clip: replaces it; answers false when there is no clip there. */
  tryReplace(payload: SourceClipPayload, x: number, y: number): boolean;
  /** The clip an Alt release at a position would replace, or none. */
  replaceTargetAt(payload: SourceClipPayload, x: number, y: number): ReplaceTarget | undefined;
}

export function createSourceDrops({ session, dispatch, locate, clipAt, openReplaceDialog, newTrackFrameAt }: SourceDropDeps): SourceDrops {
  const { context } = session.timeline;
  const editor = session.state;
  const refuse = (message: string) => void context.refuse(message);
  let remembered: { readonly trackId: string; readonly frame: number; readonly x: number; readonly y: number } | undefined;

  function placeSourceClip(payload: SourceClipPayload, trackId: string, frame: number, swap: boolean): boolean {
    let answer: { readonly ok: boolean; readonly message: string } | undefined;
    dispatch('source_create_clip', {
      assetId: payload.assetId,
      sourceInFrame: payload.sourceInFrame,
      sourceOutFrame: payload.sourceOutFrame,
      trackId,
      timelineStartFrame: frame,
      editMode: dropEditMode(session.view.sourceEditMode, swap),
      onResult: (result: { readonly ok: boolean; readonly message: string }) => (answer = result),
    });
    if (answer && !answer.ok) refuse(answer.message);
    return answer?.ok === true;
  }

  /** The clip under a position, its asset and the payload's, and the replace check over them. */
  function replaceCheck(payload: SourceClipPayload, x: number, y: number) {
    const clipId = clipAt(x, y);
    const project = editor.document;
    const clip = clipId === undefined ? undefined : project.clips.find((entry) => entry.id === clipId);
    if (!clip) return undefined;
    const locked = project.tracks.some((track) => track.id === clip.trackId && track.locked === true);
    const asset = project.assets.find((entry) => entry.id === clip.assetId);
    const newAsset = project.assets.find((entry) => entry.id === payload.assetId);
    const check = locked ? { ok: false as const, message: REPLACE_LOCKED } : checkClipReplace(clip, asset, newAsset);
    return { clip, newAsset, check };
  }

  /** A release over the new-track zone: the range on a new video track, or why it cannot go there. */
  function dropOnNewTrack(payload: SourceClipPayload, frame: number, swap: boolean): void {
    if (!canDropOnNewVideoTrack(payload, editor.document)) return refuse(DROP_NOT_ON_NEW_TRACK);
    let answer: { readonly ok: boolean; readonly message: string } | undefined;
    dispatch('source_create_clip_on_new_track', {
      assetId: payload.assetId,
      sourceInFrame: payload.sourceInFrame,
      sourceOutFrame: payload.sourceOutFrame,
      timelineStartFrame: frame,
      trackType: 'video',
      editMode: dropEditMode(session.view.sourceEditMode, swap),
      onResult: (result: { readonly ok: boolean; readonly message: string }) => (answer = result),
    });
    if (answer && !answer.ok) refuse(answer.message);
  }

  return {
    replaceTargetAt(payload, x, y) {
      const found = replaceCheck(payload, x, y);
      if (!found) return undefined;
      const ok = found.check.ok && found.newAsset !== undefined;
      return { clipId: found.clip.id, ok, message: ok ? '' : found.check.ok ? REPLACE_REFUSED : found.check.message };
    },
    rememberDropPoint(x, y) {
      const target = locate(x, y);
      if (target) remembered = { ...target, x, y };
    },
    forgetDropPoint() {
      remembered = undefined;
    },
    placeSourceClip,
    finishSourceDrop(payload, x, y, swap) {
      const zoneFrame = newTrackFrameAt?.(x, y);
      if (zoneFrame !== undefined) {
        remembered = undefined;
        return dropOnNewTrack(payload, zoneFrame, swap);
      }
      const near = remembered !== undefined && Math.hypot(x - remembered.x, y - remembered.y) <= DROP_REMEMBER_RADIUS ? remembered : undefined;
      const target = locate(x, y) ?? near;
      remembered = undefined;
      if (!target) return refuse(DROP_NOT_ON_TIMELINE);
      const track = editor.document.tracks.find((entry) => entry.id === target.trackId);
      if (!trackAcceptsSource(payload, track, editor.document.assets)) return refuse(DROP_WRONG_TRACK);
      placeSourceClip(payload, target.trackId, target.frame, swap);
    },
    tryReplace(payload, x, y) {
      const found = replaceCheck(payload, x, y);
      if (!found) return false;
      const { clip, newAsset, check } = found;
      if (!check.ok || !newAsset) {
        refuse(check.ok ? REPLACE_REFUSED : check.message);
        return true;
      }
      if (isStillAsset(newAsset)) {
        const request = { clipId: clip.id, assetId: newAsset.id, sourceInFrame: 0, clipLabel: clip.label, assetName: newAsset.name, x, y };
        const result = replaceFromDialog(dispatch, request, 'fromStart', false);
        if (!result.ok) refuse(result.message);
        else if (result.notes.length > 0) context.report('success', result.notes.join(' '));
        return true;
      }
      openReplaceDialog({ clipId: clip.id, assetId: newAsset.id, sourceInFrame: payload.sourceInFrame, clipLabel: clip.label, assetName: newAsset.name, x, y });
      return true;
    },
  };
}

/** A replace of a clip's medium from the source, run as an action: a still's at once, or the dialog's choice. */
export function replaceFromDialog(dispatch: RunAction, request: ClipReplaceDialogRequest, timing: string, allowShorten: boolean): ClipReplaceResult {
  let result = { ok: false, kind: 'invalid', message: REPLACE_REFUSED } as ClipReplaceResult;
  dispatch('source_replace_clip', {
    clipId: request.clipId,
    assetId: request.assetId,
    timing,
    sourceInFrame: request.sourceInFrame,
    allowShorten,
    onResult: (answer: ClipReplaceResult) => (result = answer),
  });
  return result;
}
