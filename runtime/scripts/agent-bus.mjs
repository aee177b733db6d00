// The agent command bus of the local render service: outside agents and the editor page's own tools
// queue JSON commands here, the editor page fetches them, runs them and acknowledges each outcome.
// The page also publishes its state every second, which agents read back as a project summary.
//
// Queued commands are handed out under a lease to the page session that polls with `app=1`: a command
// is not handed out again until its lease lapses (the page renews it while the command runs), and then
// only to the same page, which remembers its outcome. A page that reloaded mid-command is a new
// session: the command it held fails with a clear outcome instead of running a second time on a page
// that knows nothing of it. A poll without `app=1` only lists the queue. Outcomes are kept (a bounded
// number), so a repeated acknowledgement, or a command sent again with the id of one that finished,
// answers the first outcome.
// The log gets a command's type and id, never its body or a project document.

import { randomUUID } from 'node:crypto';
import { SERVICE_ROUTES } from './service-routes.mjs';

export const LEASE_MS = 15000;
export const MAX_QUEUED_COMMANDS = 1000;
const MAX_KEPT_OUTCOMES = 1000;
const DEFAULT_WAIT_MS = 30000;
// How long a summary waits for the page to send a project the service asked for (the page reports
// every second).
const PROJECT_WAIT_MS = 2500;
const MAX_WAIT_MS = 10 * 60 * 1000;
const MAX_ID_LENGTH = 200;
// Page sessions kept, and how long a page counts as open after its last report (pages report every second).
const MAX_PAGES = 16;
const LIVE_PAGE_MS = 5000;

export const LEASE_LOST_CODE = 'page_reloaded';
export const LEASE_LOST_MESSAGE = '編輯器在執行這筆指令時重新載入，指令沒有完成，也不會在新的頁面上執行。請重新讀取狀態後再送出。';

const isRecord = (value) => typeof value === 'object' && value !== null && !Array.isArray(value);
const list = (value) => (Array.isArray(value) ? value : []);

/** The digest of a published project that agents read before they plan an edit. */
export function summarizeProject(project) {
  const tracks = list(project.tracks).filter(isRecord);
  const assets = list(project.assets).filter(isRecord);
  const clips = list(project.clips).filter(isRecord);
  const markers = list(project.markers).filter(isRecord);
  const pick = (record, keys) => Object.fromEntries(keys.map((key) => [key, record[key] ?? null]));
  return {
    id: project.id ?? null,
    name: project.name ?? null,
    projectFilePath: project.projectFilePath ?? null,
    projectRootPath: project.projectRootPath ?? null,
    mediaFolderPath: project.mediaFolderPath ?? null,
    assetCount: assets.length,
    clipCount: clips.length,
    markerCount: markers.length,
    importWarnings: list(project.importWarnings),
    tracks: tracks.map((track) => ({
      ...pick(track, ['id', 'type']),
      locked: Boolean(track.locked),
      muted: Boolean(track.muted),
      solo: Boolean(track.solo),
    })),
    assets: assets.map((asset) => pick(asset, ['id', 'name', 'type', 'path', 'width', 'height', 'durationFrames'])),
    clips: clips.map((clip) => pick(clip, ['id', 'label', 'trackId', 'linkGroupId', 'timelineStartFrame', 'sourceInFrame', 'sourceOutFrame'])),
    markers: markers.map((marker) => pick(marker, ['id', 'frame', 'label', 'color', 'note', 'source'])),
  };
}

/**
 * The bus endpoints, in the service's endpoint-table form. Options: `HttpError`; `now` (milliseconds,
 * for leases); `leaseMs`; `maxQueued`; `newId` (ids for commands that come without one).
 */
