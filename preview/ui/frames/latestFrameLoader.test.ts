import { describe, expect, it } from 'vitest';
import { createLatestFrameLoader, type FrameOutcome } from './latestFrameLoader';

interface Pending {
  readonly frame: number;
  resolve(value: string): void;
  reject(reason: unknown): void;
}

function harness() {
  const loads: Pending[] = [];
  const outcomes: FrameOutcome<string>[] = [];
  const loader = createLatestFrameLoader<number, string>({
    keyOf: (frame) => `asset_1:${frame}`,
    load: (frame) => new Promise<string>((resolve, reject) => loads.push({ frame, resolve, reject })),
    onOutcome: (outcome) => outcomes.push(outcome),
  });
  const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
  return { loads, outcomes, loader, settle };
}

describe('createLatestFrameLoader', () => {
  it('keeps one request in flight and ends on the last wish', async () => {
    const { loads, outcomes, loader, settle } = harness();
    for (const frame of [10, 11, 12, 13]) loader.want(frame);
    expect(loads.map((load) => load.frame)).toEqual([10]);
    loads[0].resolve('a.jpg');
    await settle();
    expect(loads.map((load) => load.frame)).toEqual([10, 13]);
    loads[1].resolve('d.jpg');
    await settle();
    expect(outcomes).toEqual([
      { key: 'asset_1:10', value: 'a.jpg' },
      { key: 'asset_1:13', value: 'd.jpg' },
    ]);
  });

  it('does not fetch again when the last wish is the frame just fetched', async () => {
    const { loads, loader, settle } = harness();
    loader.want(5);
    loader.want(6);
    loader.want(5);
    loads[0].resolve('five.jpg');
    await settle();
    expect(loads).toHaveLength(1);
    loader.want(7);
    expect(loads.map((load) => load.frame)).toEqual([5, 7]);
  });

  it('reports a failure with its message and carries on with newer wishes', async () => {
    const { loads, outcomes, loader, settle } = harness();
    loader.want(1);
    loader.want(2);
    loads[0].reject('找不到影片檔案：/a.mp4');
    await settle();
    loads[1].resolve('two.jpg');
    await settle();
    expect(outcomes).toEqual([
      { key: 'asset_1:1', error: '找不到影片檔案：/a.mp4' },
      { key: 'asset_1:2', value: 'two.jpg' },
    ]);
  });

  it('reports nothing after it is disposed', async () => {
    const { loads, outcomes, loader, settle } = harness();
    loader.want(1);
    loader.dispose();
    loads[0].resolve('late.jpg');
    await settle();
    loader.want(2);
    expect(outcomes).toEqual([]);
    expect(loads).toHaveLength(1);
  });
});
