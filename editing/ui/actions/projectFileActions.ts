// The File menu's project operations as actions over the page's project actions: new, open, open a
// recent project, save, save as, media import, SRT and JianYing draft import and the recovery dialog.
import { textArg } from '../../../pages/ground/actions/args.ts';
import { serviceAction } from '../../../pages/ground/actions/serviceAction.ts';
import type { ActionRecord } from './types.ts';
import { importSrtFromDialog } from '../editor/srtImport.ts';
import { importSrtFile } from '../../../pages/ground/bridge/commands/projectCommands.ts';
import { importJianyingDraft } from '../../../project/ui/jianying/jianyingImport.ts';
import { toTraditionalChineseAll } from '../../../project/ui/transcription/rules/traditionalChinese.ts';

const projectAction = serviceAction('project');

export const projectFileActions: readonly ActionRecord[] = [
  projectAction({
    id: 'project_new',
    label: '新增專案',
    keys: [{ chord: 'cmd+n', menuOnly: true }],
    menu: [{ event: 'project-new-requested' }],
    run: (project) => project.newProject(),
  }),
  projectAction({
    id: 'project_open',
    label: '開啟專案',
    keys: [{ chord: 'cmd+o', menuOnly: true }],
    menu: [{ event: 'project-open-requested' }],
    run: (project) => project.openProject(),
  }),
  projectAction({
    id: 'project_open_recent',
    label: '開啟最近使用專案',
    menu: [{ event: 'recent-project-open-requested', args: (payload) => (typeof payload === 'string' && payload !== '' ? { path: payload } : undefined) }],
    run: (project, args) => {
      const path = textArg(args, 'path');
      if (path !== undefined) project.openRecentProject(path);
    },
  }),
  projectAction({
    id: 'project_save',
    label: '儲存專案',
    keys: [{ chord: 'cmd+s', menuOnly: true }],
    menu: [{ event: 'project-save-requested' }],
    run: (project) => project.saveProject(),
  }),
  projectAction({
    id: 'project_save_as',
    label: '另存專案',
    keys: [{ chord: 'cmd+shift+s', menuOnly: true }],
    menu: [{ event: 'project-save-as-requested' }],
    run: (project) => project.saveProjectAs(),
  }),
  // The menu's import copies the files into the project; the media bin's button references them.
  projectAction({
    id: 'project_import_media',
    label: '匯入媒體',
    keys: [{ chord: 'cmd+i', menuOnly: true }],
    menu: [{ event: 'project-import-media-requested' }],
    run: (project, args) => project.importMedia(args.copyFiles !== false),
  }),
  {
    id: 'import_srt',
    label: '匯入 SRT 字幕',
    menu: [{ event: 'project-import-srt-requested' }],
    enabled: (context) => context.editor !== undefined,
    perform: (context) => {
      if (context.editor) void importSrtFromDialog(context.editor, importSrtFile, { convertToTraditional: (texts) => toTraditionalChineseAll(texts) });
    },
  },
  {
    id: 'import_jianying',
    label: '匯入剪映專案',
    menu: [{ event: 'project-import-jianying-requested' }],
    enabled: (context) => context.editor !== undefined,
    perform: (context) => {
      if (context.editor) void importJianyingDraft(context.editor);
    },
  },
  projectAction({ id: 'project_recovery', label: '開啟復原版本', menu: [{ event: 'project-recovery-requested' }], run: (project) => project.openRecoveryDialog() }),
];
