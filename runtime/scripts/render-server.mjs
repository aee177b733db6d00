// Local render service of Korvel Brisk Trim: an HTTP service on 127.0.0.1 that the editor's pages
// call directly. It answers the endpoints of the table below (renders, media, storage, page
// diagnostics) and a JSON 404 for every endpoint that is not built yet.
//
// Every request carries the per-launch secret of the user's token file (service-token.mjs) as
// "Authorization: Bearer <secret>"; a URL that a media element loads may carry it as the query
// parameter `token` instead. One guard in front of the endpoint table checks it.
//
// Environment: KORVEL_PARENT_PID (the service exits once that process is gone), KORVEL_RUNTIME_ROOT,
// KORVEL_PROJECT_ROOT (the service's data folder), KORVEL_TRANSITIONS_BUILTIN,
// KORVEL_EFFECTS_BUILTIN, KORVEL_TRANSITIONS_USER; KORVEL_RENDER_SERVER_PORT picks another port;
// KORVEL_NATIVE_RENDER and KORVEL_OVERLAYFORGE name the render programs (else KORVEL_BUILD_DIR, PATH).

import http from 'node:http';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { agentBusEndpoints } from './agent-bus.mjs';
import { aiEndpoints } from './ai-endpoints.mjs';
import { audioEnvelopeEndpoints } from './audio-envelope.mjs';
import { audioStudioEndpoints } from './audio-studio.mjs';
import { mediaEndpoints } from './media-endpoints.mjs';
import { reverseEndpoints } from './media-reverse.mjs';
import { ttsEndpoints } from './media-tts.mjs';
import { sceneCutEndpoints } from './scene-cuts.mjs';
import { audioSyncEndpoints } from './audio-sync.mjs';
import { interchangeSyncEndpoints } from './interchange-sync.mjs';
import { personMatteEndpoints } from './person-matte.mjs';
import { agentProjectEndpoints } from './agent-project-endpoints.mjs';
import { loadBundledEngine, renderEndpoints } from './render-jobs.mjs';
import { objectLibraryEndpoints } from './object-library.mjs';
import { DEV_SERVER_PORT, SERVICE_ROUTES, SERVICE_TOKEN_PARAM } from './service-routes.mjs';
import { loadServiceToken, tokenMatches, writeServiceToken } from './service-token.mjs';
import { pluginPreviewEndpoints } from './plugin-preview-cache.mjs';
import { serviceDataRoot, storageEndpoints } from './storage-endpoints.mjs';
import { textCardCacheEndpoints } from './text-card-cache.mjs';
import { textSoundEndpoints } from './text-sounds.mjs';
import { transcriptionEndpoints } from './transcription.mjs';
import { transcriptRuleEndpoints } from './transcript-rules.mjs';
import { textConvertEndpoints } from './text-convert.mjs';

export const HOST = '127.0.0.1';
export const DEFAULT_PORT = 5174;
const PARENT_POLL_MS = 1000;

// Host names a request may be addressed to: only the loopback address, so a web page that
// re-points its own domain at 127.0.0.1 cannot reach the service.
const LOOPBACK_HOSTS = new Set(['127.0.0.1', 'localhost', '[::1]']);

// Origins whose pages may call the service: the editor's own page scheme and the development
// server. Any other page, on this machine or not, is refused.
export { DEV_SERVER_PORT };
const ALLOWED_ORIGINS = new Set(['korvel://localhost', `http://127.0.0.1:${DEV_SERVER_PORT}`, `http://localhost:${DEV_SERVER_PORT}`]);

export function isAllowedOrigin(origin) {
  return ALLOWED_ORIGINS.has(origin);
}

export function isLoopbackHost(hostHeader) {
  if (typeof hostHeader !== 'string' || hostHeader === '') return false;
  const match = /^(\[[^\]]*\]|[^:]+)(?::(\d+))?$/.exec(hostHeader.trim().toLowerCase());
  return match !== null && LOOPBACK_HOSTS.has(match[1]);
}

class HttpError extends Error {
  constructor(status, message) {
    super(message);
    this.status = status;
  }
}

