import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { editorTest, screenshot, waitInPage } from './editorTest';
import { childProcesses, inPage, isRunning, serviceTokenOf } from './webdriver.mjs';

// The real editor and its local service: the pages get the service's secret from the core, and a
// service that dies is started again while the page says it cannot reach it.

const app = editorTest('korvel-local-service-');

const serviceChild = (appPid: number | undefined) => childProcesses(appPid ?? -1).find((child) => child.command.some((part) => part.endsWith('render-server.mjs')));

async function until<T>(read: () => T, done: (value: T) => boolean, ms: number): Promise<T> {
  const started = Date.now();
  let value = read();
  while (!done(value) && Date.now() - started < ms) {
    await new Promise((r) => setTimeout(r, 100));
    value = read();
  }
  return value;
}

// The notice's text while it is drawn at the top of the window.
const NOTICE = `const notice = document.querySelector('[data-testid="local-service-notice"]');
  const box = notice?.getBoundingClientRect();
  return box && box.width > 0 && box.top >= 0 && box.bottom < innerHeight / 4 ? notice.textContent : '';`;

describe('the local service in the app', () => {
  it('hands its pages the secret, and starts a killed service again while the page says so', async () => {
    const editor = await app.launch();
    const first = await until(
      () => serviceChild(editor.appPid),
      (child) => child !== undefined,
      10_000,
    );
    expect(first).toBeDefined();

    // The page's secret is the one in the user's token file; the service refuses the page without it.
    const seen = await waitInPage<{ token: string; bare: number; withToken: number } | null>(
      editor,
      `const { token } = await window.__KORVEL_INTERNALS__.invoke('local_service_token');
       const bare = (await fetch('http://127.0.0.1:5174/render/jobs')).status;
       const withToken = (await fetch('http://127.0.0.1:5174/render/jobs', { headers: { Authorization: 'Bearer ' + token } })).status;
       return withToken === 200 ? { token, bare, withToken } : null;`,
      [],
      15_000,
    );
    expect(seen).toEqual({ token: serviceTokenOf(app.box.env), bare: 401, withToken: 200 });

    // The notice may stand only as long as the restart takes, shorter than one look of a wait on a
    // busy machine: the page notes the notice's text the moment it is drawn.
    await inPage(
      editor,
      `window.__noticeSeen = '';
       const look = () => { const text = (() => { ${NOTICE} })(); if (text) window.__noticeSeen = text; };
       new MutationObserver(look).observe(document.body, { childList: true, subtree: true, characterData: true });
       return true;`,
    );
    process.kill(first!.pid, 'SIGKILL');
    expect(await waitInPage<string>(editor, `return window.__noticeSeen || (() => { ${NOTICE} })();`, [], 20_000)).toContain('本機服務暫時連不上');
    await screenshot(editor, 'local-service-notice.png');

    // Started again within seconds, with the same secret; the notice goes.
    const second = await until(
      () => serviceChild(editor.appPid),
      (child) => child !== undefined && child.pid !== first!.pid,
      10_000,
    );
    expect(second?.pid).not.toBe(first!.pid);
    expect(isRunning(first!.pid)).toBe(false);
    expect(await waitInPage<boolean>(editor, `return document.querySelector('[data-testid="local-service-notice"]') === null;`, [], 15_000)).toBe(true);
    expect(serviceTokenOf(app.box.env)).toBe(seen?.token);
    const bootstrap = readFileSync(join(app.box.env.XDG_RUNTIME_DIR!, '柯維迅裁', 'korvel-ai-render-bootstrap.log'), 'utf8');
    expect(bootstrap).toContain(`render service pid=${first!.pid} ended; starting it again`);
    expect(await inPage<number>(editor, `return (await fetch('http://127.0.0.1:5174/agent/status')).status;`)).toBe(401);
  });
});
