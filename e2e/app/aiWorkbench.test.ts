import { readFileSync, writeFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { editorTest, screenshot, waitInPage } from './editorTest';
import { clickShown, realPointer, writeHarbourProject } from './timelinePage';
import { inPage } from './webdriver.mjs';

// The AI tools in the real window: the API panel of the side workspace checks the real bus, the
// toolbar's "✦ AI 工作台" and Ctrl+Shift+A open the workbench, which says that no AI is installed
// here and still runs its offline tools.

const app = editorTest('korvel-ai-workbench-');

const NOTICE = `return document.querySelector('.ai-workbench .ai-notice')?.textContent ?? '';`;

describe('the AI workbench and the API panel', () => {
  it('reads 7/7 against the real service, opens from the toolbar and the keys, and explains the missing AI', async () => {
    const projectPath = writeHarbourProject(app.box.home, 'ai', 'project_ai_workbench');
    const editor = await app.launch([projectPath]);
    expect(await waitInPage<boolean>(editor, `return document.querySelector('.media-bin .asset-card[data-asset-id="asset_harbour"]') !== null;`)).toBe(true);
    const move = await realPointer(app, editor);

    if (await inPage<boolean>(editor, `return document.querySelector('.docked-tab[data-panel-id="side-workspace"]') !== null;`)) {
      await clickShown(app, editor, move, '.docked-tab[data-panel-id="side-workspace"]');
    }
    const badge = await waitInPage<string>(
      editor,
      `const text = document.querySelector('[data-testid="api-status-badge"]')?.textContent ?? ''; return text === '7/7' ? text : '';`,
      [],
      30_000,
    );
    expect(badge).toBe('7/7');
    const rows = await inPage<string[]>(editor, `return [...document.querySelectorAll('.api-status-checks li')].map((li) => li.textContent);`);
    expect(rows[0]).toBe('API bridge127.0.0.1:5174 ready');
    await screenshot(editor, 'ai-api-status.png');

    await clickShown(app, editor, move, 'button[title^="AI 工作台"]');
    expect(await waitInPage<boolean>(editor, `return document.querySelector('.ai-workbench-dialog h2')?.textContent === 'AI 剪接對話';`)).toBe(true);
    expect(await waitInPage<string>(editor, `return document.querySelector('.app-status-line')?.textContent ?? '';`)).toBe('已打開 AI 剪接對話。');
    // The service lists the command-line providers as not installed: the guide, and no sending.
    expect(await waitInPage<string>(editor, `return document.querySelector('.ai-provider-guide h4')?.textContent ?? '';`)).toBe('這台電腦還沒有可以用的 AI');
    expect(await inPage<string[]>(editor, `return [...document.querySelectorAll('.ai-provider-choice option')].map((o) => o.textContent);`)).toEqual([
      'Hermes · 免費額度可用 · 還沒裝',
      'Claude · 還沒裝',
      'Codex · 還沒裝',
    ]);
    expect(await inPage<boolean>(editor, `return document.querySelector('.ai-send').disabled;`)).toBe(true);
    await screenshot(editor, 'ai-workbench-guide.png');

    // An offline tool still runs: the empty timeline has nothing to analyse.
    await clickShown(app, editor, move, '[data-action="shots"]');
    expect(await waitInPage<string>(editor, `const text = ${NOTICE.slice(7, -1)}; return text === '時間軸上還沒有影片。' ? text : '';`)).toBe('時間軸上還沒有影片。');

    await clickShown(app, editor, move, '.ai-workbench-dialog-head button', '關閉');
    expect(await waitInPage<boolean>(editor, `return document.querySelector('.ai-workbench-dialog') === null;`)).toBe(true);
    app.xdotool('key', 'ctrl+shift+a');
    expect(await waitInPage<boolean>(editor, `return document.querySelector('.ai-workbench-dialog') !== null;`)).toBe(true);
  });

  it('makes the project vertical and offers to reframe the wide clip', async () => {
    // A 16:9 clip on V1 of a 16:9 project.
    const projectPath = writeHarbourProject(app.box.home, 'vertical', 'project_ai_vertical');
    const project = JSON.parse(readFileSync(projectPath, 'utf8'));
    project.styleGuide = { aspectRatio: '16:9', canvasSize: { width: 1920, height: 1080 } };
    project.assets[0] = { ...project.assets[0], width: 1920, height: 1080 };
    project.clips = [{ id: 'clip_wide', assetId: 'asset_harbour', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 90, label: 'harbour' }];
    writeFileSync(projectPath, JSON.stringify(project));
    const editor = await app.launch([projectPath]);
    expect(await waitInPage<boolean>(editor, `return document.querySelector('.timeline-clip[data-clip-id="clip_wide"]') !== null;`, [], 60_000)).toBe(true);
    const move = await realPointer(app, editor);

    await clickShown(app, editor, move, 'button[title^="AI 工作台"]');
    await clickShown(app, editor, move, '[data-action="vertical"]');
    expect(await waitInPage<string>(editor, `return document.querySelector('.reframe-dialog h2')?.textContent ?? '';`)).toBe(
      '已改成 抖音／TikTok／Shorts／Reels · 1080×1920',
    );
    expect(await inPage<string>(editor, `return document.querySelector('.reframe-dialog-lead')?.textContent ?? '';`)).toBe('有 1 段影片的比例跟畫面不同，要怎麼處理？');
    await screenshot(editor, 'ai-workbench-vertical-reframe.png');
    // The offer lies on top of the workbench and answers the real pointer.
    await clickShown(app, editor, move, '.reframe-dialog footer button', '取消');
    expect(await waitInPage<boolean>(editor, `return document.querySelector('.reframe-dialog') === null;`)).toBe(true);
    expect(await inPage<boolean>(editor, `return document.querySelector('.ai-workbench-dialog') !== null;`)).toBe(true);
  });
});