// The endpoint table: method, path (segments starting with ":" match one segment and become
// params; the paths come from the shared route names) and handler. A handler receives { req, url,
// params, body, log } and answers a JSON value, or throws an HttpError; `bodyLimitBytes` bounds its
// request body below the service's own limit. A `raw` handler writes its
// own reply and receives { req, res, url, params, cors, log } instead (no body is read for it).
//
// Options (tests pass their own): `engine`, the export engine in place of the bundled one, or
// `loadEngine`, a function answering it; `env`; `dataRoot`, the service's data folder; `outputRoot`,
// the default output folder of renders.
export function buildEndpoints({ engine, loadEngine, env = process.env, dataRoot = serviceDataRoot(env), outputRoot, log = () => {} } = {}) {
  const writeLog = (text) => log(logLine(text));
  // Scratch folders of running renders, which cleaning the temporary folder must leave alone.
  const activeWorkDirs = new Set();
  const engineLoader = loadEngine ?? (engine ? async () => engine : loadBundledEngine);
  // Cached text cards, which exports use when ready.
  const textCards = textCardCacheEndpoints({ HttpError, loadEngine: engineLoader, env, log: writeLog });
  // Sound processing of the audio studio, the mix check, beats; video enhance answers why it cannot run.
  const audioStudio = audioStudioEndpoints({ HttpError, cacheRoot: path.join(dataRoot, 'cache'), loadEngine: engineLoader });
  // The built-in text sounds as files, for the pages' previews and the exports' mix.
  const textSounds = textSoundEndpoints({ HttpError, dataRoot });
  const renders = renderEndpoints({
    processAudio: audioStudio.processAudio,
    HttpError,
    env,
    loadEngine: engineLoader,
    readyTextCard: textCards.readyPath,
    builtinTextSound: textSounds.ensure,
    ...(outputRoot ? { outputRoot } : {}),
    workRoot: path.join(dataRoot, 'temp'),
    activeWorkDirs,
    log: writeLog,
  });
  const media = mediaEndpoints({ HttpError, cacheRoot: path.join(dataRoot, 'cache', 'media') });
  const endpoints = [
    {
      method: 'GET',
      path: SERVICE_ROUTES.agentStatus,
      handle: () => ({
        ok: true,
        service: 'korvel-render-service',
        agentControl: true,
        parentPid: parentPid() ?? null,
        endpoints: endpoints.map((e) => `${e.method} ${e.path}`),
      }),
    },
    {
      // Page diagnostics (script loaded, render start, heartbeats, errors): written to the log.
      method: 'POST',
      path: SERVICE_ROUTES.agentAppEvents,
      handle: ({ body, log }) => {
        if (typeof body !== 'object' || body === null || typeof body.type !== 'string' || body.type === '') {
          throw new HttpError(400, 'a page event needs a type');
        }
        const runtime = typeof body.runtime === 'string' ? body.runtime : 'unknown';
        const message = typeof body.message === 'string' && body.message ? ` ${body.message}` : '';
        log(`page event ${body.type} (${runtime})${message}`);
        return { ok: true };
      },
    },
    // The agent command bus: the editor's published state, queued commands, leases and outcomes.
    ...agentBusEndpoints({ HttpError }),
    // AI requests: no provider is installed here; each answers why, and nothing leaves this computer.
    ...aiEndpoints({ HttpError }),
    // Storage locations and downloadable resources of the settings dialog.
    ...storageEndpoints({ HttpError, dataRoot, env, inUse: () => activeWorkDirs }),
    // Renders: status, jobs, still frames.
    ...renders,
    // Local files for the pages' players, and media probing.
    ...media,
    // Agent imports (probed as /media/probe is), asset file checks and relinking by name.
    ...agentProjectEndpoints({ HttpError, probe: (body) => media.find((e) => e.method === 'POST' && e.path === SERVICE_ROUTES.mediaProbe).handle({ body }) }),
    // The agent's names for the full and range renders: the same jobs.
    ...renders
      .filter((e) => e.method === 'POST' && (e.path === SERVICE_ROUTES.renderFull || e.path === SERVICE_ROUTES.renderRange))
      .map((e) => ({ ...e, path: e.path === SERVICE_ROUTES.renderFull ? SERVICE_ROUTES.agentRenderFull : SERVICE_ROUTES.agentRenderRange })),
    // Exec plug-in effects rendered ahead of time, and the colour lookup tables.
    ...pluginPreviewEndpoints({ HttpError, loadEngine: loadEngine ?? (engine ? async () => engine : loadBundledEngine), env, log: writeLog }),
    // Scene cuts inside a local video, where tracking runs stop.
    ...sceneCutEndpoints({ HttpError }),
    // Sound offsets between recordings of one event, for lining clips up by their sound.
    ...audioSyncEndpoints({ HttpError }),
    // Person mattes computed in the background by the project's matte program.
    ...personMatteEndpoints({ HttpError, env }),
    // Level envelopes of sound files for the monitor's meter.
    ...audioEnvelopeEndpoints({ HttpError }),
    // Reversed copies of clips, written in the project folder or the service's own output root.
    ...reverseEndpoints({ HttpError }),
    // Spoken lines for dubbing, from the computer's espeak-ng voices.
    ...ttsEndpoints({ HttpError }),
    // Transcription: no speech-recognition model here; the start answers why, no job ever exists.
    ...transcriptionEndpoints({ HttpError }),
    // The user's caption rule sets, kept in the data folder; Simplified to Traditional Chinese through OpenCC.
    ...transcriptRuleEndpoints({ HttpError, dataRoot }),
    ...textConvertEndpoints({ HttpError }),
    ...audioStudio,
    ...textCards,
    ...textSounds,
    // The object library: the user's own text styles, shared by every project.
    ...objectLibraryEndpoints({ HttpError, dataRoot, log: writeLog }),
    // Timelines for Premiere Pro and After Effects, which are not on this computer: each says so.
    ...interchangeSyncEndpoints({ HttpError }),
  ];
  endpoints.cancelRenders = renders.cancelAll;
  return endpoints;
}

