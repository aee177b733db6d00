import { spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { editorTest, screenshot, waitInPage } from './editorTest';
import { chooseMenuItem } from './nativeMenu';
import { clickShown, makeTestMovie, realPointer } from './timelinePage';
import { inPage } from './webdriver.mjs';

// The tools around the program monitor in the real window, as a new user reaches them: 檢視 › 示波器
// opens the scopes, which draw the frame at the playhead as the render service renders it, and switch
// to the vectorscope; the timeline's MASTER meter moves while a clip with sound plays; 檢視 › 字幕可讀性檢查
// scores a white caption over a white picture as poor and its dark-box fix lifts the score; the
// header's colour-standard badge turns HDR when PQ is chosen.

const app = editorTest('korvel-app-monitor-tools-');

// A four-second 320×180 movie with a tone on V1 and its sound on A1.
function writeProject(home: string): string {
  const movie = makeTestMovie(home, 'tools', '320x180', 4);
  mkdirSync(join(home, 'Projects'), { recursive: true });
  const projectPath = join(home, 'Projects', 'tools.kvcut');
  const asset = {
    id: 'asset_tools',
    type: 'video',
    name: 'tools',
    path: movie,
    sourcePath: movie,
    storage: 'referenced',
    durationFrames: 120,
    durationSeconds: 4,
    audioStreams: 1,
  };
  const clip = (id: string, trackId: string) => ({
    id,
    assetId: 'asset_tools',
    trackId,
    timelineStartFrame: 0,
    sourceInFrame: 0,
    sourceOutFrame: 120,
    label: 'tools',
    source: 'user',
  });
  writeFileSync(
    projectPath,
    JSON.stringify({
      id: 'project_monitor_tools',
      name: 'tools',
      fps: 30,
      tracks: [
        { id: 'v1', type: 'video', name: 'V1 Main Video' },
        { id: 'a1', type: 'audio', name: 'A1 Source Audio' },
      ],
      assets: [asset],
      clips: [clip('clip_picture', 'v1'), clip('clip_sound', 'a1')],
      markers: [],
    }),
  );
  return projectPath;
}

// How many canvas pixels of the scope are lit (not black).
const LIT_SCOPE_PIXELS = `
  const canvas = document.querySelector('.scopes-panel canvas');
  const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  let lit = 0;
  for (let i = 0; i < data.length; i += 4) if (data[i] + data[i + 1] + data[i + 2] > 60) lit += 1;
  return { lit, width: canvas.width, height: canvas.height, status: document.querySelector('.scopes-panel-status').textContent };`;

it('opens the scopes from 檢視 › 示波器, draws the playhead frame and switches to the vectorscope; the MASTER meter moves while playing', async () => {
  const editor = await app.launch([writeProject(app.box.home)]);
  await waitInPage(editor, `return document.querySelectorAll('[data-clip-id]').length > 0;`, [], 30_000);
  // The monitor publishes its height for the panels beside it (once the window has laid itself out).
  const readPublished = `return { variable: document.documentElement.style.getPropertyValue('--monitor-panel-height'), height: Math.round(document.querySelector('section.program-monitor').getBoundingClientRect().height) };`;
  const settled = await waitInPage<{ variable: string; height: number } | null>(
    editor,
    `const read = (() => { ${readPublished} })(); return read.variable === read.height + 'px' ? read : null;`,
  );
  const published = settled ?? (await inPage<{ variable: string; height: number }>(editor, readPublished));
  expect(published.variable).toBe(`${published.height}px`);
  await chooseMenuItem(app, editor, 'view_menu', 'act_scopes');
  expect(await waitInPage(editor, `return document.querySelector('.scopes-panel') !== null;`)).toBe(true);
  // The frame comes from the render service and is drawn as a waveform.
  const drawn = await waitInPage<{ lit: number; width: number; height: number; status: string } | null>(
    editor,
    `if (document.querySelector('.scopes-panel')?.dataset.scopeDrawn !== 'true') return null; ${LIT_SCOPE_PIXELS}`,
    [],
    90_000,
  );
  expect(drawn).toMatchObject({ width: 360, height: 180 });
  expect(drawn!.lit).toBeGreaterThan(500);
  // The test pattern is neither clipped nor crushed over more than the thresholds allow, or says so.
  expect(drawn!.status).toMatch(/^(亮度範圍正常|⚠️ (過曝|死黑) \d+\.\d%)/);
  await screenshot(editor, 'scopes-waveform.png');

  const move = await realPointer(app, editor);
  await clickShown(app, editor, move, '.scopes-panel-tabs button', '向量');
  const vector = await waitInPage<{ lit: number; width: number; height: number; status: string } | null>(
    editor,
    `if (document.querySelector('.scopes-panel')?.dataset.scopeMode !== 'vector') return null; ${LIT_SCOPE_PIXELS}`,
  );
  expect(vector).toMatchObject({ width: 220, height: 220 });
  expect(vector!.lit).toBeGreaterThan(50);
  await screenshot(editor, 'scopes-vector.png');
  await clickShown(app, editor, move, '.scopes-panel-close');
  expect(await waitInPage(editor, `return document.querySelector('.scopes-panel') === null;`)).toBe(true);

  // Playing the program lights the MASTER meter beside the tracks.
  expect(await inPage<string>(editor, `return document.querySelector('.timeline-master-meter .timeline-meter-column').dataset.lit;`)).toBe('0');
  app.xdotool('key', 'Home');
  app.xdotool('key', 'space');
  const lit = await waitInPage<number | null>(
    editor,
    `const lit = Math.max(...[...document.querySelectorAll('.timeline-master-meter .timeline-meter-column')].map((c) => Number(c.dataset.lit)));
     return lit > 0 ? lit : null;`,
    [],
    60_000,
  );
  expect(lit).toBeGreaterThan(0);
  await screenshot(editor, 'master-meter-playing.png');
  app.xdotool('key', 'space');
});

// A white two-second picture on V1 under a white caption on V2.
function writeCaptionProject(home: string): string {
  mkdirSync(join(home, 'Videos'), { recursive: true });
  const movie = join(home, 'Videos', 'white.mp4');
  const made = spawnSync('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'color=c=white:s=320x180:d=2:r=30', '-pix_fmt', 'yuv420p', movie]);
  expect(made.status, made.stderr?.toString()).toBe(0);
  mkdirSync(join(home, 'Projects'), { recursive: true });
  const projectPath = join(home, 'Projects', 'caption.kvcut');
  const picture = {
    id: 'asset_white',
    type: 'video',
    name: 'white',
    path: movie,
    sourcePath: movie,
    storage: 'referenced',
    durationFrames: 60,
    durationSeconds: 2,
    width: 320,
    height: 180,
  };
  const words = { id: 'asset_caption', type: 'generated', generatedKind: 'text', name: '白字', durationFrames: 60, durationSeconds: 2 };
  writeFileSync(
    projectPath,
    JSON.stringify({
      id: 'project_caption',
      name: 'caption',
      fps: 30,
      styleGuide: { aspectRatio: '16:9', canvasSize: { width: 1920, height: 1080 } },
      tracks: [
        { id: 'v1', type: 'video', name: 'V1 Main Video' },
        { id: 'v2', type: 'video', name: 'V2' },
      ],
      assets: [picture, words],
      clips: [
        { id: 'clip_white', assetId: 'asset_white', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 60, label: 'white' },
        {
          id: 'clip_caption',
          assetId: 'asset_caption',
          trackId: 'v2',
          timelineStartFrame: 0,
          sourceInFrame: 0,
          sourceOutFrame: 60,
          label: '白字',
          text: '白字',
          textStyle: { color: '#FFFFFF', fontSize: 64, yPercent: 80, strokes: [], shadow: { enabled: false }, backgroundBox: { enabled: false } },
        },
      ],
      markers: [],
    }),
  );
  return projectPath;
}

it('checks the selected caption’s readability from 檢視 › 字幕可讀性檢查 and applies the dark box; the PQ chip marks the colour badge HDR', async () => {
  const editor = await app.launch([writeCaptionProject(app.box.home)]);
  const move = await realPointer(app, editor);
  await clickShown(app, editor, move, '.timeline-clip[data-clip-id="clip_caption"]', undefined, 30_000);
  expect(await waitInPage(editor, `return document.querySelector('[data-testid="editor-root"]')?.dataset.selectedClips === '1';`)).toBe(true);
  await chooseMenuItem(app, editor, 'view_menu', 'act_caption_readability');
  const before = await waitInPage<{ score: number; fixes: string[]; issues: string } | null>(
    editor,
    `const panel = document.querySelector('.readability-panel');
     if (!panel || panel.dataset.score === '') return null;
     return { score: Number(panel.dataset.score), fixes: [...panel.querySelectorAll('[data-fix-id]')].map((b) => b.dataset.fixId), issues: panel.querySelector('.readability-panel-issues').textContent };`,
    [],
    60_000,
  );
  // White on white: contrast 1:1, score 11.
  expect(before!.score).toBe(11);
  expect(before!.fixes).toContain('dark-box');
  expect(before!.issues).toContain('亮字落在偏亮背景上');
  await screenshot(editor, 'readability-poor.png');

  await clickShown(app, editor, move, '.readability-panel [data-fix-id="dark-box"]');
  const after = await waitInPage<number | null>(
    editor,
    `const score = Number(document.querySelector('.readability-panel')?.dataset.score || 0);
     return score > ${before!.score} ? score : null;`,
    [],
    30_000,
  );
  expect(after).toBeGreaterThanOrEqual(78);
  await screenshot(editor, 'readability-fixed.png');

  // The header's colour-standard badge: choosing PQ marks it HDR.
  await clickShown(app, editor, move, '.color-standard-badge');
  await clickShown(app, editor, move, '.color-standard-popover .color-standard-chip', 'PQ / HDR10');
  const badge = await waitInPage<{ text: string; title: string } | null>(
    editor,
    `const badge = document.querySelector('.color-standard-badge.hdr');
     return badge ? { text: badge.textContent, title: badge.title } : null;`,
  );
  expect(badge!.text).toBe('PQ (HDR10) HDR');
  expect(badge!.title).toMatch(/^時間軸色彩標準：PQ \(HDR10\) HDR · \d+×\d+（點擊修改）$/);
  await screenshot(editor, 'color-standard-pq.png');
});

it('changes the project format from the header: a preset applies and closes, an odd manual size is refused, an even one applies', async () => {
  const editor = await app.launch([writeProject(app.box.home)]);
  await waitInPage(editor, `return document.querySelectorAll('[data-clip-id]').length > 0;`, [], 30_000);
  const move = await realPointer(app, editor);
  const trigger = `return document.querySelector('.project-format-trigger')?.textContent ?? null;`;
  const dialogOpen = `return document.querySelector('.project-format-dialog') !== null;`;
  const closedWith = `return document.querySelector('.project-format-dialog') === null && document.querySelector('.project-format-trigger')?.textContent === args[0];`;
  const focusOnTrigger = `return document.activeElement?.classList.contains('project-format-trigger') === true;`;
  await clickShown(app, editor, move, '.project-format-trigger');
  // The first preset takes the focus.
  expect(await waitInPage(editor, `return document.activeElement?.getAttribute('aria-label') ?? null;`)).toBe('YouTube 4K，3840×2160');
  await clickShown(app, editor, move, '.project-format-preset', '抖音／TikTok／Shorts／Reels');
  expect(await waitInPage(editor, closedWith, ['專案格式：抖音／TikTok／Shorts／Reels · 1080×1920'])).toBe(true);
  expect(await waitInPage(editor, focusOnTrigger)).toBe(true);

  // Escape closes without a change and gives the focus back.
  await clickShown(app, editor, move, '.project-format-trigger');
  await waitInPage(editor, dialogOpen);
  app.xdotool('key', 'Escape');
  expect(await waitInPage(editor, `return document.querySelector('.project-format-dialog') === null;`)).toBe(true);
  expect(await waitInPage(editor, focusOnTrigger)).toBe(true);

  const typeInto = async (label: string, text: string) => {
    await clickShown(app, editor, move, `.project-format-manual input[aria-label="${label}"]`);
    app.xdotool('key', 'ctrl+a');
    app.xdotool('type', '--delay', '20', text);
    await waitInPage(editor, `return document.querySelector(args[0]).value === args[1];`, [`.project-format-manual input[aria-label="${label}"]`, text]);
  };
  await clickShown(app, editor, move, '.project-format-trigger');
  await waitInPage(editor, dialogOpen);
  await typeInto('手動格式寬度', '1081');
  expect(await inPage(editor, `return document.querySelector('.project-format-ratio').textContent;`)).toBe('—');
  await clickShown(app, editor, move, '.project-format-apply');
  expect(await waitInPage(editor, `return document.querySelector('.project-format-problem[role="alert"]')?.textContent ?? null;`)).toBe(
    '寬度與高度必須使用偶數，才能穩定編碼影片。',
  );
  await screenshot(editor, 'project-format-odd-size.png');
  expect(await inPage(editor, trigger)).toBe('專案格式：抖音／TikTok／Shorts／Reels · 1080×1920');

  await typeInto('手動格式寬度', '1000');
  await typeInto('手動格式高度', '600');
  expect(await inPage(editor, `return document.querySelector('.project-format-ratio').textContent;`)).toBe('5:3');
  await clickShown(app, editor, move, '.project-format-apply');
  expect(await waitInPage(editor, closedWith, ['專案格式：自訂格式 · 1000×600'])).toBe(true);
});
