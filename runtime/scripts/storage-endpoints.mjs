// Storage locations and optional resources of the local render service: where large files (AI models,
// caches) are kept, moving or resetting those places, cleaning temporary export files, and the list of
// downloadable resources. A path from a request is used only when it is absolute.
//
// A location may be any folder the user picks, ~/Documents included, so the service never treats a
// location's contents as its own. The default folders inside the service's data folder (and a folder
// the developer environment hands it) hold only its files; in any other location the service keeps a
// record, the file ".korvel-storage.json" in that folder, of the entries it put there itself, and
// moving models, clearing an old cache and the sizes shown count only those entries.

import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { SERVICE_ROUTES } from './service-routes.mjs';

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

function exists(target) {
  try {
    fs.lstatSync(target);
    return true;
  } catch {
    return false;
  }
}

// The record, inside a location, of the entries this service made there.
export const STORAGE_RECORD = '.korvel-storage.json';

const isEntryName = (name) =>
  typeof name === 'string' && name !== '' && name !== '.' && name !== '..' && !name.includes('/') && !name.includes('\0') && name !== STORAGE_RECORD;

/** The names a location's record lists (only plain names inside it); none without a record. */
export function recordedEntries(folder) {
  const file = path.join(folder, STORAGE_RECORD);
  try {
    if (!fs.lstatSync(file).isFile()) return [];
  } catch {
    return [];
  }
  const stored = readJson(file, {});
  return Array.isArray(stored.entries) ? [...new Set(stored.entries.filter(isEntryName))] : [];
}

/** Writes a location's record; an empty one is removed. */
export function writeRecordedEntries(folder, names) {
  const file = path.join(folder, STORAGE_RECORD);
  if (names.length === 0) fs.rmSync(file, { force: true });
  else writeJson(file, { entries: [...new Set(names)] });
}

/**
 * Moves the named entries of one folder into another (copying across file systems). An entry whose
 * name is taken in the target stays where it is: nothing there is replaced. Answers the names moved.
 */
function moveEntries(from, to, names) {
  fs.mkdirSync(to, { recursive: true });
  const moved = [];
  for (const name of names) {
    const source = path.join(from, name);
    const target = path.join(to, name);
    if (exists(target)) continue;
    try {
      fs.renameSync(source, target);
    } catch (error) {
      if (error.code !== 'EXDEV') throw error;
      fs.cpSync(source, target, { recursive: true, errorOnExist: true, force: false, verbatimSymlinks: true });
      fs.rmSync(source, { recursive: true, force: true });
    }
    moved.push(name);
  }
  return moved;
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
  { id: 'beats', name: '節拍偵測', nameEn: 'Beat detection', description: '找出音樂的節拍。', descriptionEn: 'Finds the beats of music.' },
  { id: 'enhance', name: '畫質增強模型', nameEn: 'Video enhance model', description: '放大並修復影片畫質。', descriptionEn: 'Upscales and restores video.' },
];