function decodeSegment(segment) {
  try {
    return decodeURIComponent(segment);
  } catch {
    throw new HttpError(400, `malformed percent-escape in the path: ${segment}`);
  }
}

function matchPath(pattern, pathname) {
  const want = pattern.split('/');
  const got = pathname.split('/');
  if (want.length !== got.length) return null;
  const params = {};
  for (let i = 0; i < want.length; i += 1) {
    if (want[i].startsWith(':')) {
      if (got[i] === '') return null;
      params[want[i].slice(1)] = decodeSegment(got[i]);
    } else if (want[i] !== got[i]) {
      return null;
    }
  }
  return params;
}

function findEndpoint(endpoints, method, pathname) {
  let pathMatched = false;
  for (const endpoint of endpoints) {
    const params = matchPath(endpoint.path, pathname);
    if (!params) continue;
    pathMatched = true;
    if (endpoint.method === method) return { endpoint, params };
  }
  return { pathMatched };
}

function sendJson(res, status, value, headers = {}) {
  const body = JSON.stringify(value);
  res.writeHead(status, {
    ...headers,
    'Content-Type': 'application/json; charset=utf-8',
    'Content-Length': Buffer.byteLength(body),
    'Cache-Control': 'no-store',
  });
  res.end(body);
}

// Largest request body the service reads; a larger one is answered 413 (the rest of it is read
// and thrown away, up to a bound, so the client sees the answer instead of a reset connection).
export const BODY_LIMIT_BYTES = 64 * 1024 * 1024;
const DISCARD_LIMIT_BYTES = 4 * BODY_LIMIT_BYTES;

