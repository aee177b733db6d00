import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { build } from 'vite';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchBrowser, serveStatic, type Browser, type StaticServer } from './harness';

// The monitor's overlays on their lab page: a real pointer drags the transform box's body, corner
// and rotate handle, each gesture lands as one undo step, and the guides and box are photographed.

let labDir: string | undefined;
let server: StaticServer | undefined;
let browser: Browser | undefined;
const shots = join(process.env.KORVEL_BUILD_DIR ?? 'build', 'test-output', 'preview-overlays');

beforeAll(async () => {
  labDir = mkdtempSync(join(tmpdir(), 'korvel-overlays-lab-'));
  const previous = process.env.KORVEL_LAB_OUT;
  process.env.KORVEL_LAB_OUT = labDir;
  try {
    await build({ configFile: fileURLToPath(new URL('../../preview/ui/overlays/lab/lab.vite.config.ts', import.meta.url)), logLevel: 'warn' });
  } finally {
    if (previous === undefined) delete process.env.KORVEL_LAB_OUT;
    else process.env.KORVEL_LAB_OUT = previous;
  }
  // A small movie for the transition layer, made here so no media is checked in.
  const movie = spawnSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', 'testsrc2=size=320x180:rate=30:duration=4', '-c:v', 'libvpx', '-y', join(labDir, 'clip.webm')]);
  if (movie.status !== 0) throw new Error(`ffmpeg could not make the test movie: ${movie.stderr}`);
  server = await serveStatic(labDir);
  browser = await launchBrowser();
  mkdirSync(shots, { recursive: true });
}, 120_000);

afterAll(async () => {
  await browser?.close();
  await server?.close();
  if (labDir) rmSync(labDir, { recursive: true, force: true });
});

const clip = (id: string, trackId: string, assetId: string, extra: Record<string, unknown> = {}) => ({
  id,
  assetId,
  trackId,
  timelineStartFrame: 0,
  sourceInFrame: 0,
  sourceOutFrame: 120,
  label: id,
  source: 'user',
  ...extra,
});

/** A picture on V1 and a title on V2, both shown at frame 0; the 1920 × 1080 canvas is drawn at 960 × 540. */
const DOC = {
  fps: 30,
  tracks: [{ id: 'v2' }, { id: 'v1' }, { id: 'a1' }],
  assets: [{ id: 'asset_pic', type: 'image', name: 'pic', path: '/pic.png', durationFrames: 150, width: 1920, height: 1080 }],
  clips: [
    clip('pic', 'v1', 'asset_pic', { transform: { scale: 0.5, xPercent: 0, yPercent: 0, rotation: 0, opacity: 1 } }),
    clip('title', 'v2', 'asset_pic', { text: '標題', textStyle: { fontSize: 120, xPercent: 50, yPercent: 20 } }),
  ],
};

interface LabState {
  undo: number;
  selected: string;
  transforms: Record<string, { scale: number; xPercent: number; yPercent: number; rotation: number } | undefined>;
}

async function open(doc: unknown = DOC): Promise<Page> {
  if (!browser || !server) throw new Error('the lab is not running');
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1100, height: 660 });
  await page.addInitScript((given) => ((window as unknown as { __overlaysLabDocument: unknown }).__overlaysLabDocument = given), doc);
  await page.goto(`${server.origin}/`);
  await page.waitForFunction(() => (window as unknown as { __overlaysLab?: { ready: boolean } }).__overlaysLab?.ready === true);
  await page.waitForSelector('.preview-guides-overlay');
  return page;
}

function state(page: Page): Promise<LabState> {
  return page.evaluate(() => {
    type Session = {
      state: { document: { clips: { id: string; transform?: LabState['transforms'][string] }[] }; history: { past: unknown[] }; selectedClipId: string };
    };
    const { session } = (window as unknown as { __overlaysLab: { session: Session } }).__overlaysLab;
    const transforms: LabState['transforms'] = {};
    for (const entry of session.state.document.clips) transforms[entry.id] = entry.transform;
    return { undo: session.state.history.past.length, selected: session.state.selectedClipId, transforms };
  });
}

async function select(page: Page, clipId: string): Promise<void> {
  await page.evaluate((id) => {
    const lab = (window as unknown as { __overlaysLab: { session: { timeline: { context: { setSelection(id: string, ids: string[]): void } } } } }).__overlaysLab;
    lab.session.timeline.context.setSelection(id, [id]);
  }, clipId);
  await page.waitForSelector(`.preview-transform-overlay[data-clip-id="${clipId}"]`);
}

