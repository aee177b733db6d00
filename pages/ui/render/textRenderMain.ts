// Entry of the text-render page: draws cards for a host that photographs them (glyphhost).
import { finishCardLayout, measureTextStacks } from '../textCards/cardCanvases.ts';
import { waitForGrainImages, waitForTextureImages } from '../textPaint/textureImages.ts';
import { createTextRenderPage } from './textRenderPage.ts';

// An off-screen view may get animation frames only now and then: whichever comes first, the next
// animation frame or a frame's time, counts as the next frame.
const nextFrame = () =>
  new Promise<void>((resolve) => {
    const timer = setTimeout(resolve, 16);
    requestAnimationFrame(() => {
      clearTimeout(timer);
      resolve();
    });
  });

/** The longest a card waits for its layout to stop changing, in animation frames. */
const MAX_SETTLE_FRAMES = 30;

/**
 * Fonts and generated images first; then the layout must stay the same for two frames running,
 * so layers sized after layout (glow margins, texture layers) are in place before the snapshot.
 */
async function settle(root: HTMLElement): Promise<void> {
  await document.fonts.ready;
  await Promise.all([waitForTextureImages(), waitForGrainImages()]);
  finishCardLayout(root);
  const shape = () =>
    [...root.querySelectorAll<HTMLElement>('.subtitle-text-stack')]
      .map((stack) => {
        const box = stack.getBoundingClientRect();
        return `${box.x},${box.y},${box.width},${box.height}`;
      })
      .join('|') + `#${root.innerHTML.length}`;
  let last = shape();
  let unchanged = 0;
  for (let frame = 0; frame < MAX_SETTLE_FRAMES && unchanged < 2; frame += 1) {
    await nextFrame();
    // Drawings made from the laid-out glyphs (perspective sides, GPU bevel and extrusion) follow the layout.
    finishCardLayout(root);
    const now = shape();
    unchanged = now === last ? unchanged + 1 : 0;
    last = now;
  }
}

const root = document.getElementById('text-render-root')!;
const page = createTextRenderPage(
  root,
  () => settle(root),
  () => measureTextStacks(root),
);
(window as { __korvelTextRender?: typeof page }).__korvelTextRender = page;
document.documentElement.dataset.textRenderReady = '1';
