// The export panel's user operations as actions of the one registry: start, cancel and retry a job,
// reveal a file, choose or forget the output folder, and export the frame at the playhead.
import { textArg } from '../../../editing/ui/actions/args.ts';
import type { ActionRecord } from '../../../editing/ui/actions/types.ts';
import { exportOperations, type ExportPanelOperations } from './exportOperations.ts';

function exportAction(
  id: string,
  label: string,
  run: (operations: ExportPanelOperations, jobOrPath: string | undefined) => void,
  enabled: (operations: ExportPanelOperations) => boolean = () => true,
  argument?: 'jobId' | 'path',
): ActionRecord {
  return {
    id,
    label,
    enabled: () => {
      const operations = exportOperations();
      return operations !== undefined && enabled(operations);
    },
    perform: (_context, args) => {
      const operations = exportOperations();
      const value = argument ? textArg(args, argument) : undefined;
      if (!operations || (argument && !value) || !enabled(operations)) return;
      run(operations, value);
    },
  };
}

export const exportActions: readonly ActionRecord[] = [
  exportAction(
    'export_start',
    '開始輸出',
    (operations) => operations.start(),
    (operations) => operations.canStart(),
  ),
  exportAction('export_cancel_job', '取消輸出', (operations, jobId) => operations.cancel(jobId!), undefined, 'jobId'),
  exportAction('export_retry_job', '重試輸出', (operations, jobId) => operations.retry(jobId!), undefined, 'jobId'),
  exportAction('export_reveal', '在檔案管理員顯示輸出', (operations, path) => operations.reveal(path!), undefined, 'path'),
  exportAction('export_choose_directory', '選擇輸出位置', (operations) => operations.chooseDirectory()),
  exportAction('export_reset_directory', '恢復預設輸出位置', (operations) => operations.resetDirectory()),
  exportAction(
    'export_frame',
    '輸出目前影格',
    (operations) => operations.exportFrame(),
    (operations) => operations.canExportFrame(),
  ),
];
