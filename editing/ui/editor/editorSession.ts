// The editor session: the timeline's edit state and commands with the transport and view state beside
// them, and every editor operation over both. The page creates one and keeps it; keys, menus, the
// palette and the Agent bus reach it through the action registry.
import type { ProjectDocument } from '../../../project/ui/model/document.ts';
import {
  createTimelineEditCommands,
  initialTimelineEditorState,
  type TimelineEditCommands,
  type TimelineEditorServices,
  type TimelineEditorState,
} from '../timeline/commands/index.ts';
import { initialEditorViewState, type EditorViewState } from './editorView.ts';
import { createMarkerOperations, type MarkerOperations } from './markers.ts';
import { createRangeToolOperations, type RangeToolOperations } from './rangeTools.ts';
import { createSelectionOperations, type SelectionOperations } from './selection.ts';
import { createTransportOperations, type TransportOperations } from './transport.ts';

export interface EditorSessionServices extends TimelineEditorServices {
  /** Runs `task` after `ms` milliseconds; a timer by default. */
  later?(task: () => void, ms: number): void;
}

export interface EditorSession {
  readonly state: TimelineEditorState;
  readonly view: EditorViewState;
  readonly timeline: TimelineEditCommands;
  readonly transport: TransportOperations;
  readonly selection: SelectionOperations;
  readonly markers: MarkerOperations;
  readonly ranges: RangeToolOperations;
}

export function createEditorSession(document: ProjectDocument, services: EditorSessionServices): EditorSession {
  const state = initialTimelineEditorState(document);
  const view = initialEditorViewState();
  const timeline = createTimelineEditCommands(state, services);
  const changed = (): void => services.changed?.();
  const later = services.later ?? ((task: () => void, ms: number) => void setTimeout(task, ms));
  const transport = createTransportOperations({ timeline, view, later, changed });
  const movePlayhead = (frame: number): void => transport.handleTimelinePlayheadChange(frame);
  return {
    state,
    view,
    timeline,
    transport,
    selection: createSelectionOperations({ timeline, view, movePlayhead, changed }),
    markers: createMarkerOperations({ timeline, view, movePlayhead, changed }),
    ranges: createRangeToolOperations({ timeline, view, movePlayhead, changed }),
  };
}
