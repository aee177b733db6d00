// Media endpoints of the local render service: a local file's bytes for the pages' players
// (GET/HEAD /media?path=, with single byte ranges) and the asset fields of a media file read with
// ffprobe (POST /media/probe). A path from a request is used only when it is absolute; it is made
// canonical (links resolved) and must name a regular file. The FFmpeg tools run as child processes
// with argument lists, never through a shell.

import { spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { SERVICE_ROUTES } from './service-routes.mjs';

const CONTENT_TYPES = {
  '.mp4': 'video/mp4',
  '.m4v': 'video/mp4',
  '.mov': 'video/quicktime',
  '.webm': 'video/webm',
  '.mkv': 'video/x-matroska',
  '.avi': 'video/x-msvideo',
  '.gif': 'image/gif',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.jpeg': 'image/jpeg',
  '.webp': 'image/webp',
  '.bmp': 'image/bmp',
  '.tif': 'image/tiff',
  '.tiff': 'image/tiff',
  '.heic': 'image/heic',
  '.svg': 'image/svg+xml',
  '.mp3': 'audio/mpeg',
  '.m4a': 'audio/mp4',
  '.aac': 'audio/aac',
  '.wav': 'audio/wav',
  '.flac': 'audio/flac',
  '.ogg': 'audio/ogg',
  '.opus': 'audio/ogg',
  '.json': 'application/json',
  '.kvcut': 'application/json',
  '.srt': 'text/plain; charset=utf-8',
  '.txt': 'text/plain; charset=utf-8',
  '.cube': 'text/plain; charset=utf-8',
};

export const IMAGE_EXTENSIONS = new Set(['.png', '.jpg', '.jpeg', '.webp', '.heic', '.tif', '.tiff', '.bmp']);
const IMAGE_SECONDS = 5;
// The highest frame rate a movie may claim; a file that says more cannot be placed on a timeline.
export const MAX_FRAME_RATE = 1000;
const TOOL_TIMEOUT_MS = 60_000;

export function contentTypeFor(file) {
  return CONTENT_TYPES[path.extname(file).toLowerCase()] ?? 'application/octet-stream';
}

/**
 * The canonical path of an existing regular file named by a request. Throws an HttpError: 400 for a
 * missing or relative path or one that is not a file, 404 when nothing is there.
 */
export function localFile(HttpError, wanted) {
  if (typeof wanted !== 'string' || wanted === '') throw new HttpError(400, '需要檔案路徑。');
  if (wanted.includes('\0') || !path.isAbsolute(wanted)) throw new HttpError(400, `檔案路徑必須是完整路徑：${wanted}`);
  let canonical;
  try {
    canonical = fs.realpathSync(wanted);
  } catch {
    throw new HttpError(404, `找不到這個檔案：${wanted}`);
  }
  let stat;
  try {
    stat = fs.statSync(canonical);
  } catch {
    throw new HttpError(404, `找不到這個檔案：${wanted}`);
  }
  if (!stat.isFile()) throw new HttpError(400, `這不是檔案：${wanted}`);
  return { file: canonical, size: stat.size };
}

/**
 * The byte range a Range header asks for within a file of `size` bytes: {start, end} (inclusive),
 * 'unsatisfiable', or nothing when the whole file is to be sent (no header, several ranges, or a
 * header that is not a byte range, which HTTP says to ignore).
 */
export function byteRange(header, size) {
  if (typeof header !== 'string') return undefined;
  const match = /^\s*bytes\s*=\s*(\d*)\s*-\s*(\d*)\s*$/i.exec(header);
  if (!match || (match[1] === '' && match[2] === '')) return undefined;
  if (match[1] === '') {
    const suffix = Number(match[2]);
    if (suffix === 0 || size === 0) return 'unsatisfiable';
    return { start: Math.max(0, size - suffix), end: size - 1 };
  }
  const start = Number(match[1]);
  const end = match[2] === '' ? size - 1 : Math.min(Number(match[2]), size - 1);
  if (start >= size || end < start) return 'unsatisfiable';
  return { start, end };
}

/**
 * Answers a GET or HEAD for the `size`-byte `file`: the whole file, or the one byte range the
 * request's Range header asks for (206), or 416 for a range the file does not have.
 */
export function sendFile({ req, res, cors }, file, size) {
  const range = byteRange(req.headers.range, size);
  const headers = {
    ...cors,
    'Accept-Ranges': 'bytes',
    'Cache-Control': 'no-cache',
    'Access-Control-Expose-Headers': 'Accept-Ranges, Content-Length, Content-Range',
  };
  if (range === 'unsatisfiable') {
    res.writeHead(416, { ...headers, 'Content-Range': `bytes */${size}`, 'Content-Type': 'application/json; charset=utf-8' });
    return res.end(req.method === 'HEAD' ? undefined : JSON.stringify({ error: `requested range not satisfiable (file size ${size})` }));
  }
  const { start, end } = range ?? { start: 0, end: size - 1 };
  const length = size === 0 ? 0 : end - start + 1;
  res.writeHead(range ? 206 : 200, {
    ...headers,
    'Content-Type': contentTypeFor(file),
    'Content-Length': length,
    ...(range ? { 'Content-Range': `bytes ${start}-${end}/${size}` } : {}),
  });
  if (req.method === 'HEAD' || length === 0) return res.end();
  const stream = fs.createReadStream(file, { start, end });
  stream.on('error', () => res.destroy());
  res.on('close', () => stream.destroy());
  stream.pipe(res);
}

/** Runs a program with an argument list; answers {code, stdout, stderr}. Rejects when it cannot start. */
export function runTool(program, args, { timeoutMs = TOOL_TIMEOUT_MS } = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn(program, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    const out = [];
    const err = [];
    const timer = setTimeout(() => child.kill('SIGKILL'), timeoutMs);
    child.stdout.on('data', (chunk) => out.push(chunk));
    child.stderr.on('data', (chunk) => err.push(chunk));
    child.on('error', (error) => {
      clearTimeout(timer);
      reject(error);
    });
    child.on('close', (code, signal) => {
      clearTimeout(timer);
      resolve({ code: code ?? (signal ? 128 : 1), stdout: Buffer.concat(out).toString('utf8'), stderr: Buffer.concat(err).toString('utf8') });
    });
  });
}

