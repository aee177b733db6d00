import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { editorTest, SCREENSHOT_DIR, screenshot, waitInPage } from './editorTest';
import { grabScreenArea } from './screenGrab';
import { redBox, type Rect } from './screenPixels';
import { clickShown, realPointer, shownCentre } from './timelinePage';
import { inPage } from './webdriver.mjs';

// The clip inspector in the real window: a selected video clip's "縮放" slider dragged with the
// pointer makes the monitor picture grow, one Ctrl+Z puts it back; the rotation diamond and "加入慢推近"
// key the clip and draw the motion curve graph. The text quick bar of a selected title previews a
// hovered POP style on the monitor and applies a clicked one, which one Ctrl+Z takes back.

const app = editorTest('korvel-app-clip-inspector-');
const ROOT = `document.querySelector('[data-testid="editor-root"]')`;
const CANVAS_RECT = `const box = document.querySelector('[data-testid="program-viewer-canvas"]').getBoundingClientRect();
  return { x: box.left, y: box.top, width: box.width, height: box.height };`;

// 2 s at 30 fps, 640 × 360: a red box of 160 × 90 in the middle of black, with a tone.
function writeBoxProject(home: string): string {
  mkdirSync(join(home, 'Projects'), { recursive: true });
  const movie = join(home, 'box.mp4');
  const made = spawnSync('ffmpeg', [
    '-v',
    'error',
    '-f',
    'lavfi',
    '-i',
    'color=black:size=640x360:rate=30:duration=2,drawbox=x=240:y=135:w=160:h=90:color=red:t=fill',
    '-f',
    'lavfi',
    '-i',
    'sine=frequency=330:duration=2',
    '-pix_fmt',
    'yuv420p',
    '-shortest',
    '-y',
    movie,
  ]);
  expect(made.status, made.stderr?.toString()).toBe(0);
  const projectPath = join(home, 'Projects', 'box.kvcut');
  const project = {
    id: 'project_box',
    name: 'box',
    fps: 30,
    styleGuide: { aspectRatio: '16:9', canvasSize: { width: 1920, height: 1080 } },
    tracks: [{ id: 'v1', type: 'video', name: 'V1 Main Video' }],
    assets: [
      {
        id: 'asset_box',
        type: 'video',
        name: 'box',
        path: movie,
        sourcePath: movie,
        storage: 'referenced',
        durationFrames: 60,
        durationSeconds: 2,
        width: 640,
        height: 360,
        audioStreams: 1,
      },
    ],
    clips: [
      { id: 'clip_box', assetId: 'asset_box', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 60, label: 'box' },
      {
        id: 'clip_box2',
        assetId: 'asset_box',
        trackId: 'v1',
        timelineStartFrame: 60,
        sourceInFrame: 0,
        sourceOutFrame: 60,
        label: 'box2',
        transform: { scale: 1, xPercent: 30, yPercent: 0, rotation: 0, opacity: 1 },
      },
    ],
    markers: [],
  };
  writeFileSync(projectPath, JSON.stringify(project));
  return projectPath;
}

const CONTROL = (property: string) => `.clip-inspector .keyframe-control[data-property="${property}"]`;

