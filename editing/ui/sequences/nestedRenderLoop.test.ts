import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { createNewProject, type ProjectDocument } from '../../../project/ui/model/document.ts';
import { switchSequence } from '../../../project/ui/model/sequences.ts';
import { newTrack } from '../../../project/ui/model/tracks.ts';
import type { RenderJob } from '../../../pages/ui/render/renderRequests.ts';
import { nestClips, nestedContentKey } from './model/nesting.ts';
import { createNestedRenderLoop, NESTED_RENDER_DELAY_MS, NESTED_RENDER_GIVE_UP_MS, type NestedRenderServices } from './nestedRenderLoop.ts';

const clip = (id: string, start: number, length: number): Clip => ({
  id,
  assetId: 'cam',
  trackId: 'v1',
  timelineStartFrame: start,
  sourceInFrame: 0,
  sourceOutFrame: length,
  label: id,
  source: 'user',
});

function nestedProject() {
  const base: ProjectDocument = {
    ...createNewProject(new Date(0)),
    tracks: ['v1', 'a1'].map(newTrack),
    assets: [{ id: 'cam', type: 'video', name: 'cam', path: '/cam.mp4', fps: 30, durationFrames: 900 }],
    clips: [clip('a', 0, 90)],
    cacheFolderPath: '/p/cache',
  };
  const result = nestClips(base, ['a'], { now: new Date(1_700_000_000_000) });
  if ('error' in result) throw new Error(result.error);
  return result;
}

/** A stand-in for the local service: each render job answers the statuses given, one per poll. */
function fakeService(statuses: readonly (Partial<RenderJob> & { status: string })[]) {
  const calls: { kind: string; args: unknown[] }[] = [];
  let polls = 0;
  const services: NestedRenderServices = {
    renderFull: async (...args) => {
      calls.push({ kind: 'render', args });
      polls = 0;
      return { id: `job${calls.filter((call) => call.kind === 'render').length}`, ...statuses[0] } as RenderJob;
    },
    getRenderJob: async (id) => {
      polls += 1;
      calls.push({ kind: 'poll', args: [id] });
      return { id, ...statuses[Math.min(polls, statuses.length - 1)] } as RenderJob;
    },
    cancelRenderJob: async (id) => {
      calls.push({ kind: 'cancel', args: [id] });
      return { id, status: 'cancelled' };
    },
    probeMedia: async (path) => ({ path, durationFrames: 60, fps: 30 }),
  };
  return { services, calls, renders: () => calls.filter((call) => call.kind === 'render') };
}

function runLoop(start: ProjectDocument, services: NestedRenderServices) {
  let project = start;
  const statuses: string[] = [];
  const loop = createNestedRenderLoop({
    getProject: () => project,
    updateProject: (update) => void (project = update(project)),
    status: (text, tone) => void statuses.push(`${tone}:${text}`),
    services,
  });
  return {
    loop,
    statuses,
    project: () => project,
    set(next: ProjectDocument) {
      project = next;
      loop.documentChanged();
    },
  };
}

describe('the nested-render loop', () => {
  beforeEach(() => void vi.useFakeTimers());
  afterEach(() => void vi.useRealTimers());

  it('renders a changed nested sequence once after a burst of edits and puts the render in place', async () => {
    const nest = nestedProject();
    const service = fakeService([{ status: 'running' }, { status: 'succeeded', outputPath: '/p/cache/nested/n.mov' }]);
    const run = runLoop(nest.project, service.services);
    run.loop.documentChanged();
    await vi.advanceTimersByTimeAsync(NESTED_RENDER_DELAY_MS / 2);
    run.loop.documentChanged();
    await vi.advanceTimersByTimeAsync(NESTED_RENDER_DELAY_MS + 1500);
    expect(service.renders()).toHaveLength(1);
    const [project, format, options] = service.renders()[0].args as [ProjectDocument, string, Record<string, unknown>];
    const key = nestedContentKey(nest.project, nest.sequenceId);
    expect(format).toBe('mov');
    expect(options).toMatchObject({
      codec: 'prores',
      quality: 'high',
      matchPreview: false,
      loudnorm: false,
      fileName: `nest_${nest.sequenceId}_${key}`,
      outputDirectory: '/p/cache/nested',
    });
    expect(project.clips.map((entry) => entry.id)).toEqual(['a']);
    const asset = run.project().assets.find((entry) => entry.id === nest.assetId);
    expect(asset).toMatchObject({ path: '/p/cache/nested/n.mov', nestedRenderKey: key, durationFrames: 60 });
    // The render came out shorter than the span: the nested clip is cut back to it.
    expect(run.project().clips.find((entry) => entry.id === nest.nestedClipId)?.sourceOutFrame).toBe(60);
    // The render is current: later passes leave it alone.
    run.loop.documentChanged();
    await vi.advanceTimersByTimeAsync(NESTED_RENDER_DELAY_MS * 2);
    expect(service.renders()).toHaveLength(1);
    expect(run.statuses.at(-1)).toBe('done:巢狀片段「巢狀 1」已更新。');
  });

  it('never renders the nested sequence while it is the one being edited', async () => {
    const nest = nestedProject();
    const service = fakeService([{ status: 'succeeded', outputPath: '/x.mov' }]);
    const run = runLoop(switchSequence(nest.project, nest.sequenceId, 0).document, service.services);
    run.loop.documentChanged();
    await vi.advanceTimersByTimeAsync(NESTED_RENDER_DELAY_MS * 3);
    expect(service.renders()).toHaveLength(0);
  });

  it('does not retry a failed key, but tries again once the content changed', async () => {
    const nest = nestedProject();
    const service = fakeService([{ status: 'failed', error: '磁碟滿了' }]);
    const run = runLoop(nest.project, service.services);
    run.loop.documentChanged();
    await vi.advanceTimersByTimeAsync(NESTED_RENDER_DELAY_MS + 10);
    expect(run.statuses.at(-1)).toBe('error:巢狀片段「巢狀 1」算圖失敗：磁碟滿了');
    run.loop.documentChanged();
    await vi.advanceTimersByTimeAsync(NESTED_RENDER_DELAY_MS + 10);
    expect(service.renders()).toHaveLength(1);
    // An edit inside the nested sequence gives a new key.
    const inside = switchSequence(run.project(), nest.sequenceId, 0).document;
    const edited = { ...inside, clips: inside.clips.map((entry) => ({ ...entry, sourceOutFrame: 40 })) };
    run.set(switchSequence(edited, 'seq_main', 0).document);
    await vi.advanceTimersByTimeAsync(NESTED_RENDER_DELAY_MS + 10);
    expect(service.renders()).toHaveLength(2);
  });

  it('gives up after an hour and cancels the job on the service', async () => {
    const nest = nestedProject();
    const service = fakeService([{ status: 'running' }]);
    const run = runLoop(nest.project, service.services);
    run.loop.documentChanged();
    await vi.advanceTimersByTimeAsync(NESTED_RENDER_DELAY_MS + NESTED_RENDER_GIVE_UP_MS + 2000);
    expect(service.calls.filter((call) => call.kind === 'cancel').map((call) => call.args[0])).toEqual(['job1']);
    expect(run.statuses.at(-1)).toBe('error:巢狀片段「巢狀 1」算圖失敗：算太久了，先停下來。');
    expect(run.project().assets.find((entry) => entry.id === nest.assetId)?.path).toBe('');
  });
});
