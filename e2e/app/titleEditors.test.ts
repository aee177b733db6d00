import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { editorTest, screenshot, waitInPage } from './editorTest';
import { clickShown, makeTestMovie, realPointer, shownCentre } from './timelinePage';
import { inPage } from './webdriver.mjs';

// The title editors in the real window, inside the clip inspector of a selected title: "＋ 新增文字層"
// adds a second text layer that the program monitor draws in the title's card, its "X %" field moves it and one Ctrl+Z
// moves it back; the curve presets of "曲線與 3D" bend the title and straighten it again, which leaves
// the title without advanced text.

const app = editorTest('korvel-app-title-editors-');
const ROOT = `document.querySelector('[data-testid="editor-root"]')`;
// The second layer is drawn inside the title's card, as a text overlay of its own.
const LAYER_CARD = `section.program-monitor .page-title-card[data-clip-id="clip_title"] [data-text-clip-id="clip_title::text-layer::layer_1"]`;

function writeTitleProject(home: string): string {
  const movie = makeTestMovie(home, 'under', '320x180', 2);
  mkdirSync(join(home, 'Projects'), { recursive: true });
  const projectPath = join(home, 'Projects', 'title.kvcut');
  const project = {
    id: 'project_title',
    name: 'title',
    fps: 30,
    styleGuide: { aspectRatio: '16:9', canvasSize: { width: 1920, height: 1080 } },
    softwareSettings: { playback: { textBackgroundRender: false } },
    tracks: [
      { id: 'v2', type: 'video', name: 'V2' },
      { id: 'v1', type: 'video', name: 'V1 Main Video' },
    ],
    assets: [
      {
        id: 'asset_under',
        type: 'video',
        name: 'under',
        path: movie,
        sourcePath: movie,
        storage: 'referenced',
        durationFrames: 60,
        durationSeconds: 2,
        width: 320,
        height: 180,
      },
      { id: 'asset_title', type: 'subtitle', name: 'title.srt', path: join(home, 'title.srt'), fps: 30, durationFrames: 60 },
    ],
    clips: [
      { id: 'clip_under', assetId: 'asset_under', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 60, label: 'under' },
      {
        id: 'clip_title',
        assetId: 'asset_title',
        trackId: 'v2',
        timelineStartFrame: 0,
        sourceInFrame: 0,
        sourceOutFrame: 60,
        label: '港口日落',
        text: '港口日落',
        textStyle: { fontFamily: 'PingFang TC, sans-serif', fontSize: 96, color: '#ffffff', xPercent: 50, yPercent: 60 },
      },
    ],
    markers: [],
  };
  writeFileSync(projectPath, JSON.stringify(project));
  return projectPath;
}

it('adds, moves and undoes a text layer, and bends and straightens the title', { timeout: 240_000 }, async () => {
  const editor = await app.launch([writeTitleProject(app.box.home)]);
  await waitInPage(editor, `return document.querySelector('.timeline-clip[data-clip-id="clip_title"]') !== null;`, [], 60_000);
  const move = await realPointer(app, editor);
  const click = (selector: string, text?: string) => clickShown(app, editor, move, selector, text);
  const typeInto = async (selector: string, text: string) => {
    await click(selector);
    app.xdotool('key', 'ctrl+a');
    app.xdotool('type', text);
    app.xdotool('key', 'Return');
  };

  await click('.timeline-clip[data-clip-id="clip_title"]');
  await waitInPage(editor, `return ${ROOT}.dataset.selectedClips === '1';`);
  const tab = await inPage<boolean>(editor, `return document.querySelector('.docked-tab[data-panel-id="inspector-panel"]') !== null;`);
  if (tab) await click('.docked-tab[data-panel-id="inspector-panel"]');
  expect(await waitInPage<string>(editor, `return document.querySelector('.graphic-layer-editor summary')?.textContent ?? null;`)).toBe(
    '組合文字圖層1 層 · 共用同一片段',
  );

  // A new layer: the monitor draws it as a title card of its own with its placeholder words.
  await click('.graphic-layer-editor > summary');
  await click('.graphic-layer-editor-add');
  expect(await waitInPage<string>(editor, `return document.querySelector('${LAYER_CARD}')?.textContent || null;`)).toContain('補充文字');
  expect(await inPage<string>(editor, `return document.querySelector('.graphic-layer-editor summary').textContent;`)).toBe('組合文字圖層2 層 · 共用同一片段');
  const centreX = `const card = document.querySelector('${LAYER_CARD} .subtitle-text-fill') ?? document.querySelector('${LAYER_CARD}');
    const monitor = document.querySelector('[data-testid="program-viewer-canvas"]').getBoundingClientRect();
    const box = card.getBoundingClientRect();
    return (box.left + box.width / 2 - monitor.left) / monitor.width;`;
  const before = await inPage<number>(editor, centreX);
  expect(before).toBeGreaterThan(0.4);
  expect(before).toBeLessThan(0.6);

  // "X %" 20 moves the layer to a fifth of the picture; one Ctrl+Z puts it back.
  await typeInto('.graphic-layer-editor-card .range-control-field[aria-label="X %數值"]', '20');
  expect(await waitInPage<number>(editor, `const x = (() => { ${centreX} })(); return x < 0.3 ? x : null;`)).toBeGreaterThan(0.1);
  await screenshot(editor, 'title-editors-layer-moved.png');
  await inPage(editor, `document.activeElement?.blur?.(); return true;`);
  app.xdotool('key', 'ctrl+z');
  const back = await waitInPage<number>(editor, `const x = (() => { ${centreX} })(); return x > 0.4 ? x : null;`);
  expect(Math.abs(back - before)).toBeLessThan(0.02);

  // "上弧" bends the title; "直線" with no side and no tilt leaves it plain again.
  await click('.advanced-text-editor > summary');
  await click('.advanced-text-editor-presets button', '上弧');
  expect(await waitInPage<string>(editor, `const t = document.querySelector('.advanced-text-editor-state')?.textContent; return t === '已啟用' ? t : null;`)).toBe(
    '已啟用',
  );
  await screenshot(editor, 'title-editors-curved.png');
  await click('.advanced-text-editor-presets button', '直線');
  expect(await waitInPage<string>(editor, `const t = document.querySelector('.advanced-text-editor-state')?.textContent; return t === '關閉' ? t : null;`)).toBe('關閉');
  await shownCentre(editor, '.advanced-text-editor-presets button', '上弧');
});
