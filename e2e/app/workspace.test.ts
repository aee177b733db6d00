import { mkdirSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';
import { editorTest } from './editorTest';
import { inPage } from './webdriver.mjs';

// The editor page's frame in the real editor: window title, the two workspace modes, and a layout
// that outlives a restart. Screenshots of both modes go to <build>/test-output/app for a person to look at.

const outputDir = resolve(process.env.KORVEL_BUILD_DIR ?? 'build', 'test-output', 'app');
const app = editorTest('korvel-app-workspace-');
const launch = () => app.launch();

beforeAll(() => {
  mkdirSync(outputDir, { recursive: true });
});

// Waits until the root page shows the given workspace and answers what it drew.
const WORKSPACE_STATE = `
  const [mode] = args;
  const started = Date.now();
  const selector = mode === 'docked' ? '.docked-workspace-host .docked-stack' : '.floating-workspace .floating-panel';
  while (document.querySelectorAll(selector).length === 0 && Date.now() - started < 15000) {
    await new Promise((r) => setTimeout(r, 25));
  }
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  const shell = document.querySelector('.app-shell');
  const box = (el) => { const r = el.getBoundingClientRect(); return [Math.round(r.x), Math.round(r.y), Math.round(r.width), Math.round(r.height)]; };
  return {
    pageTitle: document.querySelector('title').textContent,
    windowTitle: await window.__KORVEL__.window.getCurrentWindow().title(),
    shellClass: shell ? shell.className : null,
    tabs: [...document.querySelectorAll('.docked-tab')].map((tab) => tab.getAttribute('data-panel-id') ?? tab.textContent),
    floating: Object.fromEntries([...document.querySelectorAll('.floating-panel')].map((el) => [el.getAttribute('data-panel-id'), box(el)])),
    placeholders: [...document.querySelectorAll('.panel-placeholder .panel-title')].map((el) => el.textContent),
  };`;

// The media bin's rectangle as the floating layout stored it.
const STORED_MEDIA_BIN = `return JSON.parse(localStorage.getItem('floating-workspace-layout-v4') ?? '{}')['media-bin'] ?? null;`;

interface WorkspaceState {
  pageTitle: string;
  windowTitle: string;
  shellClass: string | null;
  tabs: string[];
  floating: Record<string, number[]>;
  placeholders: string[];
}

describe('the editor page frame', () => {
  it('titles the window, lays the panels out in both modes and keeps a layout change across restarts', async () => {
    const editor = await launch();
    const docked = await inPage<WorkspaceState>(editor, WORKSPACE_STATE, ['docked']);
    expect(docked.pageTitle).toBe('柯維迅裁  v0.3.630  未命名專案');
    expect(docked.windowTitle).toBe('柯維迅裁  v0.3.630  未命名專案');
    expect(docked.shellClass).toBe('app-shell ui-compact app-shell--docked');
    // The media bin, the monitor and the timeline are real panels; the others still show their placeholders.
    expect(docked.placeholders).toEqual(expect.arrayContaining(['檢查器']));
    expect(docked.placeholders).not.toContain('預覽');
    writeFileSync(join(outputDir, 'workspace-docked.png'), await editor.screenshot());

    // Close the export panel from its tab and switch to floating panels.
    await inPage(
      editor,
      `
      document.querySelector('[title="關閉輸出（Window 選單可再開啟）"]').click();
      await new Promise((r) => setTimeout(r, 100));
      localStorage.setItem('korvel-window-preferences-v1', JSON.stringify({ layoutMode: 'floating', compactUi: true }));`,
    );
    await app.close();

    const again = await launch();
    const floating = await inPage<WorkspaceState>(again, WORKSPACE_STATE, ['floating']);
    expect(floating.shellClass).toBe('app-shell ui-compact');
    expect(floating.floating['export-panel']).toBeUndefined();
    expect(Object.keys(floating.floating)).toEqual(expect.arrayContaining(['media-bin', 'program-monitor', 'inspector-panel', 'timeline-panel', 'side-workspace']));
    writeFileSync(join(outputDir, 'workspace-floating.png'), await again.screenshot());

    // Drag the media bin by its title bar; the moved rectangle is there after the next start.
    const title = await inPage<{ x: number; y: number }>(
      again,
      `
      const bar = document.querySelector('.floating-panel[data-panel-id="media-bin"] .floating-panel-title');
      const r = bar.getBoundingClientRect();
      return { x: r.x + 20, y: r.y + r.height / 2 };`,
    );
    const beforeStored = await inPage<{ x: number; y: number } | null>(again, STORED_MEDIA_BIN);
    await again.drag(title, { x: title.x + 160, y: title.y + 90 });
    const moved = (await inPage<WorkspaceState>(again, WORKSPACE_STATE, ['floating'])).floating['media-bin'];
    expect(moved[0]).toBe(floating.floating['media-bin'][0] + 160);
    expect(moved[1]).toBe(floating.floating['media-bin'][1] + 90);
    const movedStored = await inPage<{ x: number; y: number } | null>(again, STORED_MEDIA_BIN);
    expect(movedStored).toMatchObject({ w: moved[2], h: moved[3] });
    if (beforeStored) expect([movedStored!.x - beforeStored.x, movedStored!.y - beforeStored.y]).toEqual([160, 90]);
    await app.close();

    // The stored rectangle is the one compared: what is drawn follows the workspace's size, which
    // may still be settling while the window starts.
    const third = await launch();
    const kept = await inPage<WorkspaceState>(third, WORKSPACE_STATE, ['floating']);
    expect(await inPage<unknown>(third, STORED_MEDIA_BIN)).toEqual(movedStored);
    expect(kept.floating['media-bin']).toBeDefined();
    expect(kept.floating['export-panel']).toBeUndefined();
  });
});
