// Person matte jobs of the local render service: POST /media/person-matte {path, outputPath, start,
// duration, quality} starts a job that runs the project's matte program (people found per frame,
// refined by GrabCut, smoothed, written as a gray movie); GET /media/person-matte/{id} answers the
// job {id, status, progress, outputPath, error}. The source must be an absolute path to a regular
// file. The output path comes from a document a user may open from anywhere, so it is held to the
// one place mattes belong: an absolute ".mov" file directly inside a folder named "mattes" (the
// project cache's), no ".." anywhere; the program writes a temporary sibling, and the finished matte
// is linked into place only when nothing is there yet, so no other file is ever replaced.

import { spawn } from 'node:child_process';
import { randomUUID } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { localFile } from './media-endpoints.mjs';
import { SERVICE_ROUTES } from './service-routes.mjs';

const PROGRAM = 'korvel-person-matte';

function isExecutable(file) {
  try {
    fs.accessSync(file, fs.constants.X_OK);
    return fs.statSync(file).isFile();
  } catch {
    return false;
  }
}

/** The matte program: KORVEL_PERSON_MATTE, else beside this build's render program or in KORVEL_BUILD_DIR, else on PATH. */
export function findMatteProgram(env = process.env) {
  const candidates = [];
  if (env.KORVEL_PERSON_MATTE) candidates.push(env.KORVEL_PERSON_MATTE);
  if (env.KORVEL_NATIVE_RENDER) candidates.push(path.resolve(path.dirname(env.KORVEL_NATIVE_RENDER), '..', 'tools', 'personmatte', PROGRAM));
  if (env.KORVEL_BUILD_DIR) candidates.push(path.resolve(env.KORVEL_BUILD_DIR, 'tools', 'personmatte', PROGRAM));
  for (const folder of (env.PATH ?? '').split(':').filter(Boolean)) candidates.push(path.join(folder, PROGRAM));
  return candidates.find(isExecutable) ?? PROGRAM;
}

/** The output path when it may be written: absolute, ".mov", inside a "mattes" folder, no "..". Throws 400 otherwise. */
export function matteOutputPath(HttpError, wanted) {
  if (typeof wanted !== 'string' || wanted === '' || wanted.includes('\0')) throw new HttpError(400, '需要遮罩的輸出路徑（outputPath）。');
  if (!path.isAbsolute(wanted) || wanted.split('/').includes('..')) throw new HttpError(400, `遮罩路徑必須是完整路徑，不能有「..」：${wanted}`);
  if (path.extname(wanted).toLowerCase() !== '.mov') throw new HttpError(400, `遮罩檔必須是 .mov：${wanted}`);
  if (path.basename(path.dirname(wanted)) !== 'mattes') throw new HttpError(400, `遮罩只能放在專案快取的 mattes 資料夾：${wanted}`);
  return path.normalize(wanted);
}

function secondsOf(HttpError, value, name, fallback) {
  if (value === undefined) return fallback;
  if (typeof value !== 'number' || !Number.isFinite(value) || value < 0) throw new HttpError(400, `${name} 必須是不小於 0 的秒數。`);
  return value;
}

export function personMatteEndpoints({ HttpError, env = process.env, program }) {
  const jobs = new Map();
  const view = (job) => ({ id: job.id, status: job.status, progress: job.progress, outputPath: job.outputPath, error: job.error });

  function run(job, args, temporary) {
    const child = spawn(program ?? findMatteProgram(env), args, { stdio: ['ignore', 'pipe', 'pipe'] });
    const errors = [];
    let pending = '';
    child.stdout.on('data', (chunk) => {
      pending += chunk.toString('utf8');
      const lines = pending.split('\n');
      pending = lines.pop() ?? '';
      for (const line of lines) {
        const match = /^progress (\d+(?:\.\d+)?)$/.exec(line.trim());
        if (match) job.progress = Math.min(1, Number(match[1]));
      }
    });
    child.stderr.on('data', (chunk) => errors.push(chunk));
    const fail = (message) => {
      fs.rmSync(temporary, { force: true });
      job.status = 'failed';
      job.error = message;
    };
    child.on('error', (error) => fail(`人物去背程式無法執行：${error.message}`));
    child.on('close', (code) => {
      if (job.status === 'failed') return;
      if (code !== 0) {
        fail(Buffer.concat(errors).toString('utf8').trim().split('\n').at(-1) || `人物去背程式失敗（${code}）`);
        return;
      }
      try {
        // link() refuses an existing name: a file that appeared meanwhile is never replaced.
        fs.linkSync(temporary, job.outputPath);
        fs.rmSync(temporary, { force: true });
        job.progress = 1;
        job.status = 'succeeded';
      } catch (error) {
        fail(error?.code === 'EEXIST' ? `遮罩檔已經存在，不會覆蓋：${job.outputPath}` : `遮罩存不進去：${error.message}`);
      }
    });
  }

  function start(body) {
    const { file } = localFile(HttpError, body?.path);
    const outputPath = matteOutputPath(HttpError, body?.outputPath);
    const startSeconds = secondsOf(HttpError, body?.start, 'start', 0);
    const duration = secondsOf(HttpError, body?.duration, 'duration', 0);
    fs.mkdirSync(path.dirname(outputPath), { recursive: true });
    // The folder as it really is: a link may not lead the matte out of a "mattes" folder.
    const folder = fs.realpathSync(path.dirname(outputPath));
    if (path.basename(folder) !== 'mattes') throw new HttpError(400, `遮罩只能放在專案快取的 mattes 資料夾：${outputPath}`);
    const target = path.join(folder, path.basename(outputPath));
    if (fs.existsSync(target)) throw new HttpError(409, `遮罩檔已經存在，不會覆蓋：${outputPath}`);
    const id = `matte_${randomUUID()}`;
    const temporary = path.join(folder, `.${path.basename(outputPath, '.mov')}.${id}.partial.mov`);
    const job = { id, status: 'running', progress: 0, outputPath: target, error: undefined };
    jobs.set(id, job);
    run(job, ['--input', file, '--output', temporary, '--start', String(startSeconds), '--duration', String(duration)], temporary);
    return view(job);
  }

  return [
    { method: 'POST', path: SERVICE_ROUTES.mediaPersonMatte, handle: ({ body }) => start(body) },
    {
      method: 'GET',
      path: SERVICE_ROUTES.mediaPersonMatteJob,
      handle: ({ params }) => {
        const job = jobs.get(params?.id);
        if (!job) throw new HttpError(404, `找不到這個去背工作：${params?.id}`);
        return view(job);
      },
    },
  ];
}
