import { spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { editorTest, screenshot, waitInPage, type Area } from './editorTest';
import { chooseMenuItem, probeMenuItem } from './nativeMenu';
import { clickShown, makeTestMovie, realPointer, shownCentre } from './timelinePage';
import { inPage, type EditorSession } from './webdriver.mjs';

// The plug-in workspace and the timeline's transitions in the real window, as a new user meets them:
// 外掛 › 全部外掛 opens the workspace's all tab, where 加入 puts the skin plug-in on the selected clip
// and shows it on the applied tab; the inspector's 調整 brings its row forward; the sound studio entry
// of the 外掛 menu opens the sound tab; the "+" between two clips adds a dissolve, whose bar slides
// along the cut when dragged and whose settings menu keeps it on Esc, changes it (with a wipe's
// direction) on Enter, and one Ctrl+Z brings the dissolve back; a sound clip's transition shows as a
// ⧉ badge with its own menu; the clip menu's 貼上效果 offers the groups to paste.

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
  const tone = join(app.box.home, 'Videos', 'tone.wav');
  expect(spawnSync('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'sine=frequency=330:duration=3', tone]).status).toBe(0);
  const sound = { id: 'asset_tone', type: 'audio', name: 'tone', path: tone, storage: 'referenced', fps: 30, durationFrames: 90, durationSeconds: 3, audioStreams: 1 };
  // A sound clip's transition: no cut layer draws it, so the clip carries the ⧉ badge.
  const toneClip = {
    id: 'clip_tone',
    assetId: sound.id,
    trackId: 'a1',
    timelineStartFrame: 0,
    sourceInFrame: 0,
    sourceOutFrame: 60,
    label: 'tone',
    source: 'user',
    transition: { type: 'dipToBlack', durationFrames: 12 },
  };
  const projectPath = join(app.box.home, 'Projects', 'workspace.kvcut');
  writeFileSync(
    projectPath,
    JSON.stringify({
      id: 'project_workspace',
      name: 'workspace',
      fps: 30,
      tracks: [
        { id: 'v1', type: 'video', name: 'V1 Main Video' },
        { id: 'a1', type: 'audio', name: 'A1 Music' },
      ],
      assets: [asset, sound],
      clips: [clip('clip_a', 0, 0), clip('clip_b', 45, 45), toneClip],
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
  // 調整 in the summary shows the workspace with the plug-in's row in view and focused.
  await clickShown(app, editor, move, '.plugin-summary [data-plugin-id="korvel.skin.brisktrim"] button', '調整');
  const FOCUSED_ROW = `const row = document.activeElement?.closest('[data-effect-key]');
     const box = row?.getBoundingClientRect();
     let view = row?.parentElement;
     while (view && view.scrollHeight <= view.clientHeight) view = view.parentElement;
     const frame = (view ?? document.documentElement).getBoundingClientRect();
     const shown = box !== undefined && box.top >= frame.top - 1 && box.top < frame.bottom;
     return (row?.dataset.effectKey ?? 'focus on ' + (document.activeElement?.textContent?.slice(0, 20) ?? 'nothing')) + (shown ? '' : ' (out of view)');`;
  let focused = '';
  for (let wait = 0; wait < 100 && focused !== 'korvel.skin.brisktrim'; wait += 1) {
    focused = await inPage<string>(editor, FOCUSED_ROW);
    await new Promise((r) => setTimeout(r, 200));
  }
  await screenshot(editor, 'plugin-workspace-focused-row.png');
  expect(focused).toBe('korvel.skin.brisktrim');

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

  // Dragged by its body three frames to the right, the bar slides after the cut (7 | 8 becomes 4 | 11;
  // on the way it snaps to the centre) and opens no menu.
  const grip = await inPage<{ x: number; y: number; perFrame: number; start: number }>(
    editor,
    `const bar = document.querySelector('.timeline-transition-bar[data-clip-id="clip_b"]');
     const box = bar.getBoundingClientRect();
     const layer = bar.closest('.transition-cut-layer').getBoundingClientRect();
     const frames = Number(bar.closest('.track-lane').dataset.canvasDurationFrames);
     return { x: box.left + box.width * 0.5, y: box.top + box.height / 2, perFrame: layer.width / frames, start: Number(bar.dataset.startFrame) };`,
  );
  move(grip.x, grip.y);
  app.xdotool('mousedown', '1');
  move(grip.x + grip.perFrame * 1.5, grip.y);
  move(grip.x + grip.perFrame * 3, grip.y);
  const sliding = await waitInPage<string | null>(
    editor,
    `const bar = document.querySelector('.timeline-transition-bar[data-clip-id="clip_b"]'); return bar?.classList.contains('is-moving') && bar.textContent === '前 4｜後 11 格' ? bar.textContent : null;`,
    [],
    20_000,
  );
  expect(sliding).toBe('前 4｜後 11 格');
  await screenshot(editor, 'transition-bar-moving.png');
  app.xdotool('mouseup', '1');
  const landed = await waitInPage<string | null>(
    editor,
    `const bar = document.querySelector('.timeline-transition-bar[data-clip-id="clip_b"]');
     return bar && !bar.classList.contains('is-moving') ? bar.dataset.startFrame + '|' + bar.textContent + '|' + (document.querySelector('.transition-menu') !== null) : null;`,
    [],
    20_000,
  );
  expect(landed).toBe(`${grip.start + 3}|交叉淡化|false`);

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
  // The wipe's direction sits under the length: → turns it.
  await clickShown(app, editor, move, '.transition-menu [role="group"][aria-label="方向"] button', '→');
  await waitInPage(editor, `return document.querySelector('.transition-menu [aria-label="方向"] [aria-pressed="true"]')?.textContent === '→';`, [], 20_000);
  await screenshot(editor, 'transition-menu-direction.png');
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

  // The sound clip's transition badge: its menu switches the type and keeps the length.
  const badge = '.timeline-clip-transition-badge[data-clip-id="clip_tone"]';
  expect(await waitInPage<string | null>(editor, `return document.querySelector('${badge}')?.title ?? null;`, [], 20_000)).toBe('轉場：淡入黑（12 幀）');
  await clickShown(app, editor, move, badge);
  await clickShown(app, editor, move, '.clip-transition-badge-menu [role="radio"]', '淡入白');
  expect(
    await waitInPage<string | null>(editor, `const t = document.querySelector('${badge}')?.title; return t === '轉場：淡入白（12 幀）' ? t : null;`, [], 20_000),
  ).toBe('轉場：淡入白（12 幀）');
  await screenshot(editor, 'clip-transition-badge-menu.png');
  app.xdotool('key', 'Escape');
  await waitInPage(editor, `return document.querySelector('.clip-transition-badge-menu') === null;`, [], 20_000);

  // 複製效果 on the first clip; on the second the menu offers 貼上效果 with the groups to paste, whose
  // toggles keep the menu open, and names the source.
  const rightClick = async (selector: string) => {
    const point = await shownCentre(editor, selector);
    move(point.x, point.y);
    app.xdotool('click', '3');
  };
  await rightClick('.timeline-clip[data-clip-id="clip_a"]');
  await clickShown(app, editor, move, '.timeline-context-menu button', '複製效果');
  await rightClick('.timeline-clip[data-clip-id="clip_b"]');
  const chips = `return [...document.querySelectorAll('.timeline-context-menu [aria-label="要貼哪些效果"] button')].map((b) => b.textContent).join('、');`;
  expect(await waitInPage<string>(editor, chips, [], 20_000)).toBe('✓ 畫面效果、✓ 位置大小');
  await clickShown(app, editor, move, '.timeline-context-menu [aria-label="要貼哪些效果"] button', '位置大小');
  expect(await waitInPage<string | null>(editor, `const text = (() => { ${chips} })(); return text === '✓ 畫面效果、位置大小' ? text : null;`, [], 20_000)).toBe(
    '✓ 畫面效果、位置大小',
  );
  expect(
    await inPage<string>(
      editor,
      `const menu = document.querySelector('.timeline-context-menu'); return [...menu.querySelectorAll('.timeline-context-item')].find((b) => b.textContent.startsWith('貼上效果'))?.textContent + '|' + menu.querySelector('.timeline-context-note')?.textContent;`,
    ),
  ).toBe('貼上效果Alt+Ctrl+V|來源：clip_a');
  await screenshot(editor, 'paste-effects-menu.png');
  app.xdotool('key', 'Escape');
});
