import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { NO_AFTER_EFFECTS_MESSAGE } from '../../runtime/scripts/interchange-sync.mjs';
import { editorTest, screenshot, waitInPage } from './editorTest';
import { answerFileDialog } from './fileDialog';
import { clickShown, realPointer } from './timelinePage';

// The timeline's two sync buttons and the per-track SRT export in the real window, against the local
// service the editor starts: neither Premiere nor After Effects is on this computer, and each button
// says so beside it; the titles of V2 go to the file chosen in the save dialog.

const app = editorTest('korvel-interchange-', { runtime: true });

function writeProject(): string {
  const folder = join(app.box.home, 'Projects', 'sync');
  mkdirSync(join(folder, 'media'), { recursive: true });
  const movie = join(folder, 'media', 'shot.mp4');
  const made = spawnSync('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'testsrc2=size=160x90:rate=30:duration=3', '-pix_fmt', 'yuv420p', movie]);
  expect(made.status).toBe(0);
  const projectPath = join(folder, 'sync.kvcut');
  const title = (id: string, start: number, length: number, text: string) => ({
    id,
    assetId: 'asset_title',
    trackId: 'v2',
    timelineStartFrame: start,
    sourceInFrame: 0,
    sourceOutFrame: length,
    label: text,
    text,
    source: 'user',
  });
  writeFileSync(
    projectPath,
    JSON.stringify({
      id: 'project_sync',
      name: '同步/測試',
      fps: 30,
      styleGuide: { aspectRatio: '16:9', canvasSize: { width: 1920, height: 1080 } },
      tracks: [
        { id: 'v2', type: 'video', name: '字幕軌' },
        { id: 'v1', type: 'video', name: 'V1 Main Video' },
        { id: 'a1', type: 'audio', name: 'A1' },
      ],
      assets: [
        { id: 'asset_shot', type: 'video', name: 'shot', path: movie, storage: 'referenced', fps: 30, durationFrames: 90, durationSeconds: 3 },
        { id: 'asset_title', type: 'generated', generatedKind: 'text', name: '字幕', path: 'generated://text/sync', fps: 30, durationFrames: 900 },
      ],
      clips: [
        { id: 'clip_shot', assetId: 'asset_shot', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 90, label: 'shot', source: 'user' },
        title('clip_two', 30, 15, '第二句'),
        title('clip_one', 0, 30, '第一句'),
      ],
      markers: [],
    }),
  );
  return projectPath;
}

const STATUS_BESIDE = `const button = [...document.querySelectorAll('.timeline-sync-button')].find((b) => b.textContent === args[0]);
  const status = button?.nextElementSibling;
  return status?.getAttribute('role') === 'status' && status.textContent !== '' && !status.textContent.endsWith('…') ? status.textContent : null;`;

it('says beside each sync button that the application is missing, and exports one track as SRT through the save dialog', { timeout: 240_000 }, async () => {
  const editor = await app.launch([writeProject()]);
  await waitInPage(editor, `return document.querySelector('.timeline-clip[data-clip-id="clip_shot"]') !== null || null;`, [], 60_000);
  const move = await realPointer(app, editor);

  await clickShown(app, editor, move, '.timeline-sync-button', '⇄ 同步 Pr');
  expect(await waitInPage<string | null>(editor, STATUS_BESIDE, ['⇄ 同步 Pr'], 30_000)).toBe('Pr 沒有連上：請先打開 Premiere，並開啟「柯維字卡工作室」面板');
  await clickShown(app, editor, move, '.timeline-sync-button', '⇄ 同步 AE');
  expect(await waitInPage<string | null>(editor, STATUS_BESIDE, ['⇄ 同步 AE'], 30_000)).toBe(`同步 AE 失敗：${NO_AFTER_EFFECTS_MESSAGE}`);
  await screenshot(editor, 'interchange-sync-status.png');

  // File › 匯出 SRT 字幕：字幕軌, reached through the palette, and the save dialog's chosen file.
  app.xdotool('key', 'ctrl+k');
  expect(await waitInPage<boolean>(editor, `return document.activeElement === document.querySelector('.command-palette input');`)).toBe(true);
  const search = async (text: string) => {
    let query = '';
    for (let attempt = 0; attempt < 3 && query !== text; attempt += 1) {
      app.xdotool('key', 'ctrl+a', 'BackSpace');
      app.xdotool('type', '--delay', '30', text);
      query = await waitInPage<string>(editor, `const v = document.querySelector('.command-palette input').value; return v === args[0] ? v : '';`, [text], 5000);
    }
    expect(query).toBe(text);
  };
  // The palette reaches both syncs too.
  await search('同步');
  const syncs = await waitInPage<string[] | null>(
    editor,
    `const labels = [...document.querySelectorAll('.command-palette__item .command-palette__label')].map((el) => el.textContent); return labels.includes('⇄ 同步 AE') ? labels : null;`,
  );
  expect(syncs).toEqual(expect.arrayContaining(['⇄ 同步 Pr', '⇄ 同步 AE']));
  await search('匯出 SRT');
  await screenshot(editor, 'interchange-srt-palette.png');
  await clickShown(app, editor, move, '.command-palette__item', '匯出 SRT 字幕：字幕軌');
  const target = join(app.box.home, 'captions.srt');
  await answerFileDialog(app, '匯出 SRT 字幕', target, 'ctrl+a');
  const status = await waitInPage<string | null>(
    editor,
    `const t = document.querySelector('.app-status-line')?.textContent ?? ''; return t.includes('SRT') ? t : null;`,
    [],
    30_000,
  );
  expect(status).toBe(`已匯出 SRT：${target}`);
  expect(existsSync(target)).toBe(true);
  expect(readFileSync(target, 'utf8')).toBe('1\n00:00:00,000 --> 00:00:01,000\n第一句\n\n2\n00:00:01,000 --> 00:00:01,500\n第二句');
});
