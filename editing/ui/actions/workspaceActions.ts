// The Window menu's layout operations as actions over the window's workspace, and the 外掛 menu's
// items: the plug-in workspace on a view, and a plug-in chosen from the menu.
import type { DesktopEventName } from '../../../pages/ground/bridge/eventContract.ts';
import { textArg } from '../../../pages/ground/actions/args.ts';
import { serviceAction } from '../../../pages/ground/actions/serviceAction.ts';
import { audioMenuRequest } from '../../../preview/ui/audioStudio/model/pluginMenuEntries.ts';
import { openPluginWorkspace, type PluginWorkspaceRequest } from '../../../preview/ui/audioStudio/pluginWorkspaceRequest.ts';
import { execPluginItems } from '../../../preview/ui/plugins/execPluginRegistry.ts';
import { applyMenuPlugin, menuPluginChoice } from '../../../preview/ui/plugins/model/pluginChoices.ts';
import { nativeEffectRegistry } from '../../../preview/ui/plugins/nativeEffectRegistry.ts';
import { transitionCatalogue } from '../../../preview/ui/plugins/transitionCatalogue.ts';
import type { ActionContext, ActionRecord, WorkspaceActionServices } from './types.ts';

const workspaceAction = serviceAction('workspace');

type WorkspaceView = PluginWorkspaceRequest['view'];

/** Shows the plug-in panel on a view of the workspace. */
function showPluginWorkspace(context: ActionContext, request: Omit<PluginWorkspaceRequest, 'nonce'>): void {
  context.workspace?.showPanel('plugin-panel');
  openPluginWorkspace(request);
}

/** What the log says when the page cannot hear the 外掛 menu's requests. */
export const PLUGIN_MENU_LISTEN_FAILURE = '外掛選單連線失敗';

/** The 外掛 menu's items: the plug-in panel on its view. */
function pluginPanelAction(id: string, label: string, event: DesktopEventName, view: WorkspaceView): ActionRecord {
  return {
    id,
    label,
    menu: [{ event, listenFailure: PLUGIN_MENU_LISTEN_FAILURE }],
    enabled: (context) => context.workspace !== undefined,
    perform: (context) => showPluginWorkspace(context, { view }),
  };
}

/**
 * A 外掛 menu entry: the sound studio (or one of its tools), a transition plug-in put on the cuts the
 * transition commands act on, or a video plug-in put on the clip in focus and shown on the applied tab.
 */
function applyPluginFromMenu(context: ActionContext, entryId: string): void {
  const sound = audioMenuRequest(entryId);
  if (sound) return showPluginWorkspace(context, { view: 'audio', ...sound });
  const editor = context.editor;
  if (!editor) return;
  if (entryId.startsWith('transition:')) {
    const entry = transitionCatalogue().plugins.find((candidate) => candidate.id === entryId.slice('transition:'.length));
    if (entry?.ok) editor.timeline.handleApplyTransitionFromMenu({ id: entry.id, name: entry.name, ...(entry.easing ? { easing: entry.easing } : {}) });
    return;
  }
  const choice = menuPluginChoice(entryId, { nativeEffects: nativeEffectRegistry().effects, execPlugins: execPluginItems() });
  if (!choice) return;
  const { document, selectedClipId, selectedClipIds } = editor.state;
  const outcome = applyMenuPlugin(document, selectedClipId, choice);
  const report = editor.timeline.context.report;
  if (!outcome.ok) {
    report('error', outcome.message);
    if (outcome.view) showPluginWorkspace(context, { view: outcome.view });
    return;
  }
  if (outcome.changed) {
    const clips = document.clips.map((clip) => (clip.id === outcome.clip.id ? outcome.clip : clip));
    if (!editor.timeline.context.commitTimelineClips(clips, selectedClipId, selectedClipIds)) return;
    report('success', outcome.message);
  }
  showPluginWorkspace(context, { view: 'applied', pluginId: outcome.focusKey });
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
  pluginPanelAction('plugins_open', '開啟外掛區', 'plugins-open-requested', 'applied'),
  pluginPanelAction('plugins_all', '全部外掛', 'plugins-all-requested', 'all'),
  pluginPanelAction('plugins_manage', '管理外掛', 'plugins-manage-requested', 'manage'),
  {
    id: 'plugin_menu_apply',
    label: '套用外掛',
    menu: [{ event: 'plugin-menu-apply', args: (payload) => (typeof payload === 'string' && payload !== '' ? { plugin: payload } : undefined) }],
    enabled: (context) => context.workspace !== undefined,
    perform: (context, args) => applyPluginFromMenu(context, textArg(args, 'plugin') ?? ''),
  },
  namedAction('window_toggle_panel', '顯示／隱藏面板', 'window-toggle-panel-requested', 'panel', (workspace, panel) => workspace.togglePanel(panel)),
];
