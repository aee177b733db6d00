// One styled caption on a 1080p canvas drawn by the text card renderer in the page: two strokes (one a
// gradient), two shadows, a gradient glow and a halftone texture over a box, beside the same
// caption with its fill alone. Bundled into a browser script that puts `korvelCaptionBench` on the page.
import { normalizeTextStyle } from '../../project/ui/model/text/textStyle.ts';
import { titleStack } from '../../e2e/browser/textPaintScenes.ts';
import { hiddenSvg, toMarkup, waitForTextureImages } from '../../pages/ui/textPaint/index.ts';

export interface CaptionBenchOptions {
  readonly runs: number;
  readonly warmUpRuns: number;
}

interface Timing {
  readonly medianMs: number;
  readonly minMs: number;
  readonly maxMs: number;
}

export interface CaptionBenchResult {
  readonly canvas: string;
  readonly layers: number;
  /** First draw of the styled caption, texture image made from nothing. */
  readonly coldMs: number;
  /** Markup, style and layout of the styled caption, forced synchronously. */
  readonly styled: Timing;
  /** The same up to the next frame the page presents (paint and raster included, frame-paced). */
  readonly styledFrame: Timing;
  readonly plain: Timing;
  readonly plainFrame: Timing;
}

const TEXT = '今天我們一起去看海 Let’s go to the sea';

// Sizes of a caption designed on 3840 × 2160 and drawn on 1920 × 1080.
const STYLED = normalizeTextStyle({
  fontFamily: '"Noto Sans CJK TC", sans-serif',
  fontSize: 72,
  fontWeight: 800,
  color: '#ffffff',
  strokes: [
    { id: 'outer', width: 8, order: 1, color: '#101820' },
    { id: 'inner', width: 3, order: 0, gradient: { enabled: true, colors: ['#ffd23f', '#ff5f6d'], angle: 90 } },
  ],
  shadows: [
    { id: 'soft', color: '#000000', blur: 12, opacity: 0.7, x: 4, y: 8 },
    { id: 'hard', color: '#42d1b6', blur: 0, opacity: 1, x: 5, y: 5, order: 1 },
  ],
  glow: { enabled: true, blur: 24, intensity: 2, opacity: 0.8, colors: ['#fff3b0', '#ff2d95'] },
  texture: { enabled: true, kind: 'halftone', color: '#ffe066', opacity: 0.6, pattern: { dotSpacing: 10, coverage: 40 } },
  backgroundBox: { enabled: true, color: '#0b1d3a', opacity: 0.7, paddingX: 28, paddingY: 12, borderRadius: 16 },
});
const PLAIN = normalizeTextStyle({ ...STYLED, strokes: [], shadows: [], shadow: { enabled: false }, glow: { enabled: false }, texture: undefined });

const nextFrame = () => new Promise<void>((done) => requestAnimationFrame(() => done()));

function stage(): HTMLElement {
  const root = document.createElement('div');
  root.style.cssText = 'position:relative;width:1920px;height:1080px;background:#1c2333;overflow:hidden';
  document.body.append(root);
  return root;
}

async function drawCaption(root: HTMLElement, styled: boolean): Promise<{ syncMs: number; frameMs: number; layers: number }> {
  const started = performance.now();
  const style = styled ? STYLED : PLAIN;
  // The renderer draws the box, the layers and the texture; the caption is set at the bottom of the canvas.
  const { cell, defs } = titleStack(style, TEXT);
  root.innerHTML = `${defs.length ? toMarkup(hiddenSvg(defs)) : ''}<div style="position:absolute;left:50%;top:82%;transform:translate(-50%,-50%)">${toMarkup(cell)}</div>`;
  if (styled && style.texture) await waitForTextureImages();
  root.getBoundingClientRect();
  const syncMs = performance.now() - started;
  await nextFrame();
  return { syncMs, frameMs: performance.now() - started, layers: root.querySelector('.subtitle-text-stack')?.children.length ?? 0 };
}

function timing(values: number[]): Timing {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return {
    medianMs: sorted.length % 2 === 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2,
    minMs: sorted[0],
    maxMs: sorted[sorted.length - 1],
  };
}

export async function runCaptionBench(options: CaptionBenchOptions): Promise<CaptionBenchResult> {
  await document.fonts.load('800 72px "Noto Sans CJK TC"', TEXT);
  const root = stage();
  const cold = await drawCaption(root, true);
  const measure = async (styled: boolean) => {
    for (let run = 0; run < options.warmUpRuns; run += 1) await drawCaption(root, styled);
    const sync: number[] = [];
    const frame: number[] = [];
    for (let run = 0; run < options.runs; run += 1) {
      root.innerHTML = '';
      await nextFrame();
      const result = await drawCaption(root, styled);
      sync.push(result.syncMs);
      frame.push(result.frameMs);
    }
    return { sync: timing(sync), frame: timing(frame) };
  };
  const styled = await measure(true);
  const plain = await measure(false);
  root.remove();
  return { canvas: '1920×1080', layers: cold.layers, coldMs: cold.frameMs, styled: styled.sync, styledFrame: styled.frame, plain: plain.sync, plainFrame: plain.frame };
}
