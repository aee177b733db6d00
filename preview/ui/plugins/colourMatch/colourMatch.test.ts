import { describe, expect, it } from 'vitest';
import { matchParams, measureTarget, poolStats, type ColourStats, type MeasureCommands } from './colourMatch';

const stats = (extra: Partial<ColourStats> = {}) => ({ ok: true, count: 100, L: 0.5, a: 0, b: 0, sL: 0.1, sA: 0.02, sB: 0.02, nA: 0.01, nB: -0.01, ...extra });

function recording(answer: unknown = stats()) {
  const frames: number[] = [];
  const images: string[] = [];
  const commands: MeasureCommands = {
    videoFrame: (args) => {
      frames.push(args.sourceSeconds);
      return Promise.resolve({ outputPath: `/cache/${frames.length}.jpg` });
    },
    imageStats: (args) => {
      images.push(args.path);
      return Promise.resolve(answer);
    },
  };
  return { commands, frames, images };
}

const video = { name: '海邊', kind: 'video', path: '/m/sea.mp4', assetId: 'a1', sourceInFrame: 30, sourceOutFrame: 32, fps: 30 } as const;

describe('colour match measuring', () => {
  it('a video two frames long is still sampled three times across its range; an image once', async () => {
    const run = recording();
    expect(await measureTarget(video, run.commands)).toHaveLength(3);
    expect(run.frames.map((seconds) => Math.round(seconds * 30 * 1000) / 1000)).toEqual([30.4, 31, 31.6]);
    expect(run.images).toEqual(['/cache/1.jpg', '/cache/2.jpg', '/cache/3.jpg']);
    const image = recording();
    expect(await measureTarget({ ...video, kind: 'image', path: '/m/p.png' }, image.commands)).toHaveLength(1);
    expect(image.frames).toEqual([]);
  });

  it('fails with the clip name or the command error', async () => {
    await expect(measureTarget({ ...video, path: 'sea.mp4' }, recording().commands)).rejects.toThrow('「海邊」找不到素材檔案');
    await expect(measureTarget(video, recording({ ok: false }).commands)).rejects.toThrow('算不出顏色統計');
    await expect(measureTarget(video, recording({ ok: false, error: '讀不到圖' }).commands)).rejects.toThrow('讀不到圖');
    expect(() => poolStats('海邊', [stats({ count: 0 }), stats({ L: Number.NaN })])).toThrow('「海邊」算不出顏色統計');
  });

  it('pools by counts with the spread of the means, and clamps the twelve parameters', () => {
    const pooled = poolStats('x', [stats({ count: 1, L: 0.2, sL: 0 }), stats({ count: 1, L: 0.8, sL: 0 })]);
    expect(pooled.L).toBeCloseTo(0.5);
    expect(pooled.sL).toBeCloseTo(0.3);
    const params = matchParams({ ...pooled, nA: 0.9, sA: 0 }, pooled);
    expect(params).toMatchObject({ srcL: 0.5, srcA: 0.4, srcSA: 0.001, srcSL: 0.3, refA: 0.01, refB: -0.01 });
    expect(Object.keys(params)).toHaveLength(12);
  });
});
