// Render jobs of the local render service: the render status, full/range/selected-clip renders run
// one at a time in arrival order, their polling, cancel and retry, and still frames. The rendering
// itself is the export engine's (`runExport`, `renderStillFrame`, `findRenderTools`), bundled from
// the TypeScript sources into ./generated/render-engine.mjs by the native build and loaded on first use.
//
// Every request body is checked where it enters: formats, frames, file names, folders. A rendered
// movie or picture never replaces an existing file: a taken name gets " 2", " 3"… before its
// extension, also when the file appears while the render runs (the engine's final move checks
// again). Only the scopes' rotating pictures, in the service's own "scopes" folder, are replaced.
// A failed or cancelled render deletes nothing: the engine writes to a temporary file it removes.

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { ensureFolder, renderOutputRoot, safeFileName, uniqueFilePath } from './output-paths.mjs';
import { SERVICE_ROUTES } from './service-routes.mjs';

export const RENDER_FORMATS = ['mp4', 'mov', 'wav', 'mp3', 'gif'];
const QUALITIES = ['extreme', 'high', 'standard', 'fast'];
const CODECS = ['h264', 'hevc', 'av1', 'prores'];
const STILL_EXTENSIONS = ['.png', '.jpg', '.jpeg'];
// The scopes' rotating pictures: "frame-0.png" to "frame-3.png".
const SCOPE_PICTURE = /^frame-\d\.png$/;

const TARGET_SUFFIX = { full_timeline: '_完整時間軸', timeline_range: '_In-Out', selected_clip: '_選取片段' };
const TARGET_FOLDER = { full_timeline: 'renders', timeline_range: 'renders', selected_clip: 'clips' };

// How long a cancel waits for the running job to stop before answering it as it then is.
const CANCEL_WAIT_MS = 15_000;

export const ENGINE_MISSING = '輸出引擎還沒有建置（runtime/scripts/generated/render-engine.mjs）。請先建置剪輯器再輸出。';

// The export engine bundle the native build writes (a computed address, so page builds that import
// this module never try to resolve it).
const ENGINE_BUNDLE = new URL('./generated/render-engine.mjs', import.meta.url);

/** Loads the bundled export engine; throws when the bundle is missing or broken. */
export async function loadBundledEngine() {
  if (!fs.existsSync(fileURLToPath(ENGINE_BUNDLE))) throw new Error(ENGINE_MISSING);
  try {
    return await import(/* @vite-ignore */ ENGINE_BUNDLE.href);
  } catch (error) {
    throw new Error(`輸出引擎無法載入：${error instanceof Error ? error.message : String(error)}`);
  }
}

function isRunnable(file) {
  if (typeof file !== 'string' || !path.isAbsolute(file)) return false;
  try {
    fs.accessSync(file, fs.constants.X_OK);
    return fs.statSync(file).isFile();
  } catch {
    return false;
  }
}

/** The first export program that cannot be run, as a message; nothing when all can. */
export function missingToolMessage(tools) {
  const names = { nativeRender: 'korvel-native-render', overlayforge: 'overlayforge', ffmpeg: 'ffmpeg', ffprobe: 'ffprobe' };
  for (const [key, name] of Object.entries(names)) {
    if (!isRunnable(tools?.[key])) return `找不到可以執行的 ${name}（${tools?.[key] ?? '未設定'}）。`;
  }
  return undefined;
}

const isObject = (value) => typeof value === 'object' && value !== null && !Array.isArray(value);
const isAbsent = (value) => value === undefined || value === null;

/**
 * The render endpoints. `loadEngine` answers the export engine (tests pass their own); `outputRoot`
 * is the default output folder; `workRoot` holds each job's scratch folder, removed after the job;
 * `activeWorkDirs` is kept up to date with the scratch folders of running renders and stills;
 * `readyTextCard` answers the ready cached card movie of a text-card key, if any; `processAudio` makes
 * the processed sound of a clip for the export; `builtinTextSound` answers the file of a built-in
 * text sound by its id, which exports mix at the titles' hits.
 */
