// A small WebDriver client for driving the real editor through WebKitWebDriver. Plain JavaScript
// so the benchmarks can use it from Node without a build step.
import { spawn, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

async function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

async function request(base, method, path, body, timeoutMs) {
  const response = await fetch(base + path, {
    method,
    headers: body === undefined ? undefined : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(timeoutMs),
  });
  const text = await response.text();
  const parsed = text ? JSON.parse(text) : {};
  if (!response.ok) {
    const detail = parsed.value ? `${parsed.value.error}: ${parsed.value.message}` : text;
    throw new Error(`WebDriver ${method} ${path} failed (${response.status}): ${detail}`);
  }
  return parsed.value;
}

// What a process's main thread is doing, for the report of a call that never came back: its stack
// through gdb where it can attach, else the kernel's state and wait channel of the thread.
function mainThreadReport(pid, depth = 30) {
  if (!pid) return 'no process';
  const traced = spawnSync('gdb', ['-batch', '-nx', '-p', String(pid), '-ex', 'thread 1', '-ex', `bt ${depth}`],
    { encoding: 'utf8', timeout: 30000 });
  // "thread 1" prints the frame it lands on, which the backtrace then starts with.
  const frames = [...new Set((traced.stdout ?? '').split('\n').filter((line) => /^#\d+/.test(line)))];
  if (frames.length > 0) return frames.join('\n');
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const state = stat.slice(stat.lastIndexOf(')') + 2).split(' ')[0];
    const channel = readFileSync(`/proc/${pid}/wchan`, 'utf8') || '-';
    return `state ${state}, waiting in ${channel} (no gdb stack: ${traced.error?.message ?? traced.stderr?.trim()})`;
  } catch (error) {
    return `not readable: ${error}`;
  }
}

// Child processes of `parentPid` (from /proc), as [{pid, command}].
export function childProcesses(parentPid) {
  const children = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const afterName = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (Number(afterName[1]) === parentPid) {
        const command = readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0').filter(Boolean);
        children.push({ pid: Number(entry), command });
      }
    } catch {
      // The process ended while we looked.
    }
  }
  return children;
}

// Every process below `parentPid`, as PIDs.
function descendants(parentPid) {
  const found = [];
  const queue = [parentPid];
  while (queue.length > 0) {
    for (const child of childProcesses(queue.shift())) {
      found.push(child.pid);
      queue.push(child.pid);
    }
  }
  return found;
}

export function isRunning(pid) {
  try {
    process.kill(pid, 0);
    const state = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return !/\) Z /.test(state);
  } catch {
    return false;
  }
}

async function endProcess(pid, graceMs = 3000) {
  if (!pid || !isRunning(pid)) return;
  try {
    process.kill(pid, 'SIGTERM');
  } catch {
    return;
  }
  const deadline = Date.now() + graceMs;
  while (Date.now() < deadline && isRunning(pid)) await sleep(50);
  if (isRunning(pid)) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // Already gone.
    }
  }
}

// Starts WebKitWebDriver and a session running `binary --automation ...args`. The driver and the
// editor are ended by PID in `close()`, whatever state they are in.
export async function startEditor({ binary, args = [], env = process.env, cwd, timeoutMs = 30000 }) {
  const port = await freePort();
  const base = `http://127.0.0.1:${port}`;
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env, cwd, stdio: ['ignore', 'ignore', 'pipe'] });
  let driverLog = '';
  driver.stderr.on('data', (chunk) => {
    driverLog += chunk;
  });
  const session = { driverPid: driver.pid, appPid: undefined, sessionId: undefined, base };
  const stopAll = async () => {
    await endProcess(session.appPid);
    await endProcess(driver.pid);
  };
  try {
    const readyBy = Date.now() + timeoutMs;
    for (;;) {
      try {
        await request(base, 'GET', '/status', undefined, 1000);
        break;
      } catch (error) {
        if (Date.now() > readyBy) throw new Error(`WebKitWebDriver did not start: ${error}\n${driverLog}`);
        await sleep(50);
      }
    }
    const created = await request(base, 'POST', '/session', {
      capabilities: {
        alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: ['--automation', ...args] } },
      },
    }, timeoutMs);
    session.sessionId = created.sessionId;
    const app = childProcesses(driver.pid).find((child) => child.command[0] === binary);
    session.appPid = app?.pid;
    await request(base, 'POST', `/session/${session.sessionId}/timeouts`, { script: timeoutMs }, timeoutMs);
  } catch (error) {
    await stopAll();
    throw error;
  }

  const path = (suffix) => `/session/${session.sessionId}${suffix}`;
  return {
    get appPid() {
      return session.appPid;
    },
    get driverPid() {
      return session.driverPid;
    },
    // Runs `script` (a function body) in the page; `arguments` holds `args` and, last, the callback.
    async executeAsync(script, args = []) {
      try {
        return await request(base, 'POST', path('/execute/async'), { script, args }, timeoutMs + 5000);
      } catch (error) {
        // A script limited to `timeoutMs` that gets no answer, not even the driver's own timeout:
        // the editor is stuck somewhere, and the report says where.
        if (error?.name !== 'TimeoutError') throw error;
        const seconds = (timeoutMs + 5000) / 1000;
        const pages = (session.appPid ? descendants(session.appPid) : [])
          .filter((pid) => { try { return readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith('WebKitWebProces'); } catch { return false; } })
          .map((pid) => `a web process (${pid}):\n${mainThreadReport(pid, 12)}`);
        throw new Error([`WebDriver gave no answer to a page script within ${seconds} s; the editor's interface thread:`,
          mainThreadReport(session.appPid), ...pages].join('\n'));
      }
    },
    execute(script, args = []) {
      return request(base, 'POST', path('/execute/sync'), { script, args }, timeoutMs);
    },
    title() {
      return request(base, 'GET', path('/title'), undefined, timeoutMs);
    },
    url() {
      return request(base, 'GET', path('/url'), undefined, timeoutMs);
    },
    // Drags with the mouse from one page point to another in small steps (WebDriver pointer actions).
    drag(from, to, steps = 10) {
      const moves = [];
      for (let i = 1; i <= steps; i += 1) {
        moves.push({ type: 'pointerMove', duration: 16, origin: 'viewport',
          x: Math.round(from.x + ((to.x - from.x) * i) / steps), y: Math.round(from.y + ((to.y - from.y) * i) / steps) });
      }
      const pointer = { type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [
        { type: 'pointerMove', duration: 0, origin: 'viewport', x: Math.round(from.x), y: Math.round(from.y) },
        { type: 'pointerDown', button: 0 }, ...moves, { type: 'pointerUp', button: 0 }] };
      return request(base, 'POST', path('/actions'), { actions: [pointer] }, timeoutMs);
    },
    // The page's open alert or prompt: its text (refused while none is open), the answer typed into
    // a prompt, and its OK and cancel buttons.
    alertText() {
      return request(base, 'GET', path('/alert/text'), undefined, timeoutMs);
    },
    sendAlertText(text) {
      return request(base, 'POST', path('/alert/text'), { text }, timeoutMs);
    },
    acceptAlert() {
      return request(base, 'POST', path('/alert/accept'), {}, timeoutMs);
    },
    dismissAlert() {
      return request(base, 'POST', path('/alert/dismiss'), {}, timeoutMs);
    },
    // The page as the window shows it, a PNG.
    async screenshot() {
      return Buffer.from(await request(base, 'GET', path('/screenshot'), undefined, timeoutMs), 'base64');
    },
    async close() {
      // Taken first: once the editor has gone, what it started (the render service, glyphhost,
      // ffmpeg) is no longer found below it, and could go on writing into the sandbox.
      const started = session.appPid ? descendants(session.appPid) : [];
      try {
        await request(base, 'DELETE', path(''), undefined, 5000);
      } catch {
        // Ending the processes below is what counts.
      }
      await stopAll();
      await Promise.all(started.map((pid) => endProcess(pid, 1000)));
    },
  };
}

