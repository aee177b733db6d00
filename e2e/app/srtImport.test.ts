import { readFileSync } from 'node:fs';
import { expect, it } from 'vitest';
import { NO_SPEECH_MODEL_MESSAGE } from '../../runtime/scripts/transcription.mjs';
import { editorTest, screenshot, waitInPage } from './editorTest';
import { answerFileDialog } from './fileDialog';
import { chooseMenuItem } from './nativeMenu';
import { runFromPalette, writeSrtProject } from './srtProject';
import { blocksWhen, clickShown, realPointer } from './timelinePage';
import { inPage } from './webdriver.mjs';

// Subtitles in the real window, for a user with a fresh profile and a first project holding one
// imported clip: 檔案 › 匯入 SRT 字幕… and the file chooser put the cues on V1 where it is free (seen
// on the timeline and in the saved file), one Ctrl+Z takes them away; 聽打選取的素材 from the palette
// on the clip shows the local service's answer that this computer cannot transcribe.

const app = editorTest('korvel-app-srt-', { runtime: true });

const CAPTIONS = `list.filter((b) => b.id.startsWith('srt_'))`;

it('imports an SRT through the File menu onto V1, saves it, undoes it, and says why the clip cannot be transcribed', { timeout: 300_000 }, async () => {
  const { projectPath, srtPath } = writeSrtProject(app.box.home, 'project_srt', [
    { id: 'v1', type: 'video', name: 'V1' },
    { id: 'a1', type: 'audio', name: 'A1' },
  ]);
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
  const blocks = await blocksWhen(editor, `${CAPTIONS}.length === 2`, 30_000);
  expect(blocks!.filter((block) => block.id.startsWith('srt_')).map(({ track, start, end }) => [track, start, end])).toEqual([
    ['v1', 150, 195],
    ['v1', 210, 240],
  ]);
  await screenshot(editor, 'srt-import.png');

  // Saved to the project's file: the captions and the subtitle asset of the file.
  await inPage(editor, `document.activeElement?.blur?.(); return true;`);
  app.xdotool('key', 'ctrl+s');
  const savedMessage = await waitInPage<string | null>(
    editor,
    `const s = document.querySelector('.app-status-line')?.textContent ?? ''; return s.startsWith('已儲存') || s.includes('失敗') ? s : null;`,
    [],
    30_000,
  );
  expect(savedMessage).toBe(`已儲存專案：${projectPath}`);
  const saved = JSON.parse(readFileSync(projectPath, 'utf8')) as { clips: { id: string; trackId: string; text?: string }[]; assets: { type: string; name: string }[] };
  expect(saved.clips.filter((clip) => clip.id.startsWith('srt_')).map((clip) => [clip.trackId, clip.text])).toEqual([
    ['v1', '出發了'],
    ['v1', '到海邊'],
  ]);
  expect(saved.assets.filter((asset) => asset.type === 'subtitle').map((asset) => asset.name)).toEqual(['beach.srt']);

  // One undo takes both captions away; the clip stays.
  app.xdotool('key', 'ctrl+z');
  expect(await blocksWhen(editor, `${CAPTIONS}.length === 0 && list.some((b) => b.id === 'clip_beach')`, 30_000)).not.toBeNull();
  await screenshot(editor, 'srt-import-undone.png');

  // 聽打選取的素材 on the clip: the service answers that there is no speech model here, and nothing changes.
  const move = await realPointer(app, editor);
  await clickShown(app, editor, move, '.timeline-clip[data-clip-id="clip_beach"]');
  expect(await waitInPage<boolean>(editor, `return document.querySelector('[data-testid="editor-root"]')?.dataset.selectedClips === '1';`)).toBe(true);
  await runFromPalette(app, editor, move, '聽打', '聽打選取的素材');
  const refusal = await waitInPage<string | null>(editor, `return document.querySelector('.media-bin-status--error')?.textContent || null;`, [], 40_000);
  expect(refusal).toBe(NO_SPEECH_MODEL_MESSAGE);
  expect(await inPage<number>(editor, `return document.querySelectorAll('.timeline-clip[data-clip-id^="srt_"]').length;`)).toBe(0);
  await screenshot(editor, 'transcribe-no-model.png');
});