export function renderEndpoints({
  HttpError,
  loadEngine = loadBundledEngine,
  env = process.env,
  outputRoot = renderOutputRoot(env),
  workRoot,
  activeWorkDirs = new Set(),
  log = () => {},
  readyTextCard = () => undefined,
  processAudio,
  builtinTextSound,
}) {
  const jobs = new Map();
  const queue = [];
  let running;
  let counter = 0;

  const bad = (message) => new HttpError(400, message);

  async function engineOrThrow() {
    try {
      return await loadEngine();
    } catch (error) {
      throw new HttpError(503, error instanceof Error ? error.message : String(error));
    }
  }

  // `reason` says why the service cannot render when `ready` is false.
  async function status() {
    let reason;
    try {
      const engine = await loadEngine();
      reason = missingToolMessage(engine.findRenderTools(env));
    } catch (error) {
      reason = error instanceof Error ? error.message : String(error);
    }
    return { ready: reason === undefined, gpuAvailable: false, gpuEncoder: '', outputRoot, ...(reason ? { reason } : {}) };
  }

  // ---- request checks ----

  function readOptions(body) {
    const options = {};
    if (!isAbsent(body.quality)) {
      if (!QUALITIES.includes(body.quality)) throw bad(`quality must be one of ${QUALITIES.join(', ')}`);
      options.quality = body.quality;
    }
    if (!isAbsent(body.codec)) {
      if (!CODECS.includes(body.codec)) throw bad(`codec must be one of ${CODECS.join(', ')}`);
      options.codec = body.codec;
    }
    for (const key of ['matchPreview', 'useGpu', 'loudnorm']) {
      if (isAbsent(body[key])) continue;
      if (typeof body[key] !== 'boolean') throw bad(`${key} must be true or false`);
      options[key] = body[key];
    }
    if (!isAbsent(body.fileName) && typeof body.fileName !== 'string') throw bad('fileName must be a text');
    if (!isAbsent(body.outputDirectory) && typeof body.outputDirectory !== 'string') throw bad('outputDirectory must be a text');
    return options;
  }

  function readFormat(value, fallback = 'mp4') {
    if (isAbsent(value)) return fallback;
    if (!RENDER_FORMATS.includes(value)) throw bad(`format must be one of ${RENDER_FORMATS.join(', ')}`);
    return value;
  }

  function readFrames(body) {
    const { inFrame, outFrame } = body;
    if (!Number.isInteger(inFrame) || !Number.isInteger(outFrame)) throw bad('inFrame and outFrame must be whole numbers');
    if (inFrame < 0) throw bad('inFrame must not be negative');
    if (inFrame >= outFrame) throw bad('inFrame must be before outFrame');
    return { inFrame, outFrame };
  }

  function defaultName(project, target) {
    const name = typeof project.name === 'string' && project.name.trim() !== '' ? project.name.trim() : '未命名專案';
    return `${name}${TARGET_SUFFIX[target]}`;
  }

  function folderOrThrow(folder) {
    try {
      return ensureFolder(folder);
    } catch (error) {
      throw bad(error.message);
    }
  }

  /** The checked render request of a body: what the job keeps, and what a retry starts again. */
  function readRequest(target, body) {
    if (!isObject(body)) throw bad('a render request needs a JSON object body');
    if (!isObject(body.project)) throw bad('a render request needs the project');
    const options = readOptions(body);
    const request = { target, project: body.project, options, inFrame: null, outFrame: null, clipId: null, requestedOutputPath: null, outputDirectory: null };
    if (target === 'timeline_range') Object.assign(request, readFrames(body));
    if (target === 'selected_clip') {
      if (typeof body.clipId !== 'string' || body.clipId === '') throw bad('a selected-clip render needs clipId');
      const clips = Array.isArray(body.project.clips) ? body.project.clips : [];
      if (!clips.some((clip) => isObject(clip) && clip.id === body.clipId)) throw bad(`找不到要輸出的片段：${body.clipId}`);
      request.clipId = body.clipId;
      if (!isAbsent(body.outputPath)) {
        if (typeof body.outputPath !== 'string' || !path.isAbsolute(body.outputPath)) throw bad('outputPath must be an absolute path');
        request.requestedOutputPath = body.outputPath;
      }
    }
    const pathFormat = request.requestedOutputPath ? path.extname(request.requestedOutputPath).slice(1).toLowerCase() : '';
    request.format = readFormat(body.format, RENDER_FORMATS.includes(pathFormat) ? pathFormat : 'mp4');
    request.options.fileName = safeFileName(body.fileName, defaultName(body.project, target));
    if (!isAbsent(body.outputDirectory)) request.outputDirectory = body.outputDirectory;
    return request;
  }

  /** The file a request writes, before the name check: its folder is made here. */
  function wantedOutputPath(request) {
    if (request.requestedOutputPath) {
      const wanted = path.resolve(request.requestedOutputPath);
      const folder = folderOrThrow(path.dirname(wanted));
      const extension = path.extname(wanted);
      // "clip.mov" for a mov render keeps its name; any other name gets the format's extension.
      const name = extension.slice(1).toLowerCase() === request.format ? path.basename(wanted, extension) : path.basename(wanted);
      return path.join(folder, `${safeFileName(name, request.options.fileName)}.${request.format}`);
    }
    const folder = folderOrThrow(request.outputDirectory ?? path.join(outputRoot, TARGET_FOLDER[request.target]));
    return path.join(folder, `${request.options.fileName}.${request.format}`);
  }

  // ---- jobs ----

  const reservedPaths = (except) =>
    new Set([...jobs.values()].filter((job) => job !== except && (job.status === 'queued' || job.status === 'running')).map((job) => job.outputPath));

  function view(job) {
    const { request: _request, controller: _controller, settled: _settled, cancelRequested: _cancelRequested, ...fields } = job;
    return fields;
  }

  function createJob(request) {
    counter += 1;
    const job = {
      id: `render_${Date.now().toString(36)}_${counter}`,
      status: 'queued',
      target: request.target,
      progress: 0,
      createdAt: new Date().toISOString(),
      startedAt: null,
      finishedAt: null,
      outputPath: null,
      error: null,
      gpuFallback: false,
      verification: null,
      renderOptions: { ...request.options, ...(request.outputDirectory ? { outputDirectory: request.outputDirectory } : {}) },
      renderFormat: request.format,
      clipId: request.clipId,
      requestedOutputPath: request.requestedOutputPath,
      inFrame: request.inFrame,
      outFrame: request.outFrame,
      request,
    };
    job.outputPath = uniqueFilePath(wantedOutputPath(request), reservedPaths(job));
    jobs.set(job.id, job);
    queue.push(job);
    log(`render job ${job.id} queued (${job.target}, ${job.renderFormat}) → ${job.outputPath}`);
    pump();
    return view(job);
  }

  function pump() {
    if (running || queue.length === 0) return;
    const job = queue.shift();
    running = job;
    job.settled = runJob(job).finally(() => {
      running = undefined;
      pump();
    });
  }

  function finish(job, status, fields = {}) {
    Object.assign(job, fields, { status, finishedAt: new Date().toISOString() });
    // A finished job keeps its request only while a retry may need it.
    if (status === 'succeeded') delete job.request;
    log(`render job ${job.id} ${status}${job.error ? `: ${job.error}` : ''}`);
  }

  async function runJob(job) {
    job.controller = new AbortController();
    Object.assign(job, { status: 'running', startedAt: new Date().toISOString(), progress: 0 });
    let workDir;
    try {
      const engine = await loadEngine();
      const tools = engine.findRenderTools(env);
      const missing = missingToolMessage(tools);
      if (missing) throw new Error(missing);
      // Another program may have taken the name while the job waited.
      job.outputPath = uniqueFilePath(job.outputPath, reservedPaths(job));
      fs.mkdirSync(workRoot, { recursive: true });
      workDir = fs.mkdtempSync(path.join(workRoot, `${job.id}-`));
      activeWorkDirs.add(workDir);
      if (job.controller.signal.aborted) throw new Error('cancelled before the render started');
      const { request } = job;
      const result = await engine.runExport(
        {
          project: request.project,
          target: request.target,
          ...(request.target === 'timeline_range' ? { inFrame: request.inFrame, outFrame: request.outFrame } : {}),
          ...(request.target === 'selected_clip' ? { clipId: request.clipId } : {}),
          format: request.format,
          options: request.options,
          outputPath: job.outputPath,
          workDir,
          tools,
          readyTextCard,
          ...(processAudio ? { processAudio } : {}),
          ...(builtinTextSound ? { builtinTextSound } : {}),
        },
        {
          onProgress: (percent) => {
            if (job.status === 'running' && Number.isFinite(percent)) job.progress = Math.min(100, Math.max(0, percent));
          },
          signal: job.controller.signal,
        },
      );
      const written = typeof result?.outputPath === 'string' ? result.outputPath : job.outputPath;
      if (!fs.existsSync(written)) throw new Error('輸出沒有產生檔案。');
      finish(job, 'succeeded', { progress: 100, outputPath: written, gpuFallback: result?.gpuFallback === true, verification: result?.verification ?? null });
    } catch (error) {
      if (job.cancelRequested) finish(job, 'cancelled');
      else finish(job, 'failed', { error: error instanceof Error && error.message ? error.message : '輸出失敗。' });
    } finally {
      delete job.controller;
      if (workDir) {
        fs.rmSync(workDir, { recursive: true, force: true });
        activeWorkDirs.delete(workDir);
      }
    }
  }

  function jobOrThrow(id) {
    const job = jobs.get(id);
    if (!job) throw new HttpError(404, `找不到這個輸出工作：${id}（輸出服務重新啟動後，之前的工作不會保留）`);
    return job;
  }

  async function cancel(job) {
    if (job.status === 'queued') {
      queue.splice(queue.indexOf(job), 1);
      job.cancelRequested = true;
      finish(job, 'cancelled');
    } else if (job.status === 'running') {
      job.cancelRequested = true;
      job.controller?.abort();
      let timer;
      await Promise.race([job.settled, new Promise((resolve) => (timer = setTimeout(resolve, CANCEL_WAIT_MS)))]);
      clearTimeout(timer);
    }
    return view(job);
  }

  // Whether a still is one of the scopes' rotating pictures: "frame-N.png" in the "scopes" folder of
  // the default output folder, where the scopes name them.
  function isScopePicture(file) {
    if (!SCOPE_PICTURE.test(path.basename(file))) return false;
    let scopes = path.join(outputRoot, 'scopes');
    try {
      scopes = fs.realpathSync(scopes);
    } catch {
      return false;
    }
    return path.dirname(file) === scopes;
  }

  async function still(body) {
    if (!isObject(body) || !isObject(body.project)) throw bad('a still request needs the project');
    if (!Number.isInteger(body.frame) || body.frame < 0) throw bad('frame must be a whole number of at least 0');
    if (!isAbsent(body.mode) && body.mode !== 'program' && body.mode !== 'source') throw bad('mode must be "program" or "source"');
    if (!isAbsent(body.clipId) && typeof body.clipId !== 'string') throw bad('clipId must be a text');
    if (typeof body.outputPath !== 'string' || !path.isAbsolute(body.outputPath)) throw bad('outputPath must be an absolute path');
    const extension = path.extname(body.outputPath).toLowerCase();
    if (!STILL_EXTENSIONS.includes(extension)) throw bad('outputPath must end in .png, .jpg or .jpeg');
    const folder = folderOrThrow(path.dirname(path.resolve(body.outputPath)));
    const stem = safeFileName(path.basename(body.outputPath, path.extname(body.outputPath)), 'frame');
    const wanted = path.join(folder, `${stem}${path.extname(body.outputPath)}`);
    // The scopes rotate over a few fixed names in the service's own folder and replace them there;
    // any other still takes the first free name, so a file of the same name is never overwritten.
    const replace = isScopePicture(wanted);
    const outputPath = replace ? wanted : uniqueFilePath(wanted, reservedPaths());
    const engine = await engineOrThrow();
    const tools = engine.findRenderTools(env);
    const missing = missingToolMessage(tools);
    if (missing) throw new HttpError(503, missing);
    fs.mkdirSync(workRoot, { recursive: true });
    const workDir = fs.mkdtempSync(path.join(workRoot, 'still-'));
    activeWorkDirs.add(workDir);
    try {
      const request = {
        project: body.project,
        frame: body.frame,
        outputPath,
        replace,
        ...(body.mode ? { mode: body.mode } : {}),
        ...(body.clipId ? { clipId: body.clipId } : {}),
      };
      return await engine.renderStillFrame(request, tools, workDir);
    } catch (error) {
      throw new HttpError(500, error instanceof Error && error.message ? error.message : '截圖失敗。');
    } finally {
      fs.rmSync(workDir, { recursive: true, force: true });
      activeWorkDirs.delete(workDir);
    }
  }

  // A render request is refused with 503 before any check when the engine cannot be loaded.
  const startRender =
    (target) =>
    async ({ body }) => {
      await engineOrThrow();
      return createJob(readRequest(target, body));
    };

  const endpoints = [
    { method: 'GET', path: SERVICE_ROUTES.renderStatus, handle: () => status() },
    { method: 'POST', path: SERVICE_ROUTES.renderFull, handle: startRender('full_timeline') },
    { method: 'POST', path: SERVICE_ROUTES.renderRange, handle: startRender('timeline_range') },
    { method: 'POST', path: SERVICE_ROUTES.renderSelected, handle: startRender('selected_clip') },
    { method: 'POST', path: SERVICE_ROUTES.renderStill, handle: ({ body }) => still(body) },
    {
      method: 'GET',
      path: SERVICE_ROUTES.renderJobs,
      handle: () => ({ jobs: [...jobs.values()].reverse().map(view) }),
    },
    { method: 'GET', path: SERVICE_ROUTES.renderJob, handle: ({ params }) => view(jobOrThrow(params.id)) },
    { method: 'POST', path: SERVICE_ROUTES.renderJobCancel, handle: ({ params }) => cancel(jobOrThrow(params.id)) },
    {
      method: 'POST',
      path: SERVICE_ROUTES.renderJobRetry,
      handle: async ({ params }) => {
        const job = jobOrThrow(params.id);
        if ((job.status !== 'failed' && job.status !== 'cancelled') || !job.request) throw new HttpError(409, '只有失敗或已取消的輸出可以重試。');
        await engineOrThrow();
        return createJob(job.request);
      },
    },
  ];
  // Ends every render before the service exits: queued jobs are cancelled and the running one is
  // aborted (its programs killed, its partial file removed), waiting at most `waitMs` for it.
  endpoints.cancelAll = async (waitMs = 5000) => {
    for (const job of [...queue]) await cancel(job);
    if (!running) return;
    running.cancelRequested = true;
    running.controller?.abort();
    let timer;
    await Promise.race([running.settled, new Promise((resolve) => (timer = setTimeout(resolve, waitMs)))]);
    clearTimeout(timer);
  };
  return endpoints;
}