function readJsonBody(req, limitBytes = BODY_LIMIT_BYTES) {
  return new Promise((resolve, reject) => {
    const tooLarge = () => new HttpError(413, `request body too large (limit ${limitBytes} bytes)`);
    const declared = Number.parseInt(req.headers['content-length'] ?? '', 10);
    const chunks = [];
    let size = 0;
    let refused = false;
    const refuse = () => {
      refused = true;
      chunks.length = 0;
      reject(tooLarge());
    };
    if (Number.isFinite(declared) && declared > limitBytes) refuse();
    req.on('data', (chunk) => {
      size += chunk.length;
      if (refused) {
        // Past the discard bound a client is only streaming at us: drop the connection.
        if (size > DISCARD_LIMIT_BYTES) req.destroy();
        return;
      }
      if (size > limitBytes) return refuse();
      chunks.push(chunk);
    });
    req.on('end', () => {
      if (refused) return;
      if (size === 0) return resolve(null);
      try {
        resolve(JSON.parse(Buffer.concat(chunks).toString('utf8')));
      } catch {
        reject(new HttpError(400, 'request body is not valid JSON'));
      }
    });
    req.on('error', reject);
  });
}

// Text for one log line: control characters (line breaks above all) and backslashes are written
// as escapes, so a value sent by a page cannot start a forged line of its own.
export function escapeLogText(text) {
  return String(text).replace(/[\\\u0000-\u001f\u007f\u2028\u2029]/g, (c) => {
    if (c === '\\') return '\\\\';
    if (c === '\n') return '\\n';
    if (c === '\r') return '\\r';
    if (c === '\t') return '\\t';
    return `\\u${c.charCodeAt(0).toString(16).padStart(4, '0')}`;
  });
}

// The longest line the service writes to its log: a page may send a body of many megabytes, and
// only its first few kilobytes belong in the log.
export const LOG_LINE_LIMIT = 4096;

/** One escaped log line, cut at the limit with a note of how much was left out. */
export function logLine(text) {
  const line = escapeLogText(text);
  if (line.length <= LOG_LINE_LIMIT) return line;
  return `${line.slice(0, LOG_LINE_LIMIT)}… (${line.length - LOG_LINE_LIMIT} more characters)`;
}

/** A request target as the log shows it: the value of the secret's query parameter masked. */
export function maskedRequestTarget(target) {
  return String(target).replace(new RegExp(`([?&]${SERVICE_TOKEN_PARAM}=)[^&#]*`, 'gi'), '$1***');
}

// The secret a request presents: its Authorization header when it has one; otherwise, on a GET or
// HEAD (a media element's load, which cannot send headers), the URL's `token` parameter.
function presentedToken(req, url) {
  const header = req.headers.authorization;
  if (header !== undefined) {
    const match = /^Bearer[ \t]+(\S+)[ \t]*$/i.exec(header);
    return match ? match[1] : undefined;
  }
  if (req.method !== 'GET' && req.method !== 'HEAD') return undefined;
  return url.searchParams.get(SERVICE_TOKEN_PARAM) ?? undefined;
}

