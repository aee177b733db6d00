// The project epoch and the switch guard of long jobs: a job that runs for seconds or minutes (a load,
// an import, a freeze frame) captures the epoch and the document when it starts, and before it applies
// its result asks whether the project was switched (a new epoch or another project id) or edited (a
// different document object) meanwhile. Either refusal carries the project-changed code.
import type { ProjectDocument } from '../../../project/ui/model/document.ts';
import { AgentCommandError, PROJECT_CHANGED_CODE } from './agentCommand.ts';

export const PROJECT_SWITCHED_MESSAGE = '工作期間已切換或重新開啟專案，結果未套用到目前專案。';
export const PROJECT_EDITED_MESSAGE = '工作期間專案已有新修改，結果未覆蓋目前內容。請重新讀取狀態。';

/** One token object per page, replaced whenever a whole project is installed. */
export interface ProjectEpoch {
  current(): object;
  /** A new epoch: every guard made before it sees a switch. */
  replace(): void;
}

export function createProjectEpoch(): ProjectEpoch {
  let token = {};
  return {
    current: () => token,
    replace() {
      token = {};
    },
  };
}

export interface ProjectSwitchGuard {
  /** Fails when the project was switched or reopened since the guard was made. */
  assertSession(data?: unknown): void;
  /** Also fails when the document is no longer the one at the start. */
  assertSnapshot(data?: unknown): void;
}

export function createProjectSwitchGuard(epoch: ProjectEpoch, document: () => ProjectDocument): ProjectSwitchGuard {
  const token = epoch.current();
  const started = document();
  const assertSession = (data?: unknown): void => {
    if (epoch.current() !== token || document().id !== started.id) throw new AgentCommandError(PROJECT_SWITCHED_MESSAGE, PROJECT_CHANGED_CODE, data);
  };
  return {
    assertSession,
    assertSnapshot(data) {
      assertSession(data);
      if (document() !== started) throw new AgentCommandError(PROJECT_EDITED_MESSAGE, PROJECT_CHANGED_CODE, data);
    },
  };
}
