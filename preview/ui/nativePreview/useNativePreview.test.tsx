// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { mount, settle, type Mounted } from '../../../app/ui/root/testing/mount';
import type { NativePreviewClient, NativePreviewFrameArgs } from './nativePreviewClient';
import { PLAN_ID_KEY, PLAN_UPDATE_KEY } from './planUpdate';
import { NATIVE_PLAYBACK_FAILED, PLAY_PAINT_WAIT_MS, useNativePreview, type NativePlanOptions, type NativePreview } from './useNativePreview';

interface Project {
  readonly fps: number;
  readonly clips: number;
  /** Where the first clip sits, when it was moved. */
  readonly x?: number;
}

// A stand-in for the shell: records every command; answers can be held back or made to fail.
function fakeClient(options: { attach?: boolean; timeline?: (plan: unknown) => Promise<void> } = {}) {
  const calls: [string, unknown][] = [];
  let state: unknown = { seconds: 0, rate: 0, status: 2, control: 0 };
  const client: NativePreviewClient = {
    attach: async (background) => {
      calls.push(['attach', background]);
      return options.attach ?? true;
    },
    detach: async () => void calls.push(['detach', null]),
    setTimeline: async (plan) => {
      calls.push(['setTimeline', plan]);
      if (options.timeline) await options.timeline(plan);
    },
    play: async (args) => void calls.push(['play', args]),
    pause: async () => void calls.push(['pause', null]),
    seek: async (args) => void calls.push(['seek', args]),
    state: async () => {
      calls.push(['state', null]);
      return state;
    },
    setVolume: async (args) => void calls.push(['setVolume', args]),
    refresh: async () => void calls.push(['refresh', null]),
    setFrame: async (args: NativePreviewFrameArgs) => void calls.push(['setFrame', args]),
  };
  return {
    client,
    calls,
    named: (name: string) => calls.filter(([n]) => n === name).map(([, args]) => args),
    setState: (next: unknown) => (state = next),
  };
}

const PLAN_OPTIONS: NativePlanOptions = { canvasWidth: 1920, canvasHeight: 1080, maxRenderDimension: 1920 };

// Writes a plan whose segment count is the project's clip count.
function writePlan(project: Project, durationFrames: number) {
  const segments = Array.from({ length: project.clips }, (_, index) => (index === 0 && project.x !== undefined ? { x: project.x } : {}));
  return { mediaKey: `key-${project.clips}-${durationFrames}`, lanes: [{ segments }], audio: [] };
}

interface Harness {
  preview: NativePreview | null;
  now: number;
  traces: string[];
}

function Probe(props: {
  harness: Harness;
  client: NativePreviewClient;
  project: Project;
  liveProject?: Project | null;
  enabled?: boolean;
  volume?: number;
  canvas: HTMLElement;
}) {
  const { harness } = props;
  harness.preview = useNativePreview<Project>({
    enabled: props.enabled ?? true,
    project: props.project,
    durationFrames: 300,
    getCanvas: () => props.canvas,
    getViewport: () => null,
    volume: props.volume ?? 1,
    muted: false,
    planOptions: PLAN_OPTIONS,
    writePlan,
    liveProject: props.liveProject,
    client: props.client,
    isDesktop: () => true,
    now: () => harness.now,
    trace: (name, ...details) => harness.traces.push([name, ...details].join(' ')),
  });
  return null;
}

