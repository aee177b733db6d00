import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { editorTest, screenshot, waitInPage, type Area } from './editorTest';
import { chooseMenuItem, probeMenuItem } from './nativeMenu';
import { clickShown, makeTestMovie, realPointer } from './timelinePage';
import { inPage, type EditorSession } from './webdriver.mjs';

// The plug-in workspace and the timeline's transitions in the real window, as a new user meets them:
// 外掛 › 全部外掛 opens the workspace's all tab, where 加入 puts the skin plug-in on the selected clip
// and shows it on the applied tab; the sound studio entry of the 外掛 menu opens the sound tab; the
// "+" between two clips adds a dissolve, whose settings menu keeps it on Esc, changes it on Enter, and
// one Ctrl+Z brings the dissolve back.

const app = editorTest('korvel-plugin-workspace-', { runtime: true });

function writeProject(): string {
  const movie = makeTestMovie(app.box.home, 'pattern', '320x180', 3);
  const asset = {
    id: 'asset_pattern',
    type: 'video',
    name: 'pattern',
    path: movie,
    storage: 'referenced',
    fps: 30,
    durationFrames: 90,
    durationSeconds: 3,
    width: 320,
    height: 180,
  };
  const clip = (id: string, start: number, sourceIn: number) => ({
    id,
    assetId: asset.id,
    trackId: 'v1',
    timelineStartFrame: start,
    sourceInFrame: sourceIn,
    sourceOutFrame: sourceIn + 45,
    label: id,
    source: 'user',
  });
  mkdirSync(join(app.box.home, 'Projects'), { recursive: true });
  const projectPath = join(app.box.home, 'Projects', 'workspace.kvcut');
  writeFileSync(
    projectPath,
    JSON.stringify({
      id: 'project_workspace',
      name: 'workspace',
      fps: 30,
      tracks: [{ id: 'v1', type: 'video', name: 'V1 Main Video' }],
      assets: [asset],
      clips: [clip('clip_a', 0, 0), clip('clip_b', 45, 45)],
      markers: [],
    }),
  );
  return projectPath;
}

const transitionOf = (editor: EditorSession) =>
  inPage<string | null>(
    editor,
    `const bar = document.querySelector('.timeline-transition-bar[data-clip-id="clip_b"]'); return bar ? bar.textContent + '|' + bar.dataset.durationFrames : null;`,
  );

// Clicks the body of the dissolve's bar where it shows, beside the playhead that may stand on the cut.
async function clickBar(editor: EditorSession, move: (x: number, y: number) => void): Promise<void> {
  const point = await waitInPage<{ x: number; y: number } | null>(
    editor,
    `const bar = document.querySelector('.timeline-transition-bar[data-clip-id="clip_b"]');
     if (!bar) return null;
     const box = bar.getBoundingClientRect();
     for (const share of [0.5, 0.25, 0.75, 0.2, 0.8]) {
       const point = { x: box.left + box.width * share, y: box.top + box.height / 2 };
       const hit = document.elementFromPoint(point.x, point.y);
       if (hit && bar.contains(hit) && !hit.classList.contains('transition-bar-handle')) return point;
     }
     return null;`,
    [],
    20_000,
  );
  expect(point).not.toBeNull();
  move(point!.x, point!.y);
  app.xdotool('click', '1');
}

