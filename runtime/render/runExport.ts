// One export from start to file: the project's plan rendered by the engine, the sound mixed and both
// encoded by FFmpeg into a temporary sibling of the output, checked with ffprobe, then given the
// output's name, or the first free "name 2.ext"… when a file took that name meanwhile: an export
// never replaces a file. Cancelling kills every child and leaves no file behind.
import { randomBytes } from 'node:crypto';
import { mkdir, rm, writeFile } from 'node:fs/promises';
import { basename, dirname, join } from 'node:path';
import { clipEndFrame } from '../../project/ui/model/clipTiming.ts';
import { audioProcessingRequest, groupAudioRequests, type AudioProcessingRequest } from '../../project/ui/model/audioLevels.ts';
import { assetFilePath } from '../../project/ui/model/mediaPaths.ts';
import { placeWithoutReplacing } from '../scripts/output-paths.mjs';
import type { NativePreviewPlan } from '../../preview/ui/plan/buildNativePreviewPlan.ts';
import { buildAudioMix, num, type MixEntry } from './audioMix.ts';
import { abortError, isAbortError, runTool, throwIfAborted, ToolError } from './childProcess.ts';
import { audioEncodeArgs, containerArgs, GIF_COLOURS, GIF_FPS, videoEncodeArgs, type EncodeChoice } from './exportFormats.ts';
import {
  clipsInRange,
  ExportError,
  exportJobOf,
  exportPlanOf,
  isMediaFile,
  missingMedia,
  planHasPicture,
  type ExportJob,
  type ExportRequestFields,
} from './exportJob.ts';
import { renderExportPluginEffects } from './exportPluginPreviews.ts';
import { encodeSlicedPicture, engineWarnings } from './slicedPicture.ts';
import { imagesAsMovies } from './stillImages.ts';
import { renderTitleCards, titleClipsIn } from './titleCards.ts';
import type { RenderTools } from './tools.ts';
import { verifyOutput, type Verification, type VerificationCheck } from './verifyOutput.ts';

/** What the render service asks of an export, with the job's work folder and programs. */
export interface ExportRequest extends ExportRequestFields {
  /** A fresh folder for the job's intermediate files; the service removes it afterwards. */
  readonly workDir: string;
  readonly tools: RenderTools;
  /** A ready cached text card for a content key, when the service holds one. */
  readonly readyTextCard?: (key: string) => string | undefined;
  /** Makes the processed sound a clip's sound plug-ins ask for and answers its file. */
  readonly processAudio?: (request: AudioProcessingRequest, signal: AbortSignal) => Promise<string>;
  /** Answers the file of a built-in text sound by its id (made on first use). */
  readonly builtinTextSound?: (id: string) => Promise<string>;
}

export interface ExportResult {
  readonly outputPath: string;
  readonly verification: Verification;
  readonly gpuFallback: boolean;
}

export interface ExportHooks {
  onProgress(percent: number): void;
  readonly signal: AbortSignal;
}

/** Reports whole percents 0..100 that never go back. */
function progressReporter(onProgress: (percent: number) => void): (fraction: number) => void {
  let last = -1;
  return (fraction) => {
    const percent = Math.max(0, Math.min(100, Math.floor(fraction * 100)));
    if (percent <= last) return;
    last = percent;
    onProgress(percent);
  };
}

/**
 * The processed sound of every exported clip whose sound plug-ins (voice clean-up, tone, effects…)
 * change it, by clip id: identical requests are made once. Without a processor such a clip cannot
 * sound as the editor plays it, so the export stops with the reason.
 */
async function processedSounds(job: ExportJob, processAudio: ExportRequest['processAudio'], signal: AbortSignal): Promise<Record<string, string>> {
  const requests = [];
  for (const clip of clipsInRange(job)) {
    const asset = job.document.assets.find((candidate) => candidate.id === clip.assetId);
    const path = asset ? assetFilePath(asset, job.document.projectRootPath) : undefined;
    const request = path ? audioProcessingRequest(path, clip.audio) : undefined;
    if (request) requests.push({ clipId: clip.id, request });
  }
  const files: Record<string, string> = {};
  if (requests.length === 0) return files;
  if (!processAudio) throw new ExportError('這個輸出環境無法處理片段的聲音外掛。');
  for (const { request, clipIds } of groupAudioRequests(requests).values()) {
    throwIfAborted(signal);
    let file: string;
    try {
      file = await processAudio(request, signal);
    } catch (error) {
      if (isAbortError(error)) throw error;
      throw new ExportError(error instanceof Error ? error.message : String(error), { cause: error });
    }
    for (const clipId of clipIds) files[clipId] = file;
  }
  return files;
}

