// The interchange operations as actions of the one registry: the two sync buttons and the File
// menu's SRT export of one track. The toolbar, the palette and the menus all run them from here.
import type { ActionRecord } from '../../../editing/ui/actions/types.ts';
import { textArg } from '../../../pages/ground/actions/args.ts';
import { exportSrtWithDialog } from '../../../pages/ground/bridge/commands/projectCommands.ts';
import { runAfterEffectsSync, runPremiereSync } from './syncFlows.ts';
import { afterEffectsSyncStatus, premiereSyncStatus } from './syncStatus.ts';
import { exportTrackSrt } from './trackSrtExport.ts';

export const interchangeActions: readonly ActionRecord[] = [
  {
    id: 'premiere_sync',
    label: '同步到 Premiere',
    enabled: (context) => context.editor !== undefined && premiereSyncStatus.get().state !== 'busy',
    perform: (context) => {
      if (context.editor) void runPremiereSync(context.editor.state.document, premiereSyncStatus);
    },
  },
  {
    id: 'after_effects_sync',
    label: '送到 After Effects',
    enabled: (context) => context.editor !== undefined && afterEffectsSyncStatus.get().state !== 'busy',
    perform: (context) => {
      if (context.editor) void runAfterEffectsSync(context.editor.state.document, afterEffectsSyncStatus);
    },
  },
  {
    id: 'export_track_srt',
    label: '匯出軌道的 SRT 字幕',
    enabled: (context) => context.editor !== undefined,
    perform: (context, args) => {
      const editor = context.editor;
      const trackId = textArg(args, 'trackId');
      if (!editor || trackId === undefined) return;
      void exportTrackSrt(editor.state.document, trackId, exportSrtWithDialog, (kind, message) => editor.timeline.context.report(kind, message));
    },
  },
];