const RESOURCES = [
  { id: 'whisper-small', group: 'transcription', name: 'Whisper small', nameEn: 'Whisper small', bytes: 487_601_967, licence: 'MIT' },
  { id: 'spleeter-vocals', group: 'audio', name: '人聲分離（人聲）', nameEn: 'Vocal separation (vocals)', bytes: 85_500_000, licence: 'MIT' },
  { id: 'spleeter-accompaniment', group: 'audio', name: '人聲分離（伴奏）', nameEn: 'Vocal separation (accompaniment)', bytes: 85_500_000, licence: 'MIT' },
  { id: 'dfn3-enc', group: 'audio', name: '說話降噪（編碼）', nameEn: 'Speech denoise (encoder)', bytes: 15_000_000, licence: 'MIT OR Apache-2.0' },
  { id: 'dfn3-erb-dec', group: 'audio', name: '說話降噪（頻帶解碼）', nameEn: 'Speech denoise (ERB decoder)', bytes: 10_000_000, licence: 'MIT OR Apache-2.0' },
  { id: 'dfn3-df-dec', group: 'audio', name: '說話降噪（濾波解碼）', nameEn: 'Speech denoise (DF decoder)', bytes: 10_000_000, licence: 'MIT OR Apache-2.0' },
  // The beat tracker here is aubio, a Debian package installed with the app: nothing to download.
  { id: 'beat-this-model', group: 'beats', name: '節拍偵測（aubio）', nameEn: 'Beat tracker (aubio)', bytes: 0, licence: 'GPL-3.0-or-later', builtIn: true },
  { id: 'beat-this-filterbank', group: 'beats', name: '節拍偵測頻帶（aubio）', nameEn: 'Beat filterbank (aubio)', bytes: 0, licence: 'GPL-3.0-or-later', builtIn: true },
  { id: 'realesrgan-general-x4v3', group: 'enhance', name: '畫質增強 x4', nameEn: 'Enhance x4', bytes: 4_900_000, licence: 'BSD-3-Clause' },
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
  const isLocked = (kind) => typeof lockedBy[kind] === 'string' && lockedBy[kind] !== '';
  // Folders whose every entry is this service's: its own default folders and a developer's folder.
  const ownsAll = (kind, folder) => folder === defaults[kind] || (isLocked(kind) && folder === path.resolve(lockedBy[kind]));

  /** The entries of a location that are this service's, as paths. */
  function serviceEntries(kind, folder) {
    if (!isDirectory(folder)) return [];
    const names = ownsAll(kind, folder) ? fs.readdirSync(folder).filter(isEntryName) : recordedEntries(folder);
    return names.map((name) => path.join(folder, name)).filter(exists);
  }
  const serviceSize = (kind, folder) => serviceEntries(kind, folder).reduce((total, entry) => total + sizeOf(entry), 0);

  /** Removes the service's entries of a folder, except any that holds a location in use. */
  function removeServiceEntries(kind, folder) {
    const inUse = [locationOf('models').path, locationOf('cache').path, tempFolder, configFile, resourcesFile];
    const holdsInUse = (entry) => inUse.some((place) => place === entry || place.startsWith(`${entry}${path.sep}`));
    let removed = 0;
    let freedBytes = 0;
    const gone = new Set();
    for (const entry of serviceEntries(kind, folder)) {
      if (holdsInUse(entry)) continue;
      freedBytes += sizeOf(entry);
      fs.rmSync(entry, { recursive: true, force: true });
      gone.add(path.basename(entry));
      removed += 1;
    }
    if (!ownsAll(kind, folder))
      writeRecordedEntries(
        folder,
        recordedEntries(folder).filter((name) => !gone.has(name)),
      );
    return { removed, freedBytes };
  }

  function locationOf(kind) {
    const locked = isLocked(kind);
    const stored = config()[kind];
    const custom = !locked && typeof stored === 'string' && path.isAbsolute(stored);
    const where = locked ? path.resolve(lockedBy[kind]) : custom ? stored : defaults[kind];
    if (!custom) fs.mkdirSync(where, { recursive: true });
    const reachable = isDirectory(where);
    return { path: where, sizeBytes: reachable ? serviceSize(kind, where) : 0, custom, reachable, locked, ...(kind === 'models' ? { default: defaults.models } : {}) };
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
    const resources = RESOURCES.map(({ builtIn, ...resource }) => {
      if (builtIn) return { ...resource, source: '內建', receivedBytes: 0, status: 'installed' };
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
    { method: 'GET', path: SERVICE_ROUTES.storageLocations, handle: () => locations() },
    {
      method: 'POST',
      path: SERVICE_ROUTES.storageLocationsSet,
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
        let moved = false;
        if (body.move === true && kind === 'models' && previous.reachable && previous.sizeBytes > 0) {
          const names = serviceEntries('models', previous.path).map((entry) => path.basename(entry));
          const done = new Set(moveEntries(previous.path, target, names));
          // The target records what it now holds of ours; the old place forgets what left it.
          if (!ownsAll('models', target)) writeRecordedEntries(target, [...recordedEntries(target), ...done]);
          if (!ownsAll('models', previous.path))
            writeRecordedEntries(
              previous.path,
              recordedEntries(previous.path).filter((name) => !done.has(name)),
            );
          moved = done.size > 0;
        }
        const stored = config();
        const next = { ...stored, [kind]: wanted === null ? undefined : target };
        if (kind === 'cache') next.previousCaches = [...new Set([...(stored.previousCaches ?? []), previous.path])];
        writeJson(configFile, next);
        return { ...locations(), previous: previous.path, previousSizeBytes: serviceSize(kind, previous.path), moved };
      },
    },
    {
      method: 'POST',
      path: SERVICE_ROUTES.storageClearCache,
      handle: ({ body }) => {
        const stored = config();
        const folder = typeof body?.path === 'string' ? path.resolve(body.path) : '';
        // Only a former cache location this service recorded is cleared, and in it only what the
        // service put there; the current one is in use.
        if (!(stored.previousCaches ?? []).includes(folder) || folder === locationOf('cache').path) throw new HttpError(400, '只能清掉之前用過的快取位置。');
        const { freedBytes } = removeServiceEntries('cache', folder);
        writeJson(configFile, { ...stored, previousCaches: stored.previousCaches.filter((entry) => entry !== folder) });
        return { freedBytes };
      },
    },
    {
      method: 'POST',
      path: SERVICE_ROUTES.storageTempClean,
      handle: ({ body }) => {
        const all = body?.all === true;
        let removed = 0;
        let freedBytes = 0;
        const cutoff = Date.now() - DAY_MS;
        const busy = inUse();
        const places = [locationOf('models').path, locationOf('cache').path];
        for (const entry of fs.existsSync(tempFolder) ? fs.readdirSync(tempFolder) : []) {
          const target = path.join(tempFolder, entry);
          if (busy.has(target) || (!all && fs.lstatSync(target).mtimeMs > cutoff)) continue;
          // A storage location the user put inside the temporary folder is not temporary.
          if (places.some((place) => place === target || place.startsWith(`${target}${path.sep}`))) continue;
          freedBytes += sizeOf(target);
          fs.rmSync(target, { recursive: true, force: true });
          removed += 1;
        }
        return { removed, freedBytes };
      },
    },
    {
      method: 'POST',
      path: SERVICE_ROUTES.storageReveal,
      handle: ({ body }) => {
        const folder = typeof body?.path === 'string' ? path.resolve(body.path) : '';
        if (!knownFolders().has(folder) || !isDirectory(folder)) throw new HttpError(400, '只能顯示存放位置的資料夾。');
        openFolder(folder);
        return {};
      },
    },
    { method: 'GET', path: SERVICE_ROUTES.resources, handle: () => resourceList() },
    {
      method: 'POST',
      path: SERVICE_ROUTES.resourceAction,
      handle: ({ params }) => {
        const resource = RESOURCES.find((entry) => entry.id === params.id);
        if (!resource) throw new HttpError(404, `unknown resource: ${params.id}`);
        if (resource.builtIn) return resourceList();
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
