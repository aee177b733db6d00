import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { editorTest, screenshot, waitInPage } from './editorTest';
import { answerFileDialog } from './fileDialog';
import { chooseMenuItem } from './nativeMenu';
import { writeSrtProject } from './srtProject';
import { blocksWhen, clickShown, realPointer } from './timelinePage';
import { inPage } from './webdriver.mjs';

// Caption rule sets in the real window, as a new user with a first project holding one clip (the
// setting to convert Simplified Chinese is on, as it is by default): 檔案 › 匯入 SRT 字幕… of a
// Simplified SRT lands Traditional captions; AI 剪接對話 › 字幕與校對 › 自動上字幕, the set chosen in
// the panel, a rule of the built-in set turned on (it lands on a copy, which the local service
// keeps), 只整理現有字幕 splits the long caption at its punctuation on the timeline, and one Ctrl+Z
// brings the caption back whole.

const app = editorTest('korvel-app-rules-', { runtime: true });

const SRT = '1\n00:00:05,000 --> 00:00:09,000\n他说：「我不会，也不想学。」然后就走了。\n\n2\n00:00:10,000 --> 00:00:11,000\n视频项目，软件设置\n';

/** The shared first project, its SRT file holding the Simplified cues. */
function writeProject(home: string): { projectPath: string; srtPath: string } {
  const written = writeSrtProject(home, 'project_rules', [
    { id: 'v1', type: 'video', name: 'V1' },
    { id: 'a1', type: 'audio', name: 'A1' },
  ]);
  writeFileSync(written.srtPath, SRT);
  return written;
}

const LABELS = `return [...document.querySelectorAll('.timeline-panel .timeline-clip[data-clip-id^="srt_"]')].sort((a, b) => a.getBoundingClientRect().left - b.getBoundingClientRect().left).map((el) => el.querySelector('.timeline-clip-label')?.textContent ?? '');`;
const SPANS = (blocks: readonly { id: string; start: number; end: number }[]) =>
  blocks
    .filter((block) => block.id.startsWith('srt_'))
    .sort((a, b) => a.start - b.start)
    .map(({ id, start, end }) => [id.endsWith('_r2') ? 'piece 2' : 'caption', start, end]);