// The argument that names a local file to the FFmpeg tools, so a name that starts with "-" or looks
// like a protocol is only ever read as a file.
const fileArgument = (file) => `file:${file}`;

function parseRate(text) {
  if (typeof text !== 'string') return undefined;
  const [numerator, denominator] = text.split('/').map(Number);
  const rate = numerator / denominator;
  return Number.isFinite(rate) && rate > 0 ? rate : undefined;
}

const count = (value) => {
  const number = typeof value === 'string' && /^\+?\d+$/.test(value) ? Number(value) : value;
  return Number.isInteger(number) && number >= 0 ? number : null;
};
const seconds = (value) => {
  const number = typeof value === 'string' && value.trim() !== '' ? Number(value) : value;
  return typeof number === 'number' && Number.isFinite(number) ? number : undefined;
};
const framesAt = (fps, duration) => Math.max(1, Math.round(fps * duration));

/** The small record an asset keeps for one ffprobe audio stream. */
export function audioStreamInfo(stream) {
  return {
    index: count(stream.index) ?? 0,
    codecName: typeof stream.codec_name === 'string' ? stream.codec_name : null,
    sampleRate: count(stream.sample_rate),
    channels: count(stream.channels),
    channelLayout: typeof stream.channel_layout === 'string' ? stream.channel_layout : null,
    bitRate: count(stream.bit_rate),
  };
}

/**
 * The asset fields of a file from ffprobe's JSON answer at the project frame rate: the kind ("video",
 * "audio", "image"), lengths, frame rate, size, codecs and audio streams. Throws an Error with a
 * user-facing message when the file holds neither pictures nor sound, when ffprobe could not read its
 * picture size (it answers 0 × 0 for a picture too large to decode; `stderr` says why), or when a
 * movie claims a frame rate above 1000 fps.
 */
