import { describe, expect, it } from 'vitest';
import { createFilmstripQueue, filmstripFrameCountForWidth, filmstripKey, filmstripTiles, tileFrameIndex, type FilmstripRequest } from './filmstrip.ts';

type Project = { readonly id: string; readonly projectRootPath?: string; readonly projectFilePath?: string };
const project: Project = { id: 'project_1', projectRootPath: '/p' };

describe('filmstripTiles', () => {
  it.each([
    { name: '100 × 40 px, 16:9', width: 100, height: 40, aspect: 16 / 9, tileWidth: 71, fractions: [0, 1], frameCount: 3 },
    { name: 'one tile when the block is narrower than a tile', width: 30, height: 40, aspect: 16 / 9, tileWidth: 71, fractions: [0], frameCount: 3 },
    {
      name: 'middle tiles sample their centre',
      width: 300,
      height: 40,
      aspect: 16 / 9,
      tileWidth: 71,
      fractions: [0, 1.5 * (71 / 300), 2.5 * (71 / 300), 3.5 * (71 / 300), 1],
      frameCount: 6,
    },
    { name: 'unknown aspect falls back to 16:9', width: 100, height: 40, aspect: Number.NaN, tileWidth: 71, fractions: [0, 1], frameCount: 3 },
    { name: 'aspect limited to 4', width: 400, height: 40, aspect: 10, tileWidth: 160, fractions: [0, 0.6, 1], frameCount: 3 },
    { name: 'heights below 12 count as 12', width: 100, height: 2, aspect: 1, tileWidth: 12, fractions: 9, frameCount: 12 },
  ])('$name', ({ width, height, aspect, tileWidth, fractions, frameCount }) => {
    const plan = filmstripTiles(width, height, aspect);
    expect(plan.tileWidth).toBe(tileWidth);
    if (typeof fractions === 'number') expect(plan.tileCount).toBe(fractions);
    else expect(plan.tiles.map((tile) => tile.fraction)).toEqual(fractions.map((value) => expect.closeTo(value, 10)));
    expect(plan.frameCount).toBe(frameCount);
  });

  it('caps a 20 000 px block at 240 tiles and 48 frames', () => {
    const plan = filmstripTiles(20_000, 40, 16 / 9);
    expect(plan.tileCount).toBe(240);
    expect(plan.tiles).toHaveLength(240);
    expect(plan.frameCount).toBe(48);
    // Tiles past the block's end are pinned to the last frame.
    expect(plan.tiles.every((tile) => tile.fraction >= 0 && tile.fraction <= 1)).toBe(true);
  });

  it.each([
    [0, 3, 0],
    [1, 3, 2],
    [0.5, 3, 1],
    [0.5, 0, 0],
  ])('fraction %f of %i frames shows frame %i', (fraction, total, index) => expect(tileFrameIndex(fraction, total)).toBe(index));

  it.each([
    [0, 3],
    [100, 3],
    [480, 7],
    [10_000, 48],
  ])('a block %i px wide asks for %i frames', (width, count) => expect(filmstripFrameCountForWidth(width)).toBe(count));
});

/** A fake core command that answers when the test says so. */
function fakeCore() {
  const calls: { request: FilmstripRequest<Project>; answer: (reply: unknown) => void; fail: (message: string) => void }[] = [];
  const generate = (request: FilmstripRequest<Project>) =>
    new Promise<unknown>((answer, fail) => {
      calls.push({ request, answer, fail });
    });
  return { calls, queue: createFilmstripQueue<Project>(generate) };
}

const settle = () => new Promise((done) => setTimeout(done, 0));