/** Sound files that have at least one audio stream, asked once per file. */
async function audibleFiles(paths: readonly string[], tools: RenderTools, signal: AbortSignal): Promise<Set<string>> {
  const audible = new Set<string>();
  for (const path of new Set(paths)) {
    try {
      const { stdout } = await runTool(tools.ffprobe, ['-v', 'error', '-select_streams', 'a', '-show_entries', 'stream=index', '-of', 'csv=p=0', path], { signal });
      if (stdout.trim() !== '') audible.add(path);
    } catch (error) {
      if (isAbortError(error)) throw error;
      throw new ExportError(`讀不到聲音檔：${path}`, { cause: error });
    }
  }
  return audible;
}

interface SoundPlan {
  readonly entries: readonly MixEntry[];
  /** Hits of built-in text sounds whose file could not be had. */
  readonly builtinSoundsLeftOut: number;
  /** Sound files the text sounds name. */
  readonly textSoundFiles: ReadonlySet<string>;
}

interface TextSoundRecord {
  readonly assetPath?: unknown;
  readonly builtinId?: unknown;
  readonly volume?: unknown;
  readonly hitOffsetsFrames?: unknown;
}

const textSoundRecordOf = (clip: object): TextSoundRecord | undefined => {
  const sound = (clip as { textSoundExport?: unknown }).textSoundExport;
  return typeof sound === 'object' && sound !== null ? (sound as TextSoundRecord) : undefined;
};

/** The files of the built-in text sounds the exported clips name; an id whose file cannot be had is left out. */
async function builtinSoundFiles(job: ExportJob, lookup: ExportRequest['builtinTextSound']): Promise<ReadonlyMap<string, string>> {
  const ids = new Set<string>();
  for (const clip of clipsInRange(job)) {
    const id = textSoundRecordOf(clip)?.builtinId;
    if (typeof id === 'string' && id !== '') ids.add(id);
  }
  const files = new Map<string, string>();
  if (!lookup) return files;
  for (const id of ids) {
    const file = await lookup(id).catch(() => undefined);
    if (typeof file === 'string' && file !== '') files.set(id, file);
  }
  return files;
}

/** The plan's sound entries and the text sounds of the exported clips, in export seconds. */
function soundsOf(job: ExportJob, plan: NativePreviewPlan, builtinFiles: ReadonlyMap<string, string>): SoundPlan {
  const entries: MixEntry[] = plan.audio.map((entry) => ({
    path: entry.path,
    sourceStart: entry.sourceStart,
    duration: entry.duration,
    timelineStart: entry.timelineStart,
    speed: entry.speed,
    volumePoints: entry.volumePoints,
  }));
  let builtinSoundsLeftOut = 0;
  const textSoundFiles = new Set<string>();
  const mutedTracks = new Set(job.document.tracks.filter((track) => track.muted === true).map((track) => track.id));
  for (const clip of clipsInRange(job)) {
    const record = textSoundRecordOf(clip);
    if (!record || mutedTracks.has(clip.trackId)) continue;
    const hits = (Array.isArray(record.hitOffsetsFrames) ? record.hitOffsetsFrames : [])
      .filter((hit): hit is number => typeof hit === 'number' && Number.isFinite(hit))
      .map((hit) => clip.timelineStartFrame + hit)
      .filter((frame) => frame >= job.startFrame && frame < job.endFrame && frame < clipEndFrame(clip) + job.fps * 5);
    if (hits.length === 0) continue;
    const gain = typeof record.volume === 'number' && Number.isFinite(record.volume) ? Math.max(0, Math.min(1, record.volume)) : 0.8;
    let path: string;
    if (typeof record.assetPath === 'string' && record.assetPath !== '') {
      path = record.assetPath;
      textSoundFiles.add(path);
    } else {
      const builtin = typeof record.builtinId === 'string' ? builtinFiles.get(record.builtinId) : undefined;
      if (typeof record.builtinId === 'string' && builtin === undefined) builtinSoundsLeftOut += hits.length;
      if (builtin === undefined) continue;
      path = builtin;
    }
    for (const frame of hits) {
      entries.push({ path, sourceStart: 0, timelineStart: (frame - job.startFrame) / job.fps, speed: 1, gain });
    }
  }
  return { entries, builtinSoundsLeftOut, textSoundFiles };
}