export function assetFieldsFromProbe(file, reply, fps, stderr = '') {
  const streams = Array.isArray(reply?.streams) ? reply.streams : [];
  const format = reply?.format ?? {};
  const video = streams.find((stream) => stream?.codec_type === 'video');
  const audioStreams = streams.filter((stream) => stream?.codec_type === 'audio').map(audioStreamInfo);
  const imageExtension = IMAGE_EXTENSIONS.has(path.extname(file).toLowerCase());
  if (!video && audioStreams.length === 0 && !imageExtension) throw new Error(`這個檔案不是影片、聲音或圖片：${path.basename(file)}`);
  const kind = imageExtension ? 'image' : video ? 'video' : 'audio';
  let durationSeconds = seconds(video?.duration) ?? seconds(format.duration) ?? 0;
  let durationFrames = durationSeconds > 0 ? framesAt(fps, durationSeconds) : 0;
  if (kind === 'image') {
    durationSeconds = IMAGE_SECONDS;
    durationFrames = framesAt(fps, IMAGE_SECONDS);
  }
  const rate = kind === 'video' ? (parseRate(video?.avg_frame_rate) ?? parseRate(video?.r_frame_rate)) : undefined;
  if (rate !== undefined && rate > MAX_FRAME_RATE) throw new Error(`素材的影格率不合理：${rate} fps（最多 ${MAX_FRAME_RATE} fps）`);
  const width = video ? count(video.width) : null;
  const height = video ? count(video.height) : null;
  if (width === 0 || height === 0) throw new Error(`讀不出素材的畫面大小：${stderr.trim() || `ffprobe 回報 ${width ?? 0} × ${height ?? 0}`}`);
  return {
    type: kind,
    durationFrames,
    durationSeconds,
    fps: rate ?? fps,
    width,
    height,
    audioStreams,
    containerFormat: typeof format.format_name === 'string' ? format.format_name : null,
    videoCodec: video && typeof video.codec_name === 'string' ? video.codec_name : null,
  };
}

/** A level in dB ("-6.02", "-inf") as a linear level 0..1. */
function dbToLinear(text) {
  const trimmed = text.trim();
  if (trimmed.toLowerCase().startsWith('-inf')) return 0;
  const decibels = Number.parseFloat(trimmed);
  return Number.isFinite(decibels) ? Math.min(10 ** (decibels / 20), 1) : null;
}

/** Peak and RMS levels of the first one or two channels from the astats filter's report. */
export function channelStatsFromAstats(report, channels) {
  const used = Math.min(Math.max(channels ?? 1, 1), 2);
  const peak = [null, null];
  const rms = [null, null];
  let channel;
  for (const line of report.split('\n')) {
    const channelAt = line.indexOf('Channel:');
    if (channelAt >= 0) {
      channel = Number.parseInt(line.slice(channelAt + 8), 10);
      continue;
    }
    if (channel !== 1 && channel !== 2) continue;
    const peakAt = line.indexOf('Peak level dB:');
    const rmsAt = line.indexOf('RMS level dB:');
    if (peakAt >= 0 && peak[channel - 1] === null) peak[channel - 1] = dbToLinear(line.slice(peakAt + 14));
    if (rmsAt >= 0 && rms[channel - 1] === null) rms[channel - 1] = dbToLinear(line.slice(rmsAt + 13));
  }
  const right = used === 1 ? 0 : 1;
  return { channels: used, leftPeak: peak[0], rightPeak: peak[right], leftRms: rms[0], rightRms: rms[right] };
}

/**
 * The media endpoints. `tools` names ffmpeg and ffprobe; `cacheRoot` holds the thumbnails and
 * waveforms that probing makes, named after the file's path, size and change time.
 */
