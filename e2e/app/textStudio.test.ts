import { expect, it } from 'vitest';
import { writeCaptionProject } from './captionProject';
import { editorTest, screenshot, waitInPage } from './editorTest';
import { clickShown, realPointer } from './timelinePage';
import { inPage } from './webdriver.mjs';

// Text Studio in the real window: opened on a title from the clip inspector's "開啟字卡工作室", it
// covers the editor; Space plays its own playhead (the frame moves), Space pauses, and Escape
// returns to the editor with the editor's playhead on the studio's frame.

const app = editorTest('korvel-app-text-studio-');
const ROOT = `document.querySelector('[data-testid="editor-root"]')`;
const STUDIO = `document.querySelector('.text-studio')`;

it('opens from the inspector, plays with Space and returns with Escape at the studio frame', { timeout: 240_000 }, async () => {
  const file = writeCaptionProject(
    app.box.home,
    'project_text_studio',
    ['第一句字卡', '第二句字卡'],
    [
      { id: 'v1', type: 'video', name: 'V1' },
      { id: 'a1', type: 'audio', name: 'A1' },
    ],
  );
  const editor = await app.launch([file]);
  await waitInPage(editor, `return document.querySelector('.timeline-clip[data-clip-id="cap_b"]') !== null || null;`, [], 60_000);
  const move = await realPointer(app, editor);

  // The second caption (frames 60..119) selected; its inspector offers the studio.
  await clickShown(app, editor, move, '.timeline-clip[data-clip-id="cap_b"]');
  await waitInPage(editor, `return ${ROOT}.dataset.selectedClips === '1' || null;`);
  if (await inPage<boolean>(editor, `return document.querySelector('.docked-tab[data-panel-id="inspector-panel"]') !== null;`)) {
    await clickShown(app, editor, move, '.docked-tab[data-panel-id="inspector-panel"]');
  }
  expect(await waitInPage<string>(editor, `return document.querySelector('.clip-inspector .text-studio-entry-summary')?.textContent || null;`)).toBe(
    '字卡 · 1 個文字圖層',
  );
  await clickShown(app, editor, move, '.clip-inspector .text-studio-entry button', '開啟字卡工作室');

  const opened = await waitInPage<{ clip: string; frame: number; body: string | null; header: string }>(
    editor,
    `const studio = ${STUDIO}; if (!studio) return null;
     return { clip: studio.dataset.clipId, frame: Number(studio.dataset.studioFrame), body: document.body.dataset.textStudioOpen ?? null,
       header: studio.querySelector('.text-studio-header').textContent };`,
  );
  expect(opened.clip).toBe('cap_b');
  expect(opened.body).toBe('1');
  expect(opened.frame).toBeGreaterThanOrEqual(60);
  expect(opened.frame).toBeLessThan(120);
  expect(opened.header).toContain('第二句字卡');
  // The stage draws the card and offers its text for editing.
  await waitInPage(editor, `return document.querySelector('.studio-stage-scene [aria-label="編輯文字：第二句字卡"]') !== null || null;`);
  await screenshot(editor, 'text-studio-open.png');

  // Space plays: the studio's frame moves while it plays, and stays on the card.
  await inPage(editor, `document.activeElement?.blur?.(); return true;`);
  app.xdotool('key', 'space');
  await waitInPage(editor, `return ${STUDIO}.dataset.studioPlaying === '1' || null;`);
  const moved = await waitInPage<number>(editor, `const frame = Number(${STUDIO}.dataset.studioFrame); return frame !== arguments[0] ? frame : null;`, [opened.frame]);
  expect(moved).toBeGreaterThanOrEqual(60);
  expect(moved).toBeLessThan(120);
  app.xdotool('key', 'space');
  await waitInPage(editor, `return ${STUDIO}.dataset.studioPlaying === '0' || null;`);
  const stopped = Number(await inPage<string>(editor, `return ${STUDIO}.dataset.studioFrame;`));

  // Escape leaves the studio, and the editor's playhead is where the studio stopped.
  app.xdotool('key', 'Escape');
  await waitInPage(editor, `return ${STUDIO} === null || null;`);
  expect(await waitInPage<string>(editor, `const frame = ${ROOT}.dataset.playhead; return frame === String(arguments[0]) ? frame : null;`, [stopped])).toBe(
    String(stopped),
  );
  expect(await inPage<string | null>(editor, `return document.body.dataset.textStudioOpen ?? null;`)).toBeNull();
});
