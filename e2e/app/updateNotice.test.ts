import { mkdirSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { editorTest, screenshot, waitInPage } from './editorTest';
import { inPage } from './webdriver.mjs';

// The real editor's update notice against a development feed on the loopback address: the bar
// after start, the dialog with the release and roll-back list, and a skipped version staying quiet
// at the next start.

const app = editorTest('korvel-update-notice-', { firstStart: true });

const release = (version: string, notes: string | null = null) => ({
  product: 'korvel.brisktrim',
  version,
  url: `/download/brisktrim/korvel-${version}.zip`,
  bytes: 52_428_800,
  sha256: 'cd'.repeat(32),
  notes,
  requirements: null,
  channel: null,
  publishedAt: null,
});

let server: http.Server;
let origin = '';
let feedRequests = 0;

beforeAll(async () => {
  server = http.createServer((req, res) => {
    const documents: Record<string, unknown> = {
      '/download/brisktrim/latest.json': release('0.3.700', '匯出更快。'),
      '/download/brisktrim/versions.json': { releases: [release('0.3.600'), release('0.3.620', '上一版'), release('0.3.700')] },
    };
    const body = documents[req.url ?? ''];
    if (req.url === '/download/brisktrim/latest.json') feedRequests += 1;
    res.writeHead(body ? 200 : 404, { 'Content-Type': 'application/json' });
    res.end(body ? JSON.stringify(body) : '{}');
  });
  await new Promise<void>((ready) => server.listen(0, '127.0.0.1', ready));
  origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
});

afterAll(() => new Promise<void>((done) => server.close(() => done())));

describe('the update notice in the app', () => {
  it('shows a newer release from the development feed, and a skipped version brings no bar at the next start', async () => {
    const support = join(app.box.env.XDG_DATA_HOME ?? '', '柯維迅裁');
    mkdirSync(support, { recursive: true });
    writeFileSync(join(support, 'update-feed.txt'), `${origin}/\n`);

    const editor = await app.launch();
    // The welcome of a first start is skipped so that it does not cover the bar.
    expect(await waitInPage<boolean>(editor, `return document.querySelector('.onboarding-dialog') !== null;`, [], 15_000)).toBe(true);
    await inPage(editor, `[...document.querySelectorAll('.onboarding-dialog button')].find((b) => b.textContent === '略過').click(); return true;`);
    const bar = await waitInPage<string | null>(editor, `return document.querySelector('.app-update-notice strong')?.textContent ?? null;`, [], 25_000);
    expect(bar).toBe('柯維迅裁 v0.3.700 可以更新了');

    await inPage(editor, `[...document.querySelectorAll('.app-update-notice button')].find((b) => b.textContent === '看看更新內容').click(); return true;`);
    const dialog = await waitInPage<{ current: string; dev: string; size: string; rollback: string[] } | null>(
      editor,
      `const root = document.querySelector('.app-update-dialog');
       if (!root) return null;
       root.querySelector('.app-update-rollback')?.setAttribute('open', '');
       return {
         current: root.querySelector('.app-update-current')?.textContent,
         dev: root.querySelector('.app-update-dev')?.textContent,
         size: root.querySelector('.app-update-size')?.textContent,
         rollback: [...root.querySelectorAll('.app-update-rollback-version')].map((e) => e.textContent),
       };`,
    );
    expect(dialog).toEqual({ current: '目前版本：v0.3.630', dev: `測試用更新來源：${origin}`, size: '50.0 MB', rollback: ['v0.3.620', 'v0.3.600'] });
    await screenshot(editor, 'update-dialog.png');

    await inPage(editor, `[...document.querySelectorAll('.app-update-release button')].find((b) => b.textContent === '略過這版').click(); return true;`);
    expect(await waitInPage<boolean>(editor, `return document.querySelector('.app-update-dialog') === null;`)).toBe(true);
    await app.close();

    // The next start keeps the skipped version, checks again and stays quiet about it: the bar is
    // looked for during the three seconds after the feed was served.
    const checked = feedRequests;
    const again = await app.launch();
    expect(await inPage<string | null>(again, `return JSON.parse(localStorage.getItem('korvel-editor:app-update') ?? 'null')?.skippedVersion ?? null;`)).toBe('0.3.700');
    const start = Date.now();
    while (feedRequests === checked && Date.now() - start < 25_000) await new Promise((resolve) => setTimeout(resolve, 200));
    expect(feedRequests).toBeGreaterThan(checked);
    expect(await waitInPage<boolean>(again, `return document.querySelector('.app-update-notice') !== null;`, [], 3000)).toBe(false);
  });
});