/** Parses FFmpeg's `-progress` lines into seconds of output written. */
function outTimeSeconds(line: string): number | undefined {
  const match = /^out_time_(?:us|ms)=(\d+)$/.exec(line);
  return match ? Number(match[1]) / 1e6 : undefined;
}

function describeFailure(error: unknown): string {
  if (error instanceof ToolError) {
    if (error.program.endsWith('korvel-native-render')) return `畫面合成失敗：${error.stderr.trim().split('\n').slice(-3).join(' ') || '沒有訊息'}`;
    if (error.program.endsWith('ffmpeg')) return `FFmpeg 編碼失敗：${error.stderr.trim().split('\n').slice(-3).join(' ') || '沒有訊息'}`;
  }
  return error instanceof Error ? error.message : String(error);
}

/** Renders the plan's picture with the engine into `movie`; answers the engine's warnings. */
async function renderPicture(plan: NativePreviewPlan, movie: string, workDir: string, tools: RenderTools, signal: AbortSignal): Promise<readonly string[]> {
  const planPath = join(workDir, `${basename(movie)}.plan.json`);
  await writeFile(planPath, JSON.stringify(plan));
  const { stderr } = await runTool(tools.nativeRender, ['render', planPath, movie], { signal });
  return engineWarnings(stderr);
}

interface SoundBeside {
  /** The encoded sound file, once it is written. */
  readonly file: Promise<string>;
  /** Kills the mixing when the picture failed. */
  stop(): void;
}

/**
 * Mixes and encodes the export's sound into a file of its own in the work folder, with the codec the
 * export's file takes, while the picture is made; a failure rejects `file` with the export's error.
 */
function mixSoundBeside(
  entries: readonly MixEntry[],
  total: number,
  loudnorm: boolean,
  choice: EncodeChoice,
  workDir: string,
  tools: RenderTools,
  signal: AbortSignal,
): SoundBeside {
  const inner = new AbortController();
  const stop = () => inner.abort();
  signal.addEventListener('abort', stop, { once: true });
  const mix = buildAudioMix(entries, total, { firstInput: 0, loudnorm });
  const container = choice.format === 'mov' ? 'mov' : 'mp4';
  const path = join(workDir, `sound.${container === 'mov' ? 'mov' : 'm4a'}`);
  const args = [
    ...['-hide_banner', '-nostdin', '-loglevel', 'error', '-y', ...mix.inputArgs, '-filter_complex', mix.filter, '-map', '[aout]'],
    ...audioEncodeArgs(choice),
    ...['-f', container, path],
  ];
  const file = runTool(tools.ffmpeg, args, { signal: inner.signal })
    .then(() => path)
    .catch((error: unknown) => {
      if (signal.aborted) throw abortError();
      throw new ExportError(describeFailure(error), { cause: error });
    })
    .finally(() => signal.removeEventListener('abort', stop));
  // Awaited once the picture is done; a picture failure stops it and is the one reported.
  file.catch(() => {});
  return { file, stop };
}

/**
 * Runs one export. Resolves with the written file and its checks; rejects with an Error whose
 * message is the user-facing failure text, or with an "AbortError" once the signal fires.
 */
