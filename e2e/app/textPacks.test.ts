import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { editorTest, SCREENSHOT_DIR, waitInPage } from './editorTest';
import { answerFileDialog } from './fileDialog';
import { chooseMenuItem } from './nativeMenu';
import { clickShown, realPointer, shownCentre } from './timelinePage';
import { inPage, type EditorSession } from './webdriver.mjs';

// Text packs in the real window: a built-in pack applied to two captions from the style library's
// 字卡包 tab as one undo step; then My Packs: a pack made from a caption, given a PNG poster and a
// 2 s WebM clip through the file dialogs, exported, removed and imported again with its media, its
// poster taken from a frame of the clip, its card scrubbed in the library; a file whose digest was
// changed is refused.

const app = editorTest('korvel-app-text-packs-');
const STATUS = `return document.querySelector('.app-status-line')?.textContent ?? ''`;

function ffmpeg(args: string[]): void {
  const made = spawnSync('ffmpeg', ['-v', 'error', '-y', ...args]);
  expect(made.status, made.stderr?.toString()).toBe(0);
}

function writeCaptionProject(home: string): string {
  mkdirSync(join(home, 'Projects'), { recursive: true });
  const projectPath = join(home, 'Projects', 'captions.kvcut');
  const caption = (id: string, start: number, text: string) => ({
    id,
    assetId: 'asset_title',
    trackId: 'v1',
    timelineStartFrame: start,
    sourceInFrame: 0,
    sourceOutFrame: 60,
    label: text,
    text,
    textStyle: { fontFamily: 'PingFang TC, sans-serif', fontSize: 96, color: '#ffffff' },
  });
  const project = {
    id: 'project_captions',
    name: 'captions',
    fps: 30,
    styleGuide: { aspectRatio: '16:9', canvasSize: { width: 1920, height: 1080 } },
    tracks: [{ id: 'v1', type: 'video', name: 'V1' }],
    assets: [{ id: 'asset_title', type: 'generated', generatedKind: 'text', name: '字幕', path: 'generated://text/captions', fps: 30, durationFrames: 300 }],
    clips: [caption('cap_a', 0, '第一句'), caption('cap_b', 60, '第二句')],
    markers: [],
  };
  writeFileSync(projectPath, JSON.stringify(project));
  return projectPath;
}

async function statusWith(editor: EditorSession, text: string): Promise<string> {
  return waitInPage<string>(editor, `const s = document.querySelector('.app-status-line')?.textContent ?? ''; return s.includes(args[0]) ? s : null;`, [text], 30_000);
}

const BOUND = `return document.querySelector('.style-library-binding') !== null;`;

/** Saves the project with Ctrl+S and answers the captions bound to a pack in the file it wrote, once they are `want`. */
async function savedBoundCaptions(projectPath: string, want: readonly string[]): Promise<string[]> {
  app.xdotool('key', 'ctrl+s');
  const deadline = Date.now() + 30_000;
  let bound: string[] = [];
  while (Date.now() < deadline) {
    try {
      const project = JSON.parse(readFileSync(projectPath, 'utf8')) as { clips: { id: string; textPackBinding?: unknown }[] };
      bound = project.clips.filter((clip) => clip.textPackBinding).map((clip) => clip.id);
      if (JSON.stringify(bound) === JSON.stringify(want)) break;
    } catch {
      // The file is being replaced: read it again.
    }
    await new Promise((done) => setTimeout(done, 250));
  }
  return bound;
}

