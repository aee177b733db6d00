// The text-card cache of the local render service: the editor names the cards its project needs
// (nearest to the playhead first) and the service renders each, in that order, frame by frame
// through glyphhost and the text-render page into a PNG-in-MOV movie. Cards of a saved project go
// into "<name>_Render" beside the project file; an unsaved project's go under the user's cache
// folder ("temp"). Export uses the ready cards and renders the missing ones the same way.

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { SERVICE_ROUTES } from './service-routes.mjs';

/** The card keys this service names files by: "tc<version>-<base 36>-<base 36>". */
const KEY = /^tc\d{1,3}-[0-9a-z]{1,12}-[0-9a-z]{1,12}$/;
const MAX_SIDE = 8192;
const MAX_FRAMES = 120 * 240;
const MAX_ITEMS = 2000;

/** The user's cache folder of the program: $XDG_CACHE_HOME/柯維迅裁, else ~/.cache/柯維迅裁. */
export function userCacheRoot(env = process.env) {
  const base = env.XDG_CACHE_HOME && path.isAbsolute(env.XDG_CACHE_HOME) ? env.XDG_CACHE_HOME : path.join(os.homedir(), '.cache');
  return path.join(base, '柯維迅裁');
}

/** Where the cards of a project go: beside a saved project file, else in the temporary area. */
export function cardPlace(projectFilePath, env = process.env) {
  if (typeof projectFilePath === 'string' && path.isAbsolute(projectFilePath) && !projectFilePath.includes('\0')) {
    const stem = path.basename(projectFilePath, path.extname(projectFilePath));
    return { location: 'project', renderFolder: path.join(path.dirname(projectFilePath), `${stem}_Render`) };
  }
  return { location: 'temp', renderFolder: path.join(userCacheRoot(env), 'text-cards') };
}

const whole = (value, low, high) => (Number.isInteger(value) && value >= low && value <= high ? value : undefined);

/** The items of a sync request that can be rendered; anything else is left out. */
export function syncItems(items) {
  if (!Array.isArray(items)) return [];
  const seen = new Set();
  const out = [];
  for (const item of items.slice(0, MAX_ITEMS)) {
    if (typeof item !== 'object' || item === null) continue;
    const width = whole(item.width, 2, MAX_SIDE);
    const height = whole(item.height, 2, MAX_SIDE);
    const frames = whole(item.frames, 1, MAX_FRAMES);
    if (typeof item.clipId !== 'string' || item.clipId === '' || typeof item.key !== 'string' || !KEY.test(item.key)) continue;
    if (width === undefined || height === undefined || frames === undefined || seen.has(item.key)) continue;
    seen.add(item.key);
    out.push({ clipId: item.clipId, key: item.key, width, height, frames });
  }
  return out;
}

function isFile(file) {
  try {
    return fs.statSync(file).isFile();
  } catch {
    return false;
  }
}

/**
 * The cache endpoints and `readyPath(key)`. `loadEngine` answers the export engine bundle (its
 * glyphhost client, card movie maker and tool finder); `env` names the tools and the cache folder.
 */