export async function runExport(request: ExportRequest, hooks: ExportHooks): Promise<ExportResult> {
  const { signal } = hooks;
  const report = progressReporter(hooks.onProgress);
  const tools = request.tools;
  throwIfAborted(signal);
  const asked = exportJobOf(request);
  const missing = missingMedia(asked, isMediaFile);
  if (missing.length > 0) {
    throw new ExportError(`找不到素材檔案：${missing.map(([name, path]) => `${name}（${path}）`).join('、')}`);
  }
  report(0);
  await mkdir(request.workDir, { recursive: true });
  const job = asked.choice.video ? { ...asked, document: await imagesAsMovies(asked.document, clipsInRange(asked), asked.fps, request.workDir, tools, signal) } : asked;
  const total = (job.endFrame - job.startFrame) / job.fps;
  const { choice } = job;

  // Titles and the plan.
  const titles = choice.video ? titleClipsIn(job.document.clips, job.startFrame, job.endFrame, clipEndFrame) : [];
  const cards = await renderTitleCards(titles, job.canvas, job.fps, join(request.workDir, 'titles'), tools, signal, {
    project: job.document,
    ...(request.readyTextCard ? { readyCard: request.readyTextCard } : {}),
  });
  const pluginEffects = choice.video
    ? await renderExportPluginEffects(job.document, clipsInRange(job), request.workDir, tools, signal).catch((error: unknown) => {
        if (isAbortError(error)) throw error;
        throw new ExportError(error instanceof Error ? error.message : String(error), { cause: error });
      })
    : undefined;
  const audioProcessedFiles = choice.hasAudio ? await processedSounds(job, request.processAudio, signal) : {};
  const plan = exportPlanOf(job, cards, { ...pluginEffects, audioProcessedFiles });
  const sounds = soundsOf(job, plan, choice.hasAudio ? await builtinSoundFiles(job, request.builtinTextSound) : new Map());
  const lostSounds = [...sounds.textSoundFiles].filter((path) => !path.startsWith('/') || !isMediaFile(path));
  if (choice.hasAudio && lostSounds.length > 0) throw new ExportError(`找不到字卡音效檔：${lostSounds.join('、')}`);
  const audible = choice.hasAudio
    ? await audibleFiles(
        sounds.entries.map((entry) => entry.path),
        tools,
        signal,
      )
    : new Set<string>();
  const mixEntries = sounds.entries.filter((entry) => audible.has(entry.path));
  report(0.02);

  // Picture: rendered and encoded in slices that overlap; a GIF is rendered whole for its palette,
  // and a range where nothing is seen is black.
  const pictureShare = choice.video ? 0.85 : 0;
  const videoInput: string[] = [];
  const videoOutput: string[] = [];
  const filters: string[] = [];
  const maps: string[] = [];
  const describe = (error: unknown) => new ExportError(describeFailure(error), { cause: error });
  const leftOut: string[] = [];
  let mixedSound: SoundBeside | undefined;
  if (choice.video && job.outputSize) {
    const { width, height } = job.outputSize;
    const fit = `scale=${width}:${height}:flags=lanczos,setsar=1`;
    if (choice.video !== 'gif' && planHasPicture(plan)) {
      // The sound is mixed and encoded while the picture renders; the file then copies both.
      if (choice.hasAudio) mixedSound = mixSoundBeside(mixEntries, total, job.loudnorm, choice, request.workDir, tools, signal);
      const { list, warnings } = await encodeSlicedPicture({
        plan,
        choice,
        fps: job.fps,
        size: job.outputSize,
        workDir: request.workDir,
        tools,
        signal,
        onFraction: (fraction) => report(0.02 + pictureShare * fraction),
        describe,
      }).catch((error: unknown) => {
        mixedSound?.stop();
        throw error;
      });
      leftOut.push(...warnings);
      videoInput.push('-f', 'concat', '-safe', '0', '-i', list);
      maps.push('-map', '0:v');
      // The joined slices are copied; HEVC keeps the sample tag Apple's players need.
      videoOutput.push('-c:v', 'copy', ...(choice.video === 'hevc' ? ['-tag:v', 'hvc1'] : []));
    } else {
      if (planHasPicture(plan)) {
        const movie = join(request.workDir, 'picture.mov');
        const warnings = await renderPicture(plan, movie, request.workDir, tools, signal).catch((error: unknown) => {
          if (isAbortError(error)) throw error;
          throw describe(error);
        });
        leftOut.push(...warnings);
        videoInput.push('-i', movie);
      } else {
        videoInput.push('-f', 'lavfi', '-i', `color=c=black:s=${plan.renderWidth}x${plan.renderHeight}:r=${num(job.fps)}:d=${num(total)}`);
      }
      // The engine ends a plan early when only its last moments are empty; black fills up to the length.
      const pad = `tpad=stop_mode=add:stop_duration=1:color=black,${fit}`;
      if (choice.video === 'gif') {
        filters.push(
          `[0:v]${pad},fps=${GIF_FPS},split[g0][g1];[g0]palettegen=max_colors=${GIF_COLOURS}:stats_mode=diff[pal];[g1][pal]paletteuse=dither=sierra2_4a[vout]`,
        );
      } else {
        filters.push(`[0:v]${pad}[vout]`);
      }
      maps.push('-map', '[vout]');
      videoOutput.push(...videoEncodeArgs(choice), ...(choice.video !== 'gif' ? ['-r', num(job.fps)] : []));
    }
  }
  report(0.02 + pictureShare * (choice.video === 'gif' ? 0.7 : 1));

  // Sound, and the file: a temporary sibling of the output.
  const audioInputs: string[] = [];
  let audioOutput = audioEncodeArgs(choice);
  if (mixedSound) {
    audioInputs.push('-i', await mixedSound.file);
    maps.push('-map', `${videoInput.length > 0 ? 1 : 0}:a`);
    audioOutput = ['-c:a', 'copy'];
  } else if (choice.hasAudio) {
    const mix = buildAudioMix(mixEntries, total, { firstInput: videoInput.length > 0 ? 1 : 0, loudnorm: job.loudnorm });
    audioInputs.push(...mix.inputArgs);
    filters.push(mix.filter);
    maps.push('-map', '[aout]');
  }
  await mkdir(dirname(request.outputPath), { recursive: true });
  const temporary = join(dirname(request.outputPath), `.${basename(request.outputPath)}.${randomBytes(4).toString('hex')}.partial`);
  const args = [
    '-hide_banner',
    '-nostdin',
    '-loglevel',
    'error',
    '-y',
    '-progress',
    'pipe:1',
    '-nostats',
    ...videoInput,
    ...audioInputs,
    ...(filters.length > 0 ? ['-filter_complex', filters.join(';')] : []),
    ...maps,
    ...videoOutput,
    ...audioOutput,
    '-t',
    num(total),
    ...containerArgs(choice.format),
    temporary,
  ];
  const encodeStart = 0.02 + pictureShare * (choice.video === 'gif' ? 0.7 : 1);
  const encodeShare = 0.97 - encodeStart;
  try {
    try {
      await runTool(tools.ffmpeg, args, {
        signal,
        onStdoutLine: (line) => {
          const done = outTimeSeconds(line);
          if (done !== undefined && total > 0) report(encodeStart + encodeShare * Math.min(1, done / total));
        },
      });
    } catch (error) {
      if (isAbortError(error)) throw error;
      throw new ExportError(describeFailure(error), { cause: error });
    }
    throwIfAborted(signal);
    const verification = await verifyOutput(
      temporary,
      {
        choice,
        ...(job.outputSize ? { width: job.outputSize.width, height: job.outputSize.height } : {}),
        ...(choice.video ? { fps: choice.video === 'gif' ? GIF_FPS : job.fps } : {}),
        durationSeconds: total,
        frameSeconds: 1 / (choice.video === 'gif' ? GIF_FPS : job.fps),
      },
      tools.ffprobe,
      signal,
    );
    const checks: VerificationCheck[] = [...verification.checks];
    if (sounds.builtinSoundsLeftOut > 0) {
      checks.push({
        id: 'textSounds',
        ok: false,
        label: '字卡音效',
        detail: `內建音效在這台電腦沒有音檔，這次輸出沒有包含（${sounds.builtinSoundsLeftOut} 處）。`,
      });
    }
    if (leftOut.length > 0) {
      checks.push({ id: 'leftOut', ok: false, label: '畫面效果', detail: `這台電腦的合成引擎還不會畫，這次輸出沒有包含：${leftOut.join('；')}` });
    }
    const level = verification.level === 'error' ? 'error' : checks.every((check) => check.ok) ? 'ok' : 'warn';
    throwIfAborted(signal);
    const outputPath = placeWithoutReplacing(temporary, request.outputPath);
    report(1);
    return { outputPath, verification: { level, checks }, gpuFallback: false };
  } catch (error) {
    await rm(temporary, { force: true });
    if (signal.aborted) throw abortError();
    throw error;
  }
}