async function undo(page: Page): Promise<void> {
  await page.evaluate(() => {
    (window as unknown as { __overlaysLab: { session: { timeline: { handleUndo(): void } } } }).__overlaysLab.session.timeline.handleUndo();
  });
}

async function centre(page: Page, selector: string): Promise<{ x: number; y: number }> {
  const box = await page.locator(selector).boundingBox();
  if (!box) throw new Error(`${selector} is not on the page`);
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

/** A real pointer drag in small steps, so the page sees every move. */
async function drag(
  page: Page,
  from: { x: number; y: number },
  to: { x: number; y: number },
  options: { shift?: boolean; beforeUp?: () => Promise<void> } = {},
): Promise<void> {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  if (options.shift) await page.keyboard.down('Shift');
  await page.mouse.move(to.x, to.y, { steps: 12 });
  await options.beforeUp?.();
  await page.mouse.up();
  if (options.shift) await page.keyboard.up('Shift');
}

describe('the transform box on the monitor', () => {
  it('selects a title by its pick button and shows its box with the guides', async () => {
    const page = await open();
    await page.locator('.preview-object-hit[data-clip-id="title"]').click();
    await page.waitForSelector('.preview-transform-overlay[data-clip-id="title"]');
    expect((await state(page)).selected).toBe('title');
    expect(await page.locator('.preview-transform-box').getAttribute('title')).toBe('拖曳移動；雙擊直接改字');
    expect(await page.locator('.preview-guides-third-v').count()).toBe(2);
    await page.screenshot({ path: join(shots, 'guides-and-title-box.png') });
    await page.close();
  });

  it('moves the box with the pointer, snaps its left edge onto the third line, and one undo restores it', async () => {
    const page = await open();
    await select(page, 'pic');
    const before = await state(page);
    // The half-size picture's left edge sits at 25 % of the canvas (480 design px); the third is at
    // 640. A drag of 78 screen px (156 design px) leaves it 4 design px short: it snaps onto the line.
    const from = await centre(page, '.preview-transform-box');
    await drag(
      page,
      from,
      { x: from.x + 78, y: from.y + 1 },
      {
        beforeUp: async () => {
          await page.waitForSelector('.preview-transform-snap-line-vertical');
          expect(await page.locator('.preview-transform-snap-line-vertical').getAttribute('style')).toContain('33.3333%');
          await page.screenshot({ path: join(shots, 'snapped-move.png') });
        },
      },
    );
    await page.waitForFunction(
      (count) =>
        (window as unknown as { __overlaysLab: { session: { state: { history: { past: unknown[] } } } } }).__overlaysLab.session.state.history.past.length > count,
      before.undo,
    );
    const moved = await state(page);
    expect(moved.undo).toBe(before.undo + 1);
    expect(moved.transforms.pic?.xPercent).toBeCloseTo(33.3333 - 25, 2);
    expect(await page.locator('.preview-transform-snap-line').count()).toBe(0);

    await undo(page);
    expect((await state(page)).transforms.pic).toEqual(before.transforms.pic);
    await page.close();
  });

  it('resizes from a corner and rotates with Shift in 15° steps, each one undo step', async () => {
    const page = await open();
    await select(page, 'pic');
    const start = await state(page);
    const box = await centre(page, '.preview-transform-box');
    const corner = await centre(page, '.preview-transform-handle-se');
    // Twice as far from the centre: twice the scale.
    await drag(
      page,
      corner,
      { x: box.x + (corner.x - box.x) * 2, y: box.y + (corner.y - box.y) * 2 },
      {
        beforeUp: async () => {
          // The read-out is in percent of the base scale (1 for a picture): from 50 % to 100 %.
          expect(await page.locator('.preview-transform-readout').textContent()).toBe('100%');
        },
      },
    );
    await page.waitForFunction(() => {
      const doc = (window as unknown as { __overlaysLab: { session: { state: { document: { clips: { id: string; transform?: { scale: number } }[] } } } } }).__overlaysLab
        .session.state.document;
      return doc.clips.find((entry) => entry.id === 'pic')?.transform?.scale !== 0.5;
    });
    const resized = await state(page);
    expect(resized.transforms.pic?.scale).toBeCloseTo(1, 1);
    expect(resized.undo).toBe(start.undo + 1);
    await undo(page);
    expect((await state(page)).transforms.pic?.scale).toBe(0.5);

    // From straight above the centre to 22° clockwise around it, with Shift: 15°.
    const centreNow = await centre(page, '.preview-transform-box');
    const rotate = await centre(page, '.preview-transform-rotate');
    const radius = centreNow.y - rotate.y;
    const angle = (22 * Math.PI) / 180;
    await drag(page, rotate, { x: centreNow.x + radius * Math.sin(angle), y: centreNow.y - radius * Math.cos(angle) }, { shift: true });
    await page.waitForFunction(() => {
      const doc = (window as unknown as { __overlaysLab: { session: { state: { document: { clips: { id: string; transform?: { rotation: number } }[] } } } } })
        .__overlaysLab.session.state.document;
      return (doc.clips.find((entry) => entry.id === 'pic')?.transform?.rotation ?? 0) !== 0;
    });
    expect((await state(page)).transforms.pic?.rotation).toBe(15);
    // The drag's live style comes off as soon as the committed rotation is drawn, so the picture is
    // never turned twice.
    expect(await page.locator('[data-preview-live-clip="pic"]').getAttribute('style')).not.toContain('rotate');
    await page.screenshot({ path: join(shots, 'rotated-box.png') });
    await undo(page);
    expect((await state(page)).transforms.pic?.rotation).toBe(0);
    await page.close();
  });

  it('puts a drag back on Escape and commits nothing', async () => {
    const page = await open();
    await select(page, 'pic');
    const before = await state(page);
    const from = await centre(page, '.preview-transform-box');
    await drag(
      page,
      from,
      { x: from.x + 200, y: from.y + 40 },
      {
        beforeUp: async () => {
          await page.waitForFunction(() => document.body.classList.contains('preview-transform-dragging-move'));
          await page.keyboard.press('Escape');
        },
      },
    );
    const after = await state(page);
    expect(after.undo).toBe(before.undo);
    expect(after.transforms.pic).toEqual(before.transforms.pic);
    expect(await page.evaluate(() => document.body.className)).not.toContain('preview-transform-dragging');
    expect(await page.locator('[data-preview-live-clip="pic"]').getAttribute('style')).not.toContain('translate');
    await page.close();
  });
});

describe('a transform drag when the window loses focus', () => {
  it('commits the drag so far as one undo step, and the later release adds nothing', async () => {
    const page = await open();
    await select(page, 'pic');
    const before = await state(page);
    const from = await centre(page, '.preview-transform-box');
    await drag(
      page,
      from,
      { x: from.x + 30, y: from.y + 20 },
      {
        beforeUp: async () => {
          await page.waitForFunction(() => document.body.classList.contains('preview-transform-dragging-move'));
          await page.evaluate(() => window.dispatchEvent(new Event('blur')));
        },
      },
    );
    const after = await state(page);
    expect(after.undo).toBe(before.undo + 1);
    expect(after.transforms.pic?.xPercent).not.toBe(before.transforms.pic?.xPercent);
    await page.close();
  });
});

describe('the effect region box', () => {
  it('moves its centre and widens from its east handle up to the maximum, in percent of the picture', async () => {
    if (!browser || !server) throw new Error('the lab is not running');
    const page = await browser.context.newPage();
    await page.setViewportSize({ width: 1100, height: 660 });
    const target = {
      clipId: 'pic',
      effectId: 'mosaic',
      effectName: '馬賽克',
      paramLabel: '中心',
      region: { cx: 0, cy: 0, width: 40, height: 30 },
      limits: { minWidth: 5, maxWidth: 60, minHeight: 5, maxHeight: 60 },
      shape: 'ellipse',
    };
    await page.addInitScript(
      ({ doc, region }) => {
        const lab = window as unknown as { __overlaysLabDocument: unknown; __overlaysLabRegion: unknown };
        lab.__overlaysLabDocument = doc;
        lab.__overlaysLabRegion = region;
      },
      { doc: DOC, region: target },
    );
    await page.goto(`${server.origin}/`);
    await page.waitForFunction(() => (window as unknown as { __overlaysLab?: { ready: boolean } }).__overlaysLab?.ready === true);
    await page.evaluate(() => {
      const lab = (window as unknown as { __overlaysLab: { session: { timeline: { context: { setSelection(id: string, ids: string[]): void } } } } }).__overlaysLab;
      lab.session.timeline.context.setSelection('pic', ['pic']);
    });
    await page.waitForSelector('.effect-region-box');
    expect(await page.locator('.preview-transform-overlay').count()).toBe(0);
    const updates = () => page.evaluate(() => (window as unknown as { __overlaysLabRegionUpdates?: unknown[] }).__overlaysLabRegionUpdates ?? []);

    // The half-size picture is 480 × 270 screen pixels: 48 px right and 54 px down move the centre by
    // 10 % and 20 % of it, that is 0.2 right and 0.4 down.
    const middle = await centre(page, '.effect-region-box');
    await drag(page, middle, { x: middle.x + 48, y: middle.y + 54 });
    await page.waitForFunction(() => ((window as unknown as { __overlaysLabRegionUpdates?: unknown[] }).__overlaysLabRegionUpdates ?? []).length > 0);
    expect((await updates()).at(-1)).toEqual({ cx: 0.2, cy: -0.4, width: 40, height: 30 });

    // The east handle dragged far out stops at the maximum width of 60 %, its west edge (40 %) in place.
    const east = await centre(page, '.effect-region-handle-e');
    await drag(page, east, { x: east.x + 200, y: east.y });
    await page.waitForFunction(() => {
      const all = (window as unknown as { __overlaysLabRegionUpdates?: { width: number }[] }).__overlaysLabRegionUpdates ?? [];
      return all.at(-1)?.width === 60;
    });
    expect((await updates()).at(-1)).toEqual({ cx: 0.4, cy: -0.4, width: 60, height: 30 });
    await page.screenshot({ path: join(shots, 'region-box.png') });
    await page.close();
  });
});

describe('the track-matte composite', () => {
  it('cuts a solid colour by the alpha of a title on the track above', async () => {
    const page = await open({
      fps: 30,
      tracks: [{ id: 'v2' }, { id: 'v1' }, { id: 'a1' }],
      assets: [{ id: 'asset_red', type: 'generated', generatedKind: 'image', name: 'red', path: 'generated://red', durationFrames: 150, solidColor: '#d03030' }],
      clips: [
        clip('red', 'v1', 'asset_red', { trackMatte: { sourceClipId: 'words', enabled: true, channel: 'alpha' } }),
        clip('words', 'v2', 'asset_red', { text: '遮罩', textStyle: { fontSize: 400 } }),
      ],
    });
    await page.waitForSelector('.track-matte-preview-layer canvas');
    // The composite is opaque red where the title's glyphs are and clear elsewhere.
    await page.waitForFunction(() => {
      const canvas = document.querySelector<HTMLCanvasElement>('.track-matte-preview-canvas');
      const data = canvas?.getContext('2d')?.getImageData(0, 0, canvas.width, canvas.height).data;
      if (!data) return false;
      let opaque = 0;
      for (let index = 3; index < data.length; index += 4) if (data[index] > 200) opaque += 1;
      return opaque > 100 && opaque < data.length / 4 / 4;
    });
    const corner = await page.evaluate(() => {
      const canvas = document.querySelector<HTMLCanvasElement>('.track-matte-preview-canvas')!;
      return Array.from(canvas.getContext('2d')!.getImageData(2, 2, 1, 1).data);
    });
    expect(corner[3]).toBe(0);
    await page.screenshot({ path: join(shots, 'track-matte.png') });
    await page.close();
  });
});

/** A lifted, crossed curve set: an S on the master, red lifted, alpha untouched. */
const CURVES = {
  channels: {
    rgb: [
      { x: 0, y: 0 },
      { x: 0.25, y: 0.15 },
      { x: 0.75, y: 0.9 },
      { x: 1, y: 1 },
    ],
    r: [
      { x: 0, y: 0.2 },
      { x: 1, y: 1 },
    ],
    g: [],
    b: [
      { x: 0, y: 0 },
      { x: 1, y: 0.6 },
    ],
    a: [],
  },
};

async function openRenderers(): Promise<Page> {
  if (!browser || !server) throw new Error('the lab is not running');
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 740, height: 660 });
  await page.addInitScript((curves) => ((window as unknown as { __overlaysLabCurves: unknown }).__overlaysLabCurves = curves), CURVES);
  await page.goto(`${server.origin}/?renderers`);
  await page.waitForFunction(() => (window as unknown as { __overlaysLab?: { ready: boolean } }).__overlaysLab?.ready === true);
  return page;
}

