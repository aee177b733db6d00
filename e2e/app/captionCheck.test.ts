import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { editorTest, screenshot, waitInPage } from './editorTest';
import { answerFileDialog } from './fileDialog';
import { chooseMenuItem } from './nativeMenu';
import { clickShown, realPointer, shownCentre } from './timelinePage';
import { inPage, type EditorSession } from './webdriver.mjs';

// Captions and the style library in the real window: 文字 › 字幕檢查 opens the caption check dialog
// of the selected caption and closes again; with a default caption style chosen in the style
// library, 檔案 › 導入 SRT 字幕 styles the three new captions with it and says so, and one undo takes
// the whole import back.

const app = editorTest('korvel-app-caption-check-');
const STATUS = `return document.querySelector('.app-status-line')?.textContent ?? ''`;
const DEFAULT_STYLE = 'builtin:korvel4k_style_subtitle_stroke';

function writeProject(home: string): string {
  mkdirSync(join(home, 'Projects'), { recursive: true });
  const projectPath = join(home, 'Projects', 'check.kvcut');
  const project = {
    id: 'project_caption_check',
    name: 'check',
    fps: 30,
    styleGuide: { aspectRatio: '16:9', canvasSize: { width: 1920, height: 1080 } },
    tracks: [
      { id: 'v2', type: 'video', name: 'V2' },
      { id: 'v1', type: 'video', name: 'V1' },
      { id: 'a1', type: 'audio', name: 'A1' },
    ],
    assets: [{ id: 'asset_title', type: 'generated', generatedKind: 'text', name: '標題', path: 'generated://text/t', fps: 30, durationFrames: 90 }],
    clips: [
      {
        id: 'title_a',
        assetId: 'asset_title',
        trackId: 'v2',
        timelineStartFrame: 0,
        sourceInFrame: 0,
        sourceOutFrame: 90,
        label: '開場白',
        text: '開場白',
        textStyle: { fontSize: 96, color: '#ffffff' },
      },
    ],
    markers: [],
  };
  writeFileSync(projectPath, JSON.stringify(project));
  const srt = ['1', '00:00:04,000 --> 00:00:05,000', '出發', '', '2', '00:00:05,000 --> 00:00:06,000', '到了', '', '3', '00:00:06,000 --> 00:00:07,000', '回家', ''].join(
    '\n',
  );
  writeFileSync(join(home, 'trip.srt'), srt);
  return projectPath;
}

async function statusWith(editor: EditorSession, text: string): Promise<string> {
  return waitInPage<string>(editor, `const s = document.querySelector('.app-status-line')?.textContent ?? ''; return s.includes(args[0]) ? s : null;`, [text], 30_000);
}

it('opens the caption check of a caption, and styles imported captions with the default caption style', { timeout: 240_000 }, async () => {
  const home = app.box.home;
  const editor = await app.launch([writeProject(home)]);
  await waitInPage(editor, `return document.querySelector('.timeline-clip[data-clip-id="title_a"]') !== null || null;`, [], 60_000);
  const move = await realPointer(app, editor);

  // 字幕檢查 of the selected title: its heading names it; 關閉 closes it.
  await clickShown(app, editor, move, '.timeline-clip[data-clip-id="title_a"]');
  await waitInPage(editor, `return document.querySelector('[data-testid="editor-root"]').dataset.selectedClips === '1' || null;`);
  await chooseMenuItem(app, editor, 'text_menu', 'act_caption_check');
  const heading = await waitInPage<string>(editor, `return document.querySelector('.caption-check-dialog[role="dialog"] h2')?.textContent ?? null;`);
  expect(heading).toBe('字幕檢查：開場白');
  expect(await inPage<string>(editor, `return document.querySelector('.caption-check-dialog')?.getAttribute('aria-label') ?? '';`)).toBe('字幕檢查');
  await screenshot(editor, 'caption-check-dialog.png');
  await clickShown(app, editor, move, '.caption-check-dialog button', '關閉');
  await waitInPage(editor, `return document.querySelector('.caption-check-dialog') === null || null;`);

  // The style library's card menu makes a built-in style the default caption style.
  await chooseMenuItem(app, editor, 'text_menu', 'text_style_library');
  if (await inPage<boolean>(editor, `return document.querySelector('.docked-tab[data-panel-id="text-style-panel"]') !== null;`)) {
    await clickShown(app, editor, move, '.docked-tab[data-panel-id="text-style-panel"]');
  }
  const card = await shownCentre(editor, `.style-library-card[data-item-id="${DEFAULT_STYLE}"] .style-library-card-main`);
  move(card.x, card.y);
  app.xdotool('click', '3');
  await clickShown(app, editor, move, '.style-library-menu button', '設為預設字幕樣式');
  await waitInPage(editor, `return document.querySelector('.style-library-card.is-default')?.dataset.itemId === args[0] || null;`, [DEFAULT_STYLE]);

  await chooseMenuItem(app, editor, 'file_menu', 'project_import_srt');
  await answerFileDialog(app, '導入 SRT 字幕', join(home, 'trip.srt'));
  const message = await statusWith(editor, '已導入');
  expect(message).toBe('已導入 3 段字幕到 V1，並套用預設字幕樣式「字幕·白字黑邊」。');
  const captions = await waitInPage<string[]>(
    editor,
    `const clips = [...document.querySelectorAll('.timeline-clip')].filter((el) => el.dataset.clipId.startsWith('srt_'));
     return clips.length === 3 ? clips.map((el) => el.dataset.clipId) : null;`,
  );
  expect(captions).toHaveLength(3);
  await screenshot(editor, 'caption-check-srt-default-style.png');

  // One undo takes the three captions away.
  await inPage(editor, `document.activeElement?.blur?.(); return true;`);
  app.xdotool('key', 'ctrl+z');
  expect(await waitInPage<boolean>(editor, `return [...document.querySelectorAll('.timeline-clip')].every((el) => !el.dataset.clipId.startsWith('srt_')) || null;`)).toBe(
    true,
  );
  expect(await inPage<string>(editor, STATUS)).not.toContain('錯誤');
});
