// The scopes' analysis of one still in a page: the picture drawn 320 wide and read back, the exposure
// figures, and the waveform, parade and vectorscope pixels; timed over several runs after warm-up.
import { exposureStats, scopeAnalysisSize, scopePixels, type ScopePicture } from '../../preview/ui/scopes/model/scopeAnalysis.ts';

export interface ScopeBenchOptions {
  /** The still as a data address (PNG). */
  readonly pictureUrl: string;
  readonly warmUpRuns: number;
  readonly runs: number;
}

export interface ScopeBenchResult {
  readonly width: number;
  readonly height: number;
  readonly medianMs: number;
  readonly minMs: number;
  readonly maxMs: number;
  readonly high: number;
  readonly problems: readonly string[];
}

function analyse(image: HTMLImageElement): { picture: ScopePicture; high: number } {
  const size = scopeAnalysisSize(image.naturalWidth, image.naturalHeight);
  const canvas = document.createElement('canvas');
  canvas.width = size.width;
  canvas.height = size.height;
  const context = canvas.getContext('2d', { willReadFrequently: true });
  if (!context) throw new Error('no 2D context');
  context.drawImage(image, 0, 0, size.width, size.height);
  const picture = { ...size, data: context.getImageData(0, 0, size.width, size.height).data };
  const stats = exposureStats(picture);
  for (const mode of ['waveform', 'parade', 'vector'] as const) scopePixels(mode, picture);
  return { picture, high: stats.high };
}

export async function runScopeBench(options: ScopeBenchOptions): Promise<ScopeBenchResult> {
  const problems: string[] = [];
  const image = new Image();
  image.src = options.pictureUrl;
  await image.decode();
  let high = 0;
  for (let n = 0; n < options.warmUpRuns; n += 1) analyse(image);
  const times: number[] = [];
  for (let n = 0; n < options.runs; n += 1) {
    const started = performance.now();
    high = analyse(image).high;
    times.push(performance.now() - started);
  }
  times.sort((a, b) => a - b);
  if (times.length === 0) problems.push('no runs');
  return {
    width: image.naturalWidth,
    height: image.naturalHeight,
    medianMs: times[Math.floor(times.length / 2)] ?? 0,
    minMs: times[0] ?? 0,
    maxMs: times.at(-1) ?? 0,
    high,
    problems,
  };
}
