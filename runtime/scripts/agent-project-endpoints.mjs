// Project and asset endpoints of the agent bus: importing media paths into a posted project (each
// file probed the way POST /media/probe does), telling which asset files exist, and finding files by
// name below a folder for relinking. Paths are used only when absolute; the search folder is made
// canonical and walked with bounds (depth and entries), never following links into other folders.

import { randomBytes } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { IMAGE_EXTENSIONS } from './media-endpoints.mjs';
import { SERVICE_ROUTES } from './service-routes.mjs';

export const MAX_LOOKUP_PATHS = 5000;
export const MAX_IMPORT_PATHS = 500;
export const FIND_MAX_DEPTH = 8;
export const FIND_MAX_ENTRIES = 20000;

const isRecord = (value) => typeof value === 'object' && value !== null && !Array.isArray(value);
const stringsOf = (value) => (Array.isArray(value) ? value.filter((entry) => typeof entry === 'string') : []);

/** Whether the absolute path names a regular file now. */
function isFile(file) {
  try {
    return path.isAbsolute(file) && !file.includes('\0') && fs.statSync(file).isFile();
  } catch {
    return false;
  }
}

/**
 * Looks for files of the given names below `folder`, breadth first: the nearest match of each name
 * wins. Symbolic links are not followed into folders; the walk stops at its depth and entry bounds.
 */
export function findFilesByName(folder, names, { maxDepth = FIND_MAX_DEPTH, maxEntries = FIND_MAX_ENTRIES } = {}) {
  const wanted = new Set(names);
  const found = {};
  let seen = 0;
  let level = [folder];
  for (let depth = 0; depth <= maxDepth && level.length > 0 && wanted.size > 0; depth += 1) {
    const next = [];
    for (const dir of level) {
      let entries;
      try {
        entries = fs.readdirSync(dir, { withFileTypes: true });
      } catch {
        continue;
      }
      for (const entry of entries) {
        seen += 1;
        if (seen > maxEntries) return found;
        const full = path.join(dir, entry.name);
        if (entry.isDirectory()) next.push(full);
        else if ((entry.isFile() || entry.isSymbolicLink()) && wanted.has(entry.name) && isFile(full)) {
          found[entry.name] = full;
          wanted.delete(entry.name);
        }
      }
    }
    level = next;
  }
  return found;
}

function assetId(now) {
  return `asset_${now}_${randomBytes(4).toString('hex').slice(0, 6)}`;
}

function kindOf(file, probed) {
  if (IMAGE_EXTENSIONS.has(path.extname(file).toLowerCase())) return 'image';
  return probed.width !== null && probed.width !== undefined ? 'video' : 'audio';
}

const clipEnd = (clip) => clip.timelineStartFrame + Math.max(1, Math.round((clip.sourceOutFrame - clip.sourceInFrame) / (clip.speed ?? 1)));

/**
 * The agent endpoints over projects and assets. `probe` answers the asset fields of an absolute
 * path as POST /media/probe does (throwing its refusal); `now` gives the ids' time.
 */
export function agentProjectEndpoints({ HttpError, probe, now = Date.now }) {
  const bad = (message) => new HttpError(400, message);

  async function importPaths(body) {
    if (!isRecord(body) || !isRecord(body.project)) throw bad('import-paths needs {project, paths}');
    const paths = stringsOf(body.paths);
    if (paths.length === 0) throw bad('import-paths needs at least one path');
    if (paths.length > MAX_IMPORT_PATHS) throw bad(`import-paths takes at most ${MAX_IMPORT_PATHS} paths`);
    const project = body.project;
    const fps = typeof project.fps === 'number' && project.fps > 0 ? project.fps : 30;
    const reset = body.reset === true;
    const place = body.place !== false;
    const assets = reset ? [] : [...(Array.isArray(project.assets) ? project.assets : [])];
    const clips = reset ? [] : [...(Array.isArray(project.clips) ? project.clips : [])];
    const importWarnings = reset ? [] : [...(Array.isArray(project.importWarnings) ? project.importWarnings : [])];
    const stamp = now();
    for (const [index, file] of paths.entries()) {
      let probed;
      try {
        probed = await probe({ path: file, fps });
      } catch (error) {
        // A path that cannot be imported is skipped with a warning the agent can read.
        importWarnings.push({ path: file, message: error instanceof Error ? error.message : String(error) });
        continue;
      }
      const type = kindOf(probed.path, probed);
      const asset = {
        ...probed,
        id: assetId(stamp + index),
        type,
        name: path.basename(probed.path),
        storage: 'referenced',
        importedAt: new Date(stamp).toISOString(),
      };
      assets.push(asset);
      if (!place) continue;
      const sound = type === 'audio' || (type === 'video' && Array.isArray(probed.audioStreams) && probed.audioStreams.length > 0);
      const trackId = type === 'audio' ? 'a1' : 'v1';
      const start = Math.max(0, ...clips.filter((clip) => isRecord(clip) && (clip.trackId === trackId || (sound && clip.trackId === 'a1'))).map(clipEnd));
      const length = Math.max(1, Number(asset.durationFrames) || fps * 5);
      const group = type === 'video' && sound ? `link_${asset.id}` : null;
      const clip = {
        id: `clip_${asset.id}_${trackId}`,
        assetId: asset.id,
        trackId,
        linkGroupId: group,
        timelineStartFrame: start,
        sourceInFrame: 0,
        sourceOutFrame: length,
        label: asset.name,
        source: 'user',
      };
      clips.push(clip);
      if (group) clips.push({ ...clip, id: `clip_${asset.id}_a1`, trackId: 'a1', label: `${asset.name} audio` });
    }
    return { ok: true, project: { ...project, assets, clips, importWarnings, updatedAt: new Date(stamp).toISOString() } };
  }

  function checkPaths(body) {
    const paths = stringsOf(isRecord(body) ? body.paths : undefined);
    if (paths.length > MAX_LOOKUP_PATHS) throw bad(`check-paths takes at most ${MAX_LOOKUP_PATHS} paths`);
    return { ok: true, exists: Object.fromEntries(paths.map((file) => [file, isFile(file)])) };
  }

  function findByName(body) {
    if (!isRecord(body) || typeof body.folder !== 'string' || !path.isAbsolute(body.folder) || body.folder.includes('\0')) {
      throw bad('find-by-name needs an absolute folder');
    }
    let folder;
    try {
      folder = fs.realpathSync(body.folder);
    } catch {
      throw new HttpError(404, `找不到這個資料夾：${body.folder}`);
    }
    if (!fs.statSync(folder).isDirectory()) throw bad(`這不是資料夾：${body.folder}`);
    // Names only: a name with a separator or a parent step could point outside the folder.
    const names = stringsOf(body.names).filter((name) => name !== '' && name !== '.' && name !== '..' && !/[\\/\0]/.test(name));
    if (names.length > MAX_LOOKUP_PATHS) throw bad(`find-by-name takes at most ${MAX_LOOKUP_PATHS} names`);
    return { ok: true, folder, found: findFilesByName(folder, names) };
  }

  return [
    { method: 'POST', path: SERVICE_ROUTES.agentProjectImportPaths, handle: ({ body }) => importPaths(body) },
    { method: 'POST', path: SERVICE_ROUTES.agentAssetsCheckPaths, handle: ({ body }) => checkPaths(body) },
    { method: 'POST', path: SERVICE_ROUTES.agentAssetsFindByName, handle: ({ body }) => findByName(body) },
  ];
}
