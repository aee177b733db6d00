// The four tool panels the quick actions open (subtitle processing, script correction, translation,
// speech). Each tool's panel comes from a render function, so a panel lives in its own folder and the
// quick actions only decide when it shows.
import type { ReactNode } from 'react';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import type { ProjectDocument } from '../../../../project/ui/model/document.ts';

export type QuickToolId = 'subtitles' | 'script' | 'translate' | 'tts';

/** A speech request of the speech panel: the clips to voice, else the typed text at the playhead. */
export interface SpeechRequest {
  readonly clipIds: readonly string[];
  readonly customText: string;
  readonly voice: string;
  readonly speed: number;
}

/** The editor's handlers the tools change the document through; each is optional. */
export interface QuickToolHandlers {
  /** Starts a transcription of the chosen media. */
  readonly onAutoSubtitle?: () => void;
  /** Removes the clips of `removeIds` and adds `clips` as one timeline edit; false when refused. */
  readonly onReplaceSubtitles?: (removeIds: readonly string[], clips: readonly Clip[]) => boolean;
  /** Replaces existing clips as one timeline edit; false when refused (a locked track, no such clip). */
  readonly onUpdateClips?: (clips: readonly Clip[]) => boolean;
  /** Voices captions or a typed text; resolves when done. */
  readonly onTextToSpeech?: (request: SpeechRequest) => Promise<void>;
}

/** What a tool panel is given when it shows. */
export interface QuickToolContext extends QuickToolHandlers {
  readonly project: ProjectDocument;
  readonly currentProject: () => ProjectDocument;
  readonly selectedClipIds: readonly string[];
  /** The workbench or one of the quick actions is busy. */
  readonly disabled: boolean;
  readonly aiUsable: boolean;
  readonly providerId: string;
  readonly aiLabel: string;
  /** Sets the workbench notice. */
  readonly onMessage: (text: string) => void;
  /** Closes this panel (clears its open flag). */
  readonly onClose: () => void;
}

export type QuickToolPanels = Partial<Record<QuickToolId, (context: QuickToolContext) => ReactNode>>;

export interface QuickToolState {
  readonly current: QuickToolId | null;
  readonly open: Readonly<Partial<Record<QuickToolId, boolean>>>;
}

export const NO_TOOL: QuickToolState = { current: null, open: {} };

/** A press on a tool's button: the current tool flips its panel, another tool opens its panel. */
export function toggleQuickTool(state: QuickToolState, tool: QuickToolId): QuickToolState {
  const open = state.current === tool ? !state.open[tool] : true;
  return { current: tool, open: { ...state.open, [tool]: open } };
}

export function closeQuickTool(state: QuickToolState, tool: QuickToolId): QuickToolState {
  return { ...state, open: { ...state.open, [tool]: false } };
}
