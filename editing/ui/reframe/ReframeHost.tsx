// The reframe feature in the editor: it offers the reframe entry points to the actions (open the
// dialog for the clips that need it, pick the subject on the monitor, the offer after a format
// change) and draws the dialog, the running job's toast and the monitor's pick layer.
import { useEffect, useState, useSyncExternalStore } from 'react';
import { useOfferedUiServices } from '../actions/dispatcher.tsx';
import type { EditorSession } from '../editor/editorSession.ts';
import type { ProjectDocument } from '../../../project/ui/model/document.ts';
import { clipTransformAt } from '../../../pages/ui/clipState/clipStateAtFrame.ts';
import { analyzeReframeCached, cancelReframeAnalysis } from '../../../preview/ui/reframe/reframeAnalysisClient.ts';
import { ReframeDialog } from '../../../preview/ui/reframe/components/ReframeDialog/ReframeDialog.tsx';
import { ReframeProgressToast } from '../../../preview/ui/reframe/components/ReframeProgressToast/ReframeProgressToast.tsx';
import { clipNeedsReframe, createReframeController, type ReframeController, type ReframeSettingsPatch } from './reframeRun.ts';
import { useSessionValue } from '../editor/useEditorSession.ts';
import { canvasSizeForStyleGuide } from '../../../project/ui/model/canvas.ts';

const MONITOR_CANVAS = '[data-testid="program-viewer-canvas"]';

export function createSessionReframeController(session: EditorSession, changed: () => void): ReframeController {
  const { context } = session.timeline;
  return createReframeController({
    document: () => session.state.document,
    selectedClipIds: () => session.state.selectedClipIds,
    commit: (clips) => context.commitTimelineClips(clips, session.state.selectedClipId || undefined, session.state.selectedClipIds),
    report: (tone, message) => context.report(tone, message),
    analyse: (request, onProgress) => analyzeReframeCached(request, onProgress),
    cancelAnalysis: (requestId) => cancelReframeAnalysis(requestId),
    now: () => Date.now(),
    changed,
  });
}

/** The framing operations the inspector offers for a clip. */
export interface ReframeControls {
  readonly busy: boolean;
  readonly pickingClipId: string | null;
  readonly canvasWidth: number;
  readonly canvasHeight: number;
  readonly onUpdate: (clipId: string, patch: ReframeSettingsPatch) => void;
  readonly onClear: (clipIds: readonly string[]) => void;
  readonly onStartPick: (clipId: string | null) => void;
}

interface SharedReframe {
  readonly controller: ReframeController;
  readonly listeners: Set<() => void>;
  version: number;
}

// One controller per editor, so the timeline's dialog and toast and the inspector's framing section
// see the same job and pick.
const sharedControllers = new WeakMap<EditorSession, SharedReframe>();

function sharedReframe(session: EditorSession): SharedReframe {
  const known = sharedControllers.get(session);
  if (known) return known;
  const listeners = new Set<() => void>();
  const shared: SharedReframe = {
    controller: createSessionReframeController(session, () => {
      shared.version += 1;
      for (const listener of [...listeners]) listener();
    }),
    listeners,
    version: 0,
  };
  sharedControllers.set(session, shared);
  return shared;
}

function useSharedReframe(session: EditorSession): ReframeController {
  const shared = sharedReframe(session);
  useSyncExternalStore(
    (listener) => {
      shared.listeners.add(listener);
      return () => shared.listeners.delete(listener);
    },
    () => shared.version,
  );
  return shared.controller;
}

/** The inspector's framing operations over the editor's reframe controller. */
export function useReframeControls(session: EditorSession): ReframeControls {
  const controller = useSharedReframe(session);
  const styleGuide = useSessionValue(session, (current) => current.state.document.styleGuide);
  const canvas = canvasSizeForStyleGuide(styleGuide);
  return {
    busy: controller.job() !== null,
    pickingClipId: controller.pickClipId(),
    canvasWidth: canvas.width,
    canvasHeight: canvas.height,
    onUpdate: (clipId, patch) => void controller.updateClipReframe(clipId, patch),
    onClear: (clipIds) => void controller.clearClipReframe(clipIds),
    onStartPick: (clipId) => controller.setPickClipId(clipId),
  };
}

