// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { mount, type Mounted } from '../../../../../app/ui/root/testing/mount.tsx';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import type { TextSoundProject } from '../../../../../pages/ui/textSound/index.ts';
import { hitsToPlay, projectTextSoundHits, type TextSoundHit } from '../model/textSoundHitsPlayback.ts';
import { forgetTextSoundPaths, previewTextSound, textSoundPath } from '../model/textSoundPlayer.ts';
import { useTextSoundPreview } from './useTextSoundPreview.ts';

const title = (id: string, trackId: string, start: number, textSound: Record<string, unknown>, text = '叮'): Clip =>
  ({ id, assetId: '', trackId, timelineStartFrame: start, sourceInFrame: 0, sourceOutFrame: 60, label: id, source: 'user', text, textSound }) as Clip;

const ding = { enabled: true, source: 'builtin', soundId: 'ding', volume: 0.5, mode: 'start' };

// Hits at 10 (a), 40 and 70 (b, c); the title on the muted track would sound at 25, the switched-off one at 55.
const project: TextSoundProject = {
  fps: 30,
  tracks: [
    { id: 'v2', type: 'video' },
    { id: 'v3', type: 'video', muted: true },
  ],
  assets: [{ id: 'bell', type: 'audio', name: 'bell', path: 'sounds/bell.wav' } as TextSoundProject['assets'][number]],
  projectRootPath: '/projects/p',
  clips: [
    title('c', 'v2', 70, { enabled: true, source: 'asset', assetId: 'bell', volume: 1.7 }),
    title('a', 'v2', 0, { ...ding, offsetSeconds: 1 / 3 }),
    title('m', 'v3', 25, ding),
    title('off', 'v2', 55, { ...ding, enabled: false }),
    title('b', 'v2', 40, ding),
  ],
};

describe('the text sound hits of the timeline', () => {
  it('lists every hit of a sounding title on a track that is not muted, by frame, with its sound', () => {
    expect(projectTextSoundHits(project)).toEqual([
      { frame: 10, clipId: 'a', soundId: 'ding', volume: 0.5 },
      { frame: 40, clipId: 'b', soundId: 'ding', volume: 0.5 },
      { frame: 70, clipId: 'c', assetPath: '/projects/p/sounds/bell.wav', volume: 1 },
    ]);
  });

  it('gives a per-character sound one hit a character, in frame order among the others', () => {
    const hits = projectTextSoundHits({ ...project, clips: [title('p', 'v2', 100, { ...ding, mode: 'perChar' }, '一二三'), title('a', 'v2', 0, ding)] });
    expect(hits.map((hit) => hit.frame)).toEqual([0, 100, 106, 112]);
  });

  it.each([
    ['a step onto a hit', 9, 10, 1, ['a']],
    ['a step that starts on a hit', 10, 11, 1, []],
    ['twelve frames over two hits', 30, 42, 1, ['b']],
    ['thirteen frames (a seek)', 30, 43, 1, []],
    ['a thirty-frame seek over two hits', 10, 40, 1, []],
    ['a step back', 41, 40, -1, []],
    ['a step at rate 0', 39, 40, 0, []],
    ['a fast forward step', 0, 12, 2, ['a']],
  ] as const)('%s plays %j', (_name, from, to, rate, want) => {
    expect(hitsToPlay(projectTextSoundHits(project), from, to, rate).map((hit) => hit.clipId)).toEqual(want);
  });
});

function Player(props: { frame: number; playing: boolean; rate: number; enabled: boolean; played: TextSoundHit[]; project: TextSoundProject }) {
  useTextSoundPreview(props.project, props.frame, props.playing, props.rate, props.enabled, (hit) => props.played.push(hit));
  return null;
}

