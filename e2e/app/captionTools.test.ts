import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { writeCaptionProject } from './captionProject';
import { editorTest, screenshot, waitInPage } from './editorTest';
import { answerFileDialog } from './fileDialog';
import { clickShown, realPointer } from './timelinePage';
import { inPage, type EditorSession } from './webdriver.mjs';

// The caption text tools in the real window, as a user reaches them: two captions selected, AI 工作台
// › 字幕與校對 › 原稿校正字幕, an unrelated script file from the GTK file chooser warned about, the
// script typed, 校正字幕 — the captions' words change (the saved project says so) and one Ctrl+Z
// takes it back; a long caption split into beats from the palette's 預覽字幕節拍拆分… with 套用拆分,
// and one Ctrl+Z makes it whole again; the inspector's 預覽拆成短節拍 shows it too, 保留原字幕 keeps it.

const app = editorTest('korvel-app-caption-tools-');
const ROOT = `document.querySelector('[data-testid="editor-root"]')`;
const NOTICE = `document.querySelector('.ai-workbench .ai-notice')?.textContent ?? ''`;
const EIGHTEEN = '一二三四五六七八九十一二三四五六七八';
const NINETEEN = '甲乙丙丁戊己庚辛壬癸甲乙丙丁戊己庚辛壬';
const LABELS = `return [...document.querySelectorAll('.timeline-clip')].map((el) => [el.dataset.clipId, el.querySelector('.timeline-clip-label')?.textContent ?? '']);`;

async function labelsWhen(editor: EditorSession, test: string): Promise<[string, string][]> {
  return waitInPage<[string, string][]>(editor, `const labels = (() => { ${LABELS} })(); return (${test}) ? labels : null;`, [], 30_000);
}

async function typeInto(editor: EditorSession, selector: string, text: string): Promise<void> {
  // The keys start only once the field has the focus: Ctrl+A and BackSpace on the timeline would
  // select and delete every caption.
  expect(await waitInPage<boolean>(editor, `return document.activeElement?.matches(args[0]) || null;`, [selector])).toBe(true);
  let typed = '';
  for (let attempt = 0; attempt < 3 && typed !== text; attempt += 1) {
    app.xdotool('key', 'ctrl+a', 'BackSpace');
    app.xdotool('type', '--delay', '40', text);
    typed = await waitInPage<string>(editor, `const v = document.querySelector(args[0])?.value ?? ''; return v === args[1] ? v : '';`, [selector, text], 5000);
  }
  expect(typed).toBe(text);
}

