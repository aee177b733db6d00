// Exec effect plug-ins rendered ahead of time: a source range of a video decoded by FFmpeg, sent
// through the clip's plug-ins in order by the render tool (`exec-effects`, the same pipe client the
// editor uses, neighbour frames included) and encoded as ProRes 4444 so the picture keeps its alpha.
// Used by the plug-in preview cache and by exports.
import { spawn, type ChildProcess } from 'node:child_process';
import { abortError, runTool, ToolError } from './childProcess.ts';
import type { PluginPreviewCacheItem } from '../../preview/ui/plugins/model/pluginPreviewCache.ts';
import type { RenderTools } from './tools.ts';

/** One source range of a video and the plug-ins it goes through, as the preview cache names it. */
export type PluginChunkRequest = Pick<PluginPreviewCacheItem, 'assetPath' | 'width' | 'height' | 'fps' | 'rangeStart' | 'rangeEnd' | 'effects'>;

/** One plug-in folder as the render tool lists it. */
export interface ListedExecPlugin {
  readonly manifest: unknown;
  readonly dir: string;
  readonly available: boolean;
  readonly error: string | null;
  readonly revision: string | null;
  readonly shader: boolean;
}

const num = (value: number) => String(Math.round(value * 1e6) / 1e6);

/** The exec plug-ins of the roots in KORVEL_PLUGIN_DIRS, scanned by the render tool. */
export async function listExecPlugins(tools: RenderTools, signal: AbortSignal): Promise<readonly ListedExecPlugin[]> {
  const { stdout } = await runTool(tools.nativeRender, ['exec-plugins'], { signal });
  const listed: unknown = JSON.parse(stdout);
  return Array.isArray(listed) ? (listed as ListedExecPlugin[]) : [];
}

/** The frames of a range at a rate: at least one. */
export function chunkFrameCount(request: Pick<PluginChunkRequest, 'rangeStart' | 'rangeEnd' | 'fps'>): number {
  return Math.max(1, Math.round((request.rangeEnd - request.rangeStart) * request.fps));
}

/** The three programs of one chunk and how they are joined: decoder → plug-ins → encoder. */
export function pluginChunkCommands(request: PluginChunkRequest, outputPath: string, tools: RenderTools): readonly (readonly [string, readonly string[]])[] {
  const { width, height, fps } = request;
  const frames = chunkFrameCount(request);
  const size = `${width}x${height}`;
  const decode = [
    '-hide_banner',
    '-loglevel',
    'error',
    '-nostdin',
    '-ss',
    num(request.rangeStart),
    '-i',
    request.assetPath,
    '-map',
    '0:v:0',
    '-vf',
    `fps=${num(fps)},scale=${width}:${height}:flags=bicubic`,
    '-frames:v',
    String(frames),
    '-pix_fmt',
    'rgba',
    '-f',
    'rawvideo',
    'pipe:1',
  ];
  const effects = JSON.stringify(request.effects.map((effect) => ({ pluginId: effect.pluginId, params: effect.params ?? {} })));
  const plugins = [
    'exec-effects',
    '--width',
    String(width),
    '--height',
    String(height),
    '--first-frame',
    String(Math.max(0, Math.round(request.rangeStart * fps))),
    '--effects',
    effects,
  ];
  const encode = [
    '-hide_banner',
    '-loglevel',
    'error',
    '-nostdin',
    '-y',
    '-f',
    'rawvideo',
    '-pix_fmt',
    'rgba',
    '-s',
    size,
    '-r',
    num(fps),
    '-i',
    'pipe:0',
    '-c:v',
    'prores_aw',
    '-profile:v',
    '4',
    '-pix_fmt',
    'yuva444p10le',
    '-an',
    outputPath,
  ];
  return [
    [tools.ffmpeg, decode],
    [tools.nativeRender, plugins],
    [tools.ffmpeg, encode],
  ];
}

function finished(child: ChildProcess, program: string, stderr: () => string): Promise<void> {
  return new Promise((resolve, reject) => {
    child.on('error', (error) => reject(new ToolError(program, null, error.message)));
    child.on('close', (code) => (code === 0 ? resolve() : reject(new ToolError(program, code, stderr()))));
  });
}

/** The plug-in tool's own failure line ("exec-effects failed: <message>") as the user's message. */
export function pluginFailureText(stderr: string): string | undefined {
  const line = stderr
    .split('\n')
    .map((text) => text.trim())
    .reverse()
    .find((text) => text.startsWith('exec-effects failed: '));
  return line?.slice('exec-effects failed: '.length);
}

/**
 * Renders one range to `outputPath`. `onProgress` hears the fraction of frames through the plug-ins.
 * Rejects with the plug-in's message when a plug-in fails, with the cancellation error when the signal fires.
 */
export async function renderPluginChunk(
  request: PluginChunkRequest,
  outputPath: string,
  tools: RenderTools,
  signal: AbortSignal,
  onProgress: (fraction: number) => void = () => {},
): Promise<void> {
  if (signal.aborted) throw abortError();
  const [[decoderProgram, decoderArgs], [pluginProgram, pluginArgs], [encoderProgram, encoderArgs]] = pluginChunkCommands(request, outputPath, tools);
  const children: ChildProcess[] = [];
  const errors = ['', '', ''];
  const spawnOne = (program: string, args: readonly string[], index: number) => {
    const child = spawn(program, args, { stdio: ['pipe', 'pipe', 'pipe'] });
    child.stderr?.setEncoding('utf8');
    child.stderr?.on('data', (chunk: string) => {
      errors[index] = (errors[index] + chunk).slice(-64 * 1024);
    });
    // A program that ended early closes its pipe: the writer's error is reported by its exit instead.
    child.stdin?.on('error', () => undefined);
    children.push(child);
    return child;
  };
  const decoder = spawnOne(decoderProgram, decoderArgs, 0);
  const plugins = spawnOne(pluginProgram, pluginArgs, 1);
  const encoder = spawnOne(encoderProgram, encoderArgs, 2);
  decoder.stdin?.end();
  decoder.stdout?.pipe(plugins.stdin!);
  const frameBytes = request.width * request.height * 4;
  const total = chunkFrameCount(request) * frameBytes;
  let passed = 0;
  plugins.stdout?.on('data', (chunk: Buffer) => {
    passed += chunk.length;
    onProgress(Math.min(1, passed / total));
  });
  plugins.stdout?.pipe(encoder.stdin!);
  // A program that ends takes down what feeds it (its reader is gone), and one that fails ends the others.
  plugins.on('close', () => decoder.stdout?.destroy());
  encoder.on('close', () => plugins.stdout?.destroy());
  const onAbort = () => {
    for (const child of children) child.kill('SIGKILL');
  };
  for (const child of children) {
    child.on('close', (code) => {
      if (code !== 0) onAbort();
    });
  }
  signal.addEventListener('abort', onAbort, { once: true });
  const outcomes = await Promise.allSettled([
    finished(decoder, decoderProgram, () => errors[0]),
    finished(plugins, pluginProgram, () => errors[1]),
    finished(encoder, encoderProgram, () => errors[2]),
  ]);
  signal.removeEventListener('abort', onAbort);
  if (signal.aborted) throw abortError();
  const pluginMessage = pluginFailureText(errors[1]);
  if (pluginMessage !== undefined) throw new Error(pluginMessage);
  const failed = outcomes.find((outcome): outcome is PromiseRejectedResult => outcome.status === 'rejected');
  if (failed) throw failed.reason;
}
