import { readFileSync } from 'node:fs';
import { expect, it } from 'vitest';
import { editorTest, screenshot, waitInPage } from './editorTest';
import { writeHarbourProject } from './timelinePage';
import { inPage, isRunning, type EditorSession } from './webdriver.mjs';

// Quitting in the real window: a project just opened has no unsaved changes, so Ctrl+Q quits at
// once; after an edit, the window's close button and Ctrl+Q ask first, as opening another project
// does: cancelling keeps the window and the edit, saving writes the edit and then quits.

const app = editorTest('korvel-quit-prompt-');

const QUIT_TITLE = '結束柯維迅裁';

async function waitUntil(test: () => boolean, timeoutMs = 15_000): Promise<boolean> {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (test()) return true;
    await new Promise((r) => setTimeout(r, 100));
  }
  return test();
}

// The quit question's window, when it is open.
function questionWindow(): string | null {
  try {
    return app.xdotool('search', '--onlyvisible', '--name', `^${QUIT_TITLE}$`).split('\n')[0] || null;
  } catch {
    return null;
  }
}

function windowArea(id: string): { x: number; y: number; width: number; height: number } {
  const shell = app.xdotool('getwindowgeometry', '--shell', id);
  const value = (name: string) => Number(new RegExp(`^${name}=(\\d+)$`, 'mu').exec(shell)?.[1]);
  return { x: value('X'), y: value('Y'), width: value('WIDTH'), height: value('HEIGHT') };
}

async function openProject(path: string): Promise<EditorSession> {
  const editor = await app.launch([path]);
  expect(await waitInPage<boolean>(editor, `return document.querySelector('.media-bin .asset-card[data-asset-id="asset_harbour"]') !== null;`)).toBe(true);
  const window = app.xdotool('search', '--sync', '--onlyvisible', '--name', '柯維迅裁').split('\n')[0];
  app.xdotool('windowfocus', '--sync', window);
  await inPage(editor, `document.activeElement?.blur?.(); return true;`);
  return editor;
}

it('quits a project just opened at once, and asks before quitting over an edit', async () => {
  const projectPath = writeHarbourProject(app.box.home, 'quit', 'project_quit_prompt');

  const first = await openProject(projectPath);
  const firstPid = first.appPid;
  app.xdotool('key', 'ctrl+q');
  expect(await waitUntil(() => !isRunning(firstPid!))).toBe(true);
  await app.close();

  const editor = await openProject(projectPath);
  app.xdotool('key', 'm');
  expect(await waitInPage<boolean>(editor, `return document.querySelectorAll('.timeline-panel [data-marker-id], .timeline-panel .timeline-marker').length > 0;`)).toBe(
    true,
  );

  // The title bar's close button asks; 取消 (Escape) keeps the window and the edit.
  const main = windowArea(app.xdotool('search', '--onlyvisible', '--name', '柯維迅裁').split('\n')[0]);
  app.xdotool('mousemove', '--sync', String(main.x + main.width - 22), String(main.y + 20));
  app.xdotool('click', '1');
  expect(await waitUntil(() => questionWindow() !== null)).toBe(true);
  await screenshot(editor, 'quit-question.png');
  app.xdotool('windowfocus', '--sync', questionWindow()!);
  app.xdotool('key', 'Escape');
  expect(await waitUntil(() => questionWindow() === null)).toBe(true);
  await new Promise((r) => setTimeout(r, 500));
  expect(isRunning(editor.appPid!)).toBe(true);

  // Ctrl+Q asks again; 儲存再結束 (the last button) saves the marker and quits.
  await inPage(editor, `document.activeElement?.blur?.(); return true;`);
  app.xdotool('key', 'ctrl+q');
  expect(await waitUntil(() => questionWindow() !== null)).toBe(true);
  const question = windowArea(questionWindow()!);
  app.xdotool('mousemove', '--sync', String(question.x + question.width - 40), String(question.y + question.height - 22));
  app.xdotool('click', '1');
  expect(await waitUntil(() => !isRunning(editor.appPid!))).toBe(true);
  const saved = JSON.parse(readFileSync(projectPath, 'utf8')) as { markers?: unknown[] };
  expect(saved.markers?.length).toBe(1);
});
