// The effect panels' colour controls in Chromium: a real pointer and real keys on the colour wheel
// and the two-axis pad, checking the pairs they write.
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { BROWSER_SERVICE_TOKEN, launchBrowser, type Browser } from './harness';
import { bundleScene } from './sceneBundle';

let browser: Browser | undefined;
let script = '';

beforeAll(async () => {
  script = await bundleScene('./effectPanelsScene.ts', 'korvelEffectScene');
  browser = await launchBrowser();
}, 120_000);

afterAll(async () => {
  await browser?.close();
});

type Pair = readonly [number, number];
type Scene = {
  korvelEffectScene: {
    mountControls(wheel: Pair, pad: Pair): void;
    mountLutPicker(files: readonly string[], token: string): void;
    mountColourMatch(): void;
    changes: { kind: string; pair: Pair; name?: string }[];
  };
};

async function blankPage(): Promise<Page> {
  const page = await browser!.context.newPage();
  await page.setContent('<!doctype html><html><body style="margin:0"></body></html>');
  await page.addStyleTag({ path: fileURLToPath(new URL('../../preview/ui/plugins/components/effectPlugins.css', import.meta.url)) });
  // The bundled React reads process.env.NODE_ENV, which a blank page lacks.
  await page.addScriptTag({ content: 'globalThis.process = { env: { NODE_ENV: "development" } };' });
  await page.addScriptTag({ content: script });
  return page;
}

async function scene(wheel: Pair, pad: Pair): Promise<Page> {
  const page = await blankPage();
  await page.evaluate(([w, p]) => (globalThis as unknown as Scene).korvelEffectScene.mountControls(w, p), [wheel, pad] as const);
  await page.locator('#pad [role="slider"]').waitFor({ timeout: 10_000 });
  return page;
}

const lastPair = (page: Page, kind: string) =>
  page.evaluate((which) => (globalThis as unknown as Scene).korvelEffectScene.changes.filter((change) => change.kind === which).at(-1)?.pair, kind);

async function centreOf(page: Page, selector: string) {
  const box = (await page.locator(selector).boundingBox())!;
  return { x: box.x + box.width / 2, y: box.y + box.height / 2, half: box.width / 2 };
}

describe('colour pair controls', () => {
  it('a wheel dragged far outside its disc stays on the rim, and a double click returns to the default', async () => {
    const page = await scene([0, 0], [0, 0]);
    const wheel = await centreOf(page, '#wheel [role="slider"]');
    await page.mouse.move(wheel.x, wheel.y);
    await page.mouse.down();
    // Three radii right and four up: the pair [3, 4], scaled back onto the unit circle.
    await page.mouse.move(wheel.x + 3 * wheel.half, wheel.y - 4 * wheel.half, { steps: 5 });
    await page.mouse.up();
    expect(await lastPair(page, 'wheel')).toEqual([0.6, 0.8]);
    expect(await page.locator('#wheel .colour-pair-readout').textContent()).toBe('色相 53° · 強度 100%');
    await page.locator('#wheel [role="slider"]').dblclick();
    expect(await lastPair(page, 'wheel')).toEqual([0, 0]);
    expect(await page.locator('#wheel .colour-pair-readout').textContent()).toBe('不染色');
    await page.close();
  });

  it('a pad stops at −1 and 1 when dragged and when nudged with Shift and the arrows', async () => {
    const page = await scene([0, 0], [0.98, 0]);
    const pad = page.locator('#pad [role="slider"]');
    await pad.focus();
    await page.keyboard.press('Shift+ArrowRight');
    expect(await lastPair(page, 'pad')).toEqual([1, 0]);
    await page.keyboard.press('ArrowUp');
    expect(await lastPair(page, 'pad')).toEqual([1, 0.02]);
    expect(await page.locator('#pad .colour-pair-readout').textContent()).toBe('色溫 +100% · 色調 +2%');
    const centre = await centreOf(page, '#pad [role="slider"]');
    await page.mouse.move(centre.x, centre.y);
    await page.mouse.down();
    expect(await lastPair(page, 'pad')).toEqual([0, 0]);
    await page.mouse.move(centre.x - 5 * centre.half, centre.y + 5 * centre.half, { steps: 4 });
    await page.mouse.up();
    expect(await lastPair(page, 'pad')).toEqual([-1, -1]);
    await page.close();
  });
});

