// The switch guard of long jobs: a reopened project or another project fails `assertSession`, an
// edit meanwhile fails `assertSnapshot`, both with the project-changed code and the job's data.
import { describe, expect, it } from 'vitest';
import { PROJECT_CHANGED_CODE } from './agentCommand.ts';
import { installTimelineMenuServices } from '../timeline/menus/menuServices.ts';
import { executorFixture, fixtureDocument } from './executorFixture.ts';
import { createProjectEpoch, createProjectSwitchGuard, PROJECT_EDITED_MESSAGE, PROJECT_SWITCHED_MESSAGE } from './projectSwitchGuard.ts';

describe('the project switch guard', () => {
  it('tells a switch from an edit', async () => {
    const f = executorFixture();
    const epoch = createProjectEpoch();
    const guard = createProjectSwitchGuard(epoch, f.document);
    expect(() => guard.assertSnapshot()).not.toThrow();
    await f.run({ type: 'add_marker', frame: 3 });
    expect(() => guard.assertSession()).not.toThrow();
    expect(() => guard.assertSnapshot({ frame: 3 })).toThrow(
      expect.objectContaining({ message: PROJECT_EDITED_MESSAGE, code: PROJECT_CHANGED_CODE, data: { frame: 3 } }),
    );
    epoch.replace();
    expect(() => guard.assertSession()).toThrow(PROJECT_SWITCHED_MESSAGE);
  });

  it('sees a project installed by the executor as a switch, even with the same id', async () => {
    const f = executorFixture();
    const guard = createProjectSwitchGuard(f.epoch, f.document);
    await f.run({ type: 'set_project', project: fixtureDocument() });
    expect(() => guard.assertSession()).toThrow(PROJECT_SWITCHED_MESSAGE);
  });

  it("refuses an agent's freeze frame over a user edit made while the frame was taken, keeping the code", async () => {
    const base = fixtureDocument();
    const f = executorFixture({ ...base, projectRootPath: '/projects/p' } as typeof base);
    installTimelineMenuServices(f.session, {
      extractFreezeFrame: async () => {
        f.session.state.document = { ...f.document(), name: 'edited meanwhile' };
        return { outputPath: '/projects/p/still.png', fileName: 'still.png' };
      },
      importMediaPaths: async () => ({ assets: [] }),
    });
    const edited = f.run({ type: 'insert_freeze_frame', clipId: 'c1', frame: 10 });
    await expect(edited).rejects.toThrow(expect.objectContaining({ message: PROJECT_EDITED_MESSAGE, code: PROJECT_CHANGED_CODE }));
    expect(f.document().clips.some((clip) => clip.id.startsWith('clip_freeze_'))).toBe(false);
  });
});
