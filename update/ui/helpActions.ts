// The Help menu's update, problem-report and onboarding items as actions of the one registry. Each
// sends the window event its feature listens for, the same event the native menu's item sends.
import type { ActionRecord, KeyBinding } from '../../editing/ui/actions/types.ts';
import { KEY_ACTION_WINDOW_EVENTS } from '../../app/ui/keys/keyActions.ts';

function windowEventAction(id: string, label: string, keys?: readonly KeyBinding[]): ActionRecord {
  const event = KEY_ACTION_WINDOW_EVENTS[id];
  return {
    id,
    label,
    ...(keys ? { keys } : {}),
    enabled: () => typeof window !== 'undefined',
    perform: () => {
      window.dispatchEvent(new CustomEvent(event));
    },
  };
}

export const helpActions: readonly ActionRecord[] = [
  windowEventAction('onboarding', '新手引導'),
  windowEventAction('check_update', '檢查更新…'),
  windowEventAction('report_problem', '回報問題…'),
  windowEventAction('quick_problem_log', '記下現在的問題', [{ chord: 'cmd+shift+p' }]),
];