describe('LUT picker', () => {
  it('imports two cubes through the render service and uses the last one', async () => {
    const page = await blankPage();
    const listed = ['film.cube'];
    const imports: unknown[] = [];
    await page.route('http://127.0.0.1:5174/effects/**', async (route) => {
      const request = route.request();
      const headers = { 'Access-Control-Allow-Origin': '*', 'Access-Control-Allow-Headers': '*', 'Access-Control-Allow-Methods': 'GET, POST, OPTIONS' };
      if (request.method() === 'OPTIONS') return route.fulfill({ status: 204, headers });
      expect(await request.headerValue('authorization')).toBe(`Bearer ${BROWSER_SERVICE_TOKEN}`);
      if (new URL(request.url()).pathname === '/effects/luts/import') {
        const body = request.postDataJSON() as { cubePath: string };
        imports.push(body.cubePath);
        const name = body.cubePath.split('/').at(-1)!;
        listed.push(name);
        return route.fulfill({ status: 200, headers, contentType: 'application/json', body: JSON.stringify({ name }) });
      }
      return route.fulfill({ status: 200, headers, contentType: 'application/json', body: JSON.stringify({ luts: listed }) });
    });
    await page.evaluate(([token]) => (globalThis as unknown as Scene).korvelEffectScene.mountLutPicker(['/tmp/a/Warm.cube', '/tmp/b/Cool.CUBE'], token), [
      BROWSER_SERVICE_TOKEN,
    ] as const);
    await page.locator('#lut option', { hasText: 'film' }).waitFor({ state: 'attached', timeout: 10_000 });
    await page.locator('#lut button').click();
    await page.locator('#lut .lut-picker-status').waitFor({ timeout: 10_000 });
    expect(await page.locator('#lut .lut-picker-status').textContent()).toBe('已匯入 2 個 LUT，目前用「Cool.CUBE」');
    expect(imports).toEqual(['/tmp/a/Warm.cube', '/tmp/b/Cool.CUBE']);
    expect(await page.locator('#lut select').inputValue()).toBe('Cool.CUBE');
    expect(await page.locator('#lut option').allTextContents()).toEqual(['不套用', 'film', 'Warm', 'Cool']);
    await page.close();
  });
});

describe('colour match', () => {
  it('aligns a clip to a reference two frames long, sampling each on three frames', async () => {
    const page = await blankPage();
    await page.evaluate(() => (globalThis as unknown as Scene).korvelEffectScene.mountColourMatch());
    const select = page.locator('#match select');
    await select.waitFor({ timeout: 10_000 });
    expect(await select.locator('option').allTextContents()).toEqual(['0:02\u3000黃昏']);
    await page.locator('#match button', { hasText: '對齊基準' }).click();
    await page.locator('#match .colour-match-status', { hasText: '已對齊' }).waitFor({ timeout: 10_000 });
    expect(await page.locator('#match .colour-match-status').textContent()).toBe('已對齊到「黃昏」');
    const frames = await page.evaluate(() =>
      (globalThis as unknown as Scene).korvelEffectScene.changes
        .filter((change) => change.kind === 'frame')
        .map((change) => [change.name, Math.round(change.pair[0] * 30 * 10) / 10]),
    );
    // Frames at 20, 50 and 80 % of each range: the two-frame clip counts as at least one frame long.
    expect(frames).toEqual([
      ['/media/sea.mp4', 12],
      ['/media/sea.mp4', 30],
      ['/media/sea.mp4', 48],
      ['/media/dusk.mp4', 0.4],
      ['/media/dusk.mp4', 1],
      ['/media/dusk.mp4', 1.6],
    ]);
    // The match is written: clearing it is offered now.
    await page.locator('#match button', { hasText: '清除對齊' }).waitFor({ timeout: 10_000 });
    await page.close();
  });
});
