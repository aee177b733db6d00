// Storage locations and optional resources of the local render service: where large files (AI models,
// caches) are kept, moving or resetting those places, cleaning temporary export files, and the list of
// downloadable resources. Everything is kept under the service's data folder; a path from a request is
// used only when it is absolute, and deletions touch only folders this service made or recorded.

import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const DAY_MS = 24 * 60 * 60 * 1000;

/** The service's data folder: KORVEL_PROJECT_ROOT, else the user's data folder. */
export function serviceDataRoot(env = process.env) {
  if (env.KORVEL_PROJECT_ROOT) return path.resolve(env.KORVEL_PROJECT_ROOT);
  const data = env.XDG_DATA_HOME || path.join(os.homedir(), '.local', 'share');
  return path.join(data, '柯維迅裁', 'render-service');
}

function sizeOf(target) {
  let stat;
  try {
    stat = fs.lstatSync(target);
  } catch {
    return 0;
  }
  if (!stat.isDirectory()) return stat.size;
  let total = 0;
  for (const entry of fs.readdirSync(target)) total += sizeOf(path.join(target, entry));
  return total;
}

function isDirectory(target) {
  try {
    return fs.statSync(target).isDirectory();
  } catch {
    return false;
  }
}

function readJson(file, fallback) {
  try {
    const value = JSON.parse(fs.readFileSync(file, 'utf8'));
    return typeof value === 'object' && value !== null ? value : fallback;
  } catch {
    return fallback;
  }
}

function writeJson(file, value) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  const temporary = `${file}.${process.pid}.tmp`;
  fs.writeFileSync(temporary, JSON.stringify(value, null, 2));
  fs.renameSync(temporary, file);
}

/** Moves every entry of one folder into another (copying across file systems). */
function moveContents(from, to) {
  fs.mkdirSync(to, { recursive: true });
  for (const entry of fs.readdirSync(from)) {
    const source = path.join(from, entry);
    const target = path.join(to, entry);
    try {
      fs.renameSync(source, target);
    } catch (error) {
      if (error.code !== 'EXDEV') throw error;
      fs.cpSync(source, target, { recursive: true, errorOnExist: true, force: false });
      fs.rmSync(source, { recursive: true, force: true });
    }
  }
}

function emptyFolder(folder) {
  let freed = 0;
  let removed = 0;
  for (const entry of fs.existsSync(folder) ? fs.readdirSync(folder) : []) {
    const target = path.join(folder, entry);
    freed += sizeOf(target);
    fs.rmSync(target, { recursive: true, force: true });
    removed += 1;
  }
  return { removed, freedBytes: freed };
}

/** The resources a user may download; none ships inside the app. */
export const RESOURCE_GROUPS = [
  {
    id: 'transcription',
    name: '本機聽打模型',
    nameEn: 'Local transcription models',
    description: '聽打旁白與字幕用的語音辨識模型。',
    descriptionEn: 'Speech recognition models for transcripts and captions.',
  },
  { id: 'audio', name: '聲音處理模型', nameEn: 'Audio processing models', description: '人聲分離與降噪。', descriptionEn: 'Vocal separation and denoise.' },
];

const RESOURCES = [
  { id: 'whisper-small', group: 'transcription', name: 'Whisper small', nameEn: 'Whisper small', bytes: 487_601_967, licence: 'MIT' },
  { id: 'vocal-separation', group: 'audio', name: '人聲分離', nameEn: 'Vocal separation', bytes: 171_000_000, licence: 'MIT' },
  { id: 'denoise', group: 'audio', name: '降噪', nameEn: 'Denoise', bytes: 35_000_000, licence: 'BSD-3-Clause' },
];

const NO_SOURCE = '這個環境沒有這個資源的下載來源；請把檔案放進存放位置的同名資料夾。';