async function handleRequest(endpoints, req, res, writeLog, token) {
  const log = (text) => writeLog(logLine(text));
  log(`${new Date().toISOString()} ${req.method} ${maskedRequestTarget(req.url ?? '')} HTTP/${req.httpVersion}`);

  if (!isLoopbackHost(req.headers.host)) {
    return sendJson(res, 403, { error: `host not allowed: ${req.headers.host ?? ''}` });
  }
  const origin = req.headers.origin;
  const allowedOrigin = origin !== undefined && isAllowedOrigin(origin);
  const cors = allowedOrigin ? { 'Access-Control-Allow-Origin': origin, Vary: 'Origin' } : {};

  // A browser's preflight never carries the secret: it is answered (with nothing but the rules of
  // the real request) for the allowed pages only.
  if (req.method === 'OPTIONS' && allowedOrigin) {
    const preflight = {
      ...cors,
      'Access-Control-Allow-Methods': 'GET, HEAD, POST, PUT, PATCH, DELETE, OPTIONS',
      'Access-Control-Allow-Headers': req.headers['access-control-request-headers'] ?? 'Content-Type, Authorization',
      'Access-Control-Max-Age': '600',
    };
    if (req.headers['access-control-request-private-network'] === 'true') {
      preflight['Access-Control-Allow-Private-Network'] = 'true';
    }
    res.writeHead(204, preflight);
    return res.end();
  }

  let url;
  try {
    url = new URL(req.url ?? '/', `http://${HOST}`);
  } catch {
    return sendJson(res, 400, { error: 'malformed request target' }, cors);
  }
  // One guard for every route, built or not.
  if (!tokenMatches(presentedToken(req, url), token)) {
    return sendJson(res, 401, { error: 'missing or wrong service token' }, cors);
  }
  if (origin !== undefined && !allowedOrigin) return sendJson(res, 403, { error: `origin not allowed: ${origin}` });

  try {
    const found = findEndpoint(endpoints, req.method, url.pathname);
    if (!found.endpoint) {
      const status = found.pathMatched ? 405 : 404;
      const what = found.pathMatched ? 'method not allowed' : 'endpoint not available yet';
      return sendJson(res, status, { error: `${what}: ${req.method} ${url.pathname}` }, cors);
    }
    if (found.endpoint.raw) return await found.endpoint.handle({ req, res, url, params: found.params, cors, log });
    const body = req.method === 'GET' || req.method === 'HEAD' ? null : await readJsonBody(req, found.endpoint.bodyLimitBytes);
    const answer = await found.endpoint.handle({ req, url, params: found.params, body, log });
    return sendJson(res, 200, answer ?? null, cors);
  } catch (error) {
    if (res.headersSent) return res.destroy();
    const status = error instanceof HttpError ? error.status : error instanceof URIError ? 400 : 500;
    return sendJson(res, status, { error: error instanceof Error ? error.message : String(error) }, cors);
  }
}

function parentPid() {
  const value = Number.parseInt(process.env.KORVEL_PARENT_PID ?? '', 10);
  return Number.isInteger(value) && value > 0 ? value : undefined;
}

function processExists(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch (error) {
    return error.code === 'EPERM';
  }
}

// Starts the service on 127.0.0.1:`port`. `token` is the secret every request must present;
// without one the service takes the user's token file (and writes a new secret there once it
// listens, when the file held none it could trust).
export function startRenderServer({ port = DEFAULT_PORT, log = console.log, token, ...options } = {}) {
  const loaded = token === undefined ? loadServiceToken(options.env ?? process.env) : undefined;
  const secret = token ?? loaded.token;
  const endpoints = buildEndpoints({ ...options, log });
  const server = http.createServer((req, res) => {
    handleRequest(endpoints, req, res, log, secret).catch((error) => {
      if (!res.headersSent) sendJson(res, 500, { error: String(error) });
    });
  });
  server.listen(port, HOST, () => {
    if (loaded?.fresh) {
      try {
        writeServiceToken(loaded.file, loaded.token);
      } catch (error) {
        server.emit('error', new Error(`cannot write the service token ${loaded.file}: ${error.message}`));
        return;
      }
    }
    log(`render service listening on ${HOST}:${server.address().port}`);
  });
  // Ends every render (their programs killed, partial files removed) before the service stops.
  server.cancelRenders = endpoints.cancelRenders;
  return server;
}

function main() {
  const port = Number.parseInt(process.env.KORVEL_RENDER_SERVER_PORT ?? '', 10) || DEFAULT_PORT;
  const server = startRenderServer({ port });
  server.on('error', (error) => {
    console.error(`render service failed: ${error.message}`);
    process.exit(1);
  });
  let stopping = false;
  const stop = async (reason) => {
    if (stopping) return;
    stopping = true;
    console.log(`render service stopping: ${reason}`);
    server.close();
    await server.cancelRenders().catch(() => undefined);
    process.exit(0);
  };
  const parent = parentPid();
  if (parent !== undefined) {
    // When the parent started us directly, its death shows as a new parent of ours (this also
    // holds while the dead parent is an unreaped zombie); otherwise ask whether it still exists.
    const direct = process.ppid === parent;
    setInterval(() => {
      const gone = direct ? process.ppid !== parent : !processExists(parent);
      if (gone) stop(`parent process ${parent} is gone`);
    }, PARENT_POLL_MS);
  }
  process.on('SIGTERM', () => stop('SIGTERM'));
  process.on('SIGINT', () => stop('SIGINT'));
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) main();
