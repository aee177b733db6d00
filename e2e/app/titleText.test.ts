import { spawnSync } from 'node:child_process';
import { copyFileSync, mkdirSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { editorTest, SCREENSHOT_DIR, screenshot, waitInPage } from './editorTest';
import { blocksWhen, realPointer } from './timelinePage';
import { inPage, type EditorSession } from './webdriver.mjs';

// Retyping a title in the real editor window, as a new user would: a title added with the timeline's
// key shows "文字"; a double-click on it in the paused program monitor opens a field over it, "海邊日落"
// is typed into that field through the keyboard and Ctrl+Enter finishes: the monitor and the timeline
// block show the new words, one Ctrl+Z brings "文字" back, Escape during a second edit (opened from the
// title's timeline block) changes nothing,
// and the frame exported at the playhead carries the four characters where the title stands.

const app = editorTest('korvel-app-title-text-');

// A black two-second 640×360 movie on V1 of a 1920×1080 project, so the white title stands out.
// `liveTitles`: the monitor always draws the titles itself; otherwise, once the local service has
// rendered a title's card (kept between the tests of this file), the native player shows it and
// the page's picture carries no words to read.
function writeTitleProject(home: string, { liveTitles = false } = {}): string {
  mkdirSync(join(home, 'Videos'), { recursive: true });
  const movie = join(home, 'Videos', 'night.mp4');
  const made = spawnSync('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'color=c=black:s=640x360:d=2:r=30', '-pix_fmt', 'yuv420p', movie]);
  expect(made.status, made.stderr?.toString()).toBe(0);
  mkdirSync(join(home, 'Projects'), { recursive: true });
  const projectPath = join(home, 'Projects', 'night.kvcut');
  const asset = {
    id: 'asset_night',
    type: 'video',
    name: 'night',
    path: movie,
    sourcePath: movie,
    storage: 'referenced',
    durationFrames: 60,
    durationSeconds: 2,
    width: 640,
    height: 360,
  };
  const tracks = [
    { id: 'v1', type: 'video', name: 'V1 Main Video' },
    { id: 'a1', type: 'audio', name: 'A1 Source Audio' },
  ];
  const clip = { id: 'clip_night', assetId: 'asset_night', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 60, label: 'night' };
  const project = {
    id: 'project_title',
    name: 'night',
    fps: 30,
    styleGuide: { aspectRatio: '16:9', canvasSize: { width: 1920, height: 1080 } },
    tracks,
    assets: [asset],
    clips: [clip],
    markers: [],
    ...(liveTitles ? { softwareSettings: { playback: { textBackgroundRender: false } } } : {}),
  };
  writeFileSync(projectPath, JSON.stringify(project));
  return projectPath;
}

interface TitleState {
  id: string;
  monitor: string;
  block: string;
  editing: boolean;
}

// The title clip as the window shows it: the monitor's drawn text, its timeline block and whether the field is open.
const READ_TITLE = `
  const block = [...document.querySelectorAll('.timeline-panel .timeline-clip[data-clip-id]')].find((b) => b.dataset.clipId !== 'clip_night');
  if (!block) return null;
  const id = block.dataset.clipId;
  return {
    id,
    monitor: document.querySelector('section.program-monitor .page-title-card[data-clip-id="' + id + '"] .subtitle-text-fill')?.textContent ?? '',
    block: block.textContent ?? '',
    editing: document.activeElement?.getAttribute('aria-label') === '直接編輯文字',
  };`;

const titleWhen = (editor: EditorSession, test: string, timeoutMs = 20_000) =>
  waitInPage<TitleState | null>(editor, `const title = (() => { ${READ_TITLE} })(); return title && (${test}) ? title : null;`, [], timeoutMs);

// The page rectangle of the title's drawn words in the monitor, and of the monitor's picture.
async function titlePlace(editor: EditorSession, id: string) {
  return inPage<{ x: number; y: number; width: number; height: number; canvas: { x: number; y: number; width: number; height: number } }>(
    editor,
    `const text = document.querySelector('section.program-monitor .page-title-card[data-clip-id="' + arguments[0] + '"] .subtitle-text-fill');
     const range = document.createRange();
     range.selectNodeContents(text);
     const words = range.getBoundingClientRect();
     const picture = text.closest('.page-drawn-layers').getBoundingClientRect();
     return { x: words.left + words.width / 2, y: words.top + words.height / 2, width: words.width, height: words.height,
       canvas: { x: picture.left, y: picture.top, width: picture.width, height: picture.height } };`,
    [id],
  );
}

async function clickText(editor: EditorSession, move: (x: number, y: number) => void, selector: string, text: string) {
  const point = await waitInPage<{ x: number; y: number } | null>(
    editor,
    `const el = [...document.querySelectorAll(arguments[0])].find((e) => e.textContent.includes(arguments[1]));
     if (!el) return null;
     el.scrollIntoView({ block: 'nearest' });
     const box = el.getBoundingClientRect();
     return { x: box.left + box.width / 2, y: box.top + box.height / 2 };`,
    [selector, text],
  );
  expect(point, `${selector} ${text}`).not.toBeNull();
  move(point!.x, point!.y);
  app.xdotool('click', '1');
}

function findFile(folder: string, name: string): string | undefined {
  for (const entry of readdirSync(folder)) {
    const path = join(folder, entry);
    if (entry === name) return path;
    if (statSync(path).isDirectory()) {
      const found = findFile(path, name);
      if (found) return found;
    }
  }
  return undefined;
}

// The columns of a band of a PNG where a white pixel lies: the first and last, in the picture's pixels.
function whiteColumns(png: string, band: { top: number; height: number }): { first: number; last: number; width: number } {
  const size = spawnSync('ffprobe', ['-v', 'error', '-select_streams', 'v:0', '-show_entries', 'stream=width', '-of', 'csv=p=0', png], { encoding: 'utf8' });
  const width = Number(size.stdout.trim());
  const out = spawnSync('ffmpeg', ['-v', 'error', '-i', png, '-vf', `crop=${width}:${band.height}:0:${band.top}`, '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-'], {
    maxBuffer: 64 * 1024 * 1024,
  });
  expect(out.status).toBe(0);
  let first = -1;
  let last = -1;
  for (let row = 0; row < band.height; row += 1) {
    for (let column = 0; column < width; column += 1) {
      const at = (row * width + column) * 3;
      if (out.stdout[at] > 200 && out.stdout[at + 1] > 200 && out.stdout[at + 2] > 200) {
        if (first < 0 || column < first) first = column;
        if (column > last) last = column;
      }
    }
  }
  return { first, last, width };
}

it('retypes a title on the monitor with one undo step, leaves it alone on Escape, and exports the new words', { timeout: 240_000 }, async () => {
  // The monitor draws the title itself: the test reads its words after every edit.
  const projectPath = writeTitleProject(app.box.home, { liveTitles: true });
  const editor = await app.launch([projectPath]);
  await blocksWhen(editor, `list.length === 1`, 30_000);
  const move = await realPointer(app, editor);

  // A new title at the playhead with the timeline's key for adding text: it says "文字" and is selected.
  app.xdotool('key', 't');
  const added = await titleWhen(editor, `title.monitor === '文字' && title.block.includes('文字')`);
  expect(added).not.toBeNull();
  const id = added!.id;

  // Double-click the words on the paused monitor: the field opens over them, focused.
  const openEditor = async () => {
    const place = await titlePlace(editor, id);
    move(place.x, place.y);
    app.xdotool('click', '--repeat', '2', '--delay', '60', '1');
    expect(await titleWhen(editor, `title.editing`)).not.toBeNull();
  };
  await openEditor();
  const field = await inPage<{ font: string; inside: boolean }>(
    editor,
    `const field = document.activeElement;
     const box = field.getBoundingClientRect();
     const monitor = document.querySelector('section.program-monitor').getBoundingClientRect();
     return { font: getComputedStyle(field).fontFamily, inside: box.left >= monitor.left && box.right <= monitor.right && box.top >= monitor.top && box.bottom <= monitor.bottom };`,
  );
  expect(field.inside).toBe(true);

  // Type the new words over the old ones: the monitor shows the draft while the field is open.
  app.xdotool('key', 'ctrl+a');
  app.xdotool('type', '--delay', '60', '海邊日落');
  expect(await titleWhen(editor, `title.editing && title.monitor === '海邊日落'`)).not.toBeNull();
  await screenshot(editor, 'title-text-editing.png');
  app.xdotool('key', 'ctrl+Return');
  const committed = await titleWhen(editor, `!title.editing && title.monitor === '海邊日落' && title.block.includes('海邊日落')`);
  expect(committed).not.toBeNull();
  expect(await inPage(editor, `return document.body.dataset.inlineTextEditing ?? null;`)).toBeNull();
  await screenshot(editor, 'title-text-committed.png');
  const place = await titlePlace(editor, id);

  // One Ctrl+Z brings the old words back.
  app.xdotool('key', 'ctrl+z');
  expect(await titleWhen(editor, `title.monitor === '文字' && title.block.includes('文字')`)).not.toBeNull();

  // A second edit, left with Escape: it changes nothing and adds no undo step, so redo still brings
  // the new words. (A double click on the title's block on the timeline opens Text Studio instead.)
  await openEditor();
  app.xdotool('type', '--delay', '40', 'xyz');
  expect(await titleWhen(editor, `title.monitor === '文字xyz'`)).not.toBeNull();
  app.xdotool('key', 'Escape');
  expect(await titleWhen(editor, `!title.editing && title.monitor === '文字' && title.block.includes('文字') && !title.block.includes('xyz')`)).not.toBeNull();
  app.xdotool('key', 'ctrl+shift+z');
  expect(await titleWhen(editor, `title.monitor === '海邊日落'`)).not.toBeNull();

  // The frame at the playhead, exported: white words in the title's band, as wide as the four
  // characters the monitor draws (scaled to the 1920-pixel canvas), centred where the monitor has them.
  await clickText(editor, move, '.docked-tab[data-panel-id="export-panel"]', '');
  await waitInPage(editor, `const text = document.querySelector('[data-testid="export-panel"] .export-badge')?.textContent; return text === '可輸出';`, [], 60_000);
  await clickText(editor, move, '[data-testid="export-panel"] .export-frame', '輸出目前影格');
  const report = await waitInPage<string | null>(
    editor,
    `return document.querySelector('[data-testid="export-panel"] .export-frame-report')?.textContent || null;`,
    [],
    120_000,
  );
  expect(report).toBe('已輸出 1920×1080 圖片 →frame_000000.png');
  const png = findFile(app.box.home, 'frame_000000.png');
  expect(png).toBeDefined();
  mkdirSync(SCREENSHOT_DIR, { recursive: true });
  copyFileSync(png!, join(SCREENSHOT_DIR, 'title-text-export.png'));
  const k = 1920 / place.canvas.width;
  const centreY = (place.y - place.canvas.y) * k;
  const columns = whiteColumns(png!, { top: Math.round(centreY - (place.height * k) / 4), height: Math.max(2, Math.round((place.height * k) / 2)) });
  const exported = columns.last - columns.first;
  const shown = place.width * k;
  expect(exported).toBeGreaterThan(shown * 0.75);
  expect(exported).toBeLessThan(shown * 1.25);
  expect(Math.abs((columns.first + columns.last) / 2 - (place.x - place.canvas.x) * k)).toBeLessThan(shown * 0.2);
});

// The monitor's field as a user handles it: its group "預覽直接改字" sits over the paused monitor with
// its key hint; plain Enter breaks the line and keeps the field open; Ctrl+Enter writes the two lines
// as one undo step; a word typed and taken back writes nothing (the next Ctrl+Z undoes the earlier
// edit); and a title on a locked track opens no field at all.
it('breaks lines with Enter, writes nothing for an edit taken back, and opens nothing on a locked track', { timeout: 180_000 }, async () => {
  const editor = await app.launch([writeTitleProject(app.box.home, { liveTitles: true })]);
  await blocksWhen(editor, `list.length === 1`, 30_000);
  const move = await realPointer(app, editor);
  app.xdotool('key', 't');
  const added = await titleWhen(editor, `title.monitor === '文字'`);
  expect(added).not.toBeNull();
  const id = added!.id;
  const doubleClickTitle = async () => {
    const place = await titlePlace(editor, id);
    move(place.x, place.y);
    app.xdotool('click', '--repeat', '2', '--delay', '60', '1');
    return place;
  };
  const GROUP = `const group = document.querySelector('[role="group"][aria-label="預覽直接改字"]');`;

  const single = await doubleClickTitle();
  expect(await titleWhen(editor, `title.editing`)).not.toBeNull();
  const group = await inPage<{ inside: boolean; hint: string; buttons: string[] }>(
    editor,
    `${GROUP}
     const box = group.getBoundingClientRect();
     const monitor = document.querySelector('section.program-monitor').getBoundingClientRect();
     return { inside: box.left >= monitor.left && box.right <= monitor.right && box.top >= monitor.top && box.bottom <= monitor.bottom,
       hint: group.querySelector('.inline-text-editor-hint').textContent, buttons: [...group.querySelectorAll('button')].map((b) => b.textContent) };`,
  );
  expect(group).toEqual({ inside: true, hint: 'Enter 換行 · Ctrl+Enter 完成 · Esc 取消', buttons: ['取消', '完成'] });

  // Plain Enter starts a second line: the field stays open and the monitor draws the draft on two lines.
  app.xdotool('type', '--delay', '60', '海');
  app.xdotool('key', 'Return');
  app.xdotool('type', '--delay', '60', '邊');
  const field = await waitInPage<{ value: string; rows: number } | null>(
    editor,
    `const field = document.activeElement;
     return field?.getAttribute('aria-label') === '直接編輯文字' && field.value === '文字海\\n邊' ? { value: field.value, rows: field.rows } : null;`,
  );
  expect(field).toEqual({ value: '文字海\n邊', rows: 2 });
  const twoLines = await waitInPage<{ height: number } | null>(
    editor,
    `const text = document.querySelector('section.program-monitor .page-title-card[data-clip-id="' + arguments[0] + '"] .subtitle-text-fill');
     if (!text || !text.textContent.includes('邊')) return null;
     const range = document.createRange();
     range.selectNodeContents(text);
     const height = range.getBoundingClientRect().height;
     return height > arguments[1] * 1.6 ? { height } : null;`,
    [id, single.height],
  );
  expect(twoLines).not.toBeNull();
  await screenshot(editor, 'title-text-two-lines.png');

  // Ctrl+Enter writes both lines; the block on the timeline shows them.
  app.xdotool('key', 'ctrl+Return');
  expect(await titleWhen(editor, `!title.editing && title.monitor.includes('文字海') && title.monitor.includes('邊') && title.block.includes('邊')`)).not.toBeNull();

  // Changed and changed back: the field closes and nothing is written.
  await doubleClickTitle();
  expect(await titleWhen(editor, `title.editing`)).not.toBeNull();
  app.xdotool('type', '--delay', '60', 'x');
  expect(await titleWhen(editor, `title.editing && title.monitor.includes('邊x')`)).not.toBeNull();
  app.xdotool('key', 'BackSpace');
  expect(await titleWhen(editor, `title.editing && !title.monitor.includes('x')`)).not.toBeNull();
  app.xdotool('key', 'ctrl+Return');
  expect(await titleWhen(editor, `!title.editing && title.monitor.includes('邊')`)).not.toBeNull();
  // One Ctrl+Z undoes the two-line edit whole: the edit taken back left no step of its own.
  app.xdotool('key', 'ctrl+z');
  expect(await titleWhen(editor, `title.monitor === '文字' && !title.block.includes('邊')`)).not.toBeNull();

  // Lock the title's track with its header button: a double-click on the title opens nothing.
  const trackId = await inPage<string>(
    editor,
    `return document.querySelector('.timeline-clip[data-clip-id="' + arguments[0] + '"]').closest('.timeline-track').dataset.trackId;`,
    [id],
  );
  await clickText(editor, move, `button[aria-label="${trackId} 鎖定"]`, '');
  await waitInPage(editor, `return document.querySelector('button[aria-label="' + arguments[0] + ' 解除鎖定"]')?.getAttribute('aria-pressed') === 'true';`, [trackId]);
  await doubleClickTitle();
  await new Promise((done) => setTimeout(done, 1500));
  expect(await inPage(editor, `${GROUP} return { group: group !== null, editing: document.body.dataset.inlineTextEditing ?? null };`)).toEqual({
    group: false,
    editing: null,
  });
  expect((await titleWhen(editor, `title.monitor === '文字'`))?.editing).toBe(false);
  await screenshot(editor, 'title-text-locked-track.png');
});

// Characters selected in the monitor's text field narrow the quick bar to them: the bar names the
// selection while the field is open, and after the edit is finished with the words unchanged.
it('hands the characters selected on the monitor to the quick bar', { timeout: 180_000 }, async () => {
  const editor = await app.launch([writeTitleProject(app.box.home, { liveTitles: true })]);
  await blocksWhen(editor, `list.length === 1`, 30_000);
  const move = await realPointer(app, editor);
  app.xdotool('key', 't');
  const added = await titleWhen(editor, `title.monitor === '文字'`);
  expect(added).not.toBeNull();
  const tab = await inPage<boolean>(editor, `return document.querySelector('.docked-tab[data-panel-id="text-motion-panel"]') !== null;`);
  if (tab) await clickText(editor, move, '.docked-tab[data-panel-id="text-motion-panel"]', '');
  const target = () => inPage<string>(editor, `return document.querySelector('.text-quick-bar .text-quick-bar-target')?.textContent ?? '';`);
  await waitInPage(editor, `return document.querySelector('.text-quick-bar .text-quick-bar-target') !== null;`);
  expect(await target()).toContain('套用到整段');

  const place = await titlePlace(editor, added!.id);
  move(place.x, place.y);
  app.xdotool('click', '--repeat', '2', '--delay', '60', '1');
  expect(await titleWhen(editor, `title.editing`)).not.toBeNull();
  // The caret starts after the last character: Shift+Left takes "字".
  app.xdotool('key', 'shift+Left');
  await waitInPage(editor, `return document.querySelector('.text-quick-bar .text-quick-bar-target')?.textContent.startsWith('套用到選取的「字」');`);
  await screenshot(editor, 'title-text-selection-quick-bar.png');
  await clickText(editor, move, '.inline-text-editor-done', '完成');
  expect(await titleWhen(editor, `!title.editing && title.monitor === '文字'`)).not.toBeNull();
  expect(await target()).toBe('套用到選取的「字」');
});
