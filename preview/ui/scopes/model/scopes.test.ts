import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { exposureStats, exposureText, scopeAnalysisSize, scopePixels, vectorPoint, type ScopePicture } from './scopeAnalysis.ts';
import { createScopeReader, SCOPE_READING, SCOPE_SETTLE_MS, type ScopeReading, type ScopeReaderServices } from './scopeReader.ts';

function solid(width: number, height: number, rgb: readonly [number, number, number], paint?: (x: number, y: number) => readonly [number, number, number]): ScopePicture {
  const data = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y += 1)
    for (let x = 0; x < width; x += 1) {
      const [r, g, b] = paint?.(x, y) ?? rgb;
      data.set([r, g, b, 255], (y * width + x) * 4);
    }
  return { width, height, data };
}

const pixelAt = (picture: ScopePicture, x: number, y: number) => Array.from(picture.data.subarray((y * picture.width + x) * 4, (y * picture.width + x) * 4 + 3));
const litPixels = (picture: ScopePicture) => {
  const lit: [number, number][] = [];
  for (let y = 0; y < picture.height; y += 1) for (let x = 0; x < picture.width; x += 1) if (pixelAt(picture, x, y).some((v) => v > 0)) lit.push([x, y]);
  return lit;
};

describe('exposure', () => {
  it.each([
    ['an all-white frame', solid(20, 10, [255, 255, 255]), '⚠️ 過曝 100.0%　'],
    ['a frame 1 % clipped', solid(100, 10, [128, 128, 128], (x, y) => (x === 0 && y < 10 ? [255, 255, 255] : [128, 128, 128])), '亮度範圍正常'],
    ['a frame 2 % clipped', solid(100, 10, [128, 128, 128], (x) => (x < 2 ? [255, 0, 0] : [128, 128, 128])), '⚠️ 過曝 2.0%　'],
    ['a black frame', solid(10, 10, [2, 3, 1]), '⚠️ 死黑 100.0%　'],
    ['half white, half black', solid(10, 10, [0, 0, 0], (x) => (x < 5 ? [255, 255, 255] : [0, 0, 0])), '⚠️ 過曝 50.0%　⚠️ 死黑 50.0%　'],
    ['dark but not crushed', solid(10, 10, [3, 3, 2]), '亮度範圍正常'],
  ])('%s', (_name, picture, text) => expect(exposureText(exposureStats(picture))).toBe(text));

  it('analyses a 320-wide copy keeping the shape', () => {
    expect(scopeAnalysisSize(1920, 1080)).toEqual({ width: 320, height: 180 });
    expect(scopeAnalysisSize(1080, 1920)).toEqual({ width: 320, height: 569 });
    expect(scopeAnalysisSize(4000, 2)).toEqual({ width: 320, height: 1 });
  });
});

describe('scope drawing', () => {
  it('puts pure red where its U and V place it on the vectorscope', () => {
    // Y = 0.2126, U = −0.2126/1.8556, V = 0.7874/1.5748 = 0.5: the top edge, left of centre.
    const middle = 219 / 2;
    const expected = { x: Math.round(middle - (0.2126 / 1.8556) * 219), y: Math.round(middle - 0.5 * 219) };
    expect(vectorPoint(255, 0, 0)).toEqual(expected);
    const scope = scopePixels('vector', solid(8, 8, [255, 0, 0]));
    expect(litPixels(scope)).toEqual([[expected.x, expected.y]]);
    expect(pixelAt(scope, expected.x, expected.y)).toEqual([150, 255, 190]);
    // Greys sit in the centre.
    expect(vectorPoint(128, 128, 128)).toEqual({ x: 110, y: 110 });
  });

  it('draws a white frame at the top of the waveform and each channel in its third of the parade', () => {
    const white = scopePixels('waveform', solid(16, 4, [255, 255, 255]));
    const rows = new Set(litPixels(white).map(([, y]) => y));
    expect(Math.min(...rows)).toBe(0);
    expect(Math.max(...rows)).toBeLessThan(2);
    expect(pixelAt(white, 0, 0)).toEqual([170, 255, 200]);
    // Pure red: the red third is lit at the top, the green and blue thirds at the bottom.
    const parade = scopePixels('parade', solid(128, 2, [255, 0, 0]));
    expect(pixelAt(parade, 10, 0)).toEqual([255, 70, 70]);
    expect(pixelAt(parade, 130, 179)).toEqual([70, 255, 90]);
    expect(pixelAt(parade, 250, 179)).toEqual([80, 130, 255]);
    expect(pixelAt(parade, 130, 0)).toEqual([0, 0, 0]);
  });
});