describe('the curves renderer', () => {
  it('maps every byte on the graphics card as the curves table maps it', async () => {
    const page = await openRenderers();
    // Every byte value once in each channel: 256 pixels whose red, green, blue and alpha run through 0..255.
    const bytes = Array.from({ length: 256 }, (_, value) => [value, 255 - value, (value * 7) % 256, 255]).flat();
    const result = await page.evaluate(
      ({ bytes, curves }) => {
        const lab = (window as unknown as { __overlaysLab: { curvesOnGpu(b: number[], w: number, h: number, c: unknown): number[] | undefined } }).__overlaysLab;
        return lab.curvesOnGpu(bytes, 16, 16, curves);
      },
      { bytes, curves: CURVES },
    );
    expect(result, 'WebGL is available in the browser').toBeDefined();
    const { curvesLookupTable, applyCurvesTable, normalizeCurvesEffect } = await import('../../preview/ui/plan/curves.ts');
    const expected = Uint8Array.from(bytes);
    applyCurvesTable(curvesLookupTable(normalizeCurvesEffect({ ...CURVES, type: 'curves' })!), expected);
    const off = (result ?? []).map((value, index) => Math.abs(value - expected[index]));
    // The table is looked up at texel centres with linear filtering: the same entry, to rounding.
    expect(Math.max(...off)).toBeLessThanOrEqual(1);
    expect(expected.some((value, index) => value !== bytes[index])).toBe(true);
    await page.close();
  });

  it('shows the graded picture over the hidden source in the effect layer', async () => {
    const page = await openRenderers();
    await page.waitForSelector('.lab-graded .curve-preview-canvas.visible');
    expect(await page.locator('.lab-graded .program-video-effect-layer').getAttribute('class')).toContain('has-video-effect');
    expect(await page.locator('.lab-graded img').getAttribute('class')).toContain('curve-preview-source-hidden');
    await page.screenshot({ path: join(shots, 'curves-layer.png') });
    await page.close();
  });
});

