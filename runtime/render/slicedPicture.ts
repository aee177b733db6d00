// The picture of an export. Where the engine can write the export's codec at the plan's own size, it
// renders and encodes the whole range in one run, reporting each frame, so the picture is encoded
// once and never stored in between. Otherwise in slices: the engine renders one slice of the range
// to an intermediate movie while FFmpeg encodes the slice before it, so the two overlap and progress
// follows real work; the encoded slices are then joined without encoding again.
import { writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import type { NativePreviewPlan } from '../../preview/ui/plan/buildNativePreviewPlan.ts';
import { num } from './audioMix.ts';
import { abortError, isAbortError, runTool } from './childProcess.ts';
import { engineEncodeArgs, videoEncodeArgs, type EncodeChoice } from './exportFormats.ts';
import { slicePlan } from './slicePlan.ts';
import type { RenderTools } from './tools.ts';

/**
 * Seconds of one slice. The engine needs about 1.5 s to start on each slice and seeks its sources
 * anew: 2.5 s slices cost it two thirds more time than one render, which overlapping with the
 * encoder did not win back; on the export benchmark 5 s slices were 2 % faster to H.264 and 10 %
 * slower to ProRes than 10 s ones, and a 10 s 4K export to H.264 took 34 s in 2.5 s slices against
 * 27 s in one: a slice is 10 s and short exports are one slice.
 */
export const SLICE_SECONDS = 10;

/** The slices [start, end) of a range of frames counted from 0, of at most `sliceFrames` each. */
export function sliceRanges(frames: number, sliceFrames: number): readonly (readonly [number, number])[] {
  const count = Math.max(1, Math.ceil(frames / sliceFrames));
  // Even slices, so the last one is not a few frames long.
  const size = Math.ceil(frames / count);
  return Array.from({ length: count }, (_, k) => [k * size, Math.min(frames, (k + 1) * size)] as const).filter(([a, b]) => b > a);
}

export interface SlicedPictureOptions {
  readonly plan: NativePreviewPlan;
  readonly choice: EncodeChoice;
  readonly fps: number;
  readonly size: { readonly width: number; readonly height: number };
  readonly workDir: string;
  readonly tools: RenderTools;
  readonly signal: AbortSignal;
  /** Called with the share of the picture work done, 0..1. */
  readonly onFraction: (fraction: number) => void;
  /** Wraps a failure of the engine or FFmpeg into the export's error. */
  readonly describe: (error: unknown) => Error;
}

/** The warnings the engine printed (parts of the plan it left out), each once. */
export function engineWarnings(stderr: string): readonly string[] {
  const lines = stderr.split('\n').filter((line) => line.startsWith('warning: '));
  return [...new Set(lines.map((line) => line.slice('warning: '.length).trim()))];
}

export interface SlicedPicture {
  /** The concat list of the encoded slices (video only, exactly the plan's frames). */
  readonly list: string;
  /** What the engine said it left out of the picture. */
  readonly warnings: readonly string[];
}

async function writeList(workDir: string, segments: readonly string[]): Promise<string> {
  const list = join(workDir, 'slices.txt');
  await writeFile(list, segments.map((path) => `file '${path.replace(/'/g, "'\\''")}'\n`).join(''));
  return list;
}

/** The engine's line after each frame it handed to its encoder. */
function framesDone(line: string): number | undefined {
  const match = /^frame=(\d+)$/.exec(line);
  return match ? Number(match[1]) : undefined;
}

/** The whole picture rendered and encoded by the engine in one run. */
async function encodeInEngine(options: SlicedPictureOptions, engineArgs: readonly string[], frames: number): Promise<SlicedPicture> {
  const { plan, choice, size, workDir, tools } = options;
  const planPath = join(workDir, 'picture.plan.json');
  const segment = join(workDir, `picture.encoded.${choice.video === 'prores' ? 'mov' : 'mp4'}`);
  await writeFile(planPath, JSON.stringify(plan));
  const args = ['render', planPath, segment, ...engineArgs, '--size', `${size.width}x${size.height}`, '--frames', String(frames), '--progress', '1'];
  let rendered;
  try {
    rendered = await runTool(tools.nativeRender, args, {
      signal: options.signal,
      onStdoutLine: (line) => {
        const done = framesDone(line);
        if (done !== undefined) options.onFraction(Math.min(1, done / frames));
      },
    });
  } catch (error) {
    if (options.signal.aborted) throw abortError();
    throw options.describe(error);
  }
  return { list: await writeList(workDir, [segment]), warnings: engineWarnings(rendered.stderr) };
}

/** Renders and encodes the plan's picture with the export's video encoder: in the engine when it can, else slice by slice. */
export async function encodeSlicedPicture(options: SlicedPictureOptions): Promise<SlicedPicture> {
  const { plan, choice, fps, size, workDir, tools } = options;
  const frames = Math.round(plan.duration * fps);
  const engineArgs = engineEncodeArgs(choice);
  if (engineArgs && frames > 0 && plan.renderWidth === size.width && plan.renderHeight === size.height) {
    return encodeInEngine(options, engineArgs, frames);
  }
  const slices = sliceRanges(frames, Math.max(1, Math.round(SLICE_SECONDS * fps)));
  const inner = new AbortController();
  const stop = () => inner.abort();
  options.signal.addEventListener('abort', stop, { once: true });
  let failure: unknown;
  const fail = (error: unknown) => {
    if (failure === undefined && !isAbortError(error)) failure = error;
    inner.abort();
  };
  let done = 0;
  const step = () => options.onFraction(++done / (slices.length * 2));
  const segments: string[] = [];
  const warnings = new Set<string>();
  let encoding: Promise<void> = Promise.resolve();
  try {
    for (const [k, [from, to]] of slices.entries()) {
      const planPath = join(workDir, `slice-${k}.plan.json`);
      const movie = join(workDir, `slice-${k}.picture.mov`);
      const segment = join(workDir, `slice-${k}.encoded.${choice.video === 'prores' ? 'mov' : 'mp4'}`);
      segments.push(segment);
      await writeFile(planPath, JSON.stringify(slicePlan(plan, from / fps, to / fps)));
      const rendered = await runTool(tools.nativeRender, ['render', planPath, movie], { signal: inner.signal }).catch((error: unknown) => {
        fail(error);
        throw error;
      });
      for (const warning of engineWarnings(rendered.stderr)) warnings.add(warning);
      step();
      // The engine ends a slice early when only its last moments are empty: black fills it up.
      const args = [
        ...['-hide_banner', '-nostdin', '-loglevel', 'error', '-y', '-i', movie],
        ...['-vf', `tpad=stop_mode=add:stop_duration=1:color=black,scale=${size.width}:${size.height}:flags=lanczos,setsar=1`],
        ...videoEncodeArgs(choice),
        ...['-r', num(fps), '-frames:v', String(to - from), '-an', '-f', choice.video === 'prores' ? 'mov' : 'mp4', segment],
      ];
      encoding = encoding.then(() =>
        runTool(tools.ffmpeg, args, { signal: inner.signal }).then(step, (error: unknown) => {
          fail(error);
          throw error;
        }),
      );
      // A failed encode stops the rendering at once instead of after the last slice.
      encoding.catch(() => {});
      if (failure !== undefined) break;
    }
    await encoding;
  } catch (error) {
    if (options.signal.aborted) throw abortError();
    throw options.describe(failure ?? error);
  } finally {
    options.signal.removeEventListener('abort', stop);
  }
  return { list: await writeList(workDir, segments), warnings: [...warnings] };
}
