import { spawnSync } from 'node:child_process';
import { chmodSync, copyFileSync, mkdirSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { expect, it } from 'vitest';
import { editorTest, SCREENSHOT_DIR, screenshot, waitInPage, type Area } from './editorTest';
import { chooseMenuItem } from './nativeMenu';
import { clickShown, realPointer } from './timelinePage';
import { inPage } from './webdriver.mjs';

// Exec effect plug-ins in the real window, as a new user would meet them: a plug-in installed in
// the user's plug-in folder inverts colours; a project whose clip carries it opens, the hint bar
// says the plug-in effects are being computed and then that they are done, the monitor shows the
// inverted picture on the X screen, an export from the export panel is inverted too (compared with
// FFmpeg's own negative), and the plug-in panel lists the built-in skin plug-in as ready to add.

const app = editorTest('korvel-exec-plugins-', { runtime: true });
const buildDir = resolve(process.env.KORVEL_BUILD_DIR ?? 'build');

const WORKING = '外掛效果背景計算中…';
const DONE = '外掛效果算好了，預覽可以看到完整效果。';

// The user's plug-in folder ($XDG_DATA_HOME/柯維迅裁/Plugins) with the inverting test plug-in.
function installPlugin(): void {
  const folder = join(app.box.env.XDG_DATA_HOME!, '柯維迅裁', 'Plugins', 'test.invert');
  mkdirSync(folder, { recursive: true });
  for (let dir = folder; dir !== app.box.env.XDG_DATA_HOME; dir = resolve(dir, '..')) chmodSync(dir, 0o755);
  copyFileSync(join(buildDir, 'preview', 'exec_plugin_fake'), join(folder, 'invert'));
  chmodSync(join(folder, 'invert'), 0o755);
  writeFileSync(
    join(folder, 'plugin.json'),
    JSON.stringify({ schema: 1, id: 'test.invert', name: '反相測試', version: '1.0', kind: 'video-effect', exec: 'invert', groups: ['基本'], params: [] }),
  );
}

// A dark movie with a light bar: its negative is mostly light.
function writeProject(): { projectPath: string; movie: string } {
  const media = join(app.box.home, 'Videos');
  mkdirSync(media, { recursive: true });
  const movie = join(media, 'dark.mp4');
  const made = spawnSync('ffmpeg', [
    '-v',
    'error',
    '-y',
    '-f',
    'lavfi',
    '-i',
    'color=c=0x202830:size=320x180:rate=30:duration=3,drawbox=x=40:y=10:w=240:h=30:color=0xe0d0a0:t=fill',
    '-c:v',
    'libx264',
    '-preset',
    'ultrafast',
    '-pix_fmt',
    'yuv420p',
    movie,
  ]);
  expect(made.status).toBe(0);
  mkdirSync(join(app.box.home, 'Projects'), { recursive: true });
  const projectPath = join(app.box.home, 'Projects', 'inverted.kvcut');
  const asset = {
    id: 'asset_dark',
    type: 'video',
    name: 'dark',
    path: movie,
    sourcePath: movie,
    storage: 'referenced',
    fps: 30,
    durationFrames: 90,
    durationSeconds: 3,
    width: 320,
    height: 180,
  };
  const effect = { id: 'plugin-test.invert-clip_dark', type: 'plugin', pluginId: 'test.invert', enabled: true, params: {} };
  const clip = {
    id: 'clip_dark',
    assetId: asset.id,
    trackId: 'v1',
    timelineStartFrame: 0,
    sourceInFrame: 0,
    sourceOutFrame: 90,
    label: 'dark',
    source: 'user',
    video: { effects: [effect] },
  };
  writeFileSync(
    projectPath,
    JSON.stringify({
      id: 'project_exec_plugins',
      name: 'inverted',
      fps: 30,
      tracks: [{ id: 'v1', type: 'video', name: 'V1 Main Video' }],
      assets: [asset],
      clips: [clip],
      markers: [],
    }),
  );
  return { projectPath, movie };
}

// The mean grey level of a screen rectangle (kept as a PNG beside the other screenshots).
function screenGrey(area: Area, name: string): number {
  mkdirSync(SCREENSHOT_DIR, { recursive: true });
  const display = app.box.env.DISPLAY ?? ':0';
  const file = join(SCREENSHOT_DIR, name);
  const png = spawnSync(
    'ffmpeg',
    ['-v', 'error', '-f', 'x11grab', '-video_size', `${area.width}x${area.height}`, '-i', `${display}+${area.x},${area.y}`, '-frames:v', '1', '-y', file],
    {
      env: app.box.env,
    },
  );
  expect(png.status).toBe(0);
  return meanGrey(file, 'null');
}

function meanGrey(file: string, filter: string, seconds = 0): number {
  const grey = spawnSync(
    'ffmpeg',
    ['-v', 'error', '-ss', String(seconds), '-i', file, '-vf', `${filter},scale=64:36`, '-frames:v', '1', '-f', 'rawvideo', '-pix_fmt', 'gray', '-'],
    {
      maxBuffer: 1 << 20,
    },
  );
  expect(grey.status).toBe(0);
  const bytes = grey.stdout;
  return bytes.reduce((sum, value) => sum + value, 0) / bytes.length;
}

it('a clip with an inverting plug-in previews and exports inverted, and the skin plug-in is offered', { timeout: 480_000 }, async () => {
  installPlugin();
  const { projectPath, movie } = writeProject();
  const editor = await app.launch([projectPath]);
  // Every text the hint bar's background status shows, as it changes.
  await inPage(
    editor,
    `window.__hintTexts = [];
     const note = () => {
       const text = document.querySelector('.timeline-hint-status')?.textContent ?? null;
       if (text && window.__hintTexts.at(-1) !== text) window.__hintTexts.push(text);
     };
     new MutationObserver(note).observe(document.body, { subtree: true, childList: true, characterData: true });
     note();
     return true;`,
  );
  const texts = await waitInPage<string[] | null>(editor, `return window.__hintTexts.includes(${JSON.stringify(DONE)}) ? window.__hintTexts : null;`, [], 120_000);
  const working = texts!.filter((text) => text.startsWith(WORKING));
  expect(working.length, texts!.join(' / ')).toBeGreaterThan(0);
  expect(working[0]).toMatch(/^外掛效果背景計算中… \d+%（播放頭附近先算，算好的部分預覽就看得到；輸出不用等）$/);
  expect(texts!.indexOf(DONE)).toBeGreaterThan(texts!.indexOf(working[0]));

  // The monitor shows the negative: light where the movie is dark.
  expect(await waitInPage<boolean>(editor, `return document.querySelector('section.program-monitor')?.dataset.nativeReady === 'true';`, [], 30_000)).toBe(true);
  const move = await realPointer(app, editor);
  const offset = await inPage<{ x: number; y: number }>(editor, `return window.__pageOffset;`);
  const box = await inPage<{ left: number; top: number; width: number; height: number }>(
    editor,
    `const b = document.querySelector('section.program-monitor .program-viewer-canvas').getBoundingClientRect(); return { left: b.left, top: b.top, width: b.width, height: b.height };`,
  );
  // The middle of the picture, away from any letterbox.
  const area: Area = {
    x: Math.round(offset.x + box.left + box.width * 0.3),
    y: Math.round(offset.y + box.top + box.height * 0.3),
    width: Math.round(box.width * 0.4) & ~1,
    height: Math.round(box.height * 0.4) & ~1,
  };
  const original = meanGrey(movie, 'crop=iw*0.4:ih*0.4:iw*0.3:ih*0.3');
  const negative = meanGrey(movie, 'crop=iw*0.4:ih*0.4:iw*0.3:ih*0.3,format=rgb24,negate');
  // The player takes the new plan a moment after the chunks are ready.
  let shown = screenGrey(area, 'exec-plugin-monitor.png');
  for (let attempt = 0; attempt < 20 && Math.abs(shown - negative) > 20; attempt += 1) {
    await new Promise((r) => setTimeout(r, 500));
    shown = screenGrey(area, 'exec-plugin-monitor.png');
  }
  expect(Math.abs(shown - negative), `monitor grey ${shown}, negative ${negative}, original ${original}`).toBeLessThan(Math.abs(shown - original) / 3);

  // An export from the export panel is the negative too.
  await clickShown(app, editor, move, '.docked-tab[data-panel-id="export-panel"]', undefined, 120_000);
  await waitInPage(editor, `return document.querySelector('[data-testid="export-panel"] .export-badge')?.textContent === '可輸出';`, [], 60_000);
  await clickShown(app, editor, move, '[data-testid="export-panel"] .export-start', '開始輸出', 120_000);
  const exported = await waitInPage<string | null>(
    editor,
    `const card = document.querySelector('[data-testid="export-panel"] .export-job');
     if (!card || card.dataset.status === 'queued' || card.dataset.status === 'running') return null;
     return card.dataset.status + '|' + (card.querySelector('.export-job-path')?.textContent ?? '');`,
    [],
    240_000,
  );
  const [status, path] = exported!.split('|');
  expect(status).toBe('succeeded');
  const exportedGrey = meanGrey(path, 'null', 1);
  expect(Math.abs(exportedGrey - meanGrey(movie, 'format=rgb24,negate', 1))).toBeLessThan(12);
  spawnSync('ffmpeg', ['-v', 'error', '-ss', '1', '-i', path, '-frames:v', '1', '-y', join(SCREENSHOT_DIR, 'exec-plugin-export-frame.png')]);

  // The user selects the clip and opens 外掛 › 開啟外掛區: the clip's plug-in is on, the skin plug-in ready to add.
  await clickShown(app, editor, move, '.timeline-clip[data-clip-id="clip_dark"]', undefined, 120_000);
  await chooseMenuItem(app, editor, 'plugins_menu', 'plugins_open');
  const panel = await waitInPage<{ invert: string; skin: boolean } | null>(
    editor,
    `const panel = document.querySelector('.effect-plugins-panel');
     if (!panel) return null;
     const invert = panel.querySelector('[data-plugin-id="test.invert"] .exec-plugin-state')?.textContent ?? '';
     const skin = panel.querySelector('[data-plugin-id="korvel.skin.brisktrim"] .exec-plugin-title');
     if (!invert || !skin) return null;
     if (skin.getAttribute('aria-expanded') !== 'true') skin.click();
     const add = [...panel.querySelectorAll('[data-plugin-id="korvel.skin.brisktrim"] button')].find((b) => b.textContent === '加入「磨皮」');
     return add ? { invert, skin: !add.disabled } : null;`,
    [],
    30_000,
  );
  await screenshot(editor, 'exec-plugin-panel.png');
  expect(panel).toEqual({ invert: '已開啟', skin: true });
});
