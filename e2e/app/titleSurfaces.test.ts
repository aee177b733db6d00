import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { expect, it } from 'vitest';
import { editorTest, screenshot, waitInPage } from './editorTest';
import type { Rect } from './screenPixels';
import { inPage } from './webdriver.mjs';

// Two titles in the real editor's program monitor, one with a profile bevel and one with a
// perspective 3D side: the monitor draws the bevel and the side on the GPU from the titles' glyphs,
// as the text cards do, and the drawings hold light and shade (not an empty canvas). The monitor's
// picture of glyphhost's bevel card matches that card's golden picture.

const app = editorTest('korvel-app-title-surfaces-');

function writeProject(home: string): string {
  mkdirSync(join(home, 'Projects'), { recursive: true });
  const projectPath = join(home, 'Projects', 'surfaces.kvcut');
  const base = { fontSize: 220, fontWeight: '900', fontFamily: 'Noto Sans CJK TC, sans-serif', strokes: [], shadows: [], shadow: { enabled: false } };
  const title = (id: string, trackId: string, text: string, style: Record<string, unknown>, extra: Record<string, unknown> = {}) => ({
    id,
    assetId: `asset_${id}`,
    trackId,
    timelineStartFrame: 0,
    sourceInFrame: 0,
    sourceOutFrame: 60,
    label: text,
    text,
    textStyle: { ...base, ...style },
    ...extra,
  });
  const project = {
    id: 'project_surfaces',
    name: 'surfaces',
    fps: 30,
    styleGuide: { aspectRatio: '16:9', canvasSize: { width: 1920, height: 1080 } },
    tracks: [
      { id: 'v2', type: 'video', name: 'V2' },
      { id: 'v1', type: 'video', name: 'V1 Main Video' },
    ],
    assets: ['bevel', 'side'].map((id) => ({
      id: `asset_${id}`,
      type: 'generated',
      generatedKind: 'text',
      name: id,
      path: `generated://text/${id}`,
      fps: 30,
      durationFrames: 90,
    })),
    clips: [
      title('bevel', 'v1', '浮雕', { color: '#FFD758', yPercent: 30, bevel: { enabled: true, engine: 'profile', profile: 'round', width: 8, depth: 4 } }),
      title(
        'side',
        'v2',
        '透視',
        { color: '#ffffff', yPercent: 70 },
        {
          advancedText: { extrusionEnabled: true, extrusionMode: 'perspective', extrusionPerspectiveDepth: 600, extrusionVanishY: 20, extrusionColor: '#3B1D00' },
        },
      ),
    ],
    markers: [],
  };
  writeFileSync(projectPath, JSON.stringify(project));
  return projectPath;
}

it('draws a title bevel and a perspective side on the GPU in the program monitor', { timeout: 180_000 }, async () => {
  const editor = await app.launch([writeProject(app.box.home)]);
  // Each drawing: drawn for the layout it has (its signature recorded), with pixels that carry colour.
  const drawn = await waitInPage<{ bevel: number[]; side: number[] } | null>(
    editor,
    `const monitor = document.querySelector('section.program-monitor');
     const read = (selector) => {
       const canvas = monitor?.querySelector(selector);
       if (!canvas || !canvas.dataset.drawn || canvas.width < 2) return null;
       const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
       let covered = 0, light = 0;
       for (let i = 0; i < data.length; i += 4) if (data[i + 3] > 64) { covered += 1; if (data[i] > 200) light += 1; }
       return [canvas.width, canvas.height, covered, light];
     };
     const bevel = read('canvas.subtitle-text-profile-bevel');
     const side = read('canvas.subtitle-gpu-extrusion');
     return bevel && side ? { bevel, side } : null;`,
    [],
    60_000,
  );
  await screenshot(editor, 'title-surfaces.png');
  expect(drawn).not.toBeNull();
  const { bevel, side } = drawn!;
  // The bevel shades part of the glyphs and lights another part; the side is solid where it shows.
  expect(bevel[2]).toBeGreaterThan(50);
  expect(bevel[3]).toBeGreaterThan(10);
  expect(side[2]).toBeGreaterThan(500);
});