describe('requestFilmstrip', () => {
  it('keys requests by project, asset, source, count and range', () => {
    const base = { project, sourcePath: '/m/a.mp4', assetId: 'a', frameCount: 3, clipInFrame: 10, clipOutFrame: null };
    expect(filmstripKey(base)).toBe(['/p', 'a', '/m/a.mp4', '3', '10', ''].join('\u0000'));
    expect(filmstripKey({ ...base, project: { id: 'x', projectFilePath: '/p/x.kvcut', projectRootPath: '/p' } }).split('\u0000')[0]).toBe('/p/x.kvcut');
    expect(
      filmstripKey({ ...base, project: { id: '' } })
        .split('\u0000')
        .slice(0, 2),
    ).toEqual(['', 'a']);
  });

  it('answers nothing without a source path and asks nothing', async () => {
    const { calls, queue } = fakeCore();
    expect(await queue.requestFilmstrip(project, undefined, 'a')).toBeNull();
    expect(calls).toHaveLength(0);
  });

  it('shares one command between identical requests and answers the next one from the cache', async () => {
    const { calls, queue } = fakeCore();
    const first = queue.requestFilmstrip(project, '/m/a.mp4', 'a', { frameCount: 3 });
    const second = queue.requestFilmstrip(project, '/m/a.mp4', 'a', { frameCount: 3 });
    expect(calls).toHaveLength(1);
    expect(calls[0]!.request).toMatchObject({ sourcePath: '/m/a.mp4', assetId: 'a', frameCount: 3, clipInFrame: null, clipOutFrame: null });
    calls[0]!.answer({ frames: ['/c/1.jpg', '/c/2.jpg', '/c/3.jpg'] });
    expect(await first).toEqual(['/c/1.jpg', '/c/2.jpg', '/c/3.jpg']);
    expect(await second).toBe(await first);
    expect(await queue.requestFilmstrip(project, '/m/a.mp4', 'a', { frameCount: 3 })).toEqual(['/c/1.jpg', '/c/2.jpg', '/c/3.jpg']);
    expect(calls).toHaveLength(1);
  });

  it('runs two at a time, refuses a 65th waiting request, and takes it once the queue drained', async () => {
    const { calls, queue } = fakeCore();
    const answers = Array.from({ length: 67 }, (_, i) => queue.requestFilmstrip(project, `/m/${i}.mp4`, `a${i}`, { frameCount: 3 }));
    expect(calls).toHaveLength(2);
    expect(queue.waiting).toBe(64);
    expect(await answers[66]).toBeNull();
    // Drain everything: each answer lets the next waiting request run.
    for (let i = 0; i < 67 && calls.length > i; i += 1) {
      calls[i]!.answer({ frames: [`/c/${i}.jpg`] });
      await settle();
    }
    expect(queue.running).toBe(0);
    expect(calls.map((call) => call.request.assetId)).not.toContain('a66');
    const retried = queue.requestFilmstrip(project, '/m/66.mp4', 'a66', { frameCount: 3 });
    expect(calls.at(-1)!.request.assetId).toBe('a66');
    calls.at(-1)!.answer({ frames: ['/c/66.jpg'] });
    expect(await retried).toEqual(['/c/66.jpg']);
  });

  it('drops a waiting request once every block that wanted it withdrew, and never one that runs', async () => {
    const { calls, queue } = fakeCore();
    const ask = (i: number, signal?: AbortSignal) => queue.requestFilmstrip(project, `/m/${i}.mp4`, `a${i}`, { frameCount: 3, signal });
    const [first, second, third] = [new AbortController(), new AbortController(), new AbortController()];
    const running = ask(0, first.signal);
    ask(1);
    // Two blocks wait for the same strip: it stays queued until both withdraw.
    const gone = ask(2, second.signal);
    const sharedGone = ask(2, third.signal);
    const kept = ask(3);
    expect(queue.waiting).toBe(2);
    second.abort();
    expect(queue.waiting).toBe(2);
    third.abort();
    expect(queue.waiting).toBe(1);
    expect(await gone).toBeNull();
    expect(await sharedGone).toBeNull();
    // Withdrawing a running request changes nothing: its answer is still stored for the next asker.
    first.abort();
    calls[0]!.answer({ frames: ['/c/0.jpg'] });
    expect(await running).toEqual(['/c/0.jpg']);
    expect(calls.map((call) => call.request.assetId)).toEqual(['a0', 'a1', 'a3']);
    calls[2]!.answer({ frames: ['/c/3.jpg'] });
    expect(await kept).toEqual(['/c/3.jpg']);
    expect(await ask(0)).toEqual(['/c/0.jpg']);
    // A withdrawn strip is asked for again when its block comes back.
    ask(2);
    expect(calls.at(-1)!.request.assetId).toBe('a2');
  });

  it('answers nothing for a failure or an empty reply, remembers neither, and asks again later', async () => {
    const { calls, queue } = fakeCore();
    const failed = queue.requestFilmstrip(project, '/m/a.mp4', 'a', { frameCount: 3 });
    calls[0]!.fail('ffmpeg failed');
    expect(await failed).toBeNull();
    const empty = queue.requestFilmstrip(project, '/m/a.mp4', 'a', { frameCount: 3 });
    expect(calls).toHaveLength(2);
    calls[1]!.answer({ frames: [] });
    expect(await empty).toBeNull();
    void queue.requestFilmstrip(project, '/m/a.mp4', 'a', { frameCount: 3 });
    expect(calls).toHaveLength(3);
  });

  it('keeps the 32 most recently stored filmstrips', async () => {
    const { calls, queue } = fakeCore();
    for (let i = 0; i < 33; i += 1) {
      const answer = queue.requestFilmstrip(project, `/m/${i}.mp4`, `a${i}`, { frameCount: 3 });
      calls.at(-1)!.answer({ frames: [`/c/${i}.jpg`] });
      await answer;
      await settle();
    }
    expect(calls).toHaveLength(33);
    await queue.requestFilmstrip(project, '/m/32.mp4', 'a32', { frameCount: 3 });
    expect(calls).toHaveLength(33);
    void queue.requestFilmstrip(project, '/m/0.mp4', 'a0', { frameCount: 3 });
    expect(calls).toHaveLength(34);
  });

  it('takes the frame count from the block width when none is given', () => {
    const { calls, queue } = fakeCore();
    void queue.requestFilmstrip(project, '/m/a.mp4', 'a', { clipWidthPx: 700, clipInFrame: 5, clipOutFrame: 50 });
    void queue.requestFilmstrip(project, '/m/b.mp4', 'b');
    expect(calls.map((call) => [call.request.frameCount, call.request.clipInFrame, call.request.clipOutFrame])).toEqual([
      [10, 5, 50],
      [7, null, null],
    ]);
  });
});
