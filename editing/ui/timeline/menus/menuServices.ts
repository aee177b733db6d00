// The operations behind the timeline's menus, drops and source placements, one set per editor
// session: the source monitor and its placements, the freeze frame, the clip menu's edits and the
// file manager's reveal. Actions reach them through the session they are given, so keys, menus, the
// palette and the Agent bus all run the same code. The page's bridge serves them unless a test
// installs its own.
import { extractFreezeFrame, importMediaPaths, revealInFinder } from '../../../../pages/ground/bridge/commands/projectCommands.ts';
import type { EditorSession } from '../../editor/editorSession.ts';
import { createSourceOperations, type SourceOperations, type SourceOperationServices } from '../../sourceMonitor/sourceOperations.ts';
import { createClipMenuCommands, type ClipMenuCommands } from './clipMenuCommands.ts';
import { createFreezeFrameCommand, type FreezeFrameCommands, type InsertFreezeFrame } from './freezeFrameCommand.ts';

export interface TimelineMenuServices {
  readonly source: SourceOperations;
  readonly clipMenu: ClipMenuCommands;
  readonly insertFreezeFrame: InsertFreezeFrame;
  /** Shows a file in the file manager; rejects with the failure text. */
  readonly reveal: (path: string) => Promise<void>;
}

export interface TimelineMenuBackends extends FreezeFrameCommands, SourceOperationServices {
  reveal(path: string): Promise<void>;
}

const bridgeBackends: TimelineMenuBackends = { extractFreezeFrame, importMediaPaths, reveal: revealInFinder };

const bySession = new WeakMap<EditorSession, TimelineMenuServices>();

/** Builds the session's menu services over the given back ends (the bridge's by default) and keeps them. */
export function installTimelineMenuServices(session: EditorSession, backends: Partial<TimelineMenuBackends> = {}): TimelineMenuServices {
  const use = { ...bridgeBackends, ...backends };
  const services: TimelineMenuServices = {
    source: createSourceOperations(session, use),
    clipMenu: createClipMenuCommands(session),
    insertFreezeFrame: createFreezeFrameCommand(session, use),
    reveal: (path) => use.reveal(path),
  };
  bySession.set(session, services);
  return services;
}

/** The session's menu services, built on first use. */
export function timelineMenuServices(session: EditorSession): TimelineMenuServices {
  return bySession.get(session) ?? installTimelineMenuServices(session);
}
