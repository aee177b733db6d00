import { mkdirSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { editorTest, screenshot, waitInPage } from './editorTest';
import { inPage } from './webdriver.mjs';

// The real editor's problem reporting: the quick problem log from the real keyboard and the
// "回報問題" dialog both write a report on the sandbox's Desktop through the native command.

const app = editorTest('korvel-report-', { firstStart: true });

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
    expect(notice).toMatch(/存在桌面：柯維迅裁_問題回報_.+\.txt/);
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
    await inPage(editor, `window.dispatchEvent(new CustomEvent('korvel-open-report-problem')); return true;`);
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