export function textCardCacheEndpoints({ HttpError, loadEngine, env = process.env, log = () => {} }) {
  const cards = new Map(); // key → card state
  let wanted = []; // the items of the last sync, in the order sent
  let place = cardPlace(undefined, env);
  let enabled = true;
  let project;
  let projectVersion = 0;
  let running;
  let session;
  let sessionProject = -1;

  const moviePath = (key) => path.join(place.renderFolder, `${key}.mov`);

  function reply() {
    return {
      items: wanted.map(({ key }) => {
        const card = cards.get(key) ?? { status: 'queued', progress: 0 };
        return {
          key,
          status: card.status,
          progress: card.progress,
          ...(card.status === 'ready' ? { path: card.path, exportReady: true } : { exportReady: false }),
          ...(card.error ? { error: card.error } : {}),
        };
      }),
      location: place.location,
      renderFolder: place.renderFolder,
    };
  }

  async function renderOne(engine, tools, item) {
    const card = cards.get(item.key);
    if (!session?.alive) {
      session?.close();
      session = await engine.GlyphhostSession.start(tools.glyphhost, env);
      sessionProject = -1;
    }
    if (sessionProject !== projectVersion) {
      await session.project(project);
      sessionProject = projectVersion;
    }
    card.status = 'rendering';
    const framesFolder = path.join(place.renderFolder, '.frames', item.key);
    const fps = typeof project?.fps === 'number' && project.fps > 0 ? project.fps : 30;
    try {
      const movie = await engine.renderCardMovie(session, {
        clipId: item.clipId,
        frames: item.frames,
        width: item.width,
        height: item.height,
        fps,
        framesFolder,
        moviePath: moviePath(item.key),
        ffmpeg: tools.ffmpeg,
        signal: new AbortController().signal,
        onFrame: (done, total) => {
          card.progress = Math.round((done / total) * 100);
        },
      });
      Object.assign(card, { status: 'ready', progress: 100, path: movie });
    } finally {
      fs.rmSync(framesFolder, { recursive: true, force: true });
    }
  }

  // Renders the queued cards of the last sync, one at a time, in the order they were sent.
  async function work() {
    let engine;
    let tools;
    try {
      engine = await loadEngine();
      tools = engine.findRenderTools(env);
    } catch (error) {
      for (const card of cards.values()) if (card.status === 'queued') Object.assign(card, { status: 'failed', error: String(error?.message ?? error) });
      return;
    }
    for (;;) {
      const item = wanted.find(({ key }) => cards.get(key)?.status === 'queued');
      if (!item || !enabled) return;
      try {
        fs.mkdirSync(place.renderFolder, { recursive: true });
        await renderOne(engine, tools, item);
      } catch (error) {
        const message = error instanceof Error ? error.message : String(error);
        log(`text card ${item.key} failed: ${message}`);
        Object.assign(cards.get(item.key), { status: 'failed', error: message });
      }
    }
  }

  function kick() {
    if (running) return;
    running = work().finally(() => {
      running = undefined;
      if (enabled && wanted.some(({ key }) => cards.get(key)?.status === 'queued')) kick();
    });
  }

  // Removes the card movies of the render folder that the project no longer uses (only files this
  // service names: "<key>.mov").
  function prune() {
    const keep = new Set(wanted.map(({ key }) => `${key}.mov`));
    let names = [];
    try {
      names = fs.readdirSync(place.renderFolder);
    } catch {
      return;
    }
    for (const name of names) {
      if (!name.endsWith('.mov') || !KEY.test(name.slice(0, -4)) || keep.has(name)) continue;
      fs.rmSync(path.join(place.renderFolder, name), { force: true });
      cards.delete(name.slice(0, -4));
    }
  }

  function sync(body) {
    if (typeof body !== 'object' || body === null) throw new HttpError(400, 'a text-card sync needs a JSON object');
    enabled = body.enabled !== false;
    const nextPlace = cardPlace(body.projectFilePath, env);
    if (nextPlace.renderFolder !== place.renderFolder) {
      // Cards of another folder are found again by their files.
      for (const [key, card] of cards) if (card.status !== 'rendering') cards.delete(key);
    }
    place = nextPlace;
    wanted = enabled ? syncItems(body.items) : [];
    if (wanted.length > 0 && typeof body.project === 'object' && body.project !== null) {
      project = body.project;
      projectVersion += 1;
    }
    for (const item of wanted) {
      const card = cards.get(item.key);
      if (card?.status === 'ready' && isFile(card.path)) continue;
      if (card?.status === 'rendering') continue;
      if (isFile(moviePath(item.key))) cards.set(item.key, { status: 'ready', progress: 100, path: moviePath(item.key) });
      else cards.set(item.key, { status: project ? 'queued' : 'failed', progress: 0, ...(project ? {} : { error: 'no project to draw from' }) });
    }
    if (body.prune === true) prune();
    if (enabled) kick();
    return reply();
  }

  const endpoints = [
    { method: 'POST', path: SERVICE_ROUTES.textCardCacheSync, handle: ({ body }) => sync(body) },
    { method: 'GET', path: SERVICE_ROUTES.textCardCacheStatus, handle: () => reply() },
  ];
  /** The ready movie of a card key, when its file is there. */
  endpoints.readyPath = (key) => {
    const card = cards.get(key);
    if (card?.status === 'ready' && isFile(card.path)) return card.path;
    return typeof key === 'string' && KEY.test(key) && isFile(moviePath(key)) ? moviePath(key) : undefined;
  };
  /** Waits for the current rendering to finish (tests). */
  endpoints.idle = async () => {
    while (running) await running;
  };
  endpoints.close = () => {
    enabled = false;
    session?.close();
  };
  return endpoints;
}
