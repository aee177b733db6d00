// The studio in a window of its own. It knows the main window only through application events:
// it waits for "text-studio:state", shows that clip in the studio, and sends every edit, preset
// change, settled playhead and library request back as events. "Done" closes the window.
import { useCallback, useEffect, useMemo, useRef, useState, type ComponentType, type ReactNode } from 'react';
import { closeTextStudioWindow } from '../../../../pages/ground/bridge/commands/titleCommands.ts';
import { emitEvent, listenEvent } from '../../../../pages/ground/bridge/desktopEvents.ts';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import type { ProjectDocument } from '../../../../project/ui/model/document.ts';
import type { SelectedClipsTextChange } from '../../inspector/index.ts';
import { normalizeTextPresetLibrary, type TextPresetLibrary } from '../../../../pages/ui/textPresets/textPresets.ts';
import { acceptStudioState, applyLocalEdit, applyTextPresets, readStudioStateMessage, shownProject, type StandaloneStudioState } from './studioState.ts';
import './StandaloneTextStudio.css';

/** What the standalone page hands the studio: the host side of the studio's props. */
export interface StandaloneStudioViewProps {
  readonly project: ProjectDocument;
  readonly clip: Clip;
  readonly library: TextPresetLibrary;
  readonly playheadFrame: number;
  readonly embedded: false;
  readonly selectedTextClipIds: readonly string[];
  readonly onUpdateClip: (clip: Clip) => void;
  readonly onUpdateClips: (clips: readonly Clip[]) => void;
  readonly onUpdateSelectedClipTextProperties: (clipIds: readonly string[], change: SelectedClipsTextChange) => void;
  readonly onLibraryChange: (library: TextPresetLibrary) => void;
  readonly onPlayheadSync: (frame: number) => void;
  readonly onOpenLibraryManager: (section: string) => void;
  readonly onPreviewCaptionBeatSplit: (clip: Clip, maxCharactersPerSegment: number) => void;
  readonly onClose: (frame: number) => void;
}

export interface StandaloneTextStudioProps {
  /** The studio to show the clip in. */
  readonly Studio: ComponentType<StandaloneStudioViewProps>;
  /** Closes the window; the desktop command by default. */
  readonly closeWindow?: () => Promise<void>;
}

// This window edits one clip, so the studio never runs a batch; and it has no timeline of its own
// to preview a caption split on. Both requests have nothing to act on here.
const noBatch = () => undefined;
const noBeatSplitPreview = () => undefined;

// Sending is best effort: a page that cannot reach the other windows carries on.
function send(name: Parameters<typeof emitEvent>[0], payload?: unknown): void {
  void emitEvent(name, payload).catch(() => undefined);
}

export function StandaloneTextStudio({ Studio, closeWindow = closeTextStudioWindow }: StandaloneTextStudioProps): ReactNode {
  const [state, setState] = useState<StandaloneStudioState | null>(null);
  // The newest state, for callbacks that must count edits without waiting for a render.
  const current = useRef<StandaloneStudioState | null>(null);
  const commit = useCallback((next: StandaloneStudioState | null) => {
    current.current = next;
    setState(next);
  }, []);

  useEffect(() => {
    let stopped = false;
    let stop: (() => void | Promise<void>) | undefined;
    const subscribed = listenEvent('text-studio:state', (payload) => {
      const message = readStudioStateMessage(payload);
      if (!message || stopped) return;
      const next = acceptStudioState(current.current, message);
      if (next !== current.current) commit(next);
    });
    // Ready is sent once the listener is in place, and also when installing it failed.
    void subscribed
      .then(
        (stopListening) => {
          if (stopped) void stopListening();
          else stop = stopListening;
        },
        () => undefined,
      )
      .finally(() => {
        if (!stopped) send('text-studio:ready');
      });
    const onUnload = () => send('text-studio:closed');
    window.addEventListener('beforeunload', onUnload);
    return () => {
      stopped = true;
      window.removeEventListener('beforeunload', onUnload);
      if (stop) void stop();
    };
  }, [commit]);

  const edit = useCallback(
    (clip: Clip) => {
      const shown = current.current;
      if (!shown) return;
      const next = applyLocalEdit(shown, clip);
      commit(next);
      send('text-studio:update-clip', { clip, seq: next.localSeq });
    },
    [commit],
  );
  // Several clips at once (the style strip): in this window only the shown clip is edited.
  const editMany = useCallback(
    (clips: readonly Clip[]) => {
      const clipId = current.current?.clipId;
      const mine = clips.find((clip) => clip.id === clipId);
      if (mine) edit(mine);
    },
    [edit],
  );
  const changeLibrary = useCallback(
    (library: TextPresetLibrary) => {
      const shown = current.current;
      if (!shown) return;
      commit(applyTextPresets(shown, library));
      send('text-studio:set-text-presets', { textPresets: library });
    },
    [commit],
  );
  const syncPlayhead = useCallback((frame: number) => send('text-studio:set-playhead', { frame }), []);
  const openLibrary = useCallback((section: string) => send('text-studio:open-library', { section }), []);
  const close = useCallback(() => {
    void closeWindow().catch(() => undefined);
  }, [closeWindow]);

  const project = useMemo(() => (state ? shownProject(state) : null), [state]);
  const library = useMemo(() => normalizeTextPresetLibrary(state?.project.textPresets), [state?.project.textPresets]);
  const selected = useMemo(() => (state ? [state.clipId] : []), [state?.clipId]);

  if (!state || !project) {
    return (
      <main className="standalone-studio-waiting">
        <h1>字卡工作室</h1>
        <p>在剪輯視窗雙擊一段文字，就會在這裡打開。</p>
      </main>
    );
  }
  return (
    <Studio
      project={project}
      clip={state.clip}
      library={library}
      playheadFrame={state.playheadFrame}
      embedded={false}
      selectedTextClipIds={selected}
      onUpdateClip={edit}
      onUpdateClips={editMany}
      onUpdateSelectedClipTextProperties={noBatch}
      onLibraryChange={changeLibrary}
      onPlayheadSync={syncPlayhead}
      onOpenLibraryManager={openLibrary}
      onPreviewCaptionBeatSplit={noBeatSplitPreview}
      onClose={close}
    />
  );
}
