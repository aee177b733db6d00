import { spawn, spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { editorTest } from './editorTest';
import { childProcesses, inPage, isRunning, serviceTokenOf } from './webdriver.mjs';

// The real editor under Xvfb with a D-Bus session bus (scripts/with-display), driven through
// WebKitWebDriver, with its own temporary home and user folders.

const app = editorTest('korvel-app-');
const launch = (args?: string[], env?: NodeJS.ProcessEnv) => app.launch(args, env);

const SERVICE_STATUS = 'http://127.0.0.1:5174/agent/status';

// The render service's status (asked with the secret the editors of `env` have), or null when
// nothing answers on its port.
async function serviceStatus(env: NodeJS.ProcessEnv = app.box.env): Promise<{ parentPid?: number | null; error?: string } | null> {
  const token = serviceTokenOf(env);
  try {
    const response = await fetch(SERVICE_STATUS, { headers: token ? { Authorization: `Bearer ${token}` } : {}, signal: AbortSignal.timeout(1000) });
    return (await response.json()) as { parentPid?: number | null; error?: string };
  } catch {
    return null;
  }
}

async function waitFor<T>(probe: () => Promise<T> | T, ok: (value: T) => boolean, ms = 10_000): Promise<T> {
  const started = Date.now();
  let value = await probe();
  while (!ok(value) && Date.now() - started < ms) {
    await new Promise((r) => setTimeout(r, 50));
    value = await probe();
  }
  return value;
}

describe('the editor app', () => {
  it('opens the editor page from its own scheme and keeps page storage across restarts', async () => {
    const editor = await launch();
    expect(await editor.url()).toBe('korvel://localhost/index.html');
    const page = await inPage<{ root: boolean; desktop: boolean; label: string; maximised: boolean }>(
      editor,
      `
      const started = Date.now();
      while (!document.querySelector('[data-testid="editor-root"]') && Date.now() - started < 10000) {
        await new Promise((r) => setTimeout(r, 25));
      }
      localStorage.setItem('korvel.test.v1', 'kept');
      return {
        root: Boolean(document.querySelector('[data-testid="editor-root"]')),
        desktop: Boolean(window.__KORVEL__ && window.__KORVEL_INTERNALS__),
        label: window.__KORVEL_INTERNALS__.windowLabel,
        // Filling the screen below the title bar: the page is nearly as tall as the screen, but the
        // title bar above it still fits on the screen.
        maximised: window.innerWidth >= screen.availWidth - 40 && window.innerHeight >= screen.availHeight - 120 &&
          window.innerHeight + 20 <= screen.availHeight,
      };`,
    );
    expect(page).toEqual({ root: true, desktop: true, label: 'main', maximised: true });
    await app.close();

    const again = await launch();
    expect(await inPage(again, `return localStorage.getItem('korvel.test.v1');`)).toBe('kept');
  });

  it('answers commands with a JSON body and with a raw 1920×1080×4 body, and delivers events', async () => {
    const editor = await launch();
    const result = await inPage<Record<string, unknown>>(
      editor,
      `
      const bridge = window.__KORVEL_INTERNALS__;
      const heard = [];
      await bridge.listen('diagnostics-echo', (message) => heard.push(message.payload));
      await bridge.listen('page-ping', (message) => heard.push(message.payload));
      const json = await bridge.invoke('diagnostics_echo', { frame: 7, name: '片段' }, { headers: { 'x-width': '1920' } });

      const frame = new Uint8Array(1920 * 1080 * 4);
      for (let i = 0; i < frame.length; i += 1) frame[i] = (i * 31 + (i >> 12)) & 255;
      const echoed = new Uint8Array(await bridge.invoke('diagnostics_echo', frame, { headers: { 'x-width': '1920', 'x-height': '1080' } }));
      let same = echoed.length === frame.length;
      for (let i = 0; same && i < frame.length; i += 1) same = echoed[i] === frame[i];

      const stopPing = await bridge.listen('page-ping', (message) => heard.push({ second: message.payload }));
      await bridge.emit('page-ping', { from: 'page' });
      const started = Date.now();
      while (heard.length < 3 && Date.now() - started < 5000) await new Promise((r) => setTimeout(r, 10));
      // A listener that stopped hears nothing more; the others still do.
      stopPing();
      await bridge.emit('page-ping', { again: true });
      while (heard.length < 4 && Date.now() - started < 5000) await new Promise((r) => setTimeout(r, 10));
      await new Promise((r) => setTimeout(r, 200));

      const failures = [];
      for (const call of [
        () => bridge.invoke('no_such_command', {}),
        () => bridge.invoke('set_editor_window_title', {}),
        () => bridge.builtin('window', 'set_title', { title: 'x' }),
      ]) {
        try { await call(); failures.push('resolved'); } catch (error) { failures.push(error); }
      }
      await bridge.invoke('set_editor_window_title', { title: '專案 A — 柯維迅裁' });
      const title = await window.__KORVEL__.window.getCurrentWindow().title();
      return { json, rawLength: echoed.length, same, heard, failures, title,
               pending: await bridge.invoke('take_pending_project_open_files') };`,
    );
    expect(result.json).toEqual({ args: { frame: 7, name: '片段' }, headers: { 'x-width': '1920' } });
    expect(result.rawLength).toBe(1920 * 1080 * 4);
    expect(result.same).toBe(true);
    expect(result.heard).toEqual([{ frame: 7, name: '片段' }, { from: 'page' }, { second: { from: 'page' } }, { again: true }]);
    expect(result.failures).toEqual([
      'command no_such_command not found',
      'invalid args `title` for command `set_editor_window_title`: command set_editor_window_title missing required key title',
      expect.stringContaining('window.set_title not allowed'),
    ]);
    expect(result.title).toBe('專案 A — 柯維迅裁');
    expect(result.pending).toEqual([]);
  });

  it('queues the project files it was started with, and the page opens the last one once it is ready', async () => {
    writeFileSync(join(app.box.home, '乙專案.Json'), JSON.stringify({ id: 'p_b', name: 'b', fps: 30, assets: [], clips: [], tracks: [] }));
    const editor = await launch(['a.KVCUT', '乙專案.Json', 'c.mp4']);
    const opened = await inPage<{ title: string; left: string[] }>(
      editor,
      `
      const started = Date.now();
      while (!document.title.includes('乙專案') && Date.now() - started < 10000) await new Promise((r) => setTimeout(r, 50));
      return { title: document.title, left: await window.__KORVEL_INTERNALS__.invoke('take_pending_project_open_files') };`,
    );
    expect(opened.title).toContain('乙專案');
    // The project is named after its file; the page took the queue once, so nothing is left.
    expect(opened.left).toEqual([]);
  });

  it('hands a second launch\u2019s project file to the running editor, which opens it, and ends the second process', async () => {
    writeFileSync(join(app.box.home, '丙專案.kvcut'), JSON.stringify({ id: 'p_x', name: 'x', fps: 30, assets: [], clips: [], tracks: [] }));
    const editor = await launch();
    const second = spawn(app.binary, ['丙專案.kvcut'], { env: app.box.env, cwd: app.box.home, stdio: 'ignore' });
    const exitCode = await new Promise<number | null>((done) => {
      const timer = setTimeout(() => done(null), 15_000);
      second.on('exit', (code) => {
        clearTimeout(timer);
        done(code);
      });
    });
    if (exitCode === null && second.pid) process.kill(second.pid, 'SIGKILL');
    expect(exitCode).toBe(0);
    expect(isRunning(second.pid ?? -1)).toBe(false);
    const seen = await inPage<{ title: string; pending: string[] }>(
      editor,
      `
      const started = Date.now();
      while (!document.title.includes('丙專案') && Date.now() - started < 10000) await new Promise((r) => setTimeout(r, 50));
      return { title: document.title, pending: await window.__KORVEL_INTERNALS__.invoke('take_pending_project_open_files') };`,
    );
    expect(seen.title).toContain('丙專案');
    expect(seen.pending).toEqual([]);
  });

  it('plays and seeks a local video through the media endpoint and refuses files outside the scope', async () => {
    const clip = join(app.box.home, 'clips', 'test clip.mp4');
    mkdirSync(join(app.box.home, 'clips'), { recursive: true });
    const made = spawnSync('ffmpeg', [
      '-nostdin',
      '-loglevel',
      'error',
      '-y',
      '-f',
      'lavfi',
      '-i',
      'testsrc2=size=320x240:rate=25',
      '-t',
      '3',
      '-c:v',
      'libx264',
      '-pix_fmt',
      'yuv420p',
      '-movflags',
      '+faststart',
      clip,
    ]);
    expect(made.status).toBe(0);
    // Outside the home, temporary and mount folders.
    const outside = '/etc/os-release';

    const editor = await launch();
    // The element sits at the top left over a black backdrop, so the window's own picture of that
    // corner shows only the video. Each step is its own page call: on a busy machine loading alone
    // can take several seconds.
    const loaded = await inPage<{ duration: number; playedTo: number }>(
      editor,
      `
      const [clip] = args;
      const backdrop = document.createElement('div');
      backdrop.style.cssText = 'position:fixed;left:0;top:0;width:400px;height:300px;background:#000;z-index:2147483646';
      const video = document.createElement('video');
      video.id = 'media-endpoint-video';
      video.crossOrigin = 'anonymous';
      video.muted = true;
      video.style.cssText = 'position:fixed;left:0;top:0;width:320px;height:240px;z-index:2147483647';
      video.src = window.__KORVEL_INTERNALS__.convertFileSrc(clip);
      document.body.append(backdrop, video);
      const waitFor = (name) => new Promise((ok, fail) => {
        video.addEventListener(name, ok, { once: true });
        video.addEventListener('error', () => fail('media error ' + (video.error && video.error.code)), { once: true });
        setTimeout(() => fail('timed out waiting for ' + name), 25000);
      });
      if (video.readyState < 1) await waitFor('loadedmetadata');
      await video.play();
      const started = Date.now();
      while (video.currentTime <= 0 && Date.now() - started < 20000) await new Promise((r) => setTimeout(r, 20));
      const playedTo = video.currentTime;
      video.pause();
      return { duration: Math.round(video.duration), playedTo };`,
      [clip],
    );
    const seekedTo = await inPage<number>(
      editor,
      `
      const video = document.getElementById('media-endpoint-video');
      const seeked = new Promise((ok, fail) => {
        video.addEventListener('seeked', ok, { once: true });
        setTimeout(() => fail('timed out waiting for seeked'), 25000);
      });
      video.currentTime = 2;
      await seeked;
      return video.currentTime;`,
    );
    // Read the seeked frame from the window's picture (the page's canvas read-back of a video goes
    // through a converter that gives up after 200 ms on a slow software GL); it may reach the screen
    // a little after the seek.
    let lit = 0;
    for (const readStarted = Date.now(); lit <= 1000 && Date.now() - readStarted < 20_000;) {
      const shot = await editor.screenshot();
      const corner = spawnSync('ffmpeg', ['-v', 'error', '-i', 'pipe:0', '-vf', 'crop=320:240:0:0', '-f', 'rawvideo', '-pix_fmt', 'rgb24', 'pipe:1'], {
        input: shot,
        maxBuffer: 1 << 24,
      });
      expect(corner.status).toBe(0);
      const pixels = corner.stdout;
      lit = 0;
      for (let i = 0; i + 2 < pixels.length; i += 3) if (pixels[i] + pixels[i + 1] + pixels[i + 2] > 30) lit += 1;
    }
    const played = await inPage<Record<string, unknown>>(
      editor,
      `
      const [clip, outside] = args;
      const bridge = window.__KORVEL_INTERNALS__;
      const status = async (url) => (await fetch(url)).status;
      const base = bridge.mediaBaseUrl;
      return {
        outside: await status(base + '?path=' + encodeURIComponent(outside)),
        noSecret: await status(base.slice(0, base.lastIndexOf('/') + 1) + '?path=' + encodeURIComponent(clip)),
        range: await fetch(bridge.convertFileSrc(clip), { headers: { Range: 'bytes=0-7' } }).then(async (r) => [r.status, (await r.arrayBuffer()).byteLength]),
      };`,
      [clip, outside],
    );
    Object.assign(played, loaded, { seekedTo, lit });
    expect(played.duration).toBe(3);
    expect(played.playedTo).toBeGreaterThan(0);
    expect(played.seekedTo).toBeCloseTo(2, 1);
    expect(played.lit).toBeGreaterThan(1000);
    expect(played.outside).toBe(403);
    expect(played.noSecret).toBe(403);
    expect(played.range).toEqual([206, 8]);
  });

  it('stops the render service it started when it quits and leaves one that was already running', async (ctx) => {
    // Someone else's service on the port would make both halves meaningless.
    if (await serviceStatus()) ctx.skip();
    const runtime = join(app.box.root, 'runtime');
    mkdirSync(runtime, { recursive: true, mode: 0o700 });
    const withRuntime = { ...app.box.env, XDG_RUNTIME_DIR: runtime };
    const bootstrapLog = () => readFileSync(join(runtime, '柯維迅裁', 'korvel-ai-render-bootstrap.log'), 'utf8');

    const editor = await launch([], withRuntime);
    const status = await waitFor(
      () => serviceStatus(withRuntime),
      (s) => s?.parentPid !== undefined,
    );
    expect(status?.parentPid).toBe(editor.appPid);
    // Its secret sits in the private runtime folder, readable by the user only; without it the
    // service answers nothing.
    expect(statSync(join(runtime, '柯維迅裁', 'service-token')).mode & 0o777).toBe(0o600);
    expect(await serviceStatus({})).toEqual({ error: 'missing or wrong service token' });
    const service = childProcesses(editor.appPid ?? -1).find((child) => child.command.some((part) => part.endsWith('render-server.mjs')));
    expect(service).toBeDefined();
    await app.close();
    expect(isRunning(service?.pid ?? -1)).toBe(false);
    expect(bootstrapLog().trimEnd().split('\n').at(-1)).toMatch(new RegExp(`^\\d+ stopped render service pid=${service?.pid}$`));

    // A service the user started by hand, with the same runtime folder: the editor uses it.
    const { KORVEL_PARENT_PID: _unused, ...standInEnv } = process.env;
    const standIn = spawn('node', [resolve('runtime/scripts/render-server.mjs')], { env: { ...standInEnv, XDG_RUNTIME_DIR: runtime }, stdio: 'ignore' });
    try {
      expect(
        await waitFor(
          () => serviceStatus(withRuntime),
          (s) => s?.parentPid !== undefined,
        ),
      ).not.toBeNull();
      const second = await launch([], withRuntime);
      expect(childProcesses(second.appPid ?? -1).some((child) => child.command.some((part) => part.endsWith('render-server.mjs')))).toBe(false);
      await app.close();
      expect(await serviceStatus(withRuntime)).toEqual(expect.objectContaining({ parentPid: null }));
      expect(isRunning(standIn.pid ?? -1)).toBe(true);
      expect(bootstrapLog()).toMatch(/\d+ render service already available on 127\.0\.0\.1:5174\n$/);
    } finally {
      standIn.kill('SIGKILL');
    }
  });
});
