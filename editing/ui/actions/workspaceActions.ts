// The Window menu's layout operations as actions over the window's workspace.
import { textArg } from './args.ts';
import type { ActionArgs, ActionRecord, WorkspaceActionServices } from './types.ts';

type WorkspaceAction = Omit<ActionRecord, 'perform' | 'enabled'> & {
  readonly run: (workspace: WorkspaceActionServices, args: ActionArgs) => void;
};

function workspaceAction({ run, ...record }: WorkspaceAction): ActionRecord {
  return {
    ...record,
    enabled: (context) => context.workspace !== undefined,
    perform: (context, args) => {
      if (context.workspace) run(context.workspace, args);
    },
  };
}

/** A menu payload that names something: a non-empty text. */
const named = (key: string) => (payload: unknown) => (typeof payload === 'string' && payload !== '' ? { [key]: payload } : undefined);

export const workspaceActions: readonly ActionRecord[] = [
  workspaceAction({
    id: 'window_layout_preset',
    label: '套用版面',
    menu: [{ event: 'window-layout-preset-requested', args: named('preset') }],
    run: (workspace, args) => {
      const preset = textArg(args, 'preset');
      if (preset !== undefined) workspace.applyPreset(preset);
    },
  }),
  workspaceAction({
    id: 'window_save_layout',
    label: '儲存版面',
    menu: [{ event: 'window-layout-save-requested', args: named('preset') }],
    run: (workspace, args) => {
      const preset = textArg(args, 'preset');
      if (preset !== undefined) workspace.saveBuiltinPreset(preset);
    },
  }),
  workspaceAction({
    id: 'window_layout_mode_toggle',
    label: '切換版面模式',
    menu: [{ event: 'window-layout-mode-toggle-requested' }],
    run: (workspace) => workspace.toggleLayoutMode(),
  }),
  workspaceAction({
    id: 'window_toggle_panel',
    label: '顯示／隱藏面板',
    menu: [{ event: 'window-toggle-panel-requested', args: named('panel') }],
    run: (workspace, args) => {
      const panel = textArg(args, 'panel');
      if (panel !== undefined) workspace.togglePanel(panel);
    },
  }),
];