it('corrects two selected captions from a typed script, and splits a long caption into beats', { timeout: 300_000 }, async () => {
  const home = app.box.home;
  const projectPath = writeCaptionProject(home, 'project_caption_tools', ['你好嗎', '我很好', `${EIGHTEEN}。${NINETEEN}`], [{ id: 'v1', type: 'video', name: 'V1' }]);
  // The long caption lays out on at most two lines, so its layout asks for beats of what two lines hold.
  const project = JSON.parse(readFileSync(projectPath, 'utf8'));
  project.clips[2].textStyle = { ...project.clips[2].textStyle, captionLayout: { enabled: true, maxLines: 2 } };
  writeFileSync(projectPath, JSON.stringify(project));
  const editor = await app.launch([projectPath]);
  await waitInPage(editor, `return document.querySelector('.timeline-clip[data-clip-id="cap_c"]') !== null || null;`, [], 60_000);
  const move = await realPointer(app, editor);

  // Two captions selected with the real pointer.
  await clickShown(app, editor, move, '.timeline-clip[data-clip-id="cap_a"]');
  app.xdotool('keydown', 'shift');
  await clickShown(app, editor, move, '.timeline-clip[data-clip-id="cap_b"]');
  app.xdotool('keyup', 'shift');
  expect(await waitInPage<boolean>(editor, `return ${ROOT}.dataset.selectedClips === '2' || null;`)).toBe(true);

  await clickShown(app, editor, move, 'button[title^="AI 工作台"]');
  await clickShown(app, editor, move, '.ai-quick-categories button', '字幕與校對');
  await clickShown(app, editor, move, '[data-action="script"]');
  expect(await waitInPage<string>(editor, `return document.querySelector('.caption-tool-script h4')?.textContent ?? null;`)).toBe('📝 用原稿校正字幕');
  expect(await inPage<string>(editor, `return document.querySelector('.caption-tool-script .ai-muted')?.textContent ?? '';`)).toBe(
    '字用原稿、時間用聽打的（選取的 2 句）。',
  );
  // A script file chosen in the GTK file chooser is read through the media endpoint; this one is
  // another text, so the panel warns and offers nothing.
  writeFileSync(join(home, 'other-script.txt'), '今天天氣晴朗，我們一起去海邊散步。');
  await clickShown(app, editor, move, '.caption-tool-script button', '選原稿檔（.txt）…');
  await answerFileDialog(app, '選擇原稿（.txt）', join(home, 'other-script.txt'));
  expect(
    await waitInPage<string>(editor, `const v = document.querySelector('.caption-tool-script textarea')?.value ?? ''; return v !== '' ? v : null;`, [], 30_000),
  ).toBe('今天天氣晴朗，我們一起去海邊散步。');
  expect(await inPage<string>(editor, `return document.querySelector('.caption-tool-file .ai-muted')?.textContent ?? '';`)).toBe('other-script.txt');
  expect(await inPage<string>(editor, `return document.querySelector('.caption-tool-result')?.textContent ?? '';`)).toMatch(
    /^⚠️ 原稿跟字幕只有 \d+% 相同，可能不是同一份稿，沒有套用。$/u,
  );
  expect(await inPage<boolean>(editor, `return [...document.querySelectorAll('.caption-tool-script button')].find((b) => b.textContent === '校正字幕').disabled;`)).toBe(
    true,
  );
  // No AI provider here: the translation tool is greyed.
  expect(await inPage<boolean>(editor, `return document.querySelector('[data-action="translate"]').disabled;`)).toBe(true);

  await clickShown(app, editor, move, '.caption-tool-script textarea');
  await typeInto(editor, '.caption-tool-script textarea', '你好嗎？我很好。');
  const result = await waitInPage<string>(
    editor,
    `const t = document.querySelector('.caption-tool-result')?.textContent ?? ''; return t.startsWith('原稿跟字幕') ? t : null;`,
  );
  expect(result).toBe('原稿跟字幕 100% 相同，要改 2 句：你好嗎 → 你好嗎？我很好 → 我很好。');
  await screenshot(editor, 'caption-tools-script.png');
  await clickShown(app, editor, move, '.caption-tool-script button', '校正字幕');
  expect(await waitInPage<string>(editor, `const t = ${NOTICE}; return t.startsWith('已用原稿') ? t : null;`)).toBe(
    '已用原稿校正 2 句字幕（時間沒動），可以 Ctrl+Z 復原。',
  );
  expect(await inPage<boolean>(editor, `return document.querySelector('.caption-tool-script') === null;`)).toBe(true);
  await clickShown(app, editor, move, '.ai-workbench-dialog-head button', '關閉');
  await waitInPage(editor, `return document.querySelector('.ai-workbench-dialog') === null || null;`);

  const corrected = await labelsWhen(editor, `labels.some(([id, label]) => id === 'cap_a' && label === '你好嗎？')`);
  expect(corrected.filter(([id]) => id !== 'cap_c')).toEqual([
    ['cap_a', '你好嗎？'],
    ['cap_b', '我很好。'],
  ]);
  // The saved project holds the new words and the old timing.
  await inPage(editor, `document.activeElement?.blur?.(); return true;`);
  app.xdotool('key', 'ctrl+s');
  await waitInPage(editor, `return (document.querySelector('.app-status-line')?.textContent ?? '').startsWith('已儲存專案') || null;`);
  const saved = JSON.parse(readFileSync(projectPath, 'utf8')).clips.filter((clip: { id: string }) => clip.id !== 'cap_c');
  expect(
    saved.map((clip: { id: string; text: string; label: string; timelineStartFrame: number; sourceOutFrame: number }) => [
      clip.id,
      clip.text,
      clip.label,
      clip.timelineStartFrame,
      clip.sourceOutFrame,
    ]),
  ).toEqual([
    ['cap_a', '你好嗎？', '你好嗎？', 0, 60],
    ['cap_b', '我很好。', '我很好。', 60, 60],
  ]);
  // One undo gives both captions their words back.
  app.xdotool('key', 'ctrl+z');
  const undone = await labelsWhen(editor, `labels.some(([id, label]) => id === 'cap_a' && label === '你好嗎')`);
  expect(undone.filter(([id]) => id !== 'cap_c')).toEqual([
    ['cap_a', '你好嗎'],
    ['cap_b', '我很好'],
  ]);

  // The long caption, split from the palette.
  await clickShown(app, editor, move, '.timeline-clip[data-clip-id="cap_c"]');
  expect(await waitInPage<boolean>(editor, `return ${ROOT}.dataset.selectedClips === '1' || null;`)).toBe(true);
  app.xdotool('key', 'ctrl+k');
  expect(await waitInPage<boolean>(editor, `return document.activeElement === document.querySelector('.command-palette input') || null;`)).toBe(true);
  await typeInto(editor, '.command-palette input', '節拍');
  await clickShown(app, editor, move, '.command-palette__item', '預覽字幕節拍拆分');
  const beats = await waitInPage<string[]>(
    editor,
    `const items = [...document.querySelectorAll('.caption-beat-dialog li')]; return items.length > 0 ? items.map((li) => li.textContent) : null;`,
  );
  expect(beats).toEqual([`1.${EIGHTEEN}。0.00s–1.00s`, `2.${NINETEEN}1.00s–2.00s`]);
  expect(await inPage<string>(editor, `return document.querySelector('.caption-beat-foot p')?.textContent ?? '';`)).toBe('將 1 段拆成 2 段，每段至少 0.3 秒');
  await screenshot(editor, 'caption-tools-beat-split.png');
  await clickShown(app, editor, move, '.caption-beat-foot button', '套用拆分');
  const split = await labelsWhen(editor, `labels.filter(([id]) => id.startsWith('cap_c_beat_')).length === 2`);
  expect(split.filter(([id]) => id.startsWith('cap_c')).map(([, label]) => label)).toEqual([`${EIGHTEEN}。`, NINETEEN]);
  expect(await inPage<string>(editor, `return document.querySelector('.app-status-line')?.textContent ?? '';`)).toBe('已把字幕拆成 2 段；可用 Undo 還原。');
  await screenshot(editor, 'caption-tools-beats-placed.png');
  await inPage(editor, `document.activeElement?.blur?.(); return true;`);
  app.xdotool('key', 'ctrl+z');
  const whole = await labelsWhen(editor, `labels.some(([id]) => id === 'cap_c') && !labels.some(([id]) => id.startsWith('cap_c_beat_'))`);
  expect(whole.find(([id]) => id === 'cap_c')?.[1]).toBe(`${EIGHTEEN}。${NINETEEN}`);

  // The inspector's 預覽拆成短節拍 of the selected caption shows the same preview; 保留原字幕 keeps it whole.
  await clickShown(app, editor, move, '.timeline-clip[data-clip-id="cap_c"]');
  await clickShown(app, editor, move, '.caption-layout-overflow button', '預覽拆成短節拍');
  expect(await waitInPage<number>(editor, `const n = document.querySelectorAll('.caption-beat-dialog li').length; return n > 0 ? n : null;`)).toBe(2);
  await clickShown(app, editor, move, '.caption-beat-foot button', '保留原字幕');
  expect(await waitInPage<boolean>(editor, `return document.querySelector('.caption-beat-dialog') === null || null;`)).toBe(true);
  expect((await inPage<[string, string][]>(editor, LABELS)).filter(([id]) => id.startsWith('cap_c')).map(([id]) => id)).toEqual(['cap_c']);
});
