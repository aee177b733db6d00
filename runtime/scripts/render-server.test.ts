import { spawn, type ChildProcess } from 'node:child_process';
import { chmodSync, lstatSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, symlinkSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { NO_AI_MESSAGE } from './ai-endpoints.mjs';

const script = join(dirname(fileURLToPath(import.meta.url)), 'render-server.mjs');

// A private runtime folder for one started service; its token file is "<dir>/柯維迅裁/service-token".
function runtimeFolder(): { dir: string; tokenFile: string; remove(): void } {
  const dir = mkdtempSync(join(tmpdir(), 'korvel-service-runtime-'));
  return { dir, tokenFile: join(dir, '柯維迅裁', 'service-token'), remove: () => rmSync(dir, { recursive: true, force: true }) };
}

async function readToken(file: string): Promise<string> {
  let text = '';
  await waitFor(async () => {
    try {
      text = readFileSync(file, 'utf8').trim();
    } catch {
      text = '';
    }
    return text !== '';
  }, 5000);
  return text;
}

function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      const port = typeof address === 'object' && address ? address.port : 0;
      server.close(() => resolve(port));
    });
  });
}

function accepts(port: number): Promise<boolean> {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    socket.once('connect', () => {
      socket.destroy();
      resolve(true);
    });
    socket.once('error', () => resolve(false));
  });
}

async function waitFor(condition: () => Promise<boolean>, timeoutMs: number): Promise<boolean> {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (await condition()) return true;
    await new Promise((r) => setTimeout(r, 50));
  }
  return false;
}

interface Reply {
  status: number;
  headers: http.IncomingHttpHeaders;
  body: string;
}

function request(port: number, method: string, path: string, headers: Record<string, string> = {}, body?: string): Promise<Reply> {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, method, path, headers }, (res) => {
      let body = '';
      res.setEncoding('utf8');
      res.on('data', (chunk: string) => (body += chunk));
      res.on('end', () => resolve({ status: res.statusCode ?? 0, headers: res.headers, body }));
    });
    req.on('error', reject);
    req.end(body);
  });
}

