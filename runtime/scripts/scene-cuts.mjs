// Scene cuts of the local render service: GET /media/scene-cuts?path=&start=&end= answers {cuts}, the
// source times (seconds) where the picture of a local video jumps to another shot between start and
// end. FFmpeg's scene-change detector reads the range at a small width; its log gives the cuts. The
// path must be absolute and names a regular file once made canonical; FFmpeg runs with an argument
// list and reads the file only as a file.

import { localFile, runTool } from './media-endpoints.mjs';
import { SERVICE_ROUTES } from './service-routes.mjs';

/** The detector's threshold (its score is 0..100). */
export const SCENE_THRESHOLD = 10;
/** The longest range one request analyses, in seconds: the longest tracking run. */
export const LONGEST_SCENE_RANGE_SECONDS = 180;

const DETECTOR_LINE = /lavfi\.scd\.time:\s*(-?\d+(?:\.\d+)?)/;

/** The times (seconds from the range start) of the detector's log lines, in log order. */
export function parseSceneCutLog(log) {
  const times = [];
  for (const line of String(log).split('\n')) {
    const match = DETECTOR_LINE.exec(line);
    if (!match) continue;
    const time = Number(match[1]);
    if (Number.isFinite(time) && time >= 0) times.push(time);
  }
  return times;
}

function secondsParam(HttpError, url, name) {
  const text = url.searchParams.get(name);
  const value = text === null || text.trim() === '' ? Number.NaN : Number(text);
  if (!Number.isFinite(value) || value < 0) throw new HttpError(400, `${name} 必須是不小於 0 的秒數。`);
  return value;
}

export function sceneCutEndpoints({ HttpError, tools = { ffmpeg: 'ffmpeg' } }) {
  async function sceneCuts(url) {
    const { file } = localFile(HttpError, url.searchParams.get('path'));
    const start = secondsParam(HttpError, url, 'start');
    const end = secondsParam(HttpError, url, 'end');
    if (!(end > start)) throw new HttpError(400, 'end 必須大於 start。');
    const length = Math.min(end - start, LONGEST_SCENE_RANGE_SECONDS);
    const filter = `scale=320:-2:flags=bilinear,format=yuv420p,scdet=threshold=${SCENE_THRESHOLD.toFixed(3)}:sc_pass=1,metadata=mode=print`;
    const args = ['-hide_banner', '-nostdin', '-ss', start.toFixed(6), '-i', `file:${file}`, '-t', length.toFixed(6)];
    args.push('-an', '-sn', '-dn', '-vf', filter, '-f', 'null', '-');
    const run = await runTool(tools.ffmpeg, args);
    if (run.code !== 0) {
      const detail = run.stderr.trim().split('\n').pop()?.trim().slice(0, 240) || 'FFmpeg 沒有回傳可讀錯誤';
      throw new HttpError(422, `影片剪接點分析失敗：${detail}`);
    }
    const cuts = parseSceneCutLog(run.stderr).map((time) => Math.round((start + time) * 10000) / 10000);
    return { cuts };
  }

  return [{ method: 'GET', path: SERVICE_ROUTES.mediaSceneCuts, handle: ({ url }) => sceneCuts(url) }];
}
