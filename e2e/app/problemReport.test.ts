import { mkdirSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { type Area, editorTest, screenshot, waitInPage } from './editorTest';
import { inPage, type EditorSession } from './webdriver.mjs';

// The real editor's problem reporting: the quick problem log from the real keyboard and the
// "回報問題" dialog both write a report on the sandbox's Desktop through the native command.

const app = editorTest('korvel-report-', { firstStart: true });

type Probe = { id: string; area: Area | null; shown: string[] | null };

// Where the running editor shows a menu item on the screen (null while its menu is closed).
async function probe(editor: EditorSession, id: string): Promise<Probe> {
  return inPage<Probe>(
    editor,
    `const bridge = window.__KORVEL_INTERNALS__;
     let answer;
     const answered = new Promise((done) => { answer = done; });
     const stop = await bridge.listen('automation-menu-probe-result', (message) => { if (message.payload.id === args[0]) answer(message.payload); });
     await bridge.emit('automation-menu-probe', { id: args[0] });
     const result = await answered;
     stop();
     return result;`,
    [id],
  );
}

async function waitForProbe(editor: EditorSession, id: string, ok: (p: Probe) => boolean, timeoutMs = 10_000): Promise<Probe> {
  const started = Date.now();
  let seen = await probe(editor, id);
  while (!ok(seen) && Date.now() - started < timeoutMs) {
    await new Promise((resolve) => setTimeout(resolve, 100));
    seen = await probe(editor, id);
  }
  return seen;
}

const reports = (desktop: string) => readdirSync(desktop).filter((name) => name.startsWith('柯維迅裁_問題回報_') && name.endsWith('.txt'));

describe('problem reports in the app', () => {
  it('writes a quick log from Ctrl+Shift+P and a report from the dialog, with the page’s log and the project summary', async () => {
    const desktop = join(app.box.home, 'Desktop');
    mkdirSync(desktop, { recursive: true });
    const editor = await app.launch();

    // A first start with an empty project shows the welcome; skipping it leaves the window to the keys.
    expect(await waitInPage<boolean>(editor, `return document.querySelector('.onboarding-dialog') !== null;`, [], 15_000)).toBe(true);
    await screenshot(editor, 'onboarding-welcome.png');
    await inPage(editor, `[...document.querySelectorAll('.onboarding-dialog button')].find((b) => b.textContent === '略過').click(); return true;`);
    expect(await waitInPage<boolean>(editor, `return document.querySelector('.onboarding-dialog') === null;`)).toBe(true);
    await inPage(editor, `document.activeElement?.blur?.(); return true;`);

    app.xdotool('key', 'ctrl+shift+p');
    const notice = await waitInPage<string | null>(editor, `return document.querySelector('.quick-problem-saved')?.textContent ?? null;`, [], 20_000);
    expect(notice).toMatch(/存在 .+\/Desktop：柯維迅裁_問題回報_.+\.txt（請先不要重開 App，回報問題時把這個檔案一起附上）/);
    await screenshot(editor, 'quick-problem-log.png');
    const [quick] = reports(desktop);
    const quickText = readFileSync(join(desktop, quick), 'utf8');
    expect(quickText.startsWith('柯維迅裁 問題回報\n')).toBe(true);
    expect(quickText).toContain('（用 Ctrl+Shift+P 快速記下：問題發生的當下）');
    expect(quickText).toContain('專案：未命名專案');
    expect(quickText).toContain('──────── 產生回報當下的畫面狀態 ────────');
    expect(quickText).toContain('按下 記下現在的問題');

    // The dialog: a description and the report; a second later so the file name differs.
    await new Promise((resolve) => setTimeout(resolve, 1100));
    // 說明 is two menus right of 外掛: open 外掛 with the pointer, move over with the arrow key, choose 回報問題….
    let item = await probe(editor, 'act_report_problem');
    for (let attempt = 0; attempt < 3 && item.area === null; attempt += 1) {
      const plugins = await waitForProbe(editor, 'plugins_menu', (p) => p.area !== null);
      app.clickAt(plugins.area as Area);
      await waitForProbe(editor, 'plugins_menu', (p) => p.shown !== null, 4000);
      app.xdotool('key', 'Right');
      app.xdotool('key', 'Right');
      item = await waitForProbe(editor, 'act_report_problem', (p) => p.area !== null, 4000);
      if (item.area === null) app.xdotool('key', 'Escape');
    }
    expect(item.area).not.toBeNull();
    app.clickAt(item.area as Area);
    expect(await waitInPage<boolean>(editor, `return document.querySelector('.problem-report-dialog textarea') !== null;`)).toBe(true);
    await inPage(
      editor,
      `const area = document.querySelector('.problem-report-dialog textarea');
       Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(area, '  匯出後畫面變黑  ');
       area.dispatchEvent(new Event('input', { bubbles: true }));
       [...document.querySelectorAll('.problem-report-dialog button')].find((b) => b.textContent === '產生回報檔').click();
       return true;`,
    );
    const written = await waitInPage<string | null>(
      editor,
      `return document.querySelector('.problem-report-done .problem-report-file')?.textContent ?? null;`,
      [],
      20_000,
    );
    await screenshot(editor, 'problem-report-done.png');
    expect(reports(desktop)).toContain(written);
    const text = readFileSync(join(desktop, written!), 'utf8');
    expect(text).toContain('匯出後畫面變黑');
    expect(text).not.toContain('  匯出後畫面變黑  ');
  });
});
