import { spawnSync } from 'node:child_process';
import { createHash, sign } from 'node:crypto';
import { chmodSync, copyFileSync, existsSync, lstatSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { dirname, join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { editorTest } from './editorTest';
import { inPage, startEditor, WAIT_FOR_BRIDGE } from './webdriver.mjs';

// The real editor fetching the update feed, installing a signed update from a local server and
// starting the new version after it quits, and writing a problem report.

const app = editorTest('korvel-update-');

let server: Server;
let origin = '';
const files = new Map<string, Buffer>();

beforeAll(async () => {
  server = createServer((request, response) => {
    const body = files.get(request.url ?? '');
    response.writeHead(body ? 200 : 404, { 'Content-Length': body ? body.length : 0 });
    response.end(body);
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
});
afterAll(() => new Promise<void>((resolve) => server.close(() => resolve())));

function writeFeedOverride(dataHome: string) {
  const support = join(dataHome, '柯維迅裁');
  mkdirSync(support, { recursive: true });
  writeFileSync(join(support, 'update-feed.txt'), `${origin}/\n`);
}

// The signed list of a program folder, in the form the editor checks: one tab-separated line per
// entry, sorted by path.
function signFolder(folder: string, privateKeyPem: string) {
  const lines: string[] = [];
  const walk = (relative: string) => {
    for (const name of readdirSync(join(folder, relative))) {
      const path = relative ? `${relative}/${name}` : name;
      const full = join(folder, path);
      const stat = lstatSync(full);
      if (stat.isDirectory()) {
        lines.push(`dir\t-\t${path}`);
        walk(path);
      } else {
        lines.push(`file\t${createHash('sha256').update(readFileSync(full)).digest('hex')}\t${path}`);
      }
    }
  };
  walk('');
  lines.sort((a, b) => (a.split('\t')[2] < b.split('\t')[2] ? -1 : 1));
  const manifest = Buffer.from(lines.map((line) => `${line}\n`).join(''));
  mkdirSync(join(folder, '.korvel-signature'));
  writeFileSync(join(folder, '.korvel-signature', 'manifest'), manifest);
  writeFileSync(join(folder, '.korvel-signature', 'manifest.sig'), sign(null, manifest, privateKeyPem));
}

describe('update commands in the app', () => {
  it('answers the feed from the development origin', async () => {
    writeFeedOverride(app.box.env.XDG_DATA_HOME ?? '');
    files.set(
      '/download/brisktrim/versions.json',
      Buffer.from(
        JSON.stringify({ releases: [{ product: 'korvel.brisktrim', version: '0.3.600', url: '/download/brisktrim/a.zip', bytes: 5, sha256: 'a'.repeat(64) }] }),
      ),
    );
    const editor = await app.launch();
    const feed = await inPage<Record<string, unknown>>(editor, `return await window.__KORVEL_INTERNALS__.invoke('fetch_app_update_feed');`);
    expect(feed).toMatchObject({ currentVersion: '0.3.630', origin, devFeed: true, latest: null, error: '暫時無法取得更新資訊（網路或伺服器沒有回應）。' });
    expect((feed.history as { version: string }[]).map((release) => release.version)).toEqual(['0.3.600']);
    // A release record the bridge decodes but that is not one.
    const refused = await inPage<string>(
      editor,
      `
      try { await window.__KORVEL_INTERNALS__.invoke('install_app_update', { release: { product: 'x' }, allowDowngrade: false }); return 'installed'; }
      catch (error) { return String(error); }`,
    );
    expect(refused).toContain('更新資料格式不正確。');
  });

  it('writes a problem report to the Desktop without showing it', async () => {
    mkdirSync(join(app.box.home, 'Desktop'), { recursive: true });
    const editor = await app.launch();
    const path = await inPage<string>(
      editor,
      `return await window.__KORVEL_INTERNALS__.invoke('create_problem_report', { description: '  ', frontendLog: 'log', projectSummary: '專案：x', reveal: false });`,
    );
    expect(path.startsWith(join(app.box.home, 'Desktop', '柯維迅裁_問題回報_'))).toBe(true);
    const text = readFileSync(path, 'utf8');
    expect(text.startsWith('柯維迅裁 問題回報\n產生時間：')).toBe(true);
    expect(text).toContain(`${'='.repeat(20)} 使用者描述 ${'='.repeat(20)}\n（沒有）`);
  });

  it('installs a signed update, quits and starts the new version', async () => {
    // Only a build made with test keys allowed (as `make test` makes it) takes the key this test
    // signs with; any other build must refuse it.
    const cache = readFileSync(join(dirname(dirname(app.binary)), 'CMakeCache.txt'), 'utf8');
    if (!/^KORVEL_UPDATE_TEST_KEYS:BOOL=ON$/m.test(cache) || /^CMAKE_BUILD_TYPE:STRING=Release$/m.test(cache))
      throw new Error(`${app.binary} was built without test update keys: build it with make test (or -DKORVEL_UPDATE_TEST_KEYS=ON)`);
    const box = app.box;
    writeFeedOverride(box.env.XDG_DATA_HOME ?? '');
    // The running program as an installed folder: <folder>/bin/<program> with its bundle-info.json.
    const bundle = join(box.root, 'opt', 'KorvelBriskTrim');
    mkdirSync(join(bundle, 'bin'), { recursive: true });
    copyFileSync(app.binary, join(bundle, 'bin', 'korvel_ai_basic_editor'));
    chmodSync(join(bundle, 'bin', 'korvel_ai_basic_editor'), 0o755);
    writeFileSync(join(bundle, 'bundle-info.json'), JSON.stringify({ identifier: 'com.korvel.brisktrim', version: '0.3.630' }));

    // The new version: a program that only leaves a marker, signed with a key made for this test.
    const keys = join(box.root, 'keys');
    mkdirSync(keys);
    expect(spawnSync('openssl', ['genpkey', '-algorithm', 'ed25519', '-out', join(keys, 'key.pem')]).status).toBe(0);
    expect(spawnSync('openssl', ['pkey', '-in', join(keys, 'key.pem'), '-pubout', '-out', join(keys, 'pub.pem')]).status).toBe(0);
    const next = join(box.root, 'release', 'KorvelBriskTrim');
    mkdirSync(join(next, 'bin'), { recursive: true });
    const marker = join(box.root, 'started.txt');
    writeFileSync(join(next, 'bin', 'korvel_ai_basic_editor'), '#!/bin/sh\necho "0.4.0" > "$KORVEL_TEST_MARKER"\n', { mode: 0o755 });
    writeFileSync(join(next, 'bundle-info.json'), JSON.stringify({ identifier: 'com.korvel.brisktrim', version: '0.4.0' }));
    signFolder(next, readFileSync(join(keys, 'key.pem'), 'utf8'));
    expect(spawnSync('zip', ['-qry', join(box.root, 'release.zip'), 'KorvelBriskTrim'], { cwd: join(box.root, 'release') }).status).toBe(0);
    const archive = readFileSync(join(box.root, 'release.zip'));
    files.set(
      '/download/brisktrim/latest.json',
      Buffer.from(
        JSON.stringify({
          product: 'korvel.brisktrim',
          version: '0.4.0',
          url: '/download/brisktrim/0.4.0.zip',
          bytes: archive.length,
          sha256: createHash('sha256').update(archive).digest('hex'),
          notes: '測試版',
          requirements: null,
          channel: 'test',
          publishedAt: null,
        }),
      ),
    );
    files.set('/download/brisktrim/0.4.0.zip', archive);

    const env = { ...box.env, KORVEL_UPDATE_TEST_PUBLIC_KEY: join(keys, 'pub.pem'), KORVEL_TEST_MARKER: marker };
    const editor = await startEditor({ binary: join(bundle, 'bin', 'korvel_ai_basic_editor'), env, cwd: box.home, timeoutMs: 30_000 });
    try {
      expect(await editor.executeAsync(WAIT_FOR_BRIDGE)).toBe(true);
      const installed = await inPage<string>(
        editor,
        `
        const bridge = window.__KORVEL_INTERNALS__;
        const feed = await bridge.invoke('fetch_app_update_feed');
        return await bridge.invoke('install_app_update', { release: feed.latest, allowDowngrade: false });`,
      );
      expect(installed).toBe(bundle);
      // The editor ends by itself, and then the new version starts.
      const deadline = Date.now() + 60_000;
      while (!existsSync(marker) && Date.now() < deadline) await new Promise((resolve) => setTimeout(resolve, 100));
      expect(readFileSync(marker, 'utf8')).toBe('0.4.0\n');
      expect(JSON.parse(readFileSync(join(bundle, 'bundle-info.json'), 'utf8')).version).toBe('0.4.0');
      const backup = join(box.env.XDG_DATA_HOME ?? '', '柯維迅裁', 'app-backups', 'v0.3.630', 'KorvelBriskTrim', 'bundle-info.json');
      expect(JSON.parse(readFileSync(backup, 'utf8')).version).toBe('0.3.630');
    } finally {
      await editor.close();
    }
  }, 120_000);
});
