// The Window menu's layout operations as actions over the window's workspace.
import type { DesktopEventName } from '../../../pages/ground/bridge/eventContract.ts';
import { textArg } from '../../../pages/ground/actions/args.ts';
import { serviceAction } from '../../../pages/ground/actions/serviceAction.ts';
import { audioMenuRequest } from '../../../preview/ui/audioStudio/model/pluginMenuEntries.ts';
import { openPluginWorkspace } from '../../../preview/ui/audioStudio/pluginWorkspaceRequest.ts';
import type { ActionContext, ActionRecord, WorkspaceActionServices } from './types.ts';

const workspaceAction = serviceAction('workspace');

/** What the plug-in panel offers and what it cannot do yet, on the status line. */
export const PLUGIN_PANEL_NOTICE = '外掛區：選一段影片片段就能在這裡加上、調整效果外掛；外掛轉場、聲音外掛和外掛管理這一版還不能在這裡用。';

/** Shows the plug-in panel and says on the status line what it offers. */
function showPluginPanel(context: ActionContext, notice: string): void {
  context.workspace?.showPanel('plugin-panel');
  context.editor?.timeline.context.report('success', notice);
}

/** The 外掛 menu's items: the plug-in panel is shown, and the status line says what it offers. */
function pluginPanelAction(id: string, label: string, event: DesktopEventName): ActionRecord {
  return { id, label, menu: [{ event }], enabled: (context) => context.workspace !== undefined, perform: (context) => showPluginPanel(context, PLUGIN_PANEL_NOTICE) };
}

/**
 * An action over one named thing (a layout, a panel): the native menu event's payload names it, and
 * so does the `key` argument from any other caller; without a name the action does nothing.
 */
function namedAction(id: string, label: string, event: DesktopEventName, key: string, run: (workspace: WorkspaceActionServices, name: string) => void): ActionRecord {
  return workspaceAction({
    id,
    label,
    menu: [{ event, args: (payload) => (typeof payload === 'string' && payload !== '' ? { [key]: payload } : undefined) }],
    run: (workspace, args) => {
      const name = textArg(args, key);
      if (name !== undefined) run(workspace, name);
    },
  });
}

export const workspaceActions: readonly ActionRecord[] = [
  namedAction('window_layout_preset', '套用版面', 'window-layout-preset-requested', 'preset', (workspace, preset) => workspace.applyPreset(preset)),
  namedAction('window_save_layout', '儲存版面', 'window-layout-save-requested', 'preset', (workspace, preset) => workspace.saveBuiltinPreset(preset)),
  workspaceAction({
    id: 'window_layout_mode_toggle',
    label: '切換版面模式',
    menu: [{ event: 'window-layout-mode-toggle-requested' }],
    run: (workspace) => workspace.toggleLayoutMode(),
  }),
  pluginPanelAction('plugins_open', '開啟外掛區', 'plugins-open-requested'),
  pluginPanelAction('plugins_all', '全部外掛', 'plugins-all-requested'),
  pluginPanelAction('plugins_manage', '管理外掛', 'plugins-manage-requested'),
  {
    id: 'plugin_menu_apply',
    label: '套用外掛',
    menu: [{ event: 'plugin-menu-apply', args: (payload) => (typeof payload === 'string' && payload !== '' ? { plugin: payload } : undefined) }],
    enabled: (context) => context.workspace !== undefined,
    perform: (context, args) => {
      const sound = audioMenuRequest(textArg(args, 'plugin') ?? '');
      if (!sound) return showPluginPanel(context, `這一版還不能從選單套用外掛「${textArg(args, 'plugin') ?? ''}」。`);
      context.workspace?.showPanel('plugin-panel');
      openPluginWorkspace({ view: 'audio', ...sound });
    },
  },
  namedAction('window_toggle_panel', '顯示／隱藏面板', 'window-toggle-panel-requested', 'panel', (workspace, panel) => workspace.togglePanel(panel)),
];