/** The clip a subject pick applies to: the selected clip when it is a video of another shape. */
export function pickableClipId(session: EditorSession): string | undefined {
  const { document, selectedClipId } = session.state;
  const clip = document.clips.find((entry) => entry.id === selectedClipId);
  return clip && (clipNeedsReframe(document, clip) || clip.reframe !== undefined) ? clip.id : undefined;
}

/** Covers the window while picking: a click on the monitor's picture picks, anything else cancels. */
function ReframePickLayer({ onPick, onCancel }: { readonly onPick: (x: number, y: number) => void; readonly onCancel: () => void }) {
  const [rect, setRect] = useState<DOMRect | null>(() => document.querySelector(MONITOR_CANVAS)?.getBoundingClientRect() ?? null);
  useEffect(() => {
    let frame = 0;
    const follow = () => {
      const next = document.querySelector(MONITOR_CANVAS)?.getBoundingClientRect() ?? null;
      setRect((current) =>
        current && next && current.x === next.x && current.y === next.y && current.width === next.width && current.height === next.height ? current : next,
      );
      frame = requestAnimationFrame(follow);
    };
    frame = requestAnimationFrame(follow);
    const key = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onCancel();
    };
    window.addEventListener('keydown', key);
    return () => {
      cancelAnimationFrame(frame);
      window.removeEventListener('keydown', key);
    };
  }, [onCancel]);
  const cancelOnRightClick = (event: React.MouseEvent) => {
    event.preventDefault();
    onCancel();
  };
  return (
    <div
      className="reframe-pick-backdrop"
      onMouseDown={(event) => event.button === 0 && event.target === event.currentTarget && onCancel()}
      onContextMenu={cancelOnRightClick}
    >
      {rect ? (
        <div
          className="reframe-pick-layer"
          data-testid="reframe-pick-layer"
          style={{ left: rect.x, top: rect.y, width: rect.width, height: rect.height }}
          onMouseDown={(event) => {
            if (event.button !== 0) return;
            event.stopPropagation();
            onPick((event.clientX - rect.x) / rect.width, (event.clientY - rect.y) / rect.height);
          }}
          onContextMenu={cancelOnRightClick}
        >
          <span className="reframe-pick-prompt">點一下要跟拍的人或物（右鍵取消）</span>
        </div>
      ) : null}
    </div>
  );
}

/** Offers the reframe services and draws the reframe dialog, toast and pick layer. */
export function useReframe(session: EditorSession): React.ReactNode {
  const controller = useSharedReframe(session);
  useOfferedUiServices({
    openReframeDialog: () => controller.openReframeDialogForSelection(),
    startReframePick: () => {
      const clipId = pickableClipId(session);
      if (clipId) controller.setPickClipId(clipId);
      else session.timeline.context.report('error', '請先選一段比例跟畫面不同的影片，再點選要跟拍的主體。');
    },
    offerReframeAfterFormatChange: (project: ProjectDocument, formatLabel: string) => controller.offerReframeAfterFormatChange(project, formatLabel),
  });
  const dialog = controller.dialog();
  const job = controller.job();
  const picking = controller.pickClipId();
  return (
    <>
      {dialog ? (
        <ReframeDialog
          clipCount={dialog.clipIds.length}
          selectedCount={dialog.selectedClipIds.length}
          formatLabel={dialog.formatLabel}
          onClose={() => controller.setDialog(null)}
          onRun={(scope, settings) => void controller.runReframe(scope === 'selected' ? dialog.selectedClipIds : dialog.clipIds, settings)}
        />
      ) : null}
      {job ? (
        <ReframeProgressToast
          index={job.index}
          total={job.total}
          progress={job.progress}
          stage={job.stage}
          clipLabel={job.clipLabel}
          onCancel={() => controller.cancelReframe()}
        />
      ) : null}
      {picking ? (
        <ReframePickLayer
          onCancel={() => controller.setPickClipId(null)}
          onPick={(x, y) => controller.handleReframePick(x, y, session.state.playheadFrame, (clip, frame) => clipTransformAt(clip, frame))}
        />
      ) : null}
    </>
  );
}