export function agentBusEndpoints({
  HttpError,
  now = Date.now,
  leaseMs = LEASE_MS,
  maxQueued = MAX_QUEUED_COMMANDS,
  newId = randomUUID,
  projectWaitMs = PROJECT_WAIT_MS,
} = {}) {
  // Queued commands in arrival order: id → { command, leaseUntil }.
  const queue = new Map();
  // Acknowledged outcomes: id → outcome (the oldest dropped past the bound).
  const outcomes = new Map();
  // Callers of run-and-wait: id → functions to call with the outcome.
  const waiters = new Map();
  // Commands withdrawn after their caller stopped waiting (bounded like the outcomes): a late
  // acknowledgement of one is refused instead of answering a caller who was told it failed.
  const withdrawn = new Set();
  // What each page session published (several editors of one user may share the service): its
  // state, its project (null while the service waits for it) and the page's revision of the project
  // last received; a report with another revision and no project means the page has moved on (another
  // project, an edit), so the service asks for it. Summaries name a session or read the latest reporter.
  const pages = new Map();
  let currentSession = null;
  const pageOf = (key) => {
    let page = pages.get(key);
    if (page === undefined) {
      page = { state: null, project: null, projectRevision: null, seenAt: 0 };
      pages.set(key, page);
      // Pages of reloads past come and go: keep the newest few.
      while (pages.size > MAX_PAGES) pages.delete(pages.keys().next().value);
    }
    return page;
  };
  // Summaries waiting for the project the service asked the page for.
  const projectWaiters = new Set();
  const projectArrived = () => {
    for (const wake of [...projectWaiters]) wake();
  };
  /** The page session a command is planned for, while that page still reports; else none. */
  const addressee = (command) => {
    const wanted = isRecord(command.target) && typeof command.target.runtimeSessionId === 'string' ? command.target.runtimeSessionId : null;
    const page = wanted === null ? undefined : pages.get(wanted);
    return page !== undefined && now() - page.seenAt <= LIVE_PAGE_MS ? wanted : null;
  };

  const validCommand = (command) => {
    if (!isRecord(command) || typeof command.type !== 'string' || command.type.trim() === '') {
      throw new HttpError(400, 'a command must be an object with a string type');
    }
    if (command.id !== undefined && (typeof command.id !== 'string' || command.id === '' || command.id.length > MAX_ID_LENGTH)) {
      throw new HttpError(400, `a command id must be a non-empty string of at most ${MAX_ID_LENGTH} characters`);
    }
    return command;
  };

  /** Queues the commands (all or none); answers their ids. */
  const enqueue = (commands, log) => {
    const checked = commands.map(validCommand);
    if (queue.size + checked.length > maxQueued) {
      throw new HttpError(429, `the command queue is full (at most ${maxQueued} commands)`);
    }
    const prepared = checked.map((command) => (command.id === undefined ? { ...command, id: newId() } : command));
    const ids = new Set();
    for (const { id } of prepared) {
      if (queue.has(id) || ids.has(id)) throw new HttpError(409, `a command with id ${id} is already queued`);
      ids.add(id);
    }
    for (const command of prepared) {
      // A retry of a finished command keeps its first outcome: it is not run again.
      if (outcomes.has(command.id) || withdrawn.has(command.id)) {
        log(`agent command repeated ${command.type} ${command.id}`);
        continue;
      }
      queue.set(command.id, { command, leaseUntil: 0, leasedBy: undefined });
      log(`agent command queued ${command.type} ${command.id}`);
    }
    return prepared.map((command) => command.id);
  };

  const keepOutcome = (id, outcome) => {
    outcomes.delete(id);
    outcomes.set(id, outcome);
    while (outcomes.size > MAX_KEPT_OUTCOMES) outcomes.delete(outcomes.keys().next().value);
  };

  /** Ends a queued command with an outcome the service itself gives, and wakes its callers. */
  const finishQueued = (id, outcome, log) => {
    const entry = queue.get(id);
    queue.delete(id);
    keepOutcome(id, outcome);
    log(`agent command failed ${entry?.command.type ?? ''} ${id}`);
    for (const wake of [...(waiters.get(id) ?? [])]) wake(outcome);
  };

  /** Where a command stands: queued, running (leased), completed, failed or withdrawn. */
  const statusOfCommand = (id) => {
    const entry = queue.get(id);
    if (entry !== undefined) return { id, type: entry.command.type, status: entry.leaseUntil > now() ? 'running' : 'queued' };
    if (outcomes.has(id)) return resultOf(id, outcomes.get(id));
    if (withdrawn.has(id)) return { id, status: 'withdrawn' };
    throw new HttpError(404, `no such command: ${id}`);
  };

  const waitFor = (id, timeoutMs) =>
    new Promise((resolve) => {
      const done = (outcome) => {
        clearTimeout(timer);
        const rest = (waiters.get(id) ?? []).filter((entry) => entry !== done);
        if (rest.length > 0) waiters.set(id, rest);
        else waiters.delete(id);
        resolve(outcome);
      };
      const timer = setTimeout(() => done(undefined), timeoutMs);
      waiters.set(id, [...(waiters.get(id) ?? []), done]);
    });

  const resultOf = (id, outcome) => ({ id, status: isRecord(outcome) && outcome.ok === false ? 'failed' : 'completed', result: outcome });

  return [
    {
      // The page's state report. It carries the whole project only when the service asked for it
      // (`needProject`); otherwise `projectUnchanged` keeps the project last sent.
      method: 'POST',
      path: SERVICE_ROUTES.agentAppState,
      handle: ({ body }) => {
        if (!isRecord(body)) throw new HttpError(400, 'the app state must be an object');
        const session = isRecord(body.commandContext) && typeof body.commandContext.runtimeSessionId === 'string' ? body.commandContext.runtimeSessionId : '';
        // A new page session starts without a project until it sends one.
        const page = pageOf(session);
        const revision = Number.isFinite(body.projectRevision) ? body.projectRevision : null;
        if (isRecord(body.project)) {
          page.project = body.project;
          page.projectRevision = revision;
          projectArrived();
        } else if (revision !== null && revision !== page.projectRevision) {
          page.project = null;
        }
        const { project: _project, projectUnchanged: _unchanged, ...rest } = body;
        page.state = rest;
        page.seenAt = now();
        currentSession = session;
        return { ok: true, needProject: page.project === null };
      },
    },
    {
      method: 'GET',
      path: SERVICE_ROUTES.agentAppSummary,
      handle: async ({ url }) => {
        const key = url?.searchParams.get('session') ?? currentSession;
        const page = () => (key === null ? undefined : pages.get(key));
        // The page has moved on to a project it has not sent yet: wait for its next report.
        if (page()?.state && page()?.project === null) {
          await new Promise((resolve) => {
            const wake = () => {
              if (page()?.project === null && Date.now() < deadline) return;
              clearTimeout(timer);
              projectWaiters.delete(wake);
              resolve();
            };
            const deadline = Date.now() + projectWaitMs;
            const timer = setTimeout(() => {
              projectWaiters.delete(wake);
              resolve();
            }, projectWaitMs);
            projectWaiters.add(wake);
          });
        }
        const found = page();
        if (!found?.state || !found.project) {
          throw new HttpError(404, 'the editor has not published a project yet; open the editor and try again');
        }
        const { selectedClip: _selectedClip, ...state } = found.state;
        // How fresh the page's report is and what the bus holds, for status panels.
        const ageMs = Math.max(0, now() - found.seenAt);
        const entries = [...queue.values()];
        const running = entries.filter((entry) => entry.leaseUntil > now()).length;
        const failed = [...outcomes.values()].filter((outcome) => isRecord(outcome) && outcome.ok === false).length;
        return {
          ok: true,
          ...state,
          connected: true,
          stale: ageMs > LIVE_PAGE_MS,
          ageMs,
          commandQueue: { queued: entries.length - running, running, failed },
          project: summarizeProject(found.project),
        };
      },
    },
    {
      // The page's poll (`app=1`): every command whose lease is free or lapsed, leased to the polling
      // page session now. A lapsed lease of another session (the page reloaded) fails its command.
      // Without `app=1` the queue is only listed, nothing leased.
      method: 'GET',
      path: SERVICE_ROUTES.agentAppCommands,
      handle: ({ url, log }) => {
        if (url?.searchParams.get('app') !== '1') return { ok: true, commands: [...queue.values()].map((entry) => entry.command) };
        const session = url.searchParams.get('session') || currentSession || null;
        const at = now();
        const commands = [];
        for (const [id, entry] of [...queue.entries()]) {
          if (entry.leaseUntil > at) continue;
          // A command planned against another live editor waits for that editor.
          const wanted = addressee(entry.command);
          if (wanted !== null && session !== null && wanted !== session) continue;
          if (entry.leasedBy != null && session != null && entry.leasedBy !== session) {
            finishQueued(id, { ok: false, code: LEASE_LOST_CODE, message: LEASE_LOST_MESSAGE }, log);
            continue;
          }
          entry.leaseUntil = at + leaseMs;
          entry.leasedBy = session;
          commands.push(entry.command);
        }
        return { ok: true, commands };
      },
    },
    {
      // One command or a list of commands.
      method: 'POST',
      path: SERVICE_ROUTES.agentAppCommands,
      handle: ({ body, log }) => {
        const commands = Array.isArray(body) ? body : isRecord(body) && Array.isArray(body.commands) ? body.commands : [body];
        if (commands.length === 0) throw new HttpError(400, 'no command to queue');
        return { ok: true, ids: enqueue(commands, log) };
      },
    },
    {
      method: 'POST',
      path: SERVICE_ROUTES.agentAppRunAndWait,
      handle: async ({ body, log }) => {
        if (!isRecord(body)) throw new HttpError(400, 'run-and-wait needs {command, timeoutMs}');
        if (isRecord(body.command) && withdrawn.has(body.command.id)) throw new HttpError(409, `command ${body.command.id} was withdrawn: its caller stopped waiting`);
        const wanted = Number(body.timeoutMs ?? DEFAULT_WAIT_MS);
        const timeoutMs = Number.isFinite(wanted) && wanted > 0 ? Math.min(wanted, MAX_WAIT_MS) : DEFAULT_WAIT_MS;
        const [id] = enqueue([body.command], log);
        const outcome = outcomes.has(id) ? outcomes.get(id) : await waitFor(id, timeoutMs);
        if (outcome === undefined) {
          // The caller is told it failed, so the command is withdrawn, whether or not a page took
          // it: a page that went away mid-command must not have it handed out again to run later.
          if (queue.delete(id)) {
            withdrawn.add(id);
            while (withdrawn.size > MAX_KEPT_OUTCOMES) withdrawn.delete(withdrawn.values().next().value);
          }
          log(`agent command timed out ${body.command.type} ${id}`);
          throw new HttpError(504, `Agent app command 執行逾時（${Math.round(timeoutMs)} ms）：編輯器沒有回應。`);
        }
        return { ok: true, results: [resultOf(id, outcome)] };
      },
    },
    {
      // Where one command stands, for agents that queued it without waiting.
      method: 'GET',
      path: SERVICE_ROUTES.agentAppCommand,
      handle: ({ params }) => ({ ok: true, ...statusOfCommand(params.id) }),
    },
    {
      method: 'POST',
      path: SERVICE_ROUTES.agentAppCommandAck,
      handle: ({ params, body, log }) => {
        const { id } = params;
        if (withdrawn.has(id)) throw new HttpError(409, `command ${id} was withdrawn: its caller stopped waiting`);
        const entry = queue.get(id);
        if (entry === undefined && !outcomes.has(id)) throw new HttpError(404, `no such command: ${id}`);
        if (!isRecord(body) || typeof body.ok !== 'boolean') throw new HttpError(400, 'an acknowledgement needs an outcome with ok');
        // A repeated acknowledgement (after a lease lapsed) keeps the first outcome.
        if (entry !== undefined) {
          queue.delete(id);
          keepOutcome(id, body);
          log(`agent command ${body.ok ? 'completed' : 'failed'} ${entry.command.type} ${id}`);
        }
        const outcome = outcomes.get(id);
        for (const wake of [...(waiters.get(id) ?? [])]) wake(outcome);
        return { ok: true, id };
      },
    },
    {
      method: 'POST',
      path: SERVICE_ROUTES.agentAppCommandRenew,
      handle: ({ params }) => {
        if (withdrawn.has(params.id)) throw new HttpError(409, `command ${params.id} was withdrawn: its caller stopped waiting`);
        const entry = queue.get(params.id);
        if (entry === undefined) throw new HttpError(404, `no such command: ${params.id}`);
        entry.leaseUntil = now() + leaseMs;
        return { ok: true, id: params.id, leaseMs };
      },
    },
  ];
}
