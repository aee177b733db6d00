// A small editor for command tests: a document with tracks v2, v1 and a1, one long video asset, a
// hand-moved clock and the command record over it.
import type { Asset } from '../../../../project/ui/model/assets.ts';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { createNewProject, type ProjectDocument } from '../../../../project/ui/model/document.ts';
import { newTrack } from '../../../../project/ui/model/tracks.ts';
import { createTimelineEditCommands, initialTimelineEditorState, type TimelineEditorServices } from './index.ts';

export const FIXTURE_START_MS = 1_700_000_000_000;

export const fixtureVideo: Asset = { id: 'asset_v', type: 'video', name: 'v', path: '/v.mp4', fps: 30, durationFrames: 1000 };

/** A video clip at `start` showing `length` source frames from `sourceInFrame` (default 200). */
export function videoClip(id: string, start: number, length: number, extra: Partial<Clip> = {}): Clip {
  const sourceInFrame = extra.sourceInFrame ?? 200;
  return { id, assetId: 'asset_v', trackId: 'v1', timelineStartFrame: start, sourceInFrame, sourceOutFrame: sourceInFrame + length, label: id, source: 'user', ...extra };
}

export interface FixtureOptions {
  readonly locked?: readonly string[];
  readonly services?: Partial<TimelineEditorServices>;
}

export function editorFixture(clips: readonly Clip[], options: FixtureOptions = {}) {
  const locked = new Set(options.locked ?? []);
  const tracks = ['v2', 'v1', 'a1'].map((id) => ({ ...newTrack(id), locked: locked.has(id) }));
  const document: ProjectDocument = { ...createNewProject(new Date(0)), tracks, assets: [fixtureVideo], clips };
  const state = initialTimelineEditorState(document);
  let clock = FIXTURE_START_MS;
  const commands = createTimelineEditCommands(state, { now: () => clock, ...options.services });
  return {
    state,
    commands,
    tick: (ms: number) => void (clock += ms),
    select(...ids: string[]) {
      state.selectedClipId = ids[0] ?? '';
      state.selectedClipIds = ids;
    },
    clip: (id: string) => state.document.clips.find((clip) => clip.id === id),
    /** Clip ids with their start, as `id@start`, by track then start. */
    layout: (trackId: string) =>
      state.document.clips
        .filter((clip) => clip.trackId === trackId)
        .sort((a, b) => a.timelineStartFrame - b.timelineStartFrame)
        .map((clip) => `${clip.id}@${clip.timelineStartFrame}`),
    status: () => [state.statusTone, state.statusMessage] as const,
  };
}
