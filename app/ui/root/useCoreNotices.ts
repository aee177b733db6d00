// Core events that only tell the user something: the recent-projects list lost a file that is gone,
// or was cleared. Each becomes one status line message.
import { useDesktopEvent } from '../../../pages/ground/bridge/index.ts';

export type NoticeSink = (tone: 'success' | 'error', message: string) => void;

export const RECENT_PROJECT_MISSING_TEXT = '找不到最近使用專案，已從清單移除：';
export const RECENT_PROJECTS_CLEARED_TEXT = '已清除最近使用專案。';

export function useCoreNotices(notify: NoticeSink): void {
  useDesktopEvent<unknown>('recent-project-missing', (path) => notify('error', `${RECENT_PROJECT_MISSING_TEXT}${typeof path === 'string' ? path : ''}`));
  useDesktopEvent('recent-projects-cleared', () => notify('success', RECENT_PROJECTS_CLEARED_TEXT));
}