const CARDS_DIR = fileURLToPath(new URL('../../tools/glyphhost/tests/', import.meta.url));

/** A picture (PNG, optionally cropped, over black) scaled to 320 × 180 as RGB bytes, through ffmpeg. */
function smallRgb(png: Buffer, crop?: Rect): Buffer {
  const filters = [
    `[0:v]${crop ? `crop=${Math.round(crop.width)}:${Math.round(crop.height)}:${Math.round(crop.x)}:${Math.round(crop.y)},` : ''}format=rgba,split[pic][copy]`,
    '[copy]drawbox=c=black:t=fill[bg]',
    '[bg][pic]overlay,scale=320:180:flags=area,format=rgb24',
  ].join(';');
  const run = spawnSync('ffmpeg', ['-v', 'error', '-i', 'pipe:0', '-filter_complex', filters, '-frames:v', '1', '-f', 'rawvideo', 'pipe:1'], {
    input: png,
    maxBuffer: 16 * 1024 * 1024,
  });
  expect(run.status, run.stderr?.toString()).toBe(0);
  return run.stdout;
}

it('shows the bevel card in the monitor as glyphhost photographs it', { timeout: 180_000 }, async () => {
  const list = JSON.parse(readFileSync(join(CARDS_DIR, 'cards.json'), 'utf8'));
  const card = list.cards.find((entry: { id: string }) => entry.id === 'bevel');
  mkdirSync(join(app.box.home, 'Projects'), { recursive: true });
  const projectPath = join(app.box.home, 'Projects', 'bevel-card.kvcut');
  writeFileSync(
    projectPath,
    JSON.stringify({
      id: 'project_bevel_card',
      name: 'bevel-card',
      fps: list.fps,
      styleGuide: { aspectRatio: '16:9', canvasSize: list.canvas },
      tracks: [{ id: 'v1', type: 'video', name: 'V1 Main Video' }],
      assets: [{ id: 'asset_bevel', type: 'generated', generatedKind: 'text', name: 'bevel', path: 'generated://text/bevel', fps: 30, durationFrames: 90 }],
      clips: [
        {
          id: 'bevel',
          assetId: 'asset_bevel',
          trackId: 'v1',
          timelineStartFrame: 0,
          sourceInFrame: 0,
          sourceOutFrame: 60,
          label: 'bevel',
          text: card.text,
          textStyle: { ...list.baseStyle, ...card.textStyle },
        },
      ],
      markers: [],
    }),
  );
  const editor = await app.launch([projectPath]);
  await waitInPage(editor, `return Boolean(document.querySelector('section.program-monitor canvas.subtitle-text-profile-bevel[data-drawn]'));`, [], 60_000);
  // The guides over the picture are switched off, so only the title is over the black canvas.
  await inPage(editor, `for (const guide of document.querySelectorAll('section.program-monitor [class*="guide"]')) guide.style.visibility = 'hidden';`);
  await new Promise((done) => setTimeout(done, 500));
  const canvas = await inPage<Rect>(
    editor,
    `const box = document.querySelector('[data-testid="program-viewer-canvas"]').getBoundingClientRect();
     return { x: box.left, y: box.top, width: box.width, height: box.height };`,
  );
  const shown = smallRgb(await editor.screenshot(), canvas);
  const golden = smallRgb(readFileSync(join(CARDS_DIR, 'goldens', 'bevel.png')));
  let differing = 0;
  let lit = 0;
  for (let i = 0; i < shown.length; i += 3) {
    const delta = Math.max(Math.abs(shown[i] - golden[i]), Math.abs(shown[i + 1] - golden[i + 1]), Math.abs(shown[i + 2] - golden[i + 2]));
    if (delta > 48) differing += 1;
    if (golden[i] > 100) lit += 1;
  }
  await screenshot(editor, 'title-bevel-card.png');
  expect(lit).toBeGreaterThan(500);
  expect(differing / (320 * 180)).toBeLessThanOrEqual(0.02);
});
