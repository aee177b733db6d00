// The Help menu's update, problem-report and onboarding items as actions of the one registry. Each runs
// the service its feature offers while it is mounted, and is disabled while nothing offers it.
import { uiServiceAction } from '../../pages/ground/actions/serviceAction.ts';
import type { ActionRecord } from '../../editing/ui/actions/types.ts';

export const helpActions: readonly ActionRecord[] = [
  uiServiceAction('onboarding', '新手引導', 'openOnboarding'),
  uiServiceAction('check_update', '檢查更新…', 'checkForUpdate'),
  uiServiceAction('report_problem', '回報問題…', 'openProblemReport'),
  uiServiceAction('quick_problem_log', '記下現在的問題', 'writeQuickProblemLog', { keys: [{ chord: 'cmd+shift+p' }] }),
];
