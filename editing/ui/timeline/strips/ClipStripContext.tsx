// What the strips of the clip blocks need from the editor around the timeline: the open project (for
// the core's filmstrip and waveform requests), the render statuses of cached text cards and plug-in
// previews, and what the strips change: a clip's volume or fades, a title's animation spans, and the playhead. The
// value changes only when the project's identity or folder or a status map changes, so an edit
// elsewhere does not redraw every block.
import { createContext, useContext, useMemo, useRef, type ReactNode } from 'react';
import type { Clip } from '../ops/types.ts';
import type { FadeEdge } from './model/audioHandles.ts';
import { filmstripProjectKey } from './model/filmstrip.ts';
import type { PluginPreviewStatusEntry, TextCardStatusEntry } from './model/renderStatus.ts';

/** The project fields the strips read; the whole document is handed to the core's filmstrip command. */
export interface StripProject {
  readonly id: string;
  readonly projectFilePath?: unknown;
  readonly projectRootPath?: unknown;
  readonly [key: string]: unknown;
}

export interface ClipStripServices {
  /** Changes when the project file, folder or id changes. */
  readonly projectKey: string;
  readonly projectRootPath: string | undefined;
  /** The document as it is now. */
  currentProject(): StripProject | undefined;
  /** Sets a clip's volume (0..2) as one undoable edit. */
  setClipVolume(clipId: string, volume: number): void;
  /** Sets the length of one of a clip's fades (0 removes it) as one undoable edit. */
  setClipFade(clipId: string, edge: FadeEdge, frames: number): void;
  setPlayhead(frame: number): void;
  /** Puts a changed clip in place of the stored one, selected alone, as one undoable edit. */
  replaceClip(clip: Clip): void;
  readonly textCardStatusByClip: ReadonlyMap<string, TextCardStatusEntry>;
  readonly pluginPreviewStatusByClip: ReadonlyMap<string, PluginPreviewStatusEntry>;
}

const NO_STATUS = new Map<string, never>();

/** Outside a provider the strips draw what the document holds and change nothing. */
const DETACHED: ClipStripServices = {
  projectKey: '',
  projectRootPath: undefined,
  currentProject: () => undefined,
  setClipVolume: () => undefined,
  setClipFade: () => undefined,
  setPlayhead: () => undefined,
  replaceClip: () => undefined,
  textCardStatusByClip: NO_STATUS,
  pluginPreviewStatusByClip: NO_STATUS,
};

const StripContext = createContext<ClipStripServices>(DETACHED);

export function useClipStrips(): ClipStripServices {
  return useContext(StripContext);
}

export interface ClipStripProviderProps {
  readonly project: StripProject;
  readonly onClipVolume: (clipId: string, volume: number) => void;
  readonly onClipFade: (clipId: string, edge: FadeEdge, frames: number) => void;
  readonly onPlayheadChange: (frame: number) => void;
  readonly onReplaceClip?: (clip: Clip) => void;
  readonly textCardStatusByClip?: ReadonlyMap<string, TextCardStatusEntry>;
  readonly pluginPreviewStatusByClip?: ReadonlyMap<string, PluginPreviewStatusEntry>;
  readonly children: ReactNode;
}

export function ClipStripProvider({
  project,
  onClipVolume,
  onClipFade,
  onPlayheadChange,
  onReplaceClip,
  textCardStatusByClip,
  pluginPreviewStatusByClip,
  children,
}: ClipStripProviderProps) {
  const latest = useRef({ project, onClipVolume, onClipFade, onPlayheadChange, onReplaceClip });
  latest.current = { project, onClipVolume, onClipFade, onPlayheadChange, onReplaceClip };
  const projectKey = filmstripProjectKey(project);
  const projectRootPath = typeof project.projectRootPath === 'string' && project.projectRootPath !== '' ? project.projectRootPath : undefined;
  const value = useMemo<ClipStripServices>(
    () => ({
      projectKey,
      projectRootPath,
      currentProject: () => latest.current.project,
      setClipVolume: (clipId, volume) => latest.current.onClipVolume(clipId, volume),
      setClipFade: (clipId, edge, frames) => latest.current.onClipFade(clipId, edge, frames),
      setPlayhead: (frame) => latest.current.onPlayheadChange(frame),
      replaceClip: (clip) => latest.current.onReplaceClip?.(clip),
      textCardStatusByClip: textCardStatusByClip ?? NO_STATUS,
      pluginPreviewStatusByClip: pluginPreviewStatusByClip ?? NO_STATUS,
    }),
    [projectKey, projectRootPath, textCardStatusByClip, pluginPreviewStatusByClip],
  );
  return <StripContext.Provider value={value}>{children}</StripContext.Provider>;
}
