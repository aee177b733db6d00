// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import type { AgentDiagnosticEvent } from '../../../pages/ground/bridge';
import { mount, type Mounted } from '../../../app/ui/root/testing/mount';
import { createRenderTimingProbe } from './renderTiming.ts';
import { usePlaybackProbe, type PlaybackProbeEnvironment } from './usePlaybackProbe.ts';

// Animation frames and a clock the test moves by hand.
function fakePage() {
  let clock = 0;
  let nextHandle = 1;
  const pending = new Map<number, (timestamp: number) => void>();
  const sent: AgentDiagnosticEvent[] = [];
  const timing = createRenderTimingProbe();
  const environment: PlaybackProbeEnvironment = {
    requestFrame: (callback) => {
      pending.set(nextHandle, callback);
      return nextHandle++;
    },
    cancelFrame: (handle) => void pending.delete(handle),
    now: () => clock,
    send: (event) => void sent.push(event),
    timing,
    document: () => document,
  };
  return {
    environment,
    sent,
    timing,
    pendingFrames: () => pending.size,
    /** Moves the clock by each step and fires the waiting frame callback at the new time. */
    frames(...steps: number[]) {
      for (const step of steps) {
        clock += step;
        const callbacks = [...pending.values()];
        pending.clear();
        for (const callback of callbacks) callback(clock);
      }
    },
    wait(ms: number) {
      clock += ms;
    },
  };
}

function Probe({ playing, environment }: { readonly playing: boolean; readonly environment: PlaybackProbeEnvironment }) {
  usePlaybackProbe(playing, environment);
  return null;
}

let mounted: Mounted | undefined;
afterEach(async () => {
  await mounted?.unmount();
  mounted = undefined;
  document.body.innerHTML = '';
});

async function play(page: ReturnType<typeof fakePage>) {
  mounted = await mount(<Probe playing={false} environment={page.environment} />);
  await mounted.rerender(<Probe playing environment={page.environment} />);
}

describe('usePlaybackProbe', () => {
  it('reports one summary of a 2 s run with its frame intervals and panel renders', async () => {
    const page = fakePage();
    await play(page);
    page.frames(10, 16, 17, 16, 60);
    page.timing.record('timeline-panel', 'update', 5);
    page.wait(2000 - 119);
    await mounted!.rerender(<Probe playing={false} environment={page.environment} />);
    expect(page.pendingFrames()).toBe(0);
    expect(page.sent).toHaveLength(1);
    expect(page.sent[0]).toMatchObject({
      type: 'playback-perf',
      runtime: 'desktop',
      data: { durationMs: 2000, frames: 4, fps: 2, p50Ms: 17, p95Ms: 60, maxMs: 60, over50Ms: 1, regions: { timeline: { commits: 1, avgMs: 5, maxMs: 5, totalMs: 5 } } },
    });
    // Measuring stopped with the run: later renders are not counted.
    page.timing.record('timeline-panel', 'update', 5);
    expect(page.timing.regions().timeline.commits).toBe(1);
  });

  it('sends nothing for a 300 ms run', async () => {
    const page = fakePage();
    await play(page);
    page.frames(16, 16, 16);
    page.wait(252);
    await mounted!.rerender(<Probe playing={false} environment={page.environment} />);
    expect(page.sent).toEqual([]);
    expect(page.pendingFrames()).toBe(0);
  });

  it('samples ready text-card videos every 15 intervals and counts the panels once at the end', async () => {
    document.body.innerHTML = `
      <div class="program-monitor"><video class="text-card-cache-video" data-ready="1"></video><video class="text-card-cache-video" data-ready="0"></video></div>
      <div class="timeline-panel"><span></span><span></span><span></span></div>`;
    const page = fakePage();
    await play(page);
    page.frames(...Array.from({ length: 16 }, () => 16));
    const monitor = document.querySelector('.program-monitor')!;
    monitor.insertAdjacentHTML('beforeend', '<video class="text-card-cache-video" data-ready="1"></video>');
    page.frames(...Array.from({ length: 20 }, () => 16));
    page.wait(1000);
    // Leaving the editor ends the run like pausing does.
    await mounted!.unmount();
    mounted = undefined;
    expect(page.sent).toHaveLength(1);
    const data = page.sent[0].data as { textCardSamples: number; textCardVideosMax: number; domNodes: Record<string, number>; frames: number };
    // Samples on the first two frames (no interval recorded yet), then at 15 and 30 intervals; the
    // second ready video arrived before the sample at 15.
    expect(data).toMatchObject({ frames: 35, textCardSamples: 4, textCardVideosMax: 2 });
    expect(data.domNodes).toMatchObject({ monitor: 3, timeline: 3, inspector: 0 });
    expect(data.domNodes.total).toBeGreaterThanOrEqual(8);
  });

  it('a new run starts with empty statistics', async () => {
    const page = fakePage();
    await play(page);
    page.timing.record('program-monitor', 'update', 3);
    page.frames(16);
    page.wait(600);
    await mounted!.rerender(<Probe playing={false} environment={page.environment} />);
    await mounted!.rerender(<Probe playing environment={page.environment} />);
    page.frames(16, 16);
    page.wait(600);
    await mounted!.rerender(<Probe playing={false} environment={page.environment} />);
    expect(page.sent.map((event) => (event.data as { regions: object; frames: number }).regions)).toEqual([
      { monitor: { commits: 1, avgMs: 3, maxMs: 3, totalMs: 3 } },
      {},
    ]);
  });
});
