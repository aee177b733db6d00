// The export panel in its workspace panel: it reads the project, the selection and the In/Out marks
// from the editor session, stores answered render jobs in the project without an undo entry (a job
// is no edit), and passes still-frame requests to the preview monitor through the frame channel.
import type { EditorSession } from '../../../editing/ui/editor/editorSession.ts';
import { chooseExportDirectory, revealInFinder } from '../../../app/ui/bridge/commands/projectCommands.ts';
import { isDesktopRuntime } from '../../../app/ui/bridge/desktopRuntime.ts';
import { upsertRenderJob } from '../model/document.ts';
import type { JsonRecord } from '../model/records.ts';
import { ExportPanel, type ExportCommands } from './components/ExportPanel/ExportPanel.tsx';
import { requestFrameExport, useFrameExportReport } from './frameExportChannel.ts';
import { renderServiceClient } from './renderServiceClient.ts';

const desktopCommands: ExportCommands = {
  isDesktop: () => isDesktopRuntime(),
  chooseExportDirectory: (initialPath) => chooseExportDirectory(initialPath),
  revealInFinder: (path) => revealInFinder(path),
};

export interface ExportPanelHostProps {
  readonly session: EditorSession;
  readonly runAction: (id: string, args?: Readonly<Record<string, unknown>>) => void;
}

/** Merges a job into the session's document by id, outside the undo history. */
export function storeRenderJob(session: EditorSession, job: JsonRecord): void {
  const { context } = session.timeline;
  context.replaceDocument(upsertRenderJob(context.state.document, job));
}

export function ExportPanelHost({ session, runAction }: ExportPanelHostProps) {
  const lastFrameExport = useFrameExportReport();
  const { state, view } = session;
  return (
    <ExportPanel
      project={state.document}
      selectedClipId={state.selectedClipId || null}
      selectedClipIds={state.selectedClipIds}
      inFrame={view.marks.inFrame}
      outFrame={view.marks.outFrame}
      onStoreJob={(job) => storeRenderJob(session, job)}
      onRequestFrameExport={requestFrameExport}
      lastFrameExport={lastFrameExport}
      runAction={runAction}
      client={renderServiceClient}
      commands={desktopCommands}
    />
  );
}
