import { describe, expect, it } from 'vitest';
import { createTextRenderPage, type RenderRoot } from './textRenderPage.ts';

const root = (): RenderRoot => ({ innerHTML: '', style: { width: '', height: '' } });

const title = (extra: Record<string, unknown> = {}) => ({
  id: 'clip_t',
  assetId: '',
  trackId: 'v2',
  timelineStartFrame: 30,
  sourceInFrame: 0,
  sourceOutFrame: 90,
  label: '標題',
  text: '你好世界',
  textStyle: { fontSize: 100, color: '#ffffff', strokes: [], shadows: [], shadow: { enabled: false } },
  ...extra,
});

const project = (clip: Record<string, unknown>) =>
  JSON.stringify({ type: 'project', project: { fps: 30, styleGuide: { aspectRatio: '16:9', canvasSize: { width: 1920, height: 1080 } }, clips: [clip] } });
const frame = (request: Record<string, unknown>) => JSON.stringify({ type: 'frame', clipId: 'clip_t', frameOffset: 0, width: 1920, height: 1080, ...request });

async function pageWith(clip: Record<string, unknown>) {
  const target = root();
  const page = createTextRenderPage(target, async () => undefined);
  expect(await page.handle(project(clip))).toBe('ok');
  return { page, target };
}

describe('text-render page', () => {
  it('draws a frame again with the text stack as measured, so the glow margin follows the real text size', async () => {
    const glowing = title({
      textStyle: { fontSize: 100, color: '#ffffff', strokes: [], shadows: [], shadow: { enabled: false }, glow: { enabled: true, blur: 40, opacity: 1 } },
    });
    const plain = await pageWith(glowing);
    const estimated = await plain.page.handle(frame({}));
    const target = root();
    const measuredSizes: string[] = [];
    const page = createTextRenderPage(
      target,
      async () => undefined,
      () => {
        measuredSizes.push(target.innerHTML.length > 0 ? 'drawn' : 'empty');
        return new Map([['clip_t', { width: 2000, height: 400 }]]);
      },
    );
    await page.handle(project(glowing));
    const measured = await page.handle(frame({}));
    expect(measuredSizes).toEqual(['drawn']);
    const margins = (markup: string) => /<filter id="tglow-[^"]*"[^>]*x="(-[\d.]+%)"/.exec(markup)?.[1];
    expect(margins(estimated)).toBeDefined();
    expect(margins(measured)).toBeDefined();
    // A wider text than the estimate needs a smaller margin in percent of its width.
    expect(Number.parseFloat(margins(measured)!)).toBeGreaterThan(Number.parseFloat(margins(estimated)!));
  });

  it('answers its errors: no project yet, an unknown request, a missing clip, text that is not JSON', async () => {
    const page = createTextRenderPage(root(), async () => undefined);
    await expect(page.handle(frame({}))).rejects.toThrow('text-render: project not loaded');
    await expect(page.handle('{"type":"paint"}')).rejects.toThrow('unknown request paint');
    await expect(page.handle('{}')).rejects.toThrow('unknown request invalid');
    await expect(page.handle('not json')).rejects.toThrow(SyntaxError);
    await page.handle(project(title()));
    await expect(page.handle(frame({ clipId: 'nope' }))).rejects.toThrow('text-render: clip not found nope');
  });

  it('draws a static card the same way every time, sized and scaled to the request', async () => {
    const { page, target } = await pageWith(title());
    const first = await page.handle(frame({ width: 960, height: 540 }));
    expect(await page.handle(frame({ width: 960, height: 540, frameOffset: 20 }))).toBe(first);
    expect(target.style).toEqual({ width: '960px', height: '540px' });
    expect(first).toContain('font-size: 50px');
    expect(first).toContain('data-text-clip-id="clip_t"');
  });

  it('rounds the frame offset and counts negative offsets as the first frame', async () => {
    const fade = { enabled: true, type: 'fadeIn', duration: 0.5 };
    const { page } = await pageWith(title({ enterAnimation: fade }));
    const at = (offset: number) => page.handle(frame({ frameOffset: offset }));
    expect(await at(-3)).toBe(await at(0));
    expect(await at(2.6)).toBe(await at(3));
    expect(await at(2.6)).not.toBe(await at(2));
  });

  it('hides the characters a typewriter has not reached yet but keeps their place', async () => {
    const typewriter = { enabled: true, type: 'typewriter', duration: 1, easing: 'linear' };
    const { page } = await pageWith(title({ enterAnimation: typewriter }));
    const markup = await page.handle(frame({ frameOffset: 15 }));
    const fill = markup.slice(markup.indexOf('data-layer="fill"'));
    const hidden = [...fill.matchAll(/data-text-offset="(\d)" style="[^"]*visibility: hidden/g)].map((match) => Number(match[1]));
    expect(hidden).toEqual([2, 3]);
    expect(fill).toContain('世');
  });

  it('draws one graphic layer by its parent, or the clip and every enabled layer together', async () => {
    const layers = [
      { id: 'sub', text: '副標' },
      { id: 'off', text: '不畫', enabled: false },
    ];
    const { page } = await pageWith(title({ textGraphicLayers: layers }));
    const one = await page.handle(frame({ clipId: 'clip_t::text-layer::sub', parentId: 'clip_t' }));
    expect(one).toContain('副標');
    expect(one).not.toContain('你好');
    const all = await page.handle(frame({ allLayers: true }));
    expect(all.indexOf('你好')).toBeLessThan(all.indexOf('副標'));
    expect(all).not.toContain('不畫');
  });

  it('draws a card 10 frames into its untrimmed timing', async () => {
    const fade = { enabled: true, type: 'fadeIn', duration: 1 };
    const { page } = await pageWith(title({ enterAnimation: fade, renderUntrimmed: { timelineStartFrame: 20 } }));
    const trimmed = createTextRenderPage(root(), async () => undefined);
    await trimmed.handle(project(title({ enterAnimation: fade })));
    expect(await page.handle(frame({ frameOffset: 0 }))).toBe(await trimmed.handle(frame({ frameOffset: 10 })));
  });

  it('draws a pass per animated chunk, each showing only its chunk', async () => {
    const pop = { enabled: true, type: 'fadeIn', duration: 0.5 };
    const chunks = [
      { id: 'a', startOffset: 0, endOffset: 1, enterAnimation: pop },
      { id: 'b', startOffset: 2, endOffset: 3, enterAnimation: pop },
      { id: 'still', startOffset: 3, endOffset: 4 },
    ];
    const { page } = await pageWith(title({ textChunks: chunks }));
    const markup = await page.handle(frame({ frameOffset: 5 }));
    expect(markup.match(/class="subtitle-perspective-plane"/g)).toHaveLength(3);
    expect(markup).toContain('data-text-chunk-pass="a"');
    expect(markup).toContain('data-text-chunk-pass="b"');
  });

  describe('media fill pictures sent with a frame', () => {
    const picture = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUg==';
    const filled = title({
      textStyle: {
        fontSize: 100,
        color: '#ffffff',
        strokes: [],
        shadows: [{ id: 'drop', enabled: true, color: '#000000', blur: 4, opacity: 1, x: 6, y: 6 }],
        shadow: { enabled: false },
        mediaFill: { enabled: true, assetId: 'asset_pic', matte: { kind: 'text' } },
      },
    });
    const withAssets = JSON.stringify({
      type: 'project',
      project: {
        fps: 30,
        styleGuide: { aspectRatio: '16:9', canvasSize: { width: 1920, height: 1080 } },
        clips: [filled],
        assets: [{ id: 'asset_pic', type: 'image', name: 'pic', path: '/media/pic.png' }],
      },
    });
    const drawn = async (mediaFills?: Record<string, unknown>) => {
      const page = createTextRenderPage(root(), async () => undefined);
      await page.handle(withAssets);
      return page.handle(frame(mediaFills ? { mediaFills } : {}));
    };
    const mediaLayers = (markup: string) => markup.match(/<span data-layer="[^"]*media-fill"[^>]*>/g) ?? [];

    it('draws the picture through the letters, clears the fill, and lets the shadow fall from the picture', async () => {
      const markup = await drawn({ asset_pic: picture });
      const layers = mediaLayers(markup);
      // The layer itself and its copy inside the shadow's cast.
      expect(layers).toHaveLength(2);
      expect(layers[0]).toContain(`background-image: url(&quot;${picture}&quot;)`);
      expect(layers[0]).toMatch(/mask-image: url\(&quot;data:image\/svg\+xml,[^&]*text-cutout/);
      expect(markup).toMatch(
        /class="subtitle-text-cast-group"[^>]*data-cast-layer="ordered-shadow:drop"[^>]*>(?:(?!<\/span><span class="subtitle-text-cast-group").)*data-layer="[^"]*media-fill"/,
      );
      expect(markup).toMatch(/class="subtitle-text-fill selectable-subtitle-text"[^>]*style="[^"]*color: transparent/);
    });

    it.each([
      { name: 'no picture', fills: undefined },
      { name: 'a picture of another asset', fills: { asset_other: picture } },
      { name: 'an address elsewhere', fills: { asset_pic: 'https://example.invalid/pic.png' } },
      { name: 'SVG data', fills: { asset_pic: 'data:image/svg+xml,%3Csvg%3E' } },
      { name: 'PNG data with CSS after it', fills: { asset_pic: `${picture}") ; background: url("https://example.invalid/x` } },
    ])('keeps the letters plain with $name', async ({ fills }) => {
      const markup = await drawn(fills);
      expect(mediaLayers(markup)).toEqual([]);
      expect(markup).not.toContain('example.invalid');
      expect(markup).toMatch(/class="subtitle-text-fill selectable-subtitle-text"[^>]*style="[^"]*color: #ffffff/);
    });
  });
});
