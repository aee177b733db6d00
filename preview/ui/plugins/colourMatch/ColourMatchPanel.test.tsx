// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { mount } from '../../../../app/ui/root/testing/mount';
import type { Clip } from '../../../../project/ui/model/clip';
import type { NativeEffect } from '../../../../project/ui/model/clipVideo';
import type { NativePluginEntry } from '../model/nativeEffects';
import { ColourMatchPanel } from './ColourMatchPanel';
import type { MatchProject, MeasureCommands } from './colourMatch';

afterEach(() => {
  document.body.innerHTML = '';
});

const KEYS = ['srcL', 'srcA', 'srcB', 'srcSL', 'srcSA', 'srcSB', 'refL', 'refA', 'refB', 'refSL', 'refSA', 'refSB'];
const number = (key: string, min: number, max: number, value: number) => ({ key, type: 'number' as const, min, max, default: value });
const matchEntry: NativePluginEntry = {
  id: 'korvel.match',
  name: '統一',
  version: 2,
  ok: true,
  groups: [],
  params: [...KEYS.map((key) => number(key, -1, 1, key.endsWith('L') && !key.endsWith('SL') ? 0.5 : 0)), number('saturation', 0, 2, 1)],
  presets: [],
};

const asset = (id: string, type: string, path: string) => ({ id, type, name: `${id}檔`, path, fps: 30, durationFrames: 300 });
const clip = (id: string, assetId: string, start: number, extra: Partial<Clip> = {}) =>
  ({ id, assetId, trackId: 'v1', timelineStartFrame: start, sourceInFrame: 0, sourceOutFrame: 60, label: '', source: 'user', ...extra }) as Clip;

// Warm sea at 0 s, a still at 2 s, this clip at 65 s, a missing file at 70 s; a voice clip is no picture.
function project(self: Clip = clip('self', 'sea', 1950, { label: '這段' })): MatchProject {
  return {
    fps: 30,
    projectRootPath: '/projects/p',
    tracks: [
      { id: 'v1', type: 'video', name: 'V1' },
      { id: 'a1', type: 'audio', name: 'A1' },
    ] as unknown as MatchProject['tracks'],
    assets: [
      asset('sea', 'video', '/m/sea.mp4'),
      asset('still', 'image', 'media/still.png'),
      asset('gone', 'video', 'relative/gone.mp4'),
      asset('voice', 'audio', '/m/v.wav'),
    ],
    clips: [
      clip('warm', 'sea', 0, { label: '暖色' }),
      clip('photo', 'still', 60),
      self,
      clip('lost', 'gone', 2100, { label: '遺失' }),
      clip('talk', 'voice', 0, { trackId: 'a1' }),
    ],
  };
}

// Every picture of /m/sea.mp4 is warm, the still is dark, and the lost clip's file is gone.
function commands(calls: string[]): MeasureCommands {
  return {
    videoFrame: (args) => {
      calls.push(`frame ${args.sourcePath}`);
      if (args.sourcePath.includes('gone')) return Promise.reject(new Error(`找不到影片檔案：${args.sourcePath}`));
      return Promise.resolve({ outputPath: `${args.sourcePath}.jpg` });
    },
    imageStats: (args) => {
      calls.push(`stats ${args.path}`);
      const dark = args.path.includes('still');
      return Promise.resolve({ ok: true, count: 10, L: dark ? 0.2 : 0.6, a: 0.02, b: 0.05, sL: 0.1, sA: 0.02, sB: 0.02, nA: 0.01, nB: dark ? -0.02 : 0.04 });
    },
  };
}

async function panel(start: MatchProject) {
  let current = start;
  const writes: (readonly Clip[])[] = [];
  const calls: string[] = [];
  const self = current.clips.find((candidate) => candidate.id === 'self')!;
  const context = {
    project: current,
    getProject: () => current,
    onUpdateClips: (clips: readonly Clip[]) => {
      writes.push(clips);
      const byId = new Map(clips.map((next) => [next.id, next]));
      current = { ...current, clips: current.clips.map((existing) => byId.get(existing.id) ?? existing) };
    },
    commands: commands(calls),
  };
  const mounted = await mount(<ColourMatchPanel info={matchEntry} clip={self} context={context} />);
  const press = async (text: string) => {
    const button = [...mounted.container.querySelectorAll('button')].find((candidate) => candidate.textContent === text)!;
    await act(async () => {
      button.click();
      for (let turn = 0; turn < 20; turn += 1) await Promise.resolve();
    });
  };
  const status = () => mounted.container.querySelector('.colour-match-status')?.textContent;
  return { root: mounted.container, writes, calls, press, status, current: () => current };
}

const matchOf = (clip: Clip) => clip.video?.effects.find((effect): effect is NativeEffect => effect.type === 'effect' && effect.id === 'korvel.match');