it('drags a clip larger from the inspector, undoes it, and keys its motion', { timeout: 240_000 }, async () => {
  const editor = await app.launch([writeBoxProject(app.box.home)]);
  await waitInPage(editor, `return document.querySelector('.timeline-clip[data-clip-id="clip_box"]') !== null;`, [], 60_000);
  const move = await realPointer(app, editor);
  const click = (selector: string, text?: string) => clickShown(app, editor, move, selector, text);

  await click('.timeline-clip[data-clip-id="clip_box"]');
  await waitInPage(editor, `return ${ROOT}.dataset.selectedClips === '1';`);
  const tab = await inPage<boolean>(editor, `return document.querySelector('.docked-tab[data-panel-id="inspector-panel"]') !== null;`);
  if (tab) await click('.docked-tab[data-panel-id="inspector-panel"]');
  expect(await waitInPage<string>(editor, `return document.querySelector('.clip-inspector .inspector-context strong')?.textContent ?? null;`)).toBe('box');

  // The monitor picture on the X screen: the red box fills a quarter of the width before the drag.
  const canvas = await inPage<Rect>(editor, CANVAS_RECT);
  const offset = await inPage<{ x: number; y: number }>(editor, `return window.__pageOffset;`);
  const area = { x: Math.round(canvas.x + offset.x), y: Math.round(canvas.y + offset.y), width: Math.round(canvas.width), height: Math.round(canvas.height) };
  // The red box's width as a fraction of the picture, read again until `settled` accepts it (the native
  // picture follows an edit a moment later).
  const boxWidth = async (name: string, settled: (width: number) => boolean) => {
    let width = 0;
    for (let attempt = 0; attempt < 30 && !settled(width); attempt += 1) {
      await new Promise((resolve) => setTimeout(resolve, 500));
      const pixels = grabScreenArea(app.box.env, area, name);
      width = redBox({ width: area.width, height: area.height, data: pixels }, { x: 0, y: 0, width: area.width, height: area.height })?.w ?? 0;
    }
    return width;
  };
  expect(await waitInPage<boolean>(editor, `return document.querySelector('section.program-monitor')?.dataset.nativeReady === 'true';`, [], 30_000)).toBe(true);
  const before = await boxWidth('clip-inspector-before.png', (width) => width > 0.2);
  expect(before).toBeGreaterThan(0.2);
  expect(before).toBeLessThan(0.3);

  // Drag the slider's thumb from 1 to about 2 with the real pointer.
  const slider = await waitInPage<Rect>(
    editor,
    `const el = document.querySelector('${CONTROL('scale')} input[type="range"]'); el.scrollIntoView({ block: 'center' });
     const r = el.getBoundingClientRect(); return r.width > 0 ? { x: r.left, y: r.top, width: r.width, height: r.height } : null;`,
  );
  const at = (value: number) => slider.x + 8 + ((value - 0.25) / 9.75) * (slider.width - 16);
  move(at(1), slider.y + slider.height / 2);
  app.xdotool('mousedown', '1');
  for (const value of [1.3, 1.6, 1.9, 2.1]) move(at(value), slider.y + slider.height / 2);
  app.xdotool('mouseup', '1');
  const scale = await waitInPage<number>(
    editor,
    `const v = Number(document.querySelector('${CONTROL('scale')} input[type="number"]').value); return v > 1.6 ? v : null;`,
  );
  expect(scale).toBeLessThan(2.6);
  const grown = await boxWidth('clip-inspector-scaled.png', (width) => width > before * 1.5);
  expect(grown / before).toBeGreaterThan(scale * 0.85);
  expect(grown / before).toBeLessThan(scale * 1.15);
  writeFileSync(join(SCREENSHOT_DIR, 'clip-inspector-scaled-window.png'), await editor.screenshot());

  // One undo restores the whole drag.
  await inPage(editor, `document.activeElement?.blur?.(); return true;`);
  app.xdotool('key', 'ctrl+z');
  expect(await waitInPage<boolean>(editor, `return document.querySelector('${CONTROL('scale')} input[type="number"]').value === '1';`)).toBe(true);
  expect(Math.abs((await boxWidth('clip-inspector-undone.png', (width) => Math.abs(width - before) < 0.03)) - before)).toBeLessThan(0.03);

  // The rotation diamond on frame 12 keys the rotation: the lane shows the key and the motion section
  // comes into sight, whose slow push-in then keys the whole transform and draws its curves.
  app.xdotool('key', 'Home');
  await waitInPage(editor, `return ${ROOT}.dataset.playhead === '0';`);
  for (let step = 0; step < 12; step += 1) app.xdotool('key', 'Right');
  await waitInPage(editor, `return ${ROOT}.dataset.playhead === '12';`);
  await click(`${CONTROL('rotation')} .keyframe-diamond`);
  expect(await waitInPage<string>(editor, `return document.querySelector('${CONTROL('rotation')}')?.dataset.keyframeState === 'on' ? 'on' : null;`)).toBe('on');
  expect(
    await inPage<string[]>(editor, `return [...document.querySelectorAll('${CONTROL('rotation')} .keyframe-lane-key')].map((b) => b.getAttribute('aria-label'));`),
  ).toEqual(['跳到第 12 格的關鍵點']);
  expect(await waitInPage<string>(editor, `return document.querySelector('.motion-section summary small')?.textContent ?? null;`)).toBe('1 個關鍵點');
  await click('.motion-section .inspector-toolbar button', '加入慢推近');
  expect(await waitInPage<string>(editor, `const t = document.querySelector('.motion-section summary small')?.textContent; return t === '2 個關鍵點' ? t : null;`)).toBe(
    '2 個關鍵點',
  );
  expect(await inPage<string[]>(editor, `return [...document.querySelectorAll('.motion-curve-legend span')].map((s) => s.textContent);`)).toEqual([
    '● 縮放',
    '● 左右（沒變）',
    '● 上下',
    '● 旋轉（沒變）',
    '● 透明度（沒變）',
  ]);
  await shownCentre(editor, '.motion-curve-graph');
  writeFileSync(join(SCREENSHOT_DIR, 'clip-inspector-motion.png'), await editor.screenshot());

  // Both clips selected: "一起調整" moves each by 10 from where it was, which the inspector of each shows.
  await click('.timeline-clip[data-clip-id="clip_box2"]');
  app.xdotool('keydown', 'shift');
  await click('.timeline-clip[data-clip-id="clip_box"]');
  app.xdotool('keyup', 'shift');
  await waitInPage(editor, `return ${ROOT}.dataset.selectedClips === '2';`);
  expect(await waitInPage<string>(editor, `return document.querySelector('.batch-adjust header span')?.textContent ?? null;`)).toBe('2 個畫面');
  const field = await shownCentre(editor, '.batch-adjust .batch-range input[type="text"]');
  move(field.x, field.y);
  app.xdotool('click', '--repeat', '3', '1');
  app.xdotool('type', '10');
  app.xdotool('key', 'Return');
  writeFileSync(join(SCREENSHOT_DIR, 'clip-inspector-batch.png'), await editor.screenshot());
  // Each clip's own inspector, once it shows that clip, comes to its moved place (a loaded page
  // commits the batch change a little after the Return).
  const xOf = async (clipId: string, want: string) => {
    await click(`.timeline-clip[data-clip-id="${clipId}"]`);
    await waitInPage(editor, `return ${ROOT}.dataset.selectedClips === '1' && document.querySelector('.clip-inspector')?.dataset.clipId === '${clipId}';`);
    return waitInPage<string>(
      editor,
      `const value = document.querySelector('${CONTROL('xPercent')} input[type="number"]')?.value; return value === args[0] ? value : null;`,
      [want],
    );
  };
  expect(await xOf('clip_box2', '40')).toBe('40');
  expect(await xOf('clip_box', '10')).toBe('10');
});

