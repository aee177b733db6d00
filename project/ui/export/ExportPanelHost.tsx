// The export panel in its workspace panel: it reads the project, the selection and the In/Out marks
// from the editor session, stores answered render jobs in the project without an undo entry (a job
// is no edit), and renders still frames at the session's playhead through the render service, whether
// or not the preview panel is shown; their reports go to the frame channel.
import { useRef, useSyncExternalStore } from 'react';
import type { EditorSession } from '../../../editing/ui/editor/editorSession.ts';
import { chooseExportDirectory, revealInFinder } from '../../../pages/ground/bridge/commands/projectCommands.ts';
import { isDesktopRuntime } from '../../../pages/ground/bridge/desktopRuntime.ts';
import { upsertRenderJob } from '../model/document.ts';
import type { JsonRecord } from '../model/records.ts';
import { ExportPanel } from './components/ExportPanel/ExportPanel.tsx';
import { lastFrameExportReport, reportFrameExport, useFrameExportReport } from './frameExportChannel.ts';
import { exportProgramFrame, type FrameExportRequest, type RenderStill } from './model/frameExport.ts';
import { renderServiceClient, renderServiceStill } from './renderServiceClient.ts';
import { createExportPanelStore, type ExportCommands, type ExportPanelStore } from './state/exportPanelStore.ts';

const desktopCommands: ExportCommands = {
  isDesktop: () => isDesktopRuntime(),
  chooseExportDirectory: (initialPath) => chooseExportDirectory(initialPath),
  revealInFinder: (path) => revealInFinder(path),
};

/** Merges a job into the session's document by id, outside the undo history. */
export function storeRenderJob(session: EditorSession, job: JsonRecord): void {
  const { context } = session.timeline;
  context.replaceDocument(upsertRenderJob(context.state.document, job));
}

/** Renders the program frame at the session's playhead for the request and reports the outcome once. */
export function exportSessionFrame(session: EditorSession, request: FrameExportRequest, renderStill: RenderStill = renderServiceStill): Promise<void> {
  const { document, playheadFrame } = session.state;
  return exportProgramFrame(document, playheadFrame, request, renderStill).then(reportFrameExport);
}

/** The page's export panel store over the editor session, the render service and the native commands. */
export function createSessionExportStore(session: EditorSession, renderStill: RenderStill = renderServiceStill): ExportPanelStore {
  const { state, view } = session;
  return createExportPanelStore({
    project: () => state.document,
    selection: () => ({ selectedClipId: state.selectedClipId || null, selectedClipIds: state.selectedClipIds }),
    marks: () => ({ inFrame: view.marks.inFrame, outFrame: view.marks.outFrame }),
    storeJob: (job) => storeRenderJob(session, job),
    requestFrameExport: (request) => void exportSessionFrame(session, request, renderStill),
    lastFrameExport: lastFrameExportReport,
    client: renderServiceClient,
    commands: desktopCommands,
    now: () => Date.now(),
  });
}

export interface ExportPanelHostProps {
  readonly session: EditorSession;
  readonly store: ExportPanelStore;
  readonly runAction: (id: string, args?: Readonly<Record<string, unknown>>) => void;
}

interface ExportPanelInputs {
  readonly project: EditorSession['state']['document'];
  readonly selectedClipId: string | null;
  readonly selectedClipIds: readonly string[];
  readonly inFrame: number | null;
  readonly outFrame: number | null;
}

/**
 * What the panel draws from the session, the same object until one of its parts changes: the panel
 * does not draw again for each playhead step while the program plays.
 */
function useExportPanelInputs(session: EditorSession): ExportPanelInputs {
  const last = useRef<ExportPanelInputs | undefined>(undefined);
  const read = () => {
    const { state, view } = session;
    const next: ExportPanelInputs = {
      project: state.document,
      selectedClipId: state.selectedClipId || null,
      selectedClipIds: state.selectedClipIds,
      inFrame: view.marks.inFrame,
      outFrame: view.marks.outFrame,
    };
    const previous = last.current;
    if (previous && (Object.keys(next) as (keyof ExportPanelInputs)[]).every((key) => previous[key] === next[key])) return previous;
    last.current = next;
    return next;
  };
  return useSyncExternalStore(session.subscribe, read, read);
}

export function ExportPanelHost({ session, store, runAction }: ExportPanelHostProps) {
  const inputs = useExportPanelInputs(session);
  const lastFrameExport = useFrameExportReport();
  return (
    <ExportPanel
      project={inputs.project}
      selectedClipId={inputs.selectedClipId}
      selectedClipIds={inputs.selectedClipIds}
      inFrame={inputs.inFrame}
      outFrame={inputs.outFrame}
      lastFrameExport={lastFrameExport}
      store={store}
      runAction={runAction}
    />
  );
}
