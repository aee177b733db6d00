// The switch guard of long jobs (a load, an import, a freeze frame, an agent's wait): made when the
// job starts, it remembers the page's project session token and the document, and before the job
// applies its result says whether the project was switched or reopened (another token or project
// id) or edited (another document object) meanwhile. Either refusal carries the project-changed code
// and the job's data.
import type { ProjectDocument } from '../model/document';

export const PROJECT_CHANGED_CODE = 'project_changed_during_command';
export const PROJECT_REPLACED_MESSAGE = '工作期間已切換或重新開啟專案，結果未套用到目前專案。';
export const PROJECT_EDITED_MESSAGE = '工作期間專案已有新修改，結果未覆蓋目前內容。請重新讀取狀態。';

/** The failure of a guard: the project was replaced or changed while a job waited. */
export class ProjectChangedError extends Error {
  readonly code = PROJECT_CHANGED_CODE;
  constructor(
    message: string,
    readonly data?: unknown,
  ) {
    super(message);
  }
}

export interface ProjectSwitchGuard {
  /** Fails when the project was switched or reopened since the guard was made. */
  assertSession(data?: unknown): void;
  /** Also fails when the document is no longer the one at the start. */
  assertSnapshot(data?: unknown): void;
}

/**
 * A guard over the session token `session` reads (a value that changes whenever a whole project is
 * installed) and the document `document` reads.
 */
export function createProjectSwitchGuard(session: () => unknown, document: () => ProjectDocument): ProjectSwitchGuard {
  const token = session();
  const started = document();
  const assertSession = (data?: unknown): void => {
    if (session() !== token || document().id !== started.id) throw new ProjectChangedError(PROJECT_REPLACED_MESSAGE, data);
  };
  return {
    assertSession,
    assertSnapshot(data) {
      assertSession(data);
      if (document() !== started) throw new ProjectChangedError(PROJECT_EDITED_MESSAGE, data);
    },
  };
}

/** Whether a guard's assertion holds, for jobs that report a refusal instead of failing. */
export function guardHolds(assert: () => void): boolean {
  try {
    assert();
    return true;
  } catch (error) {
    if (error instanceof ProjectChangedError) return false;
    throw error;
  }
}