it('inserts the 震驚 scene from the monitor picker with the camera move, and the quick bar animates its text', { timeout: 240_000 }, async () => {
  const editor = await app.launch([writeBoxProject(app.box.home)]);
  await waitInPage(editor, `return document.querySelector('.timeline-clip[data-clip-id="clip_box"]') !== null;`, [], 60_000);
  const move = await realPointer(app, editor);
  const click = (selector: string, text?: string) => clickShown(app, editor, move, selector, text);

  await click('.monitor-header button[title^="情境小動畫"]');
  await waitInPage(editor, `return document.querySelector('[role="dialog"][aria-label="情境小動畫"]') !== null;`);
  writeFileSync(join(SCREENSHOT_DIR, 'scene-picker.png'), await editor.screenshot());
  await click('.scene-effect-card', '‼️震驚驚嘆號重擊＋鏡頭放大');
  const status = await waitInPage<string>(
    editor,
    `const t = document.querySelector('.app-status-line')?.textContent ?? ''; return t.startsWith('已插入情境動畫') ? t : null;`,
  );
  expect(status).toBe('已插入情境動畫「震驚」（2 個元件，鏡頭效果套在「box」；可 Ctrl+Z 復原）。');
  expect(await inPage<number>(editor, `return document.querySelectorAll('.timeline-clip').length;`)).toBe(4);
  expect(await inPage<boolean>(editor, `return document.querySelector('[role="dialog"][aria-label="情境小動畫"]') === null;`)).toBe(true);

  // The new sticker is selected: the text motion panel shows the quick bar; a combo click marks it pressed.
  const tab = await inPage<boolean>(editor, `return document.querySelector('.docked-tab[data-panel-id="text-motion-panel"]') !== null;`);
  if (tab) await click('.docked-tab[data-panel-id="text-motion-panel"]');
  await waitInPage(editor, `return document.querySelector('.text-quick-bar') !== null;`);
  await click('.text-quick-bar [role="tab"]', '動作');
  expect(await waitInPage<string>(editor, `return document.querySelector('[data-slot="enter"] .quick-motion-chip[aria-pressed="true"]')?.textContent ?? null;`)).toBe(
    '蓋章',
  );
  await click('.quick-motion-chip-wide', '綜藝彈跳');
  expect(
    await waitInPage<boolean>(
      editor,
      `return [...document.querySelectorAll('.quick-motion-chip-wide')].find((b) => b.textContent === '綜藝彈跳')?.getAttribute('aria-pressed') === 'true' || null;`,
    ),
  ).toBe(true);
  writeFileSync(join(SCREENSHOT_DIR, 'text-quick-bar.png'), await editor.screenshot());
});