describe('local render service stand-in', () => {
  let port = 0;
  let service: ChildProcess;
  let output = '';
  let token = '';
  let auth: Record<string, string> = {};
  const runtime = runtimeFolder();

  beforeAll(async () => {
    port = await freePort();
    service = spawn(process.execPath, [script], {
      env: { ...process.env, KORVEL_RENDER_SERVER_PORT: String(port), KORVEL_PARENT_PID: String(process.pid), XDG_RUNTIME_DIR: runtime.dir },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    service.stdout?.on('data', (chunk: Buffer) => (output += chunk.toString()));
    expect(await waitFor(() => accepts(port), 5000)).toBe(true);
    token = await readToken(runtime.tokenFile);
    auth = { Authorization: `Bearer ${token}` };
  });

  afterAll(() => {
    service.kill('SIGKILL');
    runtime.remove();
  });

  interface RefusalCase {
    name: string;
    method: string;
    path: string;
    headers: Record<string, string>;
    status: number;
    error: string;
    allowOrigin: string | undefined;
  }
  it.each<RefusalCase>([
    {
      name: 'an endpoint not built yet',
      method: 'GET',
      path: '/object-library?app=1',
      headers: { Origin: 'korvel://localhost' },
      status: 404,
      error: 'endpoint not available yet: GET /object-library',
      allowOrigin: 'korvel://localhost',
    },
    {
      name: 'a POST to an endpoint not built yet',
      method: 'POST',
      path: '/object-library',
      headers: {},
      status: 404,
      error: 'endpoint not available yet: POST /object-library',
      allowOrigin: undefined,
    },
    {
      name: 'a known path with another method',
      method: 'DELETE',
      path: '/agent/status',
      headers: { Origin: 'http://127.0.0.1:5173' },
      status: 405,
      error: 'method not allowed: DELETE /agent/status',
      allowOrigin: 'http://127.0.0.1:5173',
    },
    {
      name: 'a Host that is not loopback',
      method: 'GET',
      path: '/agent/status',
      headers: { Host: 'attacker.example:5174' },
      status: 403,
      error: 'host not allowed: attacker.example:5174',
      allowOrigin: undefined,
    },
    {
      name: 'a loopback-looking Host of another domain',
      method: 'GET',
      path: '/agent/status',
      headers: { Host: '127.0.0.1.attacker.example' },
      status: 403,
      error: 'host not allowed: 127.0.0.1.attacker.example',
      allowOrigin: undefined,
    },
    {
      name: 'a page of a foreign origin',
      method: 'POST',
      path: '/agent/app/state',
      headers: { Origin: 'https://attacker.example' },
      status: 403,
      error: 'origin not allowed: https://attacker.example',
      allowOrigin: undefined,
    },
  ])('refuses $name with a JSON error', async ({ method, path, headers, status, error, allowOrigin }) => {
    const reply = await request(port, method, path, { ...auth, ...headers });
    expect(reply.status).toBe(status);
    expect(reply.headers['content-type']).toMatch(/^application\/json/);
    expect(JSON.parse(reply.body)).toEqual({ error });
    expect(reply.headers['access-control-allow-origin']).toBe(allowOrigin);
  });

  it('answers its status to the editor page, addressed by any loopback name', async () => {
    for (const host of ['127.0.0.1', `localhost:${port}`, `[::1]:${port}`]) {
      const reply = await request(port, 'GET', '/agent/status?app=1', { ...auth, Host: host, Origin: 'korvel://localhost' });
      expect(reply.status).toBe(200);
      expect(reply.headers['access-control-allow-origin']).toBe('korvel://localhost');
      const status = JSON.parse(reply.body);
      expect(status.ok).toBe(true);
      // The command bus runs in this service, so agents may drive the editor through it.
      expect(status.agentControl).toBe(true);
      expect(status.endpoints).toContain('GET /agent/status');
    }
  });

  it('answers a preflight from the editor page', async () => {
    const reply = await request(port, 'OPTIONS', '/agent/app/state?app=1', {
      Origin: 'korvel://localhost',
      'Access-Control-Request-Method': 'POST',
      'Access-Control-Request-Headers': 'content-type',
    });
    expect(reply.status).toBe(204);
    expect(reply.headers['access-control-allow-origin']).toBe('korvel://localhost');
    expect(reply.headers['access-control-allow-methods']).toContain('POST');
    expect(reply.headers['access-control-allow-headers']).toBe('content-type');
  });

  it('writes page diagnostics to its log and refuses one without a type', async () => {
    const json = { ...auth, 'Content-Type': 'application/json', Origin: 'korvel://localhost' };
    const sent = JSON.stringify({ type: 'window-error', runtime: 'desktop', message: '畫面壞了', data: { lineno: 3 } });
    const reply = await request(port, 'POST', '/agent/app/events?app=1', json, sent);
    expect([reply.status, JSON.parse(reply.body)]).toEqual([200, { ok: true }]);
    expect(await waitFor(async () => output.includes('page event window-error (desktop) 畫面壞了'), 2000)).toBe(true);
    const refused = await request(port, 'POST', '/agent/app/events', json, JSON.stringify({ runtime: 'desktop' }));
    expect([refused.status, JSON.parse(refused.body)]).toEqual([400, { error: 'a page event needs a type' }]);
  });

  it('keeps a forged line out of its log: line breaks in page values are escaped', async () => {
    const json = { ...auth, 'Content-Type': 'application/json' };
    const forged = 'x\n2026-01-01T00:00:00.000Z GET /forged HTTP/1.1\r';
    const reply = await request(port, 'POST', '/agent/app/events', json, JSON.stringify({ type: forged, message: 'a\\b\u2028c' }));
    expect(reply.status).toBe(200);
    const line = 'page event x\\n2026-01-01T00:00:00.000Z GET /forged HTTP/1.1\\r (unknown) a\\\\b\\u2028c';
    expect(await waitFor(async () => output.includes(line), 2000)).toBe(true);
    expect(output).not.toMatch(/^\S+ GET \/forged/m);
  });

  it.each([
    { name: 'a declared length', chunked: false },
    { name: 'a chunked stream', chunked: true },
  ])('answers 413 to a body over its limit sent with $name, then keeps serving', async ({ chunked }) => {
    const limit = 64 * 1024 * 1024;
    const reply = await new Promise<Reply>((resolve, reject) => {
      const headers: Record<string, string> = { ...auth, 'Content-Type': 'application/json' };
      if (!chunked) headers['Content-Length'] = String(limit + 1);
      const req = http.request({ host: '127.0.0.1', port, method: 'POST', path: '/agent/app/events', headers }, (res) => {
        let body = '';
        res.setEncoding('utf8');
        res.on('data', (chunk: string) => (body += chunk));
        res.on('end', () => resolve({ status: res.statusCode ?? 0, headers: res.headers, body }));
      });
      req.on('error', reject);
      const piece = Buffer.alloc(1024 * 1024, 0x20);
      for (let sent = 0; sent < limit; sent += piece.length) req.write(piece);
      req.end(' ');
    });
    expect(reply.status).toBe(413);
    expect(JSON.parse(reply.body)).toEqual({ error: `request body too large (limit ${limit} bytes)` });
    expect((await request(port, 'GET', '/agent/status', auth)).status).toBe(200);
  });

  it('logs every request line', async () => {
    await request(port, 'GET', '/logged/path?x=1', auth);
    expect(await waitFor(async () => output.includes('GET /logged/path?x=1 HTTP/1.1'), 2000)).toBe(true);
  });

  it('keeps its secret in a private file of the user', () => {
    expect(token).toMatch(/^[A-Za-z0-9_-]{32,}$/);
    expect(statSync(runtime.tokenFile).mode & 0o777).toBe(0o600);
    expect(statSync(dirname(runtime.tokenFile)).mode & 0o777).toBe(0o700);
    expect(output).not.toContain(token);
  });

  interface GuardCase {
    name: string;
    method: string;
    path: string;
    body?: string;
  }
  const guarded: GuardCase[] = [
    { name: 'local media', method: 'GET', path: `/media?path=${encodeURIComponent(script)}` },
    { name: 'the scene cuts of a video', method: 'GET', path: `/media/scene-cuts?path=${encodeURIComponent(script)}&start=0&end=1` },
    { name: 'the queued agent commands', method: 'GET', path: '/agent/app/commands' },
    { name: 'queueing an agent command', method: 'POST', path: '/agent/app/commands', body: '{"type":"save_project"}' },
    { name: 'the render jobs', method: 'GET', path: '/render/jobs' },
    { name: 'cleaning the temporary folder', method: 'POST', path: '/storage/temp/clean', body: '{"all":true}' },
    { name: 'an endpoint not built yet', method: 'GET', path: '/object-library' },
    { name: 'the AI provider list', method: 'GET', path: '/agent/ai/providers' },
    { name: 'an AI plan request', method: 'POST', path: '/agent/ai/plan', body: '{"providerId":"mock","prompt":"x"}' },
  ];
  it.each(guarded)('answers 401 to $name without the secret or with a wrong one, from any page', async ({ method, path, body }) => {
    const wrong = `${token.slice(0, -1)}${token.endsWith('A') ? 'B' : 'A'}`;
    const attempts: Record<string, string>[] = [
      {},
      { Authorization: `Bearer ${wrong}` },
      { Authorization: token },
      { Origin: 'http://127.0.0.1:5199' },
      { Origin: 'korvel://localhost', Authorization: `Bearer ${wrong}` },
    ];
    for (const headers of attempts) {
      const reply = await request(port, method, path, { 'Content-Type': 'application/json', ...headers }, body);
      expect([reply.status, JSON.parse(reply.body)]).toEqual([401, { error: 'missing or wrong service token' }]);
    }
    // The secret in the query does not stand in for the header on a request that changes things.
    if (method === 'POST') {
      const reply = await request(port, method, `${path}?token=${token}`, { 'Content-Type': 'application/json' }, body);
      expect(reply.status).toBe(401);
    }
  });

  it('serves the same routes with the secret; a media element may carry it in the URL', async () => {
    const media = await request(port, 'GET', `/media?path=${encodeURIComponent(script)}&token=${token}`, { Origin: 'korvel://localhost' });
    expect(media.status).toBe(200);
    expect(media.body).toContain('Local render service of Korvel Brisk Trim');
    expect((await request(port, 'GET', '/render/jobs', auth)).status).toBe(200);
    expect((await request(port, 'GET', '/agent/app/commands', { ...auth, Origin: 'korvel://localhost' })).status).toBe(200);
    const cleaned = await request(port, 'POST', '/storage/temp/clean', { ...auth, 'Content-Type': 'application/json' }, '{"all":false}');
    expect(cleaned.status).toBe(200);
    // Another loopback page is refused even with the secret.
    const foreign = await request(port, 'GET', '/render/jobs', { ...auth, Origin: 'http://127.0.0.1:5199' });
    expect([foreign.status, JSON.parse(foreign.body)]).toEqual([403, { error: 'origin not allowed: http://127.0.0.1:5199' }]);
    // The logged request line masks the secret.
    expect(await waitFor(async () => output.includes('GET /media?path='), 2000)).toBe(true);
    expect(output).toContain('&token=*** HTTP/1.1');
    expect(output).not.toContain(token);
  });

  it('lists the command-line AI providers as not installed and refuses every AI request with one clear text', async () => {
    const listed = await request(port, 'GET', '/agent/ai/providers?app=1', { ...auth, Origin: 'korvel://localhost' });
    expect(listed.status).toBe(200);
    expect(JSON.parse(listed.body).providers.map((p: Record<string, unknown>) => [p.id, p.enabled, p.available, p.reason])).toEqual([
      ['hermes', true, false, 'not installed'],
      ['claude', true, false, 'not installed'],
      ['codex', true, false, 'not installed'],
    ]);
    for (const [path, providerId] of [
      ['/agent/ai/chat', 'hermes'],
      ['/agent/ai/plan', 'mock'],
      ['/agent/ai/translate', 'codex'],
    ]) {
      const reply = await request(port, 'POST', path, { ...auth, 'Content-Type': 'application/json' }, JSON.stringify({ providerId, prompt: 'x', project: {} }));
      expect([path, reply.status, JSON.parse(reply.body)]).toEqual([path, 503, { error: NO_AI_MESSAGE }]);
    }
    expect((await request(port, 'POST', '/agent/ai/hermes-docs/open', auth)).status).toBe(501);
  });

  it('answers a preflight of the editor page without the secret, and nothing to another page', async () => {
    const preflight = { 'Access-Control-Request-Method': 'GET', 'Access-Control-Request-Headers': 'authorization' };
    expect((await request(port, 'OPTIONS', '/render/jobs', { ...preflight, Origin: 'korvel://localhost' })).status).toBe(204);
    expect((await request(port, 'OPTIONS', '/render/jobs', { ...preflight, Origin: 'http://127.0.0.1:5199' })).status).toBe(401);
  });

  it('answers 400 to a malformed percent-escape', async () => {
    const reply = await request(port, 'GET', '/render/jobs/%E0%A4%A', auth);
    expect([reply.status, JSON.parse(reply.body)]).toEqual([400, { error: 'malformed percent-escape in the path: %E0%A4%A' }]);
  });

  it('keeps at most a few kilobytes of a large page event in its log', async () => {
    const before = output.length;
    const message = 'x'.repeat(2 * 1024 * 1024);
    const sent = JSON.stringify({ type: 'window-error', runtime: 'desktop', message });
    const reply = await request(port, 'POST', '/agent/app/events', { ...auth, 'Content-Type': 'application/json' }, sent);
    expect(reply.status).toBe(200);
    expect(await waitFor(async () => output.includes('more characters)'), 2000)).toBe(true);
    expect(output.length - before).toBeLessThan(16 * 1024);
  });
});

describe('the secret across launches', () => {
  async function launch(env: Record<string, string>): Promise<{ port: number; stop(): void }> {
    const port = await freePort();
    const child = spawn(process.execPath, [script], {
      env: { ...process.env, ...env, KORVEL_RENDER_SERVER_PORT: String(port), KORVEL_PARENT_PID: String(process.pid) },
      stdio: 'ignore',
    });
    expect(await waitFor(() => accepts(port), 5000)).toBe(true);
    return { port, stop: () => child.kill('SIGKILL') };
  }

  it('reuses a trusted token file and replaces one it cannot trust', async () => {
    const runtime = runtimeFolder();
    try {
      const first = await launch({ XDG_RUNTIME_DIR: runtime.dir });
      const token = await readToken(runtime.tokenFile);
      first.stop();
      // A service started again (after a crash) keeps the secret the pages already hold.
      const second = await launch({ XDG_RUNTIME_DIR: runtime.dir });
      expect((await request(second.port, 'GET', '/agent/status', { Authorization: `Bearer ${token}` })).status).toBe(200);
      second.stop();

      // A file others may read is not trusted: a new secret replaces it.
      chmodSync(runtime.tokenFile, 0o644);
      const third = await launch({ XDG_RUNTIME_DIR: runtime.dir });
      expect(await waitFor(async () => readFileSync(runtime.tokenFile, 'utf8').trim() !== token, 5000)).toBe(true);
      expect(statSync(runtime.tokenFile).mode & 0o777).toBe(0o600);
      expect((await request(third.port, 'GET', '/agent/status', { Authorization: `Bearer ${token}` })).status).toBe(401);
      third.stop();
    } finally {
      runtime.remove();
    }
  });

  it('never follows a link at the token file name', async () => {
    const runtime = runtimeFolder();
    try {
      mkdirSync(dirname(runtime.tokenFile), { recursive: true, mode: 0o700 });
      const target = join(runtime.dir, 'planted');
      writeFileSync(target, 'p'.repeat(40) + '\n', { mode: 0o600 });
      symlinkSync(target, runtime.tokenFile);
      const service = await launch({ XDG_RUNTIME_DIR: runtime.dir });
      try {
        expect((await request(service.port, 'GET', '/agent/status', { Authorization: `Bearer ${'p'.repeat(40)}` })).status).toBe(401);
        expect(readFileSync(target, 'utf8')).toBe('p'.repeat(40) + '\n');
        expect(lstatSync(runtime.tokenFile).isFile()).toBe(true);
      } finally {
        service.stop();
      }
    } finally {
      runtime.remove();
    }
  });
});

describe('parent watch', () => {
  it.each([
    { name: 'the parent that started it', direct: true },
    { name: 'a parent named by pid only', direct: false },
  ])('exits when $name is gone', async ({ direct }) => {
    const port = await freePort();
    const runtime = runtimeFolder();
    const env = { ...process.env, KORVEL_RENDER_SERVER_PORT: String(port), NODE: process.execPath, SCRIPT: script, XDG_RUNTIME_DIR: runtime.dir };
    let parent: ChildProcess;
    let service: ChildProcess | undefined;
    if (direct) {
      // A shell starts the service with its own pid as the parent and waits; killing the shell
      // leaves the service an orphan.
      parent = spawn('/bin/sh', ['-c', 'KORVEL_PARENT_PID=$$ "$NODE" "$SCRIPT" & wait'], { env, stdio: 'ignore' });
    } else {
      parent = spawn('/bin/sleep', ['30'], { stdio: 'ignore' });
      service = spawn(process.execPath, [script], { env: { ...env, KORVEL_PARENT_PID: String(parent.pid) }, stdio: 'ignore' });
    }
    try {
      expect(await waitFor(() => accepts(port), 5000)).toBe(true);
      await new Promise((r) => setTimeout(r, 1200));
      expect(await accepts(port)).toBe(true); // still serving while the parent lives
      parent.kill('SIGKILL');
      expect(await waitFor(async () => !(await accepts(port)), 5000)).toBe(true);
    } finally {
      parent.kill('SIGKILL');
      service?.kill('SIGKILL');
      runtime.remove();
    }
  });
});
