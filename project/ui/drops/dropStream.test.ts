import { describe, expect, it } from 'vitest';
import { createDropStream, type DropStreamClock } from './dropStream';

function fakeClock() {
  let now = 0;
  const timers = new Map<number, { at: number; run: () => void }>();
  let next = 1;
  const clock: DropStreamClock = {
    now: () => now,
    setTimeout: (run, ms) => {
      timers.set(next, { at: now + ms, run });
      return next++;
    },
    clearTimeout: (handle) => timers.delete(handle as number),
  };
  const advance = (ms: number) => {
    now += ms;
    for (const [id, timer] of [...timers]) {
      if (timer.at <= now) {
        timers.delete(id);
        timer.run();
      }
    }
  };
  return { clock, advance };
}

function recorder() {
  const log: unknown[][] = [];
  return {
    log,
    callbacks: {
      onActiveChange: (active: boolean) => log.push(['active', active]),
      onOver: (position: unknown) => log.push(['over', position]),
      onDrop: (paths: readonly string[], position: unknown) => log.push(['drop', paths, position]),
      onReject: (message: string) => log.push(['reject', message]),
    },
  };
}

describe('drop stream', () => {
  it('imports the same drop from two sources once, and again when it comes 2 s later', () => {
    const { clock, advance } = fakeClock();
    const { log, callbacks } = recorder();
    const stream = createDropStream(callbacks, clock);
    const drop = { type: 'drop' as const, paths: ['/m/b.mp4', '/m/a.mp4'], position: { x: 10, y: 20 } };
    stream.handle(drop);
    advance(1000);
    stream.handle({ ...drop, paths: [' /m/a.mp4', '/m/b.mp4'] });
    advance(1000);
    stream.handle(drop);
    expect(log.filter((entry) => entry[0] === 'drop')).toEqual([
      ['drop', ['/m/b.mp4', '/m/a.mp4'], { x: 10, y: 20 }],
      ['drop', ['/m/b.mp4', '/m/a.mp4'], { x: 10, y: 20 }],
    ]);
  });

  it('keeps only supported files, in any letter case, and names the rejected ones', () => {
    const { log, callbacks } = recorder();
    const stream = createDropStream(callbacks, fakeClock().clock);
    stream.handle({ type: 'drop', paths: ['/m/notes.txt', '/m/CLIP.MOV'], position: { x: Number.NaN, y: 1 } });
    stream.handle({ type: 'drop', paths: ['/m/notes.txt'] });
    stream.handle({ type: 'drop', paths: [] });
    expect(log.filter((entry) => entry[0] !== 'active')).toEqual([
      ['drop', ['/m/CLIP.MOV'], undefined],
      ['reject', '這些檔案不是支援的影音或圖片：notes.txt'],
      ['reject', '沒有收到可匯入的媒體檔案。'],
    ]);
  });

  it('turns an indicator that never got a leave off after 1.5 s', () => {
    const { clock, advance } = fakeClock();
    const { log, callbacks } = recorder();
    const stream = createDropStream(callbacks, clock);
    stream.handle({ type: 'enter', paths: ['/m/a.png'] });
    stream.handle({ type: 'over', position: { x: 5, y: 6 } });
    advance(1499);
    expect(log).toEqual([
      ['active', true],
      ['over', { x: 5, y: 6 }],
    ]);
    advance(1);
    expect(log[log.length - 1]).toEqual(['active', false]);
  });
});
