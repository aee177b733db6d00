// The export panel's user operations as actions of the one registry: start, cancel and retry a job,
// reveal a file, choose or forget the output folder, and export the frame at the playhead. They read
// the panel's choices from its store in the action context; while no export panel is shown they are
// disabled.
import { textArg } from '../../../pages/ground/actions/args.ts';
import type { ActionRecord } from '../../../editing/ui/actions/types.ts';
import {
  canExportFrame,
  canStartExport,
  cancelExportJob,
  chooseExportDirectory,
  exportFrame,
  resetExportDirectory,
  retryExportJob,
  revealExport,
  startExport,
} from './exportOperations.ts';
import type { ExportPanelStore } from './state/exportPanelStore.ts';

function exportAction(
  id: string,
  label: string,
  run: (store: ExportPanelStore, jobOrPath: string | undefined) => void,
  enabled: (store: ExportPanelStore) => boolean = () => true,
  argument?: 'jobId' | 'path',
): ActionRecord {
  const shown = (store: ExportPanelStore | undefined): store is ExportPanelStore => store !== undefined && store.getState().mounted;
  return {
    id,
    label,
    enabled: (context) => shown(context.exportPanel) && enabled(context.exportPanel),
    perform: (context, args) => {
      const store = context.exportPanel;
      const value = argument ? textArg(args, argument) : undefined;
      if (!shown(store) || (argument && !value) || !enabled(store)) return;
      run(store, value);
    },
  };
}

export const exportActions: readonly ActionRecord[] = [
  exportAction('export_start', '開始輸出', (store) => startExport(store), canStartExport),
  exportAction('export_cancel_job', '取消輸出', (store, jobId) => cancelExportJob(store, jobId!), undefined, 'jobId'),
  exportAction('export_retry_job', '重試輸出', (store, jobId) => retryExportJob(store, jobId!), undefined, 'jobId'),
  exportAction('export_reveal', '在檔案管理員顯示輸出', (store, path) => revealExport(store, path!), undefined, 'path'),
  exportAction('export_choose_directory', '選擇輸出位置', (store) => chooseExportDirectory(store)),
  exportAction('export_reset_directory', '恢復預設輸出位置', (store) => resetExportDirectory(store)),
  exportAction('export_frame', '輸出目前影格', (store) => exportFrame(store), canExportFrame),
];