describe('scope reader', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());
  const project = { clips: [{ id: 'c1' }] };
  const picture = solid(4, 4, [255, 255, 255]);
  function setUp() {
    const readings: ScopeReading[] = [];
    const services = {
      outputRoot: vi.fn(async () => '/out/'),
      renderStill: vi.fn<ScopeReaderServices['renderStill']>(async (_project, fields) => fields.outputPath),
      loadPicture: vi.fn<ScopeReaderServices['loadPicture']>(async () => picture),
    };
    return { services, readings, reader: createScopeReader(services, (reading) => readings.push(reading)) };
  }

  it('renders one still for three playhead moves within 450 ms, of the last frame, and rotates over four names', async () => {
    const { services, readings, reader } = setUp();
    reader.playheadMoved(project, 10);
    await vi.advanceTimersByTimeAsync(200);
    reader.playheadMoved(project, 11);
    await vi.advanceTimersByTimeAsync(200);
    reader.playheadMoved(project, 12);
    await vi.advanceTimersByTimeAsync(SCOPE_SETTLE_MS - 1);
    expect(services.renderStill).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(services.renderStill).toHaveBeenCalledTimes(1);
    expect(services.renderStill).toHaveBeenCalledWith(project, { frame: 12, mode: 'program', outputPath: '/out/scopes/frame-1.png' });
    expect(readings.map((r) => r.status)).toEqual([SCOPE_READING, '']);
    expect(readings.at(-1)?.stats).toEqual({ high: 1, low: 0 });
    for (let i = 0; i < 4; i += 1) reader.read(project, 12);
    await vi.runAllTimersAsync();
    const names = services.renderStill.mock.calls.map(([, fields]) => fields.outputPath.split('/').pop());
    expect(names).toEqual(['frame-1.png', 'frame-2.png', 'frame-3.png', 'frame-0.png', 'frame-1.png']);
  });

  it('asks for nothing without clips', async () => {
    const { services, readings, reader } = setUp();
    reader.read({ clips: [] }, 0);
    reader.playheadMoved({ clips: [] }, 3);
    await vi.runAllTimersAsync();
    expect(services.outputRoot).not.toHaveBeenCalled();
    expect(services.renderStill).not.toHaveBeenCalled();
    expect(readings).toEqual([]);
  });

  it('shows only the latest answer, and a failure keeps the previous scope with the reason', async () => {
    let release: (path: string) => void = () => {};
    const slow = new Promise<string>((resolve) => (release = resolve));
    const { services, readings, reader } = setUp();
    reader.read(project, 1);
    await vi.runAllTimersAsync();
    const first = readings.at(-1);
    expect(first?.picture).toBe(picture);
    services.renderStill.mockImplementationOnce(() => slow);
    reader.read(project, 2);
    services.renderStill.mockRejectedValueOnce(new Error('輸出引擎還沒有建置'));
    reader.read(project, 3);
    await vi.runAllTimersAsync();
    release('/out/scopes/frame-2.png');
    await vi.runAllTimersAsync();
    expect(services.loadPicture).toHaveBeenCalledTimes(1);
    expect(readings.at(-1)).toEqual({ ...first, status: '輸出引擎還沒有建置' });
    services.loadPicture.mockRejectedValueOnce('');
    reader.read(project, 4);
    await vi.runAllTimersAsync();
    expect(readings.at(-1)?.status).toBe('讀不到這一格。');
  });

  it('drops answers and pending waits once closed', async () => {
    const { services, readings, reader } = setUp();
    reader.read(project, 1);
    reader.playheadMoved(project, 2);
    reader.close();
    await vi.runAllTimersAsync();
    expect(services.renderStill).toHaveBeenCalledTimes(1);
    expect(readings.map((r) => r.status)).toEqual([SCOPE_READING]);
  });
});