// `inUse` answers the folders under the temporary folder that running work still needs (a render's
// scratch folder); cleaning leaves them alone.
export function storageEndpoints({ HttpError, dataRoot = serviceDataRoot(), env = process.env, openFolder = defaultOpenFolder, inUse = () => new Set() }) {
  const configFile = path.join(dataRoot, 'storage-locations.json');
  const resourcesFile = path.join(dataRoot, 'resources.json');
  const defaults = { models: path.join(dataRoot, 'models'), cache: path.join(dataRoot, 'cache') };
  const tempFolder = path.join(dataRoot, 'temp');
  const lockedBy = { models: env.KORVEL_MODELS_DIR, cache: env.KORVEL_CACHE_DIR };

  const config = () => readJson(configFile, {});
  function locationOf(kind) {
    const locked = typeof lockedBy[kind] === 'string' && lockedBy[kind] !== '';
    const stored = config()[kind];
    const custom = !locked && typeof stored === 'string' && path.isAbsolute(stored);
    const where = locked ? path.resolve(lockedBy[kind]) : custom ? stored : defaults[kind];
    if (!custom) fs.mkdirSync(where, { recursive: true });
    const reachable = isDirectory(where);
    return { path: where, sizeBytes: reachable ? sizeOf(where) : 0, custom, reachable, locked, ...(kind === 'models' ? { default: defaults.models } : {}) };
  }
  function locations() {
    fs.mkdirSync(tempFolder, { recursive: true });
    return { models: locationOf('models'), cache: locationOf('cache'), temp: { path: tempFolder, sizeBytes: sizeOf(tempFolder) } };
  }
  function knownFolders() {
    const stored = config();
    return new Set([defaults.models, defaults.cache, tempFolder, locationOf('models').path, locationOf('cache').path, ...(stored.previousCaches ?? [])]);
  }

  function resourceList() {
    const stored = readJson(resourcesFile, {});
    const directory = locationOf('models').path;
    const resources = RESOURCES.map((resource) => {
      const folder = path.join(directory, resource.id);
      const installed = isDirectory(folder) && fs.readdirSync(folder).length > 0;
      const state = stored[resource.id] ?? {};
      const status = installed ? 'installed' : state.status === 'failed' ? 'failed' : 'missing';
      return { ...resource, source: 'offline', receivedBytes: installed ? resource.bytes : 0, status, ...(status === 'failed' ? { error: state.error } : {}) };
    });
    return { groups: RESOURCE_GROUPS, resources, directory };
  }
  function setResourceState(id, state) {
    const stored = readJson(resourcesFile, {});
    if (state === undefined) delete stored[id];
    else stored[id] = state;
    writeJson(resourcesFile, stored);
  }

  return [
    { method: 'GET', path: '/storage/locations', handle: () => locations() },
    {
      method: 'POST',
      path: '/storage/locations/set',
      handle: ({ body }) => {
        const kind = body?.kind;
        if (kind !== 'models' && kind !== 'cache') throw new HttpError(400, 'kind must be "models" or "cache"');
        if (lockedBy[kind]) throw new HttpError(409, '這個位置由開發環境設定，不能在這裡更改。');
        const wanted = body.path;
        if (wanted !== null && (typeof wanted !== 'string' || !path.isAbsolute(wanted))) throw new HttpError(400, '位置必須是完整的資料夾路徑。');
        const target = wanted === null ? defaults[kind] : path.resolve(wanted);
        const previous = locationOf(kind);
        if (target === previous.path) return { ...locations(), previous: previous.path, previousSizeBytes: previous.sizeBytes, moved: false };
        const nested = target.startsWith(`${previous.path}${path.sep}`) || previous.path.startsWith(`${target}${path.sep}`);
        if (nested) throw new HttpError(400, '新位置不能在舊位置裡面，也不能包含舊位置。');
        try {
          fs.mkdirSync(target, { recursive: true });
        } catch (error) {
          throw new HttpError(400, `無法使用這個位置：${error.message}`);
        }
        if (!isDirectory(target)) throw new HttpError(400, '這個位置不是資料夾。');
        const move = body.move === true && kind === 'models' && previous.reachable && previous.sizeBytes > 0;
        if (move) moveContents(previous.path, target);
        const stored = config();
        const next = { ...stored, [kind]: wanted === null ? undefined : target };
        if (kind === 'cache') next.previousCaches = [...new Set([...(stored.previousCaches ?? []), previous.path])];
        writeJson(configFile, next);
        return { ...locations(), previous: previous.path, previousSizeBytes: move ? 0 : previous.sizeBytes, moved: move };
      },
    },
    {
      method: 'POST',
      path: '/storage/locations/clear-cache',
      handle: ({ body }) => {
        const stored = config();
        const folder = typeof body?.path === 'string' ? path.resolve(body.path) : '';
        // Only a former cache location this service recorded is emptied; the current one is in use.
        if (!(stored.previousCaches ?? []).includes(folder) || folder === locationOf('cache').path) throw new HttpError(400, '只能清掉之前用過的快取位置。');
        const { freedBytes } = emptyFolder(folder);
        writeJson(configFile, { ...stored, previousCaches: stored.previousCaches.filter((entry) => entry !== folder) });
        return { freedBytes };
      },
    },
    {
      method: 'POST',
      path: '/storage/temp/clean',
      handle: ({ body }) => {
        const all = body?.all === true;
        let removed = 0;
        let freedBytes = 0;
        const cutoff = Date.now() - DAY_MS;
        const busy = inUse();
        for (const entry of fs.existsSync(tempFolder) ? fs.readdirSync(tempFolder) : []) {
          const target = path.join(tempFolder, entry);
          if (busy.has(target) || (!all && fs.lstatSync(target).mtimeMs > cutoff)) continue;
          freedBytes += sizeOf(target);
          fs.rmSync(target, { recursive: true, force: true });
          removed += 1;
        }
        return { removed, freedBytes };
      },
    },
    {
      method: 'POST',
      path: '/storage/reveal',
      handle: ({ body }) => {
        const folder = typeof body?.path === 'string' ? path.resolve(body.path) : '';
        if (!knownFolders().has(folder) || !isDirectory(folder)) throw new HttpError(400, '只能顯示存放位置的資料夾。');
        openFolder(folder);
        return {};
      },
    },
    { method: 'GET', path: '/resources', handle: () => resourceList() },
    {
      method: 'POST',
      path: '/resources/:id/:action',
      handle: ({ params }) => {
        const resource = RESOURCES.find((entry) => entry.id === params.id);
        if (!resource) throw new HttpError(404, `unknown resource: ${params.id}`);
        const folder = path.join(locationOf('models').path, resource.id);
        if (params.action === 'download') setResourceState(resource.id, { status: 'failed', error: NO_SOURCE });
        else if (params.action === 'cancel') setResourceState(resource.id, undefined);
        else if (params.action === 'remove') {
          fs.rmSync(folder, { recursive: true, force: true });
          setResourceState(resource.id, undefined);
        } else throw new HttpError(400, `unknown action: ${params.action}`);
        return resourceList();
      },
    },
  ];
}

function defaultOpenFolder(folder) {
  const child = spawn('gio', ['open', folder], { stdio: 'ignore', detached: true });
  child.on('error', () => spawn('xdg-open', [folder], { stdio: 'ignore', detached: true }).on('error', () => {}));
  child.unref();
}