describe('useTextSoundPreview', () => {
  let mounted: Mounted | undefined;
  afterEach(async () => {
    await mounted?.unmount();
    mounted = undefined;
  });

  async function playFrom(start: number) {
    const played: TextSoundHit[] = [];
    const state = { frame: start, playing: true, rate: 1, enabled: true };
    const draw = () => <Player {...state} played={played} project={project} />;
    mounted = await mount(draw());
    const move = async (change: Partial<typeof state>) => {
      Object.assign(state, change);
      await mounted!.rerender(draw());
    };
    return { played, move, state };
  }

  it('playing frame by frame sounds each hit once, the muted title never', async () => {
    const { played, move } = await playFrom(0);
    for (let frame = 1; frame <= 90; frame += 1) await move({ frame });
    expect(played.map((hit) => [hit.clipId, hit.frame])).toEqual([
      ['a', 10],
      ['b', 40],
      ['c', 70],
    ]);
  });

  it('a seek of 30 frames during playback plays nothing, and playing on from there plays the next hit', async () => {
    const { played, move } = await playFrom(5);
    await move({ frame: 35 });
    expect(played).toEqual([]);
    for (let frame = 36; frame <= 41; frame += 1) await move({ frame });
    expect(played.map((hit) => hit.clipId)).toEqual(['b']);
  });

  it('a late clock move at the pace of the playback plays the hits it passes; a jump ahead of the pace does not', async () => {
    let clock = 1000;
    vi.spyOn(performance, 'now').mockImplementation(() => clock);
    const { played, move } = await playFrom(0);
    // A busy page's clock moved 21 frames in 700 ms (30 fps): playback, so the hit at 10 sounds.
    clock += 700;
    await move({ frame: 21 });
    // A jump to 51 50 ms later lands ahead of the pace: a seek, the hit at 40 stays silent.
    clock += 50;
    await move({ frame: 51 });
    // The clock goes on from there late again: the hit at 70 sounds.
    clock += 1000;
    await move({ frame: 81 });
    // More than two seconds of playback in one move is a seek.
    clock += 3000;
    await move({ frame: 171 });
    vi.restoreAllMocks();
    expect(played.map((hit) => hit.clipId)).toEqual(['a', 'c']);
  });

  it('plays nothing while paused or while the studio is open, and counts from where playback starts', async () => {
    const { played, move } = await playFrom(0);
    await move({ playing: false, frame: 8 });
    await move({ frame: 10 });
    await move({ playing: true });
    await move({ frame: 11 });
    await move({ enabled: false, frame: 40 });
    await move({ enabled: true, frame: 41 });
    expect(played).toEqual([]);
  });
});

describe('the built-in sound files of the page', () => {
  beforeEach(() => forgetTextSoundPaths());

  function service(answers: (() => Response)[]) {
    const asked: string[] = [];
    const fetch = async (url: string) => {
      asked.push(url);
      await Promise.resolve();
      return answers.shift()!();
    };
    return { asked, options: { fetch, baseUrl: 'http://svc' } };
  }
  const json =
    (value: unknown, status = 200) =>
    () =>
      new Response(JSON.stringify(value), { status });

  it('asks once for two requests of one sound and keeps the answer for the page', async () => {
    const { asked, options } = service([json({ path: '/data/ding.wav' })]);
    expect(await Promise.all([textSoundPath('ding', options), textSoundPath('ding', options)])).toEqual(['/data/ding.wav', '/data/ding.wav']);
    expect(await textSoundPath('ding', options)).toBe('/data/ding.wav');
    expect(asked).toEqual(['http://svc/text-sounds/ensure?id=ding']);
  });

  it.each([
    ['a failed reply', json({ error: 'x' }, 500)],
    ['a reply without a path', json({})],
    ['a service that cannot be reached', () => Promise.reject(new Error('down')) as never],
  ])('asks again after %s', async (_name, failure) => {
    const { asked, options } = service([failure, json({ path: '/data/pop.wav' })]);
    expect(await textSoundPath('pop', options)).toBeUndefined();
    expect(await textSoundPath('pop', options)).toBe('/data/pop.wav');
    expect(asked).toHaveLength(2);
  });

  it('previews a sound once at its volume clamped to 0..1, and silently does nothing without a file', async () => {
    const played: [string, number][] = [];
    const sink = (url: string, volume: number) => void played.push([url, volume]);
    const fileUrl = (path: string) => `media:${path}`;
    const ok = service([json({ path: '/data/ding.wav' }), json({}, 503)]);
    await previewTextSound('ding', 3, { ...ok.options, sink, fileUrl });
    await previewTextSound('ding', -1, { ...ok.options, sink, fileUrl });
    await expect(previewTextSound('boing', 0.5, { ...ok.options, sink, fileUrl })).resolves.toBeUndefined();
    expect(played).toEqual([
      ['media:/data/ding.wav', 1],
      ['media:/data/ding.wav', 0],
    ]);
  });
});
