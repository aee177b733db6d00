// The plug-in preview cache and the colour lookup tables of the local render service.
//
// Plug-in previews: the editor names the source chunks of clips whose exec effect plug-ins the
// compositor cannot run (nearest the playhead first); the service renders them one at a time in that
// order — decoded by FFmpeg, sent through the clip's plug-ins in order by the render tool (neighbour
// frames included), encoded as ProRes 4444 so alpha stays — into its own cache folder, and reports
// each chunk's state. A chunk is named by a hash of what it shows, so an unchanged chunk is reused.
//
// LUTs: the ".cube" files of the user's effect folder ("_luts"), which the compositor reads by name;
// an import copies a file there under a name no other cube has.
//
// Only absolute paths of regular files are read; files are written only in the service's folders.

import { createHash } from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { uniqueFilePath } from './output-paths.mjs';
import { SERVICE_ROUTES } from './service-routes.mjs';

const MAX_ITEMS = 500;
const MAX_SIDE = 8192;
const MAX_CUBE_BYTES = 64 * 1024 * 1024;
const PLUGIN_ID = /^[A-Za-z0-9][A-Za-z0-9._-]*$/;

const isObject = (value) => typeof value === 'object' && value !== null && !Array.isArray(value);
const finite = (value) => typeof value === 'number' && Number.isFinite(value);

function isRegularFile(file) {
  try {
    return fs.statSync(file).isFile();
  } catch {
    return false;
  }
}

/** The chunks of a sync request that can be rendered, with their keys; anything else is left out. */
export function previewItems(items) {
  if (!Array.isArray(items)) return [];
  const out = [];
  for (const item of items.slice(0, MAX_ITEMS)) {
    if (!isObject(item) || typeof item.clipId !== 'string' || item.clipId === '') continue;
    const { width, height, fps, rangeStart, rangeEnd } = item;
    if (!Number.isInteger(width) || !Number.isInteger(height) || width < 16 || height < 16 || width > MAX_SIDE || height > MAX_SIDE) continue;
    if (!finite(fps) || fps <= 0 || fps > 240 || !finite(rangeStart) || !finite(rangeEnd) || rangeStart < 0 || rangeEnd <= rangeStart) continue;
    if (typeof item.assetPath !== 'string' || item.assetPath.includes('\0')) continue;
    const effects = (Array.isArray(item.effects) ? item.effects : [])
      .filter((effect) => isObject(effect) && typeof effect.pluginId === 'string' && PLUGIN_ID.test(effect.pluginId))
      .map((effect) => ({ pluginId: effect.pluginId, params: isObject(effect.params) ? effect.params : {} }));
    const chunk = { assetPath: item.assetPath, width, height, fps, rangeStart, rangeEnd, effects };
    const key = `pp-${createHash('sha256').update(JSON.stringify(chunk)).digest('hex').slice(0, 24)}`;
    out.push({
      clipId: item.clipId,
      key,
      chunk,
      ...(typeof item.analysisError === 'string' && item.analysisError !== '' ? { analysisError: item.analysisError } : {}),
    });
  }
  return out;
}

/** The user's effect folder's LUT folder, as the compositor reads it. */
export function lutFolder(env = process.env) {
  const user =
    env.KORVEL_EFFECTS_USER && path.isAbsolute(env.KORVEL_EFFECTS_USER) ? env.KORVEL_EFFECTS_USER : path.join(env.HOME || os.homedir(), 'Documents', '柯維迅裁_效果外掛');
  return path.join(user, '_luts');
}

export function listLuts(folder) {
  let names;
  try {
    names = fs.readdirSync(folder);
  } catch {
    return [];
  }
  return names.filter((name) => /\.cube$/i.test(name) && isRegularFile(path.join(folder, name))).sort();
}

/**
 * The endpoints. `loadEngine` answers the export engine (its `renderPluginChunk` and
 * `findRenderTools`); `cacheRoot` holds the rendered chunks.
 */
/** The service's own folder of rendered chunks: "plugin-previews" in the user's cache folder of the program. */
export function pluginPreviewCacheRoot(env = process.env) {
  const base = env.XDG_CACHE_HOME && path.isAbsolute(env.XDG_CACHE_HOME) ? env.XDG_CACHE_HOME : path.join(os.homedir(), '.cache');
  return path.join(base, '柯維迅裁', 'plugin-previews');
}

