import { spawnSync } from 'node:child_process';
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { NO_SPEECH_MODEL_MESSAGE } from '../../runtime/scripts/transcription.mjs';
import { editorTest, screenshot, waitInPage } from './editorTest';
import { answerFileDialog } from './fileDialog';
import { chooseMenuItem } from './nativeMenu';
import { runFromPalette, writeSrtProject } from './srtProject';
import { blocksWhen, clickShown, realPointer, READ_BLOCKS, type Block } from './timelinePage';
import { inPage } from './webdriver.mjs';

// Speech and transcription in the real window, as a new user with a first project holding one clip:
// two captions imported from an SRT file are selected on the timeline, AI 剪接對話 › 配音與字卡 ›
// 文字轉語音 with a Taiwanese Mandarin voice and 產生配音 put two 配音 clips on A2, their voice files
// in the 配音 folder as long as the clips; 聽打選取的素材 from the palette shows the local service's
// answer that this computer has no speech model, and so does 重新聽打並新增字幕 of the subtitle tool,
// neither changing anything; 聽打剪接 in the media bin turns a
// dragged stretch of a caption into a new project, after asking about the unsaved edits (取消 keeps
// them), and the new project's first save asks where it goes.

const app = editorTest('korvel-app-speech-', { runtime: true });

const STATUS = `return document.querySelector('.app-status-line')?.textContent ?? '';`;
const LABELS = `return [...document.querySelectorAll('.timeline-panel .timeline-clip[data-clip-id]')].map((el) => [el.dataset.clipId, el.querySelector('.timeline-clip-label')?.textContent ?? '']);`;

function probeSeconds(file: string): number {
  const run = spawnSync('ffprobe', ['-v', 'error', '-show_entries', 'format=duration', '-of', 'default=nw=1:nk=1', file], { encoding: 'utf8' });
  expect(run.status).toBe(0);
  return Number(run.stdout.trim());
}