it('applies a pack to two captions, and makes, exports and imports a pack with its media', { timeout: 300_000 }, async () => {
  const home = app.box.home;
  // A second attempt starts from what a first one left: no packs installed, no page storage, no
  // exported files (a first attempt finds none of them).
  for (const left of [
    join(app.box.env.XDG_CONFIG_HOME!, '柯維迅裁', 'text-packs.json'),
    join(app.box.env.XDG_CONFIG_HOME!, '柯維迅裁', 'text-packs.json.bak'),
    join(app.box.env.XDG_CONFIG_HOME!, '柯維迅裁', 'text-pack-previews'),
    join(app.box.env.XDG_DATA_HOME!, '柯維迅裁', 'webview'),
    join(home, 'TealCard.korvel-textpack'),
    join(home, 'Tampered.korvel-textpack'),
  ])
    rmSync(left, { recursive: true, force: true });
  const poster = join(home, 'poster.png');
  const clip = join(home, 'clip.webm');
  ffmpeg(['-f', 'lavfi', '-i', 'color=c=0x2060c0:s=320x180:d=1', '-frames:v', '1', poster]);
  ffmpeg(['-f', 'lavfi', '-i', 'testsrc2=size=320x180:rate=15:duration=2', '-c:v', 'libvpx', '-b:v', '200k', clip]);
  const projectPath = writeCaptionProject(home);
  const editor = await app.launch([projectPath]);
  await waitInPage(editor, `return document.querySelector('.timeline-clip[data-clip-id="cap_b"]') !== null || null;`, [], 60_000);
  const move = await realPointer(app, editor);
  const click = (selector: string, text?: string) => clickShown(app, editor, move, selector, text);

  // Both captions selected, the style library's pack tab shown.
  await click('.timeline-clip[data-clip-id="cap_a"]');
  const second = await shownCentre(editor, '.timeline-clip[data-clip-id="cap_b"]');
  move(second.x, second.y);
  app.xdotool('keydown', 'shift', 'click', '1', 'keyup', 'shift');
  await waitInPage(editor, `return document.querySelector('[data-testid="editor-root"]').dataset.selectedClips === '2';`);
  if (await inPage<boolean>(editor, `return document.querySelector('.docked-tab[data-panel-id="text-style-panel"]') !== null;`)) {
    await click('.docked-tab[data-panel-id="text-style-panel"]');
  }
  await click('section[data-panel-id="text-style-panel"] .style-library-card[data-item-id="pack:korvel-pack-brand-impact"] .style-library-card-main');
  expect(await waitInPage<string>(editor, `return document.querySelector('.text-pack-apply-dialog h2')?.textContent ?? null;`)).toBe('預覽「柯維·青綠重擊」');
  writeFileSync(join(SCREENSHOT_DIR, 'text-packs-apply-preview.png'), await editor.screenshot());
  await click('.text-pack-apply-dialog button.primary', '確認套用 2 段');
  expect(await statusWith(editor, '已把')).toContain('已把「柯維·青綠重擊」套用到 2 段文字；可用一次 Undo 全部還原。');
  expect(await waitInPage<boolean>(editor, `return document.querySelector('.style-library-binding') !== null || null;`)).toBe(true);
  await inPage(editor, `document.activeElement?.blur?.(); return true;`);
  expect(await savedBoundCaptions(projectPath, ['cap_a', 'cap_b'])).toEqual(['cap_a', 'cap_b']);

  // One undo takes the apply back from both captions.
  app.xdotool('key', 'ctrl+z');
  expect(await waitInPage<boolean>(editor, `return document.querySelector('.style-library-binding') === null || null;`)).toBe(true);
  expect(await inPage<boolean>(editor, BOUND)).toBe(false);
  expect(await savedBoundCaptions(projectPath, [])).toEqual([]);

  // My Packs from the Text menu: a pack made from the selected caption.
  await click('.timeline-clip[data-clip-id="cap_a"]');
  await chooseMenuItem(app, editor, 'text_menu', 'act_text_packs');
  await waitInPage(editor, `return document.querySelector('.text-pack-library-dialog') !== null || null;`);
  await inPage(editor, `const input = document.querySelector('.text-pack-library-create input'); input.focus(); input.select(); return true;`);
  app.xdotool('type', '--delay', '20', 'TealCard');
  await click('.text-pack-library-create button.primary', '加入 My Packs');
  expect(await statusWith(editor, '加入 My Packs')).toContain('已把「TealCard」加入 My Packs。');

  // Its poster and short clip through the file dialogs.
  await click('.text-pack-list-item button', '預覽素材');
  await click('.text-pack-preview-asset[data-kind="poster"] button', '選擇縮圖');
  await answerFileDialog(app, '選擇 Text Pack 縮圖', poster);
  await statusWith(editor, '自訂縮圖');
  await click('.text-pack-preview-asset[data-kind="motion"] button', '選擇短影片');
  await answerFileDialog(app, '選擇 Text Pack 短影片', clip);
  await statusWith(editor, '自訂短影片');

  // Exported, removed, imported back with both media.
  const exported = join(home, 'TealCard.korvel-textpack');
  await click('.text-pack-list-item button', '匯出');
  await answerFileDialog(app, '匯出 Text Pack', exported);
  expect(await statusWith(editor, '已匯出')).toContain('已匯出「TealCard」（包含Logo／縮圖與短影片預覽）：');
  await inPage(editor, `window.confirm = () => true; return true;`);
  await click('.text-pack-list-item button', '移除');
  await statusWith(editor, '已從 My Packs 移除「TealCard」。');
  await click('.text-pack-list-header button', '匯入 .korvel-textpack');
  await answerFileDialog(app, '匯入 Text Pack', exported);
  await waitInPage(editor, `return document.querySelector('.text-pack-import-preview .text-pack-font-ready') !== null || null;`);
  writeFileSync(join(SCREENSHOT_DIR, 'text-packs-import-preview.png'), await editor.screenshot());
  await click('.text-pack-import-preview button.primary', '確認匯入');
  expect(await statusWith(editor, '已匯入')).toContain('已匯入「TealCard」（包含Logo／縮圖與短影片預覽）。');
  await click('.text-pack-list-item button', '預覽素材');
  const health = await waitInPage<string[]>(
    editor,
    `const words = [...document.querySelectorAll('.text-pack-preview-health')].map((el) => el.textContent); return words.length === 2 && words.every((w) => w !== '檢查中') ? words : null;`,
  );
  expect(health).toEqual(['可用', '可用']);

  // The poster frame picker reads the clip's length and makes its middle frame the poster.
  expect(
    await waitInPage<string>(
      editor,
      `const text = document.querySelector('.text-pack-poster-frame-picker output')?.textContent ?? ''; return text.endsWith(' 秒 / 2.00 秒') ? text : null;`,
      [],
      30_000,
    ),
  ).toBe('1.00 秒 / 2.00 秒');
  await inPage(editor, `document.querySelector('.text-pack-poster-frame-picker').scrollIntoView({ block: 'center' }); return true;`);
  await new Promise((done) => setTimeout(done, 500));
  writeFileSync(join(SCREENSHOT_DIR, 'text-packs-my-packs.png'), await editor.screenshot());
  await click('.text-pack-poster-frame-picker button', '將目前影格設為縮圖');
  expect(await statusWith(editor, '設為縮圖')).toContain('已把「TealCard」短影片 50% 的影格設為縮圖。');
  expect(
    await waitInPage<string>(
      editor,
      `const el = document.querySelector('.text-pack-preview-asset[data-kind="poster"] .text-pack-muted'); return el?.textContent?.startsWith('短影片 50% 影格.png') ? el.textContent : null;`,
    ),
  ).toContain('KB');

  // A file whose digest lost one letter is refused before anything is installed.
  const tampered = join(home, 'Tampered.korvel-textpack');
  const file = JSON.parse(readFileSync(exported, 'utf8')) as { previewAssets: { poster: { sha256: string } } };
  const sha = file.previewAssets.poster.sha256;
  file.previewAssets.poster.sha256 = (sha[0] === 'a' ? 'b' : 'a') + sha.slice(1);
  writeFileSync(tampered, JSON.stringify(file, null, 2));
  await click('.text-pack-list-header button', '匯入 .korvel-textpack');
  await answerFileDialog(app, '匯入 Text Pack', tampered);
  await click('.text-pack-import-preview button.primary');
  expect(await statusWith(editor, '完整性')).toContain('Text Pack 預覽素材完整性驗證失敗。');
  await click('.text-pack-import-preview button', '取消');
  await click('.text-pack-library-dialog button[aria-label="關閉 My Packs"]');

  // The pack's card in the library plays its short clip under the pointer.
  const card = 'section[data-panel-id="text-style-panel"] .style-library-card[data-item-id^="pack:user-text-pack-"] .text-pack-artwork.has-custom-motion';
  const box = await waitInPage<{ x: number; y: number; width: number; height: number }>(
    editor,
    `const el = document.querySelector(args[0]); if (!el) return null; el.scrollIntoView({ block: 'center' }); const r = el.getBoundingClientRect(); return r.width > 0 ? { x: r.left, y: r.top, width: r.width, height: r.height } : null;`,
    [card],
    30_000,
  );
  move(box.x + box.width * 0.25, box.y + box.height / 2);
  const early = await waitInPage<number>(editor, `const v = Number(document.querySelector(args[0])?.dataset.scrubProgress); return v > 0 ? v : null;`, [card]);
  move(box.x + box.width * 0.8, box.y + box.height / 2);
  const late = await waitInPage<number>(editor, `const v = Number(document.querySelector(args[0])?.dataset.scrubProgress); return v > args[1] ? v : null;`, [
    card,
    early,
  ]);
  expect(early).toBeLessThan(40);
  expect(late).toBeGreaterThan(60);
  writeFileSync(join(SCREENSHOT_DIR, 'text-packs-card.png'), await editor.screenshot());
  expect(await inPage<string>(editor, STATUS)).not.toBe('');
});