export function pluginPreviewEndpoints({ HttpError, loadEngine, env = process.env, cacheRoot = pluginPreviewCacheRoot(env), log = () => {} }) {
  const entries = new Map();
  let order = [];
  let running;

  const entryOf = (key) => entries.get(key);
  const publicEntry = (entry) => {
    const { chunk: _chunk, ...shown } = entry;
    return shown;
  };

  async function renderNext() {
    if (running) return;
    const next = order.map(entryOf).find((entry) => entry?.status === 'queued');
    if (!next) return;
    running = next;
    next.status = 'running';
    try {
      const file = path.join(cacheRoot, `${next.key}.mov`);
      const partial = path.join(cacheRoot, `.${next.key}.${process.pid}.partial.mov`);
      fs.mkdirSync(cacheRoot, { recursive: true, mode: 0o700 });
      const engine = await loadEngine();
      const tools = engine.findRenderTools(env);
      await engine.renderPluginChunk(next.chunk, partial, tools, new AbortController().signal, (fraction) => {
        next.progress = Math.min(0.99, fraction);
      });
      fs.renameSync(partial, file);
      Object.assign(next, { status: 'ready', progress: 1, path: file });
      log(`plug-in preview ready ${next.key}`);
    } catch (error) {
      Object.assign(next, { status: 'error', error: error instanceof Error ? error.message : String(error) });
      log(`plug-in preview failed ${next.key}: ${next.error}`);
    } finally {
      running = undefined;
      setImmediate(() => void renderNext());
    }
  }

  function sync(body) {
    if (!isObject(body)) throw new HttpError(400, 'a plug-in preview request needs items');
    const items = previewItems(body.items);
    const answer = {};
    for (const item of items) {
      let entry = entries.get(item.key);
      if (!entry) {
        entry = { key: item.key, status: 'queued', progress: 0, rangeStart: item.chunk.rangeStart, rangeEnd: item.chunk.rangeEnd, chunk: item.chunk };
        const ready = path.join(cacheRoot, `${item.key}.mov`);
        if (item.analysisError) Object.assign(entry, { status: 'error', error: item.analysisError });
        else if (!path.isAbsolute(item.chunk.assetPath) || !isRegularFile(item.chunk.assetPath)) {
          Object.assign(entry, { status: 'error', error: `找不到素材檔案：${item.chunk.assetPath}` });
        } else if (isRegularFile(ready)) Object.assign(entry, { status: 'ready', progress: 1, path: ready });
        entries.set(item.key, entry);
      }
      answer[item.clipId] = publicEntry(entry);
    }
    // The newest request's order decides what renders next.
    const asked = items.map((item) => item.key);
    order = [...asked, ...order.filter((key) => !asked.includes(key))];
    void renderNext();
    return { items: answer };
  }

  function status(url) {
    const keys = (url.searchParams.get('keys') ?? '').split(',').filter((key) => key !== '');
    const answer = {};
    for (const key of keys) {
      const entry = entries.get(key);
      if (entry) answer[key] = publicEntry(entry);
    }
    return { entries: answer };
  }

  function importLut(body) {
    const cubePath = isObject(body) ? body.cubePath : undefined;
    if (typeof cubePath !== 'string' || !path.isAbsolute(cubePath) || cubePath.includes('\0')) throw new HttpError(400, 'LUT 匯入失敗：需要 .cube 檔案的完整路徑。');
    if (!/\.cube$/i.test(cubePath)) throw new HttpError(400, 'LUT 匯入失敗：只收 .cube 檔案。');
    let stat;
    try {
      stat = fs.statSync(cubePath);
    } catch {
      throw new HttpError(404, `LUT 匯入失敗：找不到檔案 ${cubePath}`);
    }
    if (!stat.isFile()) throw new HttpError(400, 'LUT 匯入失敗：不是一般檔案。');
    if (stat.size > MAX_CUBE_BYTES) throw new HttpError(400, 'LUT 匯入失敗：檔案太大。');
    const folder = lutFolder(env);
    fs.mkdirSync(folder, { recursive: true });
    const wanted = path.join(folder, path.basename(cubePath).replace(/\.cube$/i, '.cube'));
    // Never over another cube of the same name: the first free "name 2.cube", "name 3.cube"…
    for (let attempt = 0; attempt < 50; attempt += 1) {
      const target = uniqueFilePath(wanted);
      try {
        fs.copyFileSync(cubePath, target, fs.constants.COPYFILE_EXCL);
        return { name: path.basename(target) };
      } catch (error) {
        if (error?.code !== 'EEXIST') throw new HttpError(500, `LUT 匯入失敗：${error instanceof Error ? error.message : String(error)}`);
      }
    }
    throw new HttpError(500, 'LUT 匯入失敗：找不到可用的檔名。');
  }

  return [
    { method: 'POST', path: SERVICE_ROUTES.pluginPreviewSync, handle: ({ body }) => sync(body) },
    { method: 'GET', path: SERVICE_ROUTES.pluginPreviewStatus, handle: ({ url }) => status(url) },
    { method: 'GET', path: SERVICE_ROUTES.effectLuts, handle: () => ({ luts: listLuts(lutFolder(env)) }) },
    { method: 'POST', path: SERVICE_ROUTES.effectLutsImport, handle: ({ body }) => importLut(body) },
  ];
}
