// The Window menu's layout operations as actions over the window's workspace.
import type { DesktopEventName } from '../../../pages/ground/bridge/eventContract.ts';
import { textArg } from '../../../pages/ground/actions/args.ts';
import { serviceAction } from '../../../pages/ground/actions/serviceAction.ts';
import type { ActionRecord, WorkspaceActionServices } from './types.ts';

const workspaceAction = serviceAction('workspace');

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
  namedAction('window_toggle_panel', '顯示／隱藏面板', 'window-toggle-panel-requested', 'panel', (workspace, panel) => workspace.togglePanel(panel)),
];