describe('useNativePreview', () => {
  let mounted: Mounted | undefined;
  let canvas: HTMLElement;
  let wrapper: HTMLElement;

  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'requestAnimationFrame', 'cancelAnimationFrame', 'Date'] });
    wrapper = document.createElement('div');
    wrapper.style.backgroundColor = 'rgb(51, 102, 153)';
    wrapper.style.backgroundImage = 'url(x.png)';
    canvas = document.createElement('canvas');
    wrapper.appendChild(canvas);
    document.body.appendChild(wrapper);
    canvas.getBoundingClientRect = () => ({ left: 10, top: 20, width: 640, height: 360, x: 10, y: 20, right: 650, bottom: 380, toJSON: () => ({}) });
  });

  afterEach(async () => {
    await mounted?.unmount();
    mounted = undefined;
    wrapper.remove();
    vi.useRealTimers();
  });

  const harness = (): Harness => ({ preview: null, now: 1000, traces: [] });
  const flush = async (ms = 0) => {
    await act(async () => {
      await vi.advanceTimersByTimeAsync(ms);
    });
    await settle();
  };

  it('attaches with the page colour, sends the plan after 120 ms of quiet, and is ready with something to play', async () => {
    const shell = fakeClient();
    const h = harness();
    mounted = await mount(<Probe harness={h} client={shell.client} project={{ fps: 30, clips: 1 }} canvas={canvas} />);
    await flush();
    expect(shell.named('attach')).toEqual([[0.2, 0.4, 0.6]]);
    expect(shell.named('setTimeline')).toEqual([]);
    await mounted.rerender(<Probe harness={h} client={shell.client} project={{ fps: 30, clips: 2 }} canvas={canvas} />);
    await flush(100);
    expect(shell.named('setTimeline')).toEqual([]);
    await flush(120);
    expect(shell.named('setTimeline')).toEqual([{ mediaKey: 'key-2-300', lanes: [{ segments: [{}, {}] }], audio: [], [PLAN_ID_KEY]: expect.any(String) }]);
    expect(h.preview?.ready).toBe(true);

    // The page turns transparent around the picture, and the picture follows the canvas.
    await flush(20);
    expect(canvas.classList.contains('native-preview-active')).toBe(true);
    expect(wrapper.style.getPropertyValue('background-color')).toBe('transparent');
    expect(wrapper.style.getPropertyPriority('background-image')).toBe('important');
    // The canvas's parent keeps its colour around the picture (its box at 0, 0 here).
    expect(wrapper.style.getPropertyValue('background-position')).toBe('0px 0px, 0px 380px, 0px 20px, 650px 20px');
    expect(canvas.style.getPropertyValue('background-position')).toBe('');
    expect(shell.named('setFrame').at(-1)).toEqual({ x: 10, y: 20, width: 640, height: 360, clipX: 0, clipY: 0, clipWidth: 0, clipHeight: 0, visible: true });
    const frames = shell.named('setFrame').length;
    await flush(100);
    expect(shell.named('setFrame')).toHaveLength(frames);

    // Unmounting puts every style back and detaches.
    await mounted.unmount();
    mounted = undefined;
    expect(canvas.classList.contains('native-preview-active')).toBe(false);
    expect(wrapper.style.backgroundColor).toBe('rgb(51, 102, 153)');
    expect(wrapper.style.getPropertyPriority('background-color')).toBe('');
    expect(wrapper.style.getPropertyValue('background-position')).toBe('');
    expect(shell.named('detach')).toHaveLength(1);
  });

  it('an empty plan leaves it not ready; a refused attach never gets ready', async () => {
    const shell = fakeClient();
    const h = harness();
    mounted = await mount(<Probe harness={h} client={shell.client} project={{ fps: 30, clips: 0 }} canvas={canvas} />);
    await flush(150);
    expect(shell.named('setTimeline')).toHaveLength(1);
    expect(h.preview?.ready).toBe(false);
    expect(h.traces.some((line) => line.startsWith('nativeTimeline') && line.endsWith('empty'))).toBe(true);
    await mounted.unmount();

    const refused = fakeClient({ attach: false });
    const h2 = harness();
    mounted = await mount(<Probe harness={h2} client={refused.client} project={{ fps: 30, clips: 1 }} canvas={canvas} />);
    await flush(150);
    expect(h2.preview?.ready).toBe(false);
    expect(h2.preview?.error).toBe('原生預覽掛不上去');
    expect(refused.named('setTimeline')).toEqual([]);
  });

  it('follows the player clock while playing and resumes at the predicted frame after an edit', async () => {
    let release = () => {};
    const shell = fakeClient({ timeline: () => new Promise<void>((resolve) => (release = resolve)) });
    const h = harness();
    mounted = await mount(<Probe harness={h} client={shell.client} project={{ fps: 30, clips: 1 }} canvas={canvas} />);
    await flush(150);
    release();
    await flush();
    const preview = () => h.preview!;

    preview().play(60, 1);
    // The player is told once the page has painted twice (what it shows with the start is on screen).
    expect(shell.named('play')).toEqual([]);
    await flush(40);
    expect(shell.named('play')).toEqual([{ fromSeconds: 2, rate: 1 }]);
    // No state yet: the monitor skips the tick; the poll brings one.
    expect(preview().clockFrame(h.now)).toBeNull();
    shell.setState({ seconds: 2, rate: 1, status: 2, control: 2 });
    await flush();
    expect(preview().clockFrame(h.now)).toBeNull();
    await flush();
    h.now += 500;
    shell.setState({ seconds: 2.5, rate: 1, status: 2, control: 2 });
    // The page painted every 16 ms: what it computes reaches the screen two paints later, so it is
    // computed for then (32 ms, 0.96 frames, ahead).
    expect(preview().clockFrame(h.now)).toBeCloseTo(75.96);
    await flush();
    expect(preview().lastClockFrameRef.current).toBeCloseTo(75.96);

    // An edit while playing: sent 120 ms later, and playback resumes where the clock will be once loaded.
    await mounted.rerender(<Probe harness={h} client={shell.client} project={{ fps: 30, clips: 3 }} canvas={canvas} />);
    await flush(120);
    expect(shell.named('setTimeline')).toHaveLength(2);
    h.now += 200;
    release();
    await flush();
    const resumed = shell.named('play').at(-1) as { fromSeconds: number; rate: number };
    // 500 ms after the state at 2 s, plus the 200 ms the load took.
    expect(resumed.fromSeconds).toBeCloseTo(2.7, 5);
    expect(resumed.rate).toBe(1);
    expect(h.traces.some((line) => line.startsWith('nativeResume'))).toBe(true);

    // Paused, an edit seeks exactly to the last clock frame.
    preview().pause();
    expect(shell.named('pause')).toHaveLength(1);
    preview().pause();
    expect(shell.named('pause')).toHaveLength(1);
    await mounted.rerender(<Probe harness={h} client={shell.client} project={{ fps: 30, clips: 4 }} canvas={canvas} />);
    await flush(120);
    release();
    await flush();
    expect(shell.named('seek').at(-1)).toEqual({ seconds: resumed.fromSeconds, exact: true });
  });

  it('sends what changed from the plan the player holds, and the whole plan when the player refuses the update', async () => {
    let refuseUpdates = false;
    const shell = fakeClient({
      timeline: async (plan) => {
        if (refuseUpdates && PLAN_UPDATE_KEY in (plan as object)) throw 'plan update does not fit the plan held';
      },
    });
    const h = harness();
    const at = (project: Project) => <Probe harness={h} client={shell.client} project={project} canvas={canvas} />;
    mounted = await mount(at({ fps: 30, clips: 2 }));
    await flush(150);
    h.preview!.seek(30);
    const first = shell.named('setTimeline')[0] as Record<string, unknown>;
    await mounted.rerender(at({ fps: 30, clips: 2, x: 5 }));
    await flush(150);
    expect(shell.named('setTimeline')[1]).toEqual({
      [PLAN_UPDATE_KEY]: { base: first[PLAN_ID_KEY], id: expect.any(String), changes: [[['lanes', 0, 'segments', 0], { x: 5 }]] },
    });
    expect(shell.named('seek')).toHaveLength(2);
    // The same plan written again is not sent again.
    await mounted.rerender(at({ fps: 30, clips: 2, x: 5 }));
    await flush(150);
    expect(shell.named('setTimeline')).toHaveLength(2);

    refuseUpdates = true;
    await mounted.rerender(at({ fps: 30, clips: 2, x: 9 }));
    await flush(150);
    const [update, whole] = shell.named('setTimeline').slice(2) as Record<string, unknown>[];
    expect(update).toHaveProperty(PLAN_UPDATE_KEY);
    expect(whole).toMatchObject({ lanes: [{ segments: [{ x: 9 }, {}] }] });
    expect(whole[PLAN_ID_KEY]).toEqual(expect.any(String));
    expect(h.preview?.error).toBe('');
    expect(h.preview?.ready).toBe(true);
  });

  it('sends the whole plan again to a player attached again', async () => {
    const shell = fakeClient();
    const h = harness();
    const at = (enabled: boolean) => <Probe harness={h} client={shell.client} project={{ fps: 30, clips: 1 }} enabled={enabled} canvas={canvas} />;
    mounted = await mount(at(true));
    await flush(150);
    await mounted.rerender(at(false));
    await flush();
    await mounted.rerender(at(true));
    await flush(150);
    const sent = shell.named('setTimeline') as Record<string, unknown>[];
    expect(sent).toHaveLength(2);
    expect(sent[1]).toMatchObject({ mediaKey: 'key-1-300', [PLAN_ID_KEY]: expect.any(String) });
    expect(sent[1][PLAN_ID_KEY]).not.toBe(sent[0][PLAN_ID_KEY]);
  });

  it('shows each step of a gesture at once, the latest only, and the committed plan after the usual quiet once it ends', async () => {
    let answer = () => {};
    let holding = false;
    const shell = fakeClient({ timeline: () => (holding ? new Promise<void>((resolve) => (answer = resolve)) : Promise.resolve()) });
    const h = harness();
    const at = (project: Project, live: Project | null) => <Probe harness={h} client={shell.client} project={project} liveProject={live} canvas={canvas} />;
    mounted = await mount(at({ fps: 30, clips: 1 }, null));
    await flush(150);
    h.preview!.seek(30);
    const changesOf = (index: number) => ((shell.named('setTimeline')[index] as Record<string, { changes: unknown }>)[PLAN_UPDATE_KEY] ?? {}).changes;

    holding = true;
    await mounted.rerender(at({ fps: 30, clips: 1 }, { fps: 30, clips: 1, x: 1 }));
    await flush();
    expect(changesOf(1)).toEqual([[['lanes', 0, 'segments', 0], { x: 1 }]]);
    // Two more steps while the first is on its way: only the last follows it.
    await mounted.rerender(at({ fps: 30, clips: 1 }, { fps: 30, clips: 1, x: 2 }));
    await mounted.rerender(at({ fps: 30, clips: 1 }, { fps: 30, clips: 1, x: 3 }));
    await flush();
    expect(shell.named('setTimeline')).toHaveLength(2);
    holding = false;
    answer();
    await flush();
    expect(shell.named('setTimeline')).toHaveLength(3);
    expect(changesOf(2)).toEqual([[['lanes', 0, 'segments', 0], { x: 3 }]]);
    expect(shell.named('seek')).toHaveLength(1);
    expect(h.traces.filter((line) => line.startsWith('nativeTimeline '))).toHaveLength(1);

    // Released: the committed project's plan, equal to the last step, goes 120 ms later and changes nothing.
    await mounted.rerender(at({ fps: 30, clips: 1, x: 3 }, null));
    await flush(100);
    expect(shell.named('setTimeline')).toHaveLength(3);
    await flush(40);
    expect(shell.named('setTimeline')).toHaveLength(4);
    expect(changesOf(3)).toEqual([]);
    expect(shell.named('seek')).toHaveLength(2);

    // A gesture put back: the plan before it goes again, though the project did not change.
    await mounted.rerender(at({ fps: 30, clips: 1, x: 3 }, { fps: 30, clips: 1, x: 8 }));
    await flush();
    await mounted.rerender(at({ fps: 30, clips: 1, x: 3 }, null));
    await flush(150);
    expect(changesOf(5)).toEqual([[['lanes', 0, 'segments', 0], { x: 3 }]]);
  });

  it('follows a player that stopped by itself at its end, but not a paused answer from before it played', async () => {
    const shell = fakeClient();
    const h = harness();
    mounted = await mount(<Probe harness={h} client={shell.client} project={{ fps: 30, clips: 1 }} canvas={canvas} />);
    await flush(150);
    const preview = () => h.preview!;
    preview().play(60, 1);
    // Still paused where it was: not yet a stop, the monitor waits.
    shell.setState({ seconds: 2, rate: 0, status: 2, control: 0 });
    preview().clockFrame(h.now);
    await flush();
    expect(preview().clockFrame(h.now)).toBeNull();
    await flush();
    shell.setState({ seconds: 5.5, rate: 1, status: 2, control: 2 });
    preview().clockFrame(h.now);
    await flush();
    // Then it answers paused at its end, 6 s: that is the clock.
    shell.setState({ seconds: 6, rate: 0, status: 2, control: 0 });
    preview().clockFrame(h.now);
    await flush();
    expect(preview().clockFrame(h.now)).toBeCloseTo(180);
  });

  it('reports a failure when the item fails while playing, and forgets it at the next play', async () => {
    const shell = fakeClient();
    const h = harness();
    mounted = await mount(<Probe harness={h} client={shell.client} project={{ fps: 30, clips: 1 }} canvas={canvas} />);
    await flush(150);
    const preview = () => h.preview!;
    preview().play(0, 1);
    shell.setState({ seconds: 1, rate: 1, status: 2, control: 2 });
    preview().clockFrame(h.now);
    await flush();
    expect(preview().failure?.()).toBeNull();
    shell.setState({ seconds: 1.2, rate: 0, status: 3, control: 0 });
    preview().clockFrame(h.now);
    await flush();
    expect(preview().failure?.()).toBe(NATIVE_PLAYBACK_FAILED);
    expect(preview().error).toBe(NATIVE_PLAYBACK_FAILED);
    preview().play(0, 1);
    expect(preview().failure?.()).toBeNull();
  });

  it('starts the player once the page has painted: a pause first sends no start, a page without paints still starts', async () => {
    const shell = fakeClient();
    const h = harness();
    mounted = await mount(<Probe harness={h} client={shell.client} project={{ fps: 30, clips: 1 }} canvas={canvas} />);
    await flush(150);
    const preview = () => h.preview!;
    preview().play(30, 1);
    preview().pause();
    await flush(1000);
    expect(shell.named('play')).toEqual([]);
    vi.stubGlobal('requestAnimationFrame', () => 0);
    try {
      preview().play(30, 1);
      await flush(PLAY_PAINT_WAIT_MS - 10);
      expect(shell.named('play')).toEqual([]);
      await flush(10);
      expect(shell.named('play')).toEqual([{ fromSeconds: 1, rate: 1 }]);
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it('places the picture even when the view gives no animation frames', async () => {
    vi.stubGlobal('requestAnimationFrame', () => 0);
    try {
      const shell = fakeClient();
      const h = harness();
      mounted = await mount(<Probe harness={h} client={shell.client} project={{ fps: 30, clips: 1 }} canvas={canvas} />);
      await flush(150);
      await flush(150);
      expect(shell.named('setFrame').at(-1)).toMatchObject({ x: 10, y: 20, width: 640, height: 360, visible: true });
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it('hides the picture while a dialog of the page lies over it', async () => {
    const shell = fakeClient();
    const h = harness();
    mounted = await mount(<Probe harness={h} client={shell.client} project={{ fps: 30, clips: 1 }} canvas={canvas} />);
    await flush(150);
    await flush(20);
    const lastVisible = () => (shell.named('setFrame').at(-1) as NativePreviewFrameArgs).visible;
    expect(lastVisible()).toBe(true);
    const dialog = document.createElement('div');
    dialog.setAttribute('role', 'dialog');
    dialog.getBoundingClientRect = () => ({ left: 200, top: 100, width: 300, height: 200, x: 200, y: 100, right: 500, bottom: 300, toJSON: () => ({}) });
    document.body.appendChild(dialog);
    await flush(20);
    expect(lastVisible()).toBe(false);
    dialog.remove();
    await flush(20);
    expect(lastVisible()).toBe(true);
  });

  it('says the player plays without sound once it reports no sound output', async () => {
    const shell = fakeClient();
    const h = harness();
    mounted = await mount(<Probe harness={h} client={shell.client} project={{ fps: 30, clips: 1 }} canvas={canvas} />);
    await flush(150);
    h.preview!.play(0, 1);
    for (const [sound, soundless] of [
      ['pending', false],
      ['none', true],
      ['server', false],
    ] as const) {
      shell.setState({ seconds: 1, rate: 1, status: 2, control: 2, sound });
      h.preview!.clockFrame(h.now);
      await flush();
      expect(h.preview!.soundless).toBe(soundless);
    }
  });

  it('remembers pushed frames for 3 s, mirrors the volume and refreshes the paused picture after a sleep', async () => {
    const shell = fakeClient();
    const h = harness();
    mounted = await mount(<Probe harness={h} client={shell.client} project={{ fps: 30, clips: 1 }} canvas={canvas} volume={0.5} />);
    await flush(150);
    expect(shell.named('setVolume').at(-1)).toEqual({ volume: 0.5, muted: false });

    h.preview!.notePushed(40);
    h.now += 2000;
    expect(h.preview!.wasRecentlyPushed(40)).toBe(true);
    h.now += 2000;
    expect(h.preview!.wasRecentlyPushed(40)).toBe(false);
    h.preview!.seek(90);
    expect(shell.named('seek').at(-1)).toEqual({ seconds: 3, exact: true });

    // The watchdog sees the wall clock jump 10 s between two ticks.
    vi.setSystemTime(Date.now() + 10_000);
    await flush(2000);
    expect(shell.named('refresh')).toHaveLength(1);
    expect(h.traces).toContain('nativeRefresh wake 12');
  });
});