describe('ColourMatchPanel', () => {
  it('lists every other picture clip by start time and name, defaulting to the one just before', async () => {
    const view = await panel(project());
    const options = [...view.root.querySelectorAll('option')].map((option) => [option.value, option.textContent]);
    expect(options).toEqual([
      ['warm', '0:00\u3000暖色'],
      ['photo', '0:02\u3000still檔'],
      ['lost', '1:10\u3000遺失'],
    ]);
    expect(view.root.querySelector('select')!.value).toBe('photo');
    expect(view.root.textContent).toContain('把其他 3 段都對齊這顆');
    expect(view.root.textContent).toContain('比對的是原始畫面，所以「統一」會放在效果的最前面');
    // The earliest clip takes the one just after it.
    const early = project(clip('self', 'sea', 0, { label: '開頭' }));
    const first = await panel({ ...early, clips: early.clips.map((other) => (other.id === 'warm' ? { ...other, timelineStartFrame: 15 } : other)) });
    expect(first.root.querySelector('select')!.value).toBe('warm');
  });

  it('aligns to the reference: measures both, puts the match first with the twelve values and keeps its other values', async () => {
    const curves = { type: 'curves', id: 'curves', enabled: true, channels: {} };
    const self = clip('self', 'sea', 1950, {
      label: '這段',
      video: { effects: [curves, { type: 'effect', id: 'korvel.match', enabled: false, params: { saturation: 1.4 } }] },
    } as Partial<Clip>);
    const view = await panel(project(self));
    await view.press('對齊基準');
    expect(view.status()).toBe('已對齊到「still檔」');
    // This clip on three frames, the still once.
    expect(view.calls.filter((call) => call.startsWith('frame'))).toHaveLength(3);
    expect(view.calls.at(-1)).toBe('stats /projects/p/media/still.png');
    expect(view.writes).toHaveLength(1);
    const written = view.writes[0][0];
    expect(written.video?.effects.map((effect) => effect.type)).toEqual(['curves', 'effect']);
    expect(matchOf(written)).toMatchObject({ enabled: false, version: 2 });
    expect(matchOf(written)!.params).toEqual({
      saturation: 1.4,
      srcL: 0.6,
      srcA: 0.01,
      srcB: 0.04,
      srcSL: 0.1,
      srcSA: 0.02,
      srcSB: 0.02,
      refL: 0.2,
      refA: 0.01,
      refB: -0.02,
      refSL: 0.1,
      refSA: 0.02,
      refSB: 0.02,
    });
  });

  it('a new match effect goes first; clearing takes the twelve values off again', async () => {
    const curves = { type: 'curves', id: 'curves', enabled: true, channels: {} };
    const view = await panel(project(clip('self', 'sea', 1950, { video: { effects: [curves] } } as unknown as Partial<Clip>)));
    await act(async () => {
      const select = view.root.querySelector('select')!;
      select.value = 'warm';
      select.dispatchEvent(new Event('change', { bubbles: true }));
    });
    await view.press('對齊基準');
    const written = view.writes[0][0];
    expect(written.video?.effects[0]).toMatchObject({ type: 'effect', id: 'korvel.match', version: 2, enabled: true });
    // Equal pictures: source and reference values agree.
    expect(matchOf(written)!.params.srcL).toBe(matchOf(written)!.params.refL);
    const cleared = await mount(
      <ColourMatchPanel
        info={matchEntry}
        clip={{ ...written, video: { effects: [{ ...matchOf(written)!, params: { ...matchOf(written)!.params, saturation: 1.2 } }, curves] } } as Clip}
        context={{ project: view.current(), getProject: view.current, onUpdateClips: (clips) => view.writes.push(clips) }}
      />,
    );
    const clear = [...cleared.container.querySelectorAll('button')].find((button) => button.textContent === '清除對齊')!;
    await act(async () => clear.click());
    expect(matchOf(view.writes[1][0])!.params).toEqual({ saturation: 1.2 });
    expect(cleared.container.querySelector('.colour-match-status')!.textContent).toBe('已清除對齊（畫面回到原本）');
  });

  it('matching all others writes the ones it can in one update and names the clip whose file is missing', async () => {
    const view = await panel(project());
    await view.press('把其他 3 段都對齊這顆');
    expect(view.status()).toBe('已把 2 段對齊到這顆，可以一次復原；1 段算不出來（遺失）');
    expect(view.root.querySelector('.colour-match-status')!.className).toContain('is-done');
    expect(view.writes).toHaveLength(1);
    expect(view.writes[0].map((written) => written.id)).toEqual(['warm', 'photo']);
    // This clip is every other clip's reference.
    expect(view.writes[0].map((written) => matchOf(written)!.params.refL)).toEqual([0.6, 0.6]);
    expect(matchOf(view.writes[0][1])!.params.srcL).toBe(0.2);
  });

  it('leaves clips on a locked track out of matching all', async () => {
    const start = project();
    const view = await panel({
      ...start,
      tracks: [...start.tracks, { id: 'v2', type: 'video', name: 'V2', locked: true }] as unknown as MatchProject['tracks'],
      clips: start.clips.map((other) => (other.id === 'photo' ? { ...other, trackId: 'v2' } : other)),
    });
    await view.press('把其他 2 段都對齊這顆');
    expect(view.writes[0].map((written) => written.id)).toEqual(['warm']);
    expect(view.status()).toBe('已把 1 段對齊到這顆，可以一次復原；1 段算不出來（遺失）');
  });

  it('a failed match leaves the clip unchanged and shows why', async () => {
    const view = await panel(project());
    await act(async () => {
      const select = view.root.querySelector('select')!;
      select.value = 'lost';
      select.dispatchEvent(new Event('change', { bubbles: true }));
    });
    await view.press('對齊基準');
    expect(view.status()).toBe('找不到影片檔案：/projects/p/relative/gone.mp4');
    expect(view.root.querySelector('.colour-match-status')!.className).toContain('is-error');
    expect(view.writes).toEqual([]);
  });
});
