// What the export panel shows and what its actions do, over the panel's store: the scope and its
// ranges, whether an export can start, the destination, and the operations (start, cancel, retry,
// reveal, choose or forget the folder, export the frame). The panel draws from `exportView`; the
// export actions of the registry run the operations.
import type { ProjectDocument } from '../model/document.ts';
import {
  defaultFileName,
  exportDurationFrames,
  isExportable,
  scopeSpan,
  selectedClips,
  selectionRange,
  shownDestination,
  timelineRange,
  type ExportScope,
} from './model/exportModel.ts';
import type { FrameExportReport } from './model/frameExport.ts';
import { isActiveJob, jobList } from './model/jobs.ts';
import { purposePreset } from './model/presets.ts';
import { asJobRecord, buildRenderOptions, failureText, planExport, retryProject, sendExportRequests } from './model/requests.ts';
import { writeDirectory } from './model/storage.ts';
import type { ExportPanelState, ExportPanelStore } from './state/exportPanelStore.ts';

/** What the export is over: the project, the selection, the In/Out marks and the last frame report. */
export interface ExportInputs {
  readonly project: ProjectDocument;
  readonly selectedClipId: string | null;
  readonly selectedClipIds: readonly string[];
  readonly inFrame: number | null;
  readonly outFrame: number | null;
  readonly lastFrameExport: FrameExportReport | undefined;
}

/** The inputs as the store's sources have them now. */
export function currentExportInputs(store: ExportPanelStore): ExportInputs {
  const { sources } = store;
  return { project: sources.project(), ...sources.selection(), ...sources.marks(), lastFrameExport: sources.lastFrameExport() };
}

/** What follows from the panel's state and its inputs. */
export function exportView(state: ExportPanelState, inputs: ExportInputs) {
  const { project } = inputs;
  const purpose = purposePreset(state.purposeId);
  const selection = selectionRange(selectedClips(project, inputs.selectedClipId, inputs.selectedClipIds));
  const timeline = timelineRange(inputs.inFrame, inputs.outFrame);
  const scope: ExportScope = { target: state.target, selection, timeline };
  const exportable = isExportable(project, scope);
  const jobs = jobList(project.renderJobs);
  const anyActive = jobs.some(isActiveJob);
  const destination = shownDestination(state.chosenDirectory, state.status, state.target);
  const ready = state.status?.ready === true;
  const gpuAvailable = state.status?.gpuAvailable === true;
  const frameBusy = state.frameRequestId !== undefined && inputs.lastFrameExport?.requestId !== state.frameRequestId;
  return {
    purpose,
    selection,
    timeline,
    scope,
    exportable,
    durationFrames: exportDurationFrames(project, scope),
    span: scopeSpan(project, scope),
    jobs,
    anyActive,
    destination,
    ready,
    gpuAvailable,
    frameBusy,
    canStart: ready && exportable && !anyActive && !state.starting,
    canExportFrame: destination !== '' && !frameBusy,
  };
}

function viewNow(store: ExportPanelStore) {
  return exportView(store.getState(), currentExportInputs(store));
}

function storeReply(store: ExportPanelStore, reply: unknown): void {
  const job = asJobRecord(reply);
  if (job) store.sources.storeJob(job);
}

export function canStartExport(store: ExportPanelStore): boolean {
  return viewNow(store).canStart;
}

/** Sends the export's requests (with its extra sizes) and stores each answered job. */
export function startExport(store: ExportPanelStore): void {
  const view = viewNow(store);
  if (!view.canStart) return;
  const state = store.getState();
  const { project } = currentExportInputs(store);
  store.update({ errorLine: '' });
  const options = buildRenderOptions({
    quality: state.quality,
    purpose: view.purpose,
    matchPreview: state.matchPreview,
    gpuToggle: state.gpuToggle,
    gpuAvailable: view.gpuAvailable,
    loudnorm: state.loudnorm,
    fileName: state.fileName,
    defaultFileName: defaultFileName(project.name, state.target),
    chosenDirectory: state.chosenDirectory,
  });
  const requests = planExport({ project, scope: view.scope, purpose: view.purpose, options, extraAspects: state.extraAspects });
  store.update({ starting: true });
  void sendExportRequests(store.sources.client, requests, (job) => store.sources.storeJob(job)).then((failure) => {
    store.update({ starting: false, ...(failure ? { errorLine: failure } : {}) });
  });
}

export function cancelExportJob(store: ExportPanelStore, jobId: string): void {
  store.sources.client.cancelRenderJob(jobId).then(
    (reply) => storeReply(store, reply),
    (reason: unknown) => store.update({ errorLine: failureText(reason, '取消輸出失敗。') }),
  );
}

export function retryExportJob(store: ExportPanelStore, jobId: string): void {
  const { project } = currentExportInputs(store);
  const job = jobList(project.renderJobs).find((entry) => entry.id === jobId);
  if (!job) return;
  store.sources.client.retryRenderJob(retryProject(project, job), job.record).then(
    (reply) => storeReply(store, reply),
    (reason: unknown) => store.update({ errorLine: failureText(reason, '重試輸出失敗。') }),
  );
}

export function revealExport(store: ExportPanelStore, path: string): void {
  if (!path) return;
  store.sources.commands.revealInFinder(path).catch((reason: unknown) => store.update({ errorLine: failureText(reason, '檔案管理員無法顯示輸出位置。') }));
}

export function chooseExportDirectory(store: ExportPanelStore): void {
  store.update({ errorLine: '' });
  const { commands, storage } = store.sources;
  if (!commands.isDesktop()) {
    store.update({ errorLine: '選擇輸出位置需要在桌面版剪輯器裡執行。' });
    return;
  }
  const { chosenDirectory, status } = store.getState();
  const initial = chosenDirectory || status?.outputRoot.trim() || null;
  commands.chooseExportDirectory(initial).then(
    (path) => {
      const chosen = (path ?? '').trim();
      if (!chosen) return;
      store.update({ chosenDirectory: chosen });
      writeDirectory(chosen, storage);
    },
    (reason: unknown) => store.update({ errorLine: failureText(reason, '無法選擇輸出位置。') }),
  );
}

export function resetExportDirectory(store: ExportPanelStore): void {
  store.update({ chosenDirectory: '' });
  writeDirectory('', store.sources.storage);
}

export function canExportFrame(store: ExportPanelStore): boolean {
  return viewNow(store).canExportFrame;
}

/** Exports the program frame at the playhead into the shown destination. */
export function exportFrame(store: ExportPanelStore): void {
  const view = viewNow(store);
  if (!view.canExportFrame) return;
  const id = store.sources.now();
  store.update({ frameRequestId: id });
  store.sources.requestFrameExport({ id, format: store.getState().stillFormat, directory: view.destination });
}
