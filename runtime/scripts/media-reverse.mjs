// Reversed copies of media for the local render service: POST /media/reverse {sourcePath, startSeconds,
// durationSeconds, outputDirectory, projectRoot?, hasVideo, hasAudio} answers {ok, outputPath}. The range
// is cut into short segments, each reversed on its own (FFmpeg's reverse filters hold every frame of
// their input), and the reversed segments are joined last to first, so memory stays bounded for long
// clips. The file is written only inside the project folder or the service's own output root, under a
// new name that never replaces an existing file.

import fs from 'node:fs';
import path from 'node:path';
import { localFile, runTool } from './media-endpoints.mjs';
import { ensureFolder, placeWithoutReplacing, renderOutputRoot, safeFileName, uniqueFilePath } from './output-paths.mjs';
import { SERVICE_ROUTES } from './service-routes.mjs';

/** Seconds of media reversed at a time. */
export const REVERSE_SEGMENT_SECONDS = 2;

/** The segments of a range, in source order: [start, length] pairs of at most `segment` seconds. */
export function reverseSegments(start, duration, segment = REVERSE_SEGMENT_SECONDS) {
  const pieces = [];
  for (let offset = 0; offset < duration - 1e-6; offset += segment) pieces.push([start + offset, Math.min(segment, duration - offset)]);
  return pieces;
}

const inside = (folder, root) => {
  const relative = path.relative(root, folder);
  return relative === '' || (!relative.startsWith('..') && !path.isAbsolute(relative));
};

/**
 * Where a reversed or spoken file may go: the asked folder when it lies inside the project folder or
 * the service's output root (both made canonical), else `<output root>/<fallbackName>`.
 */
export function allowedOutputFolder(HttpError, asked, projectRoot, fallbackName, env = process.env) {
  const root = renderOutputRoot(env);
  const roots = [root];
  if (typeof projectRoot === 'string' && path.isAbsolute(projectRoot) && fs.existsSync(projectRoot)) roots.push(fs.realpathSync(projectRoot));
  if (fs.existsSync(root)) roots[0] = fs.realpathSync(root);
  if (typeof asked === 'string' && path.isAbsolute(asked)) {
    // The nearest existing ancestor decides where the folder really is (links included).
    let probe = path.resolve(asked);
    const rest = [];
    while (!fs.existsSync(probe) && path.dirname(probe) !== probe) {
      rest.unshift(path.basename(probe));
      probe = path.dirname(probe);
    }
    const real = path.join(fs.realpathSync(probe), ...rest);
    if (roots.some((allowed) => inside(real, allowed))) return ensureWritable(HttpError, real);
  }
  return ensureWritable(HttpError, path.join(root, fallbackName));
}

function ensureWritable(HttpError, folder) {
  try {
    return ensureFolder(folder);
  } catch (error) {
    throw new HttpError(400, error.message);
  }
}

export function reverseEndpoints({ HttpError, tools = { ffmpeg: 'ffmpeg' }, env = process.env }) {
  async function reverse(body) {
    const { file } = localFile(HttpError, body?.sourcePath);
    const start = Number.isFinite(body?.startSeconds) && body.startSeconds > 0 ? body.startSeconds : 0;
    const duration = Number.isFinite(body?.durationSeconds) && body.durationSeconds > 0 ? body.durationSeconds : NaN;
    if (!Number.isFinite(duration)) throw new HttpError(400, '倒放需要片段長度。');
    const hasVideo = body?.hasVideo !== false;
    const hasAudio = body?.hasAudio === true;
    if (!hasVideo && !hasAudio) throw new HttpError(400, '這個素材沒有畫面也沒有聲音，不能倒放。');
    const folder = allowedOutputFolder(HttpError, body?.outputDirectory, body?.projectRoot, '倒放', env);
    const stem = safeFileName(`${path.basename(file, path.extname(file))}_倒放`, '倒放');
    const extension = hasVideo ? '.mp4' : '.m4a';
    const work = fs.mkdtempSync(path.join(folder, '.reverse-'));
    try {
      const segments = reverseSegments(start, duration);
      const parts = [];
      for (const [index, [from, length]] of segments.entries()) {
        const part = path.join(work, `part${String(index).padStart(5, '0')}${extension}`);
        const args = ['-hide_banner', '-nostdin', '-v', 'error', '-y', '-ss', String(from), '-t', String(length), '-i', `file:${file}`];
        if (hasVideo) args.push('-vf', 'reverse', '-c:v', 'libx264', '-preset', 'veryfast', '-crf', '18', '-pix_fmt', 'yuv420p');
        else args.push('-vn');
        if (hasAudio) args.push('-af', 'areverse', '-c:a', 'aac', '-b:a', '192k');
        else args.push('-an');
        args.push(part);
        const run = await runTool(tools.ffmpeg, args);
        if (run.code !== 0) throw new HttpError(500, `倒放失敗：${run.stderr.trim().split('\n').at(-1) ?? ''}`);
        parts.push(part);
      }
      // Last segment first: the joined file plays the range backwards.
      const list = path.join(work, 'list.txt');
      fs.writeFileSync(
        list,
        parts
          .reverse()
          .map((part) => `file '${part.replace(/'/g, "'\\''")}'`)
          .join('\n'),
      );
      const joined = path.join(work, `joined${extension}`);
      const run = await runTool(tools.ffmpeg, [
        '-hide_banner',
        '-nostdin',
        '-v',
        'error',
        '-y',
        '-f',
        'concat',
        '-safe',
        '0',
        '-i',
        list,
        '-c',
        'copy',
        '-movflags',
        '+faststart',
        joined,
      ]);
      if (run.code !== 0) throw new HttpError(500, `倒放失敗：${run.stderr.trim().split('\n').at(-1) ?? ''}`);
      const outputPath = placeWithoutReplacing(joined, uniqueFilePath(path.join(folder, `${stem}${extension}`)));
      return { ok: true, outputPath };
    } finally {
      fs.rmSync(work, { recursive: true, force: true });
    }
  }

  return [{ method: 'POST', path: SERVICE_ROUTES.mediaReverse, handle: ({ body }) => reverse(body) }];
}