// A title on V2 over the box movie, drawn by the page itself (no background text cards), low in the picture.
function writeTitleOverBoxProject(home: string): string {
  const projectPath = writeBoxProject(home);
  const project = JSON.parse(readFileSync(projectPath, 'utf8'));
  project.softwareSettings = { playback: { textBackgroundRender: false } };
  project.tracks = [{ id: 'v2', type: 'video', name: 'V2' }, ...project.tracks];
  project.assets.push({ id: 'asset_title', type: 'subtitle', name: 'title.srt', path: join(home, 'title.srt'), fps: 30, durationFrames: 60 });
  project.clips = [
    project.clips[0],
    {
      id: 'clip_title',
      assetId: 'asset_title',
      trackId: 'v2',
      timelineStartFrame: 0,
      sourceInFrame: 0,
      sourceOutFrame: 60,
      label: '泡芙餓了麼',
      text: '泡芙餓了麼',
      textStyle: { fontFamily: 'PingFang TC, sans-serif', fontSize: 96, color: '#ffffff', yPercent: 70 },
    },
  ];
  writeFileSync(projectPath, JSON.stringify(project));
  return projectPath;
}

it('previews and applies a POP style from the quick bar, and one Ctrl+Z takes it back', { timeout: 240_000 }, async () => {
  const editor = await app.launch([writeTitleOverBoxProject(app.box.home)]);
  await waitInPage(editor, `return document.querySelector('.timeline-clip[data-clip-id="clip_title"]') !== null;`, [], 60_000);
  const move = await realPointer(app, editor);
  const click = (selector: string, text?: string) => clickShown(app, editor, move, selector, text);
  // The colour the program monitor draws the title's letters in.
  const colourWhen = (wanted: string) =>
    waitInPage<string>(
      editor,
      `const fill = document.querySelector('section.program-monitor .page-title-card[data-clip-id="clip_title"] .subtitle-text-fill');
       const colour = fill ? getComputedStyle(fill).color : null;
       return colour === args[0] ? colour : null;`,
      [wanted],
    );
  const WHITE = 'rgb(255, 255, 255)';
  const GOLD = 'rgb(255, 233, 168)';
  // The bar of the 文字動作 panel (another one sits over the paused program viewer).
  const BAR = 'section[data-panel-id="text-motion-panel"] .text-quick-bar';
  const GOLD_CHIP = `${BAR} .text-quick-bar-item[title="POP·閃耀金（套用到整段）"]`;

  await click('.timeline-clip[data-clip-id="clip_title"]');
  await waitInPage(editor, `return ${ROOT}.dataset.selectedClips === '1';`);
  const tab = await inPage<boolean>(editor, `return document.querySelector('.docked-tab[data-panel-id="text-motion-panel"]') !== null;`);
  if (tab) await click('.docked-tab[data-panel-id="text-motion-panel"]');
  expect(await colourWhen(WHITE)).toBe(WHITE);

  // The 霓虹 family lists its built-in styles as swatches; hovering one shows it on the monitor, nothing committed.
  await click(`${BAR} .text-quick-bar-styles .quick-motion-chip`, '霓虹');
  expect(
    await waitInPage<string[]>(
      editor,
      `const names = [...document.querySelectorAll('${BAR} .text-quick-bar-item')].filter((chip) => chip.querySelector('.text-style-swatch .text-overlay'))
         .map((chip) => chip.querySelector('.text-quick-bar-item-name').textContent);
       return names.length > 0 ? names : null;`,
    ),
  ).toEqual(['霓虹藍', '霓虹粉', '螢光綠', '閃耀金']);
  const gold = await shownCentre(editor, GOLD_CHIP);
  move(gold.x, gold.y);
  expect(await colourWhen(GOLD)).toBe(GOLD);
  await screenshot(editor, 'text-quick-bar-style-hover.png');
  const away = await shownCentre(editor, '.timeline-clip[data-clip-id="clip_box"]');
  move(away.x, away.y);
  expect(await colourWhen(WHITE)).toBe(WHITE);
  expect(await inPage<string>(editor, `return document.querySelector('.app-status-line')?.textContent ?? '';`)).not.toContain('閃耀金');

  // A click applies it to the whole title as one undo step.
  await click(GOLD_CHIP);
  expect(await waitInPage<string>(editor, `const s = document.querySelector('.app-status-line')?.textContent ?? ''; return s.startsWith('已把') ? s : null;`)).toBe(
    '已把「POP·閃耀金」的 8 項屬性套用到 1 段文字；可用 Ctrl+Z 復原。',
  );
  move(away.x, away.y);
  expect(await colourWhen(GOLD)).toBe(GOLD);
  await screenshot(editor, 'text-quick-bar-style-applied.png');
  await inPage(editor, `document.activeElement?.blur?.(); return true;`);
  app.xdotool('key', 'ctrl+z');
  expect(await colourWhen(WHITE)).toBe(WHITE);
});