it('adds the skin plug-in from 全部外掛, opens the sound tab from the menu, and edits a dissolve as one undo step', { timeout: 300_000 }, async () => {
  const editor = await app.launch([writeProject()]);
  const move = await realPointer(app, editor);

  // 外掛 › 全部外掛 with the first clip selected: the all tab, where 加入 puts the skin plug-in on it.
  await clickShown(app, editor, move, '.timeline-clip[data-clip-id="clip_a"]', undefined, 120_000);
  await chooseMenuItem(app, editor, 'plugins_menu', 'plugins_all');
  await waitInPage(editor, `return document.querySelector('.plugin-workspace-tabs [aria-selected="true"]')?.textContent === '全部外掛';`, [], 30_000);
  await screenshot(editor, 'plugin-workspace-all.png');
  await clickShown(app, editor, move, '.plugin-workspace-card[data-plugin-id="korvel.skin.brisktrim"] button', '加入', 60_000);
  const applied = await waitInPage<string | null>(
    editor,
    `const tab = document.querySelector('.plugin-workspace-tabs [aria-selected="true"]')?.textContent;
     const row = document.querySelector('.effect-plugins-panel [data-plugin-id="korvel.skin.brisktrim"]');
     return tab === '已套用' && row ? tab : null;`,
    [],
    30_000,
  );
  expect(applied).toBe('已套用');
  await screenshot(editor, 'plugin-workspace-applied.png');
  // The inspector's 外掛 section lists it with its switch; 動畫 is offered in the add menu and joins the stack.
  await clickShown(app, editor, move, '.docked-tab[data-panel-id="inspector-panel"]');
  await waitInPage(
    editor,
    `return document.querySelector('[data-section-id="plugin-workspace"] .plugin-summary input[aria-label="啟用 磨皮"]')?.checked === true;`,
    [],
    30_000,
  );
  await clickShown(app, editor, move, '.inspector-add-row button');
  await clickShown(app, editor, move, '.inspector-add-item button[title="加入「動畫」"]');
  await waitInPage(editor, `return document.querySelector('[data-section-id="clip-animation"] .clip-animation-panel') !== null;`, [], 30_000);
  await screenshot(editor, 'plugin-inspector-summary.png');

  // The sound studio entry of the 外掛 menu opens the sound tab.
  const menu = await probeMenuItem(editor, 'plugins_menu');
  app.clickAt(menu.area!);
  let shown: string[] | null = null;
  for (let wait = 0; wait < 50 && !shown?.some((label) => label.startsWith('聲音（')); wait += 1) {
    shown = (await probeMenuItem(editor, 'plugins_menu')).shown;
    await new Promise((r) => setTimeout(r, 100));
  }
  const pictures = Number(/^畫面效果（(\d+)）$/.exec(shown?.find((label) => label.startsWith('畫面效果')) ?? '')?.[1] ?? 0);
  app.clickAt((await probeMenuItem(editor, 'plugin_group_聲音')).area!);
  let studio: Area | null = null;
  for (let wait = 0; wait < 50 && !studio; wait += 1) {
    studio = (await probeMenuItem(editor, `plugin_apply_${pictures}`)).area;
    await new Promise((r) => setTimeout(r, 100));
  }
  expect(studio).not.toBeNull();
  app.clickAt(studio!);
  await waitInPage(
    editor,
    `return document.querySelector('.plugin-workspace-tabs [aria-selected="true"]')?.textContent === '聲音整理' && document.querySelector('.plugin-workspace .audio-studio') !== null;`,
    [],
    30_000,
  );

  // The "+" between the clips adds a half-second dissolve bar.
  await clickShown(app, editor, move, '.transition-plus.is-cut[data-clip-id="clip_b"]', undefined, 60_000);
  expect(
    await waitInPage<string | null>(editor, `return document.querySelector('.timeline-transition-bar[data-clip-id="clip_b"]')?.textContent ?? null;`, [], 20_000),
  ).toBe('交叉淡化');
  expect(await transitionOf(editor)).toBe('交叉淡化|15');

  // In its menu another card, then Esc: still the dissolve.
  await clickBar(editor, move);
  await clickShown(app, editor, move, '.transition-picker-tabs button', '全部');
  await clickShown(app, editor, move, '.transition-card-main[aria-label="推入"]');
  await waitInPage(editor, `return document.querySelector('.timeline-transition-bar[data-clip-id="clip_b"]')?.textContent === '推入';`, [], 20_000);
  await screenshot(editor, 'transition-menu-push.png');
  app.xdotool('key', 'Escape');
  await waitInPage(editor, `return document.querySelector('.transition-menu') === null;`, [], 20_000);
  expect(await transitionOf(editor)).toBe('交叉淡化|15');

  // Another card, then Enter: the new one stays; one Ctrl+Z brings the dissolve back.
  await clickBar(editor, move);
  await clickShown(app, editor, move, '.transition-card-main[aria-label="擦除"]');
  await waitInPage(editor, `return document.querySelector('.timeline-transition-bar[data-clip-id="clip_b"]')?.textContent === '擦除';`, [], 20_000);
  app.xdotool('key', 'Return');
  await waitInPage(editor, `return document.querySelector('.transition-menu') === null;`, [], 20_000);
  expect(await transitionOf(editor)).toBe('擦除|15');
  await screenshot(editor, 'transition-wipe.png');
  app.xdotool('key', 'ctrl+z');
  expect(
    await waitInPage<string | null>(
      editor,
      `const bar = document.querySelector('.timeline-transition-bar[data-clip-id="clip_b"]'); return bar?.textContent === '交叉淡化' ? bar.textContent + '|' + bar.dataset.durationFrames : null;`,
      [],
      20_000,
    ),
  ).toBe('交叉淡化|15');
  await screenshot(editor, 'transition-undone.png');
});