// The page script that waits until the editor page and the bridge globals are there.
export const WAIT_FOR_BRIDGE = `
  const done = arguments[arguments.length - 1];
  const started = Date.now();
  (function poll() {
    if (window.__KORVEL_INTERNALS__ && document.readyState === 'complete') return done(true);
    if (Date.now() - started > 20000) return done(false);
    setTimeout(poll, 25);
  })();
`;

// The editor program inside a build folder (KORVEL_BUILD_DIR, else ./build).
export function editorBinary(buildDir = process.env.KORVEL_BUILD_DIR ?? 'build') {
  return join(resolve(buildDir), 'app', 'korvel_ai_basic_editor');
}

// The runtime folder the editors of the app tests share unless a test asks for its own. Editors of
// one user share one local service on its fixed port; sharing the folder that holds the service's
// secret lets an editor use a service that an earlier test's editor started and is still ending.
export function sharedRuntimeDir() {
  const dir = join(tmpdir(), `korvel-app-runtime-${process.getuid()}`);
  mkdirSync(dir, { recursive: true, mode: 0o700 });
  return dir;
}

// The local service's secret as the editors of `env` find it, or undefined before one was written.
export function serviceTokenOf(env) {
  try {
    return readFileSync(join(env.XDG_RUNTIME_DIR, '柯維迅裁', 'service-token'), 'utf8').trim() || undefined;
  } catch {
    return undefined;
  }
}

// A temporary home with its own XDG user folders (and, when asked, its own runtime folder; else the
// shared one) for one test file's editors; `remove()` deletes it.
export function makeEditorSandbox(prefix, { runtime = false } = {}) {
  const root = mkdtempSync(join(tmpdir(), prefix));
  const home = join(root, 'home');
  mkdirSync(home, { recursive: true });
  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: join(root, 'data'),
    XDG_CONFIG_HOME: join(root, 'config'),
    XDG_CACHE_HOME: join(root, 'cache'),
    XDG_STATE_HOME: join(root, 'state'),
    // The GL driver's shader cache is written by the web view's helpers, sometimes after the editor
    // has ended; the tests have no use for it and it would race the sandbox's removal.
    MESA_SHADER_CACHE_DISABLE: 'true',
  };
  if (runtime) {
    env.XDG_RUNTIME_DIR = join(root, 'runtime');
    mkdirSync(env.XDG_RUNTIME_DIR, { recursive: true, mode: 0o700 });
  } else {
    env.XDG_RUNTIME_DIR = sharedRuntimeDir();
  }
  // The web view's helper processes can still be writing their caches for a moment after the editor
  // ended, so removal retries a few times before it gives up.
  return { root, home, env, remove: () => rmSync(root, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 }) };
}

// Runs an async function body in the page; `args` is visible there. Rejections come back as errors.
export async function inPage(editor, body, args = []) {
  const script = `
    const done = arguments[arguments.length - 1];
    const args = Array.from(arguments).slice(0, -1);
    (async () => { ${body} })().then(
      (value) => done({ ok: true, value: JSON.stringify(value) }),
      (error) => done({ ok: false, error: typeof error === 'string' ? error : String(error && error.message || error) }));`;
  // Values travel as JSON text: the driver does not carry arrays made by the page's own code.
  const result = await editor.executeAsync(script, args);
  if (!result.ok) throw new Error(result.error);
  return result.value === undefined ? undefined : JSON.parse(result.value);
}
