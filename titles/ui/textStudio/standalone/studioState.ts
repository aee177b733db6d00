// What the standalone studio window shows and how it takes the main window's states. The main
// window sends "text-studio:state" with the clip to edit and `ackSeq`, the count of this page's
// edits it has applied; the page keeps its own edit counter, so a late state that has not seen the
// newest local edits cannot overwrite them.
import type { Clip } from '../../../../project/ui/model/clip.ts';
import type { ProjectDocument } from '../../../../project/ui/model/document.ts';
import { finiteOr, isRecord } from '../../../../project/ui/model/records.ts';

/** One "text-studio:state" payload, read. */
export interface StudioStateMessage {
  readonly project: ProjectDocument;
  readonly clipId: string;
  readonly clip: Clip;
  readonly ackSeq: number;
  readonly playheadFrame: number;
}

/** What the page shows: the received project and clip, and its own edit counter. */
export interface StandaloneStudioState {
  readonly project: ProjectDocument;
  readonly clipId: string;
  readonly clip: Clip;
  readonly playheadFrame: number;
  /** Local edits so far, counted from the `ackSeq` of the state that opened this clip. */
  readonly localSeq: number;
}

/**
 * Reads a state payload; null when it carries no clip (or no project to show it in). The clip id is
 * the payload's `clipId`, else the clip's own id; a missing or unreadable `ackSeq` counts as 0.
 */
export function readStudioStateMessage(payload: unknown): StudioStateMessage | null {
  if (!isRecord(payload)) return null;
  const { project, clip } = payload;
  if (!isRecord(clip) || !isRecord(project) || !Array.isArray(project.clips)) return null;
  const clipId = typeof payload.clipId === 'string' && payload.clipId !== '' ? payload.clipId : clip.id;
  if (typeof clipId !== 'string' || clipId === '') return null;
  return {
    project: project as unknown as ProjectDocument,
    clipId,
    clip: clip as unknown as Clip,
    ackSeq: finiteOr(payload.ackSeq, 0),
    playheadFrame: finiteOr(payload.playheadFrame, 0),
  };
}

/**
 * The state after a message from the main window. It is taken when it names another clip than the
 * one shown (the counter then starts at its `ackSeq`), or when its `ackSeq` is at least the local
 * counter (the main window has seen every local edit); otherwise `current` is answered unchanged.
 */
export function acceptStudioState(current: StandaloneStudioState | null, message: StudioStateMessage): StandaloneStudioState {
  const otherClip = current === null || current.clipId !== message.clipId;
  if (!otherClip && message.ackSeq < current.localSeq) return current;
  return {
    project: message.project,
    clipId: message.clipId,
    clip: message.clip,
    playheadFrame: message.playheadFrame,
    localSeq: otherClip ? message.ackSeq : current.localSeq,
  };
}

/** One local edit: the clip is shown at once and the counter goes up; `seq` is what the edit is sent with. */
export function applyLocalEdit(state: StandaloneStudioState, clip: Clip): StandaloneStudioState {
  return { ...state, clip, localSeq: state.localSeq + 1 };
}

/** The shown project with a new preset library. */
export function applyTextPresets(state: StandaloneStudioState, textPresets: unknown): StandaloneStudioState {
  return { ...state, project: { ...state.project, textPresets } };
}

/**
 * The project the studio works on: the received one with the shown clip in place of its stored
 * version and `softwareSettings.textPresets` set to the project's `textPresets`.
 */
export function shownProject(state: StandaloneStudioState): ProjectDocument {
  const { project, clip, clipId } = state;
  const clips = project.clips.map((entry) => (entry.id === clipId ? clip : entry));
  return {
    ...project,
    clips,
    softwareSettings: { ...project.softwareSettings, textPresets: project.textPresets },
  };
}
