import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createNewProject, type ProjectDocument } from '../../../project/ui/model/document.ts';
import { defaultPersonCutout } from '../../../project/ui/model/personCutout.ts';
import { newTrack } from '../../../project/ui/model/tracks.ts';
import { sequenceClip } from './model/sequenceFixtures.ts';
import { createPersonMatteLoop, PERSON_MATTE_DELAY_MS, UNSAVED_PROJECT_MESSAGE } from './personMatteLoop.ts';

const cutout = { video: { effects: [defaultPersonCutout()] } };

function project(extra: Partial<ProjectDocument> = {}): ProjectDocument {
  return {
    ...createNewProject(new Date(0)),
    fps: 25,
    tracks: ['v2', 'v1'].map(newTrack),
    assets: [{ id: 'cam', type: 'video', name: 'cam', path: '/m/cam.mp4', fps: 25, durationFrames: 900 }],
    clips: [
      { ...sequenceClip('one', 'v1', 0, 0, cutout), sourceInFrame: 100, sourceOutFrame: 200 },
      { ...sequenceClip('two', 'v1', 300, 0, cutout), sourceInFrame: 400, sourceOutFrame: 500 },
    ],
    ...extra,
  };
}

function runLoop(start: ProjectDocument, jobs: readonly Record<string, unknown>[]) {
  let current = start;
  const started: unknown[] = [];
  const statuses: string[] = [];
  let polls = 0;
  const loop = createPersonMatteLoop({
    getProject: () => current,
    updateProject: (update) => void (current = update(current)),
    status: (text, tone) => void statuses.push(`${tone}:${text}`),
    services: {
      start: async (body) => {
        started.push(body);
        return { id: 'm1', ...jobs[0] };
      },
      get: async () => ({ id: 'm1', ...jobs[Math.min(++polls, jobs.length - 1)] }),
    },
  });
  return { loop, started, statuses, project: () => current };
}

describe('the person matte loop', () => {
  beforeEach(() => void vi.useFakeTimers());
  afterEach(() => void vi.useRealTimers());

  it('asks one job for the union of an asset’s ranges and gives both clips the matte', async () => {
    const run = runLoop(project({ cacheFolderPath: '/p/cache' }), [
      { status: 'running', progress: 0 },
      { status: 'running', progress: 0.42 },
      { status: 'succeeded', progress: 1, outputPath: '/p/cache/mattes/cutout_cam_100_500.mov' },
    ]);
    run.loop.documentChanged();
    await vi.advanceTimersByTimeAsync(PERSON_MATTE_DELAY_MS + 3000);
    expect(run.started).toEqual([{ path: '/m/cam.mp4', outputPath: '/p/cache/mattes/cutout_cam_100_500.mov', start: 4, duration: 16, quality: 'balanced' }]);
    const mattes = run.project().clips.map((clip) => clip.video?.effects[0]);
    expect(mattes.map((effect) => (effect as { matte?: unknown }).matte)).toEqual([
      { path: '/p/cache/mattes/cutout_cam_100_500.mov', sourceInFrame: 100, sourceOutFrame: 500 },
      { path: '/p/cache/mattes/cutout_cam_100_500.mov', sourceInFrame: 100, sourceOutFrame: 500 },
    ]);
    expect(run.statuses).toEqual([
      'working:「one」人物去背計算中…（可以繼續剪，好了會自動套上）',
      'working:「one」人物去背計算中… 42%（可以繼續剪，好了會自動套上）',
      'done:「one」人物去背好了。',
    ]);
  });

  it('asks an unsaved project to be saved first and starts no job until the range changes', async () => {
    const run = runLoop(project(), [{ status: 'succeeded', outputPath: '/x.mov' }]);
    run.loop.documentChanged();
    await vi.advanceTimersByTimeAsync(PERSON_MATTE_DELAY_MS + 10);
    run.loop.documentChanged();
    await vi.advanceTimersByTimeAsync(PERSON_MATTE_DELAY_MS + 10);
    expect(run.started).toEqual([]);
    expect(run.statuses).toEqual([`error:${UNSAVED_PROJECT_MESSAGE}`]);
  });

  it('fails at once on a first answer that is neither running nor done, with the job’s text', async () => {
    const run = runLoop(project({ projectRootPath: '/p' }), [{ status: 'failed', error: '畫面裡找不到人。' }]);
    run.loop.documentChanged();
    await vi.advanceTimersByTimeAsync(PERSON_MATTE_DELAY_MS + 10);
    expect(run.statuses.at(-1)).toBe('error:人物去背失敗：畫面裡找不到人。');
    expect(run.project().clips.every((clip) => (clip.video?.effects[0] as { matte?: unknown }).matte === undefined)).toBe(true);
  });
});
