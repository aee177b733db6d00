// The project epoch and the switch guard of long jobs: a job that runs for seconds or minutes (a load,
// an import, a freeze frame) captures the epoch and the document when it starts, and before it applies
// its result asks whether the project was switched (a new epoch or another project id) or edited (a
// different document object) meanwhile. Either refusal carries the project-changed code.
import type { ProjectDocument } from '../../../project/ui/model/document.ts';
import {
  createProjectSwitchGuard as createSharedGuard,
  PROJECT_EDITED_MESSAGE,
  PROJECT_REPLACED_MESSAGE,
  type ProjectSwitchGuard,
} from '../../../project/ui/actions/projectSwitchGuard.ts';

export { PROJECT_EDITED_MESSAGE, PROJECT_REPLACED_MESSAGE as PROJECT_SWITCHED_MESSAGE };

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

export type { ProjectSwitchGuard };

/** The guard of a long agent job: the page's project epoch is its session token. */
export function createProjectSwitchGuard(epoch: ProjectEpoch, document: () => ProjectDocument): ProjectSwitchGuard {
  return createSharedGuard(epoch.current, document);
}
