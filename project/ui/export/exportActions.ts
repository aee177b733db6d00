// The export panel's user operations as actions of the one registry: start, cancel and retry a job,
// reveal a file, choose or forget the output folder, and export the frame at the playhead. They read
// the panel's choices from its store in the action context; while no export panel is shown they are
// disabled.
import { textArg } from '../../../pages/ground/actions/args.ts';
import type { ActionRecord } from '../../../editing/ui/actions/types.ts';
import type { DesktopEventName } from '../../../pages/ground/bridge/eventContract.ts';
import type { ExportTarget } from './model/exportModel.ts';
import { renderServiceManifest } from './renderServiceClient.ts';
import { sendRemotionManifest, sendTimelineRender, type RenderReport } from './timelineRenders.ts';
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

/**
 * A render of the File menu: sent with the export panel's choices whether or not the panel is shown;
 * a stored job shows the 輸出 panel, which follows it to its end.
 */
function timelineRenderAction(id: string, label: string, target: ExportTarget, event: DesktopEventName, chord?: string): ActionRecord {
  return {
    id,
    label,
    ...(chord ? { keys: [{ chord, menuOnly: true }] } : {}),
    menu: [{ event }],
    enabled: (context) => context.exportPanel !== undefined,
    perform: (context) => {
      const store = context.exportPanel;
      if (!store) return;
      const report: RenderReport = (tone, message) => context.editor?.timeline.context.report(tone, message);
      void sendTimelineRender(store, target, report).then((sent) => {
        if (sent) context.workspace?.showPanel('export-panel');
      });
    },
  };
}

export const exportActions: readonly ActionRecord[] = [
  timelineRenderAction('render_selected', '輸出選取片段', 'selected_clip', 'render-selected-requested'),
  timelineRenderAction('render_range', '輸出 In／Out 範圍', 'timeline_range', 'render-range-requested', 'cmd+shift+e'),
  timelineRenderAction('render_full', '輸出整條時間軸', 'full_timeline', 'render-full-requested', 'cmd+e'),
  {
    id: 'render_remotion_manifest',
    label: '產生 Remotion manifest',
    enabled: (context) => context.editor !== undefined,
    perform: (context) => {
      const editor = context.editor;
      if (!editor) return;
      void sendRemotionManifest(editor.state.document, renderServiceManifest, (tone, message) => editor.timeline.context.report(tone, message));
    },
  },
  exportAction('export_start', '開始輸出', (store) => startExport(store), canStartExport),
  exportAction('export_cancel_job', '取消輸出', (store, jobId) => cancelExportJob(store, jobId!), undefined, 'jobId'),
  exportAction('export_retry_job', '重試輸出', (store, jobId) => retryExportJob(store, jobId!), undefined, 'jobId'),
  exportAction('export_reveal', '在檔案管理員顯示輸出', (store, path) => revealExport(store, path!), undefined, 'path'),
  exportAction('export_choose_directory', '選擇輸出位置', (store) => chooseExportDirectory(store)),
  exportAction('export_reset_directory', '恢復預設輸出位置', (store) => resetExportDirectory(store)),
  exportAction('export_frame', '輸出目前影格', (store) => exportFrame(store), canExportFrame),
];