describe('the transition layer', () => {
  it('shows the incoming clip parked at its in-point at half opacity under a half black dip', async () => {
    const page = await openRenderers();
    await page.waitForSelector('.lab-transition .transition-preview-layer');
    const look = await page.evaluate(() => {
      const layer = document.querySelector<HTMLElement>('.lab-transition .transition-preview-layer')!;
      const dip = layer.querySelector<HTMLElement>('.transition-preview-dip')!;
      return { layer: layer.style.opacity, dip: dip.style.opacity, colour: getComputedStyle(dip).backgroundColor };
    });
    expect(look).toEqual({ layer: '0.5', dip: '0.5', colour: 'rgb(0, 0, 0)' });
    // The incoming clip's in-point is source frame 30: one second in.
    await page.waitForFunction(() => {
      const video = document.querySelector<HTMLVideoElement>('.lab-transition .transition-preview-video');
      return video !== null && video.readyState >= 1 && Math.abs(video.currentTime - 1) < 0.0001 && video.paused && video.muted;
    });
    await page.screenshot({ path: join(shots, 'transition-layer.png') });
    await page.close();
  });
});

describe('the plug-in effect layer', () => {
  it('draws the frame through the runner over the hidden picture, and names a missing plug-in', async () => {
    const page = await openRenderers();
    await page.waitForSelector('.lab-native-effect .plugin-effect-canvas.visible');
    expect(await page.locator('.lab-native-effect img').getAttribute('class')).toContain('plugin-preview-source-hidden');
    // The left edge of the gradient is black: inverted, it reads white.
    const left = await page.evaluate(() => {
      const canvas = document.querySelector<HTMLCanvasElement>('.lab-native-effect .plugin-effect-canvas')!;
      return Array.from(canvas.getContext('2d')!.getImageData(1, 1, 1, 1).data);
    });
    expect(left.slice(0, 3).every((value) => value > 240)).toBe(true);
    expect(await page.locator('.lab-missing-plugin .plugin-effect-error').textContent()).toBe('缺少外掛：gone.fx');
    expect(await page.locator('.lab-missing-plugin img').getAttribute('class')).not.toContain('plugin-preview-source-hidden');
    await page.screenshot({ path: join(shots, 'plugin-layer.png') });
    await page.close();
  });
});