export function mediaEndpoints({ HttpError, tools = { ffmpeg: 'ffmpeg', ffprobe: 'ffprobe' }, cacheRoot }) {
  async function pictureOf(file, kind, stat) {
    const key = createHash('sha256').update(`${file}\0${stat.size}\0${stat.mtimeMs}`).digest('hex').slice(0, 24);
    const folder = path.join(cacheRoot, kind === 'audio' ? 'waveforms' : 'thumbnails');
    const target = path.join(folder, `${key}.${kind === 'audio' ? 'png' : 'jpg'}`);
    if (fs.existsSync(target)) return target;
    fs.mkdirSync(folder, { recursive: true });
    const partial = `${target}.${process.pid}.partial${path.extname(target)}`;
    const picture =
      kind === 'audio'
        ? ['-filter_complex', 'aformat=channel_layouts=mono,showwavespic=s=640x120:colors=#4DD6B4', '-frames:v', '1']
        : ['-vf', 'scale=320:-2', '-frames:v', '1', '-q:v', '4'];
    const args = [
      '-hide_banner',
      '-nostdin',
      '-loglevel',
      'error',
      '-y',
      ...(kind === 'video' ? ['-ss', '0.5'] : []),
      '-i',
      fileArgument(file),
      ...picture,
      '-f',
      'image2',
      partial,
    ];
    try {
      const run = await runTool(tools.ffmpeg, args);
      // A clip shorter than the seek point gives no frame: take the first one instead.
      if ((run.code !== 0 || !fs.existsSync(partial)) && kind === 'video') {
        const again = await runTool(
          tools.ffmpeg,
          args.filter((arg, i) => arg !== '-ss' && args[i - 1] !== '-ss'),
        );
        if (again.code !== 0) return null;
      } else if (run.code !== 0) {
        return null;
      }
      if (!fs.existsSync(partial)) return null;
      fs.renameSync(partial, target);
      return target;
    } catch {
      return null;
    } finally {
      fs.rmSync(partial, { force: true });
    }
  }

  async function channelStats(file, stream) {
    const args = [
      '-hide_banner',
      '-nostdin',
      '-i',
      fileArgument(file),
      '-map',
      '0:a:0',
      '-vn',
      '-sn',
      '-dn',
      '-t',
      '12',
      '-af',
      'astats=metadata=1:reset=0',
      '-f',
      'null',
      '-',
    ];
    try {
      const run = await runTool(tools.ffmpeg, args);
      return run.code === 0 ? channelStatsFromAstats(`${run.stdout}\n${run.stderr}`, stream.channels) : null;
    } catch {
      return null;
    }
  }

  async function probe(body) {
    const { file, size } = localFile(HttpError, body?.path);
    const fps = typeof body?.fps === 'number' && Number.isFinite(body.fps) && body.fps > 0 ? body.fps : 30;
    let run;
    try {
      run = await runTool(tools.ffprobe, ['-v', 'error', '-print_format', 'json', '-show_format', '-show_streams', fileArgument(file)]);
    } catch (error) {
      throw new HttpError(500, `無法啟動 ffprobe 分析素材：${error.message}`);
    }
    if (run.code !== 0) throw new HttpError(422, `ffprobe 無法分析素材：${run.stderr.trim() || `exit ${run.code}`}`);
    let fields;
    try {
      fields = assetFieldsFromProbe(file, JSON.parse(run.stdout), fps, run.stderr);
    } catch (error) {
      throw new HttpError(422, error instanceof SyntaxError ? `failed to parse ffprobe output: ${error.message}` : error.message);
    }
    const stat = fs.statSync(file);
    const picture = await pictureOf(file, fields.type, stat);
    const { type: _type, ...asset } = fields;
    return {
      path: file,
      sourcePath: file,
      ...asset,
      audioChannelStats: fields.audioStreams.length > 0 ? await channelStats(file, fields.audioStreams[0]) : null,
      thumbnailPath: picture,
      waveformPath: fields.type === 'audio' ? picture : null,
      fileSizeBytes: size,
    };
  }

  function serveFile({ req, res, url, cors }) {
    const { file, size } = localFile(HttpError, url.searchParams.get('path'));
    sendFile({ req, res, cors }, file, size);
  }

  return [
    { method: 'GET', path: SERVICE_ROUTES.media, raw: true, handle: serveFile },
    { method: 'HEAD', path: SERVICE_ROUTES.media, raw: true, handle: serveFile },
    { method: 'POST', path: SERVICE_ROUTES.mediaProbe, handle: ({ body }) => probe(body) },
  ];
}