it('imports Simplified captions as Traditional, tidies them with the chosen rule set, and undoes the tidy in one step', { timeout: 300_000 }, async () => {
  const { projectPath, srtPath } = writeProject(app.box.home);
  const editor = await app.launch([projectPath]);
  await waitInPage(editor, `return document.querySelector('.timeline-clip[data-clip-id="clip_beach"]') !== null || null;`, [], 60_000);

  await chooseMenuItem(app, editor, 'file_menu', 'project_import_srt');
  await answerFileDialog(app, '導入 SRT 字幕', srtPath);
  const message = await waitInPage<string>(
    editor,
    `const s = document.querySelector('.app-status-line')?.textContent ?? ''; return s.startsWith('已導入') || s.includes('失敗') || s.includes('沒有') ? s : null;`,
    [],
    60_000,
  );
  expect(message).toBe('已導入 2 段字幕到 V1。');
  expect(SPANS((await blocksWhen(editor, `list.filter((b) => b.id.startsWith('srt_')).length === 2`, 30_000))!)).toEqual([
    ['caption', 150, 270],
    ['caption', 300, 330],
  ]);
  expect(await waitInPage<string[]>(editor, `const l = (() => { ${LABELS} })(); return l.length === 2 ? l : null;`)).toEqual([
    '他說：「我不會，也不想學。」然後就走了。',
    '影片專案，軟體設定',
  ]);

  // AI 剪接對話 › 字幕與校對 › 自動上字幕: the subtitle processing panel; the import selected the first caption.
  const move = await realPointer(app, editor);
  app.xdotool('key', 'ctrl+shift+a');
  expect(await waitInPage<boolean>(editor, `return document.querySelector('.ai-workbench-dialog') !== null || null;`, [], 30_000)).toBe(true);
  await clickShown(app, editor, move, '.ai-quick-categories button', '字幕與校對');
  await clickShown(app, editor, move, '[data-action="subtitles"]');
  const PREVIEW = `return document.querySelector('.subtitle-rules-panel [data-testid="subtitle-tidy-preview"]')?.textContent ?? null;`;
  const TIDY = `return [...document.querySelectorAll('.subtitle-rules-footer button')].find((b) => b.textContent === '只整理現有字幕')?.disabled ?? null;`;
  expect(await waitInPage<string>(editor, PREVIEW, [], 30_000)).toBe('處理範圍：選取的字幕｜1 句 → 2 句；將變更 2 句');

  // The set without rules changes nothing, so the tidy is greyed; the demo set is chosen again.
  await clickShown(app, editor, move, '.subtitle-rules-sets button', '🔒 不整理（原樣）');
  expect(
    await waitInPage<boolean>(editor, `return document.querySelector('.subtitle-rules-sets [aria-pressed="true"]')?.textContent === '🔒 不整理（原樣）' || null;`),
  ).toBe(true);
  expect(await waitInPage<boolean>(editor, `return (() => { ${TIDY} })() === true || null;`)).toBe(true);
  await clickShown(app, editor, move, '.subtitle-rules-sets button', '🔒 示範：標點斷句＋補空隙');
  expect(await waitInPage<string>(editor, `const p = (() => { ${PREVIEW} })(); return p && p.includes('→ 2 句') ? p : null;`)).toBe(
    '處理範圍：選取的字幕｜1 句 → 2 句；將變更 2 句',
  );
  // Turning on the built-in's trim rule leaves the built-in as it is: the change lands on a copy,
  // made active and kept by the local service.
  await clickShown(app, editor, move, '[data-rule="trim_end_punctuation"] .subtitle-rules-rule-head input[type="checkbox"]');
  expect(await waitInPage<string>(editor, `const s = document.querySelector('.ai-notice')?.textContent ?? ''; return s.includes('另存') ? s : null;`, [], 30_000)).toBe(
    '內建的指令集不能改，已另存成「我的指令集 1」。',
  );
  expect(await waitInPage<boolean>(editor, `return document.querySelector('.subtitle-rules-sets [aria-pressed="true"]')?.textContent === '我的指令集 1' || null;`)).toBe(
    true,
  );
  const stored = join(app.box.env.XDG_DATA_HOME!, '柯維迅裁', 'render-service', 'transcript-rules.json');
  await expect
    .poll(() => {
      try {
        const kept = JSON.parse(readFileSync(stored, 'utf8'));
        return [kept.sets.map((set: { name: string }) => set.name), kept.sets[0]?.rules.map((rule: { enabled: boolean }) => rule.enabled)];
      } catch {
        return null;
      }
    })
    .toEqual([['我的指令集 1'], [true, true, true]]);
  await screenshot(editor, 'subtitle-rules-panel.png');

  await clickShown(app, editor, move, '.subtitle-rules-footer button', '只整理現有字幕');
  const notice = await waitInPage<string | null>(
    editor,
    `const s = document.querySelector('.ai-notice')?.textContent ?? ''; return s.startsWith('已用') ? s : null;`,
    [],
    30_000,
  );
  expect(notice).toBe('已用「我的指令集 1」整理現有字幕：1 句 → 2 句，變更 2 句；可以 Ctrl+Z 復原。');
  // The long caption split after 。」 into two, its frames shared by the reading units (9 and 5 of 120).
  expect(SPANS((await blocksWhen(editor, `list.filter((b) => b.id.startsWith('srt_')).length === 3`, 30_000))!)).toEqual([
    ['caption', 150, 227],
    ['piece 2', 227, 270],
    ['caption', 300, 330],
  ]);

  await clickShown(app, editor, move, '.ai-workbench-dialog-head button', '關閉');
  expect(await waitInPage<boolean>(editor, `return document.querySelector('.ai-workbench-dialog') === null || null;`)).toBe(true);
  expect(await waitInPage<string[]>(editor, `const l = (() => { ${LABELS} })(); return l.length === 3 ? l : null;`)).toEqual([
    '他說：「我不會，也不想學。」',
    '然後就走了。',
    '影片專案，軟體設定',
  ]);
  await screenshot(editor, 'subtitle-rules-tidied.png');

  // One undo brings the caption back whole.
  await inPage(editor, `document.activeElement?.blur?.(); return true;`);
  app.xdotool('key', 'ctrl+z');
  expect(SPANS((await blocksWhen(editor, `list.filter((b) => b.id.startsWith('srt_')).length === 2`, 30_000))!)).toEqual([
    ['caption', 150, 270],
    ['caption', 300, 330],
  ]);
  await screenshot(editor, 'subtitle-rules-undone.png');
});