it('voices two selected captions onto A2 from the AI workbench, and says why nothing can be transcribed', { timeout: 300_000 }, async () => {
  const { projectPath, srtPath } = writeSrtProject(app.box.home, 'project_speech', [
    { id: 'v1', type: 'video', name: 'V1' },
    { id: 'a1', type: 'audio', name: 'A1' },
    { id: 'a2', type: 'audio', name: 'A2' },
  ]);
  // Without autosave the imported captions and voices stay unsaved until 加入新的時間軸 asks about them.
  writeFileSync(
    projectPath,
    JSON.stringify({ ...JSON.parse(readFileSync(projectPath, 'utf8')), softwareSettings: { autosave: { enabled: false, intervalSeconds: 30 } } }),
  );
  const editor = await app.launch([projectPath]);
  await waitInPage(editor, `return document.querySelector('.timeline-clip[data-clip-id="clip_beach"]') !== null || null;`, [], 60_000);

  await chooseMenuItem(app, editor, 'file_menu', 'project_import_srt');
  await answerFileDialog(app, '導入 SRT 字幕', srtPath);
  const imported = await blocksWhen(editor, `list.filter((b) => b.id.startsWith('srt_')).length === 2`, 60_000);
  const captions = imported!.filter((block) => block.id.startsWith('srt_'));

  // Both captions selected with real clicks: the first, then the second with Shift.
  const move = await realPointer(app, editor);
  await clickShown(app, editor, move, `.timeline-clip[data-clip-id="${captions[0]!.id}"]`);
  const second = await inPage<{ x: number; y: number }>(
    editor,
    `const box = document.querySelector('.timeline-clip[data-clip-id="' + args[0] + '"]').getBoundingClientRect(); return { x: box.left + box.width / 2, y: box.top + box.height / 2 };`,
    [captions[1]!.id],
  );
  move(second.x, second.y);
  app.xdotool('keydown', 'shift', 'click', '1', 'keyup', 'shift');
  expect(await waitInPage<boolean>(editor, `return document.querySelector('[data-testid="editor-root"]')?.dataset.selectedClips === '2' || null;`)).toBe(true);

  // AI 剪接對話 › 配音與字卡 › 文字轉語音.
  app.xdotool('key', 'ctrl+shift+a');
  expect(await waitInPage<boolean>(editor, `return document.querySelector('.ai-workbench-dialog') !== null || null;`, [], 30_000)).toBe(true);
  await clickShown(app, editor, move, '.ai-quick-categories button', '配音與字卡');
  await clickShown(app, editor, move, '[data-action="tts"]');
  const line = await waitInPage<string | null>(editor, `return document.querySelector('.speech-panel .speech-panel-line')?.textContent || null;`, [], 30_000);
  expect(line).toBe('幫選取的 2 句字幕配音，每句放在字幕開始的地方（放在空的聲音軌）。');
  // The tool's button shows it is pressed while its panel is open, as the current category does
  // (read once both show the pressed colour, which an unpressed button does not: on a busy page the
  // colours' transition may not have begun at the first look).
  const borders = await waitInPage<string[] | null>(
    editor,
    `const colours = ['.ai-quick-categories button[aria-pressed="true"]', '[data-action="tts"][aria-pressed="true"]', '[data-action="emotion"]'].map((s) => { const b = document.querySelector(s); return b ? getComputedStyle(b).borderTopColor : 'none'; });
     return colours[0] === colours[1] && colours[0] !== colours[2] ? colours : null;`,
    [],
    20_000,
  );
  expect(borders).not.toBeNull();
  expect(borders![2]).not.toBe(borders![0]);
  const groups = await waitInPage<string[] | null>(
    editor,
    `const groups = [...document.querySelectorAll('.speech-panel select optgroup')].map((g) => g.label); return groups.length > 0 ? groups : null;`,
    [],
    30_000,
  );
  expect(groups).toContain('中文（台灣）');
  // The Taiwanese voice, stepped to with the keys on the voice choice when another one is chosen.
  await inPage(editor, `document.querySelector('.speech-panel select').focus(); return true;`);
  for (let step = 0; step < 8; step += 1) {
    const value = await inPage<string>(editor, `return document.querySelector('.speech-panel select').value;`);
    if (value === '台灣華語') break;
    app.xdotool('key', 'Up');
  }
  expect(await inPage<string>(editor, `return document.querySelector('.speech-panel select').value;`)).toBe('台灣華語');
  await screenshot(editor, 'speech-panel.png');
  await clickShown(app, editor, move, '.speech-panel button', '產生配音');

  const status = await waitInPage<string | null>(
    editor,
    `const text = (() => { ${STATUS} })(); return text.startsWith('已配音') || text.includes('失敗') || text.includes('聲音軌') ? text : null;`,
    [],
    60_000,
  );
  expect(status).toMatch(/^已配音 2 段，放在 A2（檔案在 (.+\/配音)）；不滿意按 Ctrl\+Z。$/);
  const folder = /（檔案在 (.+)）/.exec(status!)![1]!;

  const blocks = await blocksWhen(editor, `list.filter((b) => b.track === 'a2').length === 2`, 30_000);
  const labels = new Map(await inPage<[string, string][]>(editor, LABELS));
  const dubs = blocks!.filter((block) => block.track === 'a2').sort((a, b) => a.start - b.start);
  expect(dubs.map((block) => [block.start, labels.get(block.id)])).toEqual([
    [captions[0]!.start, '配音：出發了'],
    [captions[1]!.start, '配音：到海邊'],
  ]);
  const files = readdirSync(folder)
    .filter((name) => name.endsWith('.wav'))
    .sort();
  expect(files).toHaveLength(2);
  // Each clip lasts as long as its voice file, within a frame.
  const lengths = files.map((name) => probeSeconds(join(folder, name)) * 30);
  const clipLengths = dubs.map((block: Block) => block.end - block.start);
  for (const [index, frames] of clipLengths.entries()) expect(Math.abs(frames - lengths[index]!)).toBeLessThanOrEqual(1);
  await screenshot(editor, 'speech-placed.png');
  await clickShown(app, editor, move, '.ai-workbench-dialog-head button', '關閉');
  expect(await waitInPage<boolean>(editor, `return document.querySelector('.ai-workbench-dialog') === null || null;`)).toBe(true);

  // 聽打選取的素材 from the palette on the movie clip: the service's no-model answer, nothing changed.
  const before = JSON.stringify(await inPage<Block[]>(editor, READ_BLOCKS));
  await clickShown(app, editor, move, '.timeline-clip[data-clip-id="clip_beach"]');
  await runFromPalette(app, editor, move, '聽打', '聽打選取的素材');
  const refusal = await waitInPage<string | null>(editor, `return document.querySelector('.media-bin-status--error')?.textContent || null;`, [], 40_000);
  expect(refusal).toBe(NO_SPEECH_MODEL_MESSAGE);
  expect(JSON.stringify(await inPage<Block[]>(editor, READ_BLOCKS))).toBe(before);
  await screenshot(editor, 'speech-transcribe-no-model.png');

  // AI 剪接對話 › 字幕與校對 › 自動上字幕 › 重新聽打並新增字幕 starts a transcription again: the same answer, nothing changed.
  await inPage(editor, `document.activeElement?.blur?.(); return true;`);
  app.xdotool('key', 'ctrl+shift+a');
  expect(await waitInPage<boolean>(editor, `return document.querySelector('.ai-workbench-dialog') !== null || null;`, [], 30_000)).toBe(true);
  await clickShown(app, editor, move, '.ai-quick-categories button', '字幕與校對');
  await clickShown(app, editor, move, '[data-action="subtitles"]');
  // The media bin's status line is watched from the press on, so the palette's answer still shown does not count.
  await inPage(
    editor,
    `window.__binStatus = [];
     new MutationObserver(() => window.__binStatus.push(document.querySelector('.media-bin-status')?.textContent ?? '')).observe(document.querySelector('.media-bin'), { subtree: true, childList: true, characterData: true });
     return true;`,
  );
  await clickShown(app, editor, move, '.subtitle-rules-footer button', '重新聽打並新增字幕');
  const again = await waitInPage<string | null>(
    editor,
    `const text = document.querySelector('.media-bin-status--error')?.textContent ?? '';
     return window.__binStatus.some((seen) => seen.startsWith('正在聽打')) && text === args[0] ? text : null;`,
    [NO_SPEECH_MODEL_MESSAGE],
    40_000,
  );
  expect(again).toBe(NO_SPEECH_MODEL_MESSAGE);
  expect(JSON.stringify(await inPage<Block[]>(editor, READ_BLOCKS))).toBe(before);
  // The subtitle result card under the tools says the same, without a button to captions that are not there.
  const card = await waitInPage<string[] | null>(
    editor,
    `const card = document.querySelector('.ai-workbench-dialog .ai-subtitle-result');
     return card ? [card.querySelector('h4').textContent, card.querySelector('p').textContent, String(card.querySelectorAll('button').length)] : null;`,
  );
  expect(card).toEqual(['字幕未完成', NO_SPEECH_MODEL_MESSAGE.trim(), '0']);
  await screenshot(editor, 'speech-retranscribe-no-model.png');
  await clickShown(app, editor, move, '.ai-workbench-dialog-head button', '關閉');
  expect(await waitInPage<boolean>(editor, `return document.querySelector('.ai-workbench-dialog') === null || null;`)).toBe(true);

  // 聽打剪接 in the media bin: a drag over the first two characters of 出發了 picks them, and
  // 加入新的時間軸 makes a new project of that caption and its voice, two thirds of each.
  await clickShown(app, editor, move, '.transcript-edit-toggle');
  const span = `[...document.querySelectorAll('.transcript-edit-sentence')].find((el) => el.textContent === '出發了')`;
  await waitInPage(editor, `return ${span} ? true : null;`, [], 20_000);
  const ends = await inPage<{ from: { x: number; y: number }; to: { x: number; y: number } }>(
    editor,
    `const text = ${span}.firstChild; const range = document.createRange();
     range.setStart(text, 0); range.setEnd(text, 1); const first = range.getBoundingClientRect();
     range.setStart(text, 1); range.setEnd(text, 2); const second = range.getBoundingClientRect();
     return { from: { x: first.left + 1, y: first.top + first.height / 2 }, to: { x: second.right - 1, y: second.top + second.height / 2 } };`,
  );
  move(ends.from.x, ends.from.y);
  app.xdotool('mousedown', '1');
  move((ends.from.x + ends.to.x) / 2, ends.to.y);
  move(ends.to.x, ends.to.y);
  app.xdotool('mouseup', '1');
  expect(
    await waitInPage<string | null>(editor, `const t = document.querySelector('.transcript-edit-toggle').textContent; return t === '聽打剪接（1）' ? t : null;`),
  ).toBe('聽打剪接（1）');
  expect(await inPage<string>(editor, `return ${span}.querySelector('mark')?.textContent ?? '';`)).toBe('出發');
  await screenshot(editor, 'transcript-edit-picked.png');
  const original = readFileSync(projectPath, 'utf8');
  // The imported captions and the voices are not saved: the new project asks first, and 取消 keeps
  // the open one as it is, picks and all.
  const unsaved = JSON.stringify(await inPage<Block[]>(editor, READ_BLOCKS));
  await clickShown(app, editor, move, '.transcript-edit-foot button', '加入新的時間軸（1 段）');
  const question = app.xdotool('search', '--sync', '--name', '^加入新的時間軸$').split('\n').pop()!;
  app.xdotool('windowfocus', '--sync', question);
  await new Promise((done) => setTimeout(done, 700));
  app.xdotool('key', 'Escape');
  await new Promise((done) => setTimeout(done, 500));
  expect(JSON.stringify(await inPage<Block[]>(editor, READ_BLOCKS))).toBe(unsaved);
  expect(await inPage<string>(editor, `return document.querySelector('.transcript-edit-toggle').textContent;`)).toBe('聽打剪接（1）');
  // 不儲存 (the button after 取消) goes on.
  await clickShown(app, editor, move, '.transcript-edit-foot button', '加入新的時間軸（1 段）');
  const askedAgain = app.xdotool('search', '--sync', '--name', '^加入新的時間軸$').split('\n').pop()!;
  app.xdotool('windowfocus', '--sync', askedAgain);
  await new Promise((done) => setTimeout(done, 700));
  app.xdotool('key', 'Tab', 'Return');
  const built = await waitInPage<string | null>(
    editor,
    `const text = (() => { ${STATUS} })(); return text.startsWith('已建立新專案') || text.includes('剪接順序') ? text : null;`,
    [],
    30_000,
  );
  expect(built).toBe('已建立新專案「first · 字幕序列」：1 段、2 個 clip。');
  const sequence = await blocksWhen(editor, `list.length === 2`, 30_000);
  const voiceFrames = dubs[0]!.end - dubs[0]!.start;
  expect(sequence!.map((block) => [block.id, block.track, block.start, block.end]).sort()).toEqual(
    [
      [captions[0]!.id, 'v1', 0, Math.round((2 / 3) * (captions[0]!.end - captions[0]!.start))],
      [dubs[0]!.id, 'a2', 0, Math.round((2 / 3) * voiceFrames)],
    ].sort(),
  );
  await screenshot(editor, 'transcript-edit-sequence.png');

  // The new project has no file yet: Ctrl+S asks where it goes, and the first project's file is left alone.
  await inPage(editor, `document.activeElement?.blur?.(); return true;`);
  app.xdotool('key', 'ctrl+s');
  const copyPath = join(app.box.home, 'Projects', 'sequence.kvcut');
  await answerFileDialog(app, '儲存專案', copyPath);
  const saved = await waitInPage<string | null>(
    editor,
    `const text = (() => { ${STATUS} })(); return text.startsWith('已儲存') || text.includes('失敗') ? text : null;`,
    [],
    30_000,
  );
  expect(saved).toBe(`已儲存專案：${copyPath}`);
  expect(readFileSync(projectPath, 'utf8')).toBe(original);
  const copy = JSON.parse(readFileSync(copyPath, 'utf8')) as { name: string; clips: unknown[] };
  // Saved under the name of its new file.
  expect([copy.name, copy.clips.length]).toEqual(['sequence', 2]);
});
