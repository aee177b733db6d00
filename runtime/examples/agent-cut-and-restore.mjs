#!/usr/bin/env node
// An outside agent driving the running editor through the local service's command bus: it reads the
// service's per-launch secret from the user's runtime folder, reads the editor's summary, cuts the
// first clip of V1 in the middle and removes the right-hand piece (queued, then polled), and finally
// takes the whole AI round back with one run-and-wait request. Plain Node.js, no editor code.
//
//   node runtime/examples/agent-cut-and-restore.mjs            # the whole run
//   node runtime/examples/agent-cut-and-restore.mjs --no-undo  # leave the cut in place
//   node runtime/examples/agent-cut-and-restore.mjs --session <runtimeSessionId>  # one of several editors
//
// Environment: KORVEL_SERVICE_URL (default http://127.0.0.1:5174), XDG_RUNTIME_DIR as the editor has it.

import { readFileSync } from 'node:fs';
import { homedir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

/** The secret's file: "$XDG_RUNTIME_DIR/柯維迅裁/service-token", else "~/.cache/柯維迅裁/run/service-token". */
export function serviceTokenFile(env = process.env) {
  const runtime = env.XDG_RUNTIME_DIR?.startsWith('/') ? env.XDG_RUNTIME_DIR : undefined;
  if (runtime) return join(runtime, '柯維迅裁', 'service-token');
  const cache = env.XDG_CACHE_HOME?.startsWith('/') ? env.XDG_CACHE_HOME : join(env.HOME ?? homedir(), '.cache');
  return join(cache, '柯維迅裁', 'run', 'service-token');
}

export function readServiceToken(env = process.env) {
  return readFileSync(serviceTokenFile(env), 'utf8').trim();
}

/** A small client of the bus: every request carries the secret as a bearer token. */
export function busClient({ baseUrl = 'http://127.0.0.1:5174', token }) {
  async function call(method, path, body) {
    const response = await fetch(`${baseUrl}${path}`, {
      method,
      headers: { Authorization: `Bearer ${token}`, ...(body === undefined ? {} : { 'Content-Type': 'application/json' }) },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const reply = await response.json().catch(() => null);
    if (!response.ok) throw new Error(`${method} ${path}: ${response.status} ${reply?.error ?? ''}`.trim());
    return reply;
  }
  return {
    /** The editor's state: the one that reported last, or the page session named. */
    summary: (session) => call('GET', `/agent/app/summary?runtime=desktop${session ? `&session=${encodeURIComponent(session)}` : ''}`),
    queue: (command) => call('POST', '/agent/app/commands', command),
    status: (id) => call('GET', `/agent/app/commands/${encodeURIComponent(id)}`),
    runAndWait: (command, timeoutMs = 30_000) => call('POST', '/agent/app/commands/run-and-wait', { command, timeoutMs }),
    /** Polls a queued command until the editor acknowledged it; answers its outcome. */
    async outcome(id, timeoutMs = 30_000) {
      const deadline = Date.now() + timeoutMs;
      for (;;) {
        const state = await call('GET', `/agent/app/commands/${encodeURIComponent(id)}`);
        if (state.status === 'completed' || state.status === 'failed') return state.result;
        if (state.status === 'withdrawn' || Date.now() > deadline) throw new Error(`command ${id} did not finish (${state.status})`);
        await new Promise((resolve) => setTimeout(resolve, 200));
      }
    },
  };
}

const stamp = () => `${Date.now().toString(36)}${Math.random().toString(36).slice(2, 6)}`;

/**
 * The run: cut, remove, restore. `onStep(name, detail)` is called after each step (the app test
 * takes its screenshots there); `undo` false leaves the cut in place.
 */
export async function cutAndRestore({ baseUrl, token, session, undo = true, onStep = async () => {} } = {}) {
  const bus = busClient({ baseUrl, token });
  // Commands carry the editor's context as their target: with several editors open they go to this
  // one, and it refuses them if its project changed since the summary was read.
  const first = await bus.summary(session);
  const clip = first.project.clips.filter((c) => c.trackId === 'v1').sort((a, b) => a.timelineStartFrame - b.timelineStartFrame)[0];
  if (!clip) throw new Error('there is no clip on V1 to cut');
  const atFrame = clip.timelineStartFrame + Math.floor((clip.sourceOutFrame - clip.sourceInFrame) / 2);
  await onStep('summary', { clipId: clip.id, atFrame, clipCount: first.project.clipCount });

  // Planned against the state just read: the editor refuses it if the project changed meanwhile.
  const splitId = `split_${stamp()}`;
  await bus.queue({ id: splitId, type: 'split_clip', clipId: clip.id, atFrame, target: first.commandContext, reviewPlayback: false });
  const split = await bus.outcome(splitId);
  if (!split.ok) throw new Error(`split_clip failed: ${split.message}`);
  await onStep('split', split);

  const second = await bus.summary(session);
  const removeId = `remove_${stamp()}`;
  await bus.queue({ id: removeId, type: 'remove_clips', clipIds: split.data.rightClipIds, target: second.commandContext, reviewPlayback: false });
  const removed = await bus.outcome(removeId);
  if (!removed.ok) throw new Error(`remove_clips failed: ${removed.message}`);
  await onStep('removed', removed);

  if (!undo) return { split, removed };
  const third = await bus.summary(session);
  const restored = await bus.runAndWait({ id: `undo_${stamp()}`, type: 'undo_ai_round', target: third.commandContext });
  const [result] = restored.results;
  if (result.status !== 'completed') throw new Error(`undo_ai_round failed: ${result.result.message}`);
  await onStep('restored', result.result);
  return { split, removed, restored: result.result };
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? '').href) {
  const baseUrl = process.env.KORVEL_SERVICE_URL ?? 'http://127.0.0.1:5174';
  const token = readServiceToken();
  cutAndRestore({
    baseUrl,
    token,
    undo: !process.argv.includes('--no-undo'),
    session: process.argv.includes('--session') ? process.argv[process.argv.indexOf('--session') + 1] : undefined,
    onStep: async (name, detail) => console.log(`${name}: ${detail.message ?? JSON.stringify(detail)}`),
  }).then(
    async () => {
      // Without the secret the service refuses before anything is queued.
      const bare = await fetch(`${baseUrl}/agent/app/commands`, { method: 'POST', body: JSON.stringify({ type: 'undo' }) });
      console.log(`without the secret: ${bare.status}`);
    },
    (error) => {
      console.error(error instanceof Error ? error.message : error);
      process.exitCode = 1;
    },
  );
}
