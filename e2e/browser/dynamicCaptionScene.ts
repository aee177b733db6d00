// A dynamic caption drawn into the page for the browser test by the text card renderer, as the
// monitor and the text-render page draw it: the clip carries the caption, and the renderer lays it
// out, places it and paints the karaoke character styles at the given frame (the colour sweep on the
// fill only). The layout it is measured against is answered with it. Bundled into a script that puts
// `korvelCaptionScene` on the page.
import type { Clip } from '../../project/ui/model/clip.ts';
import { layoutCaption, measureTextBox, type TextBoxLayout } from '../../pages/ui/textLayout/index.ts';
import { textOverlayElement } from '../../pages/ui/textCards/textCardRenderer.ts';
import { toMarkup } from '../../pages/ui/textPaint/index.ts';
import { normalizeTextStyle } from '../../project/ui/model/text/textStyle.ts';

export interface CaptionSceneOptions {
  readonly width: number;
  readonly height: number;
  readonly text: string;
  readonly style: { readonly [key: string]: unknown };
  readonly caption: unknown;
  readonly frame: number;
  readonly durationFrames: number;
}

export interface CaptionScene {
  readonly box: TextBoxLayout;
  readonly yPercent: number;
}

/** Draws the scene into the element with id "scene", replacing what was there. */
export function drawCaptionScene(options: CaptionSceneOptions): CaptionScene {
  const { width, height, text, caption, frame, durationFrames } = options;
  const style = normalizeTextStyle(options.style);
  const canvas = { width, height };
  const clip = {
    id: 'caption',
    assetId: '',
    trackId: 'v2',
    timelineStartFrame: 0,
    sourceInFrame: 0,
    sourceOutFrame: durationFrames,
    label: 'caption',
    source: 'user',
    text,
    textStyle: options.style,
    dynamicCaption: caption,
  } as unknown as Clip;
  const card = textOverlayElement({ canvasSize: canvas, clip, fps: 30, playheadFrame: frame, previewScale: 1, style: options.style, text });
  const scene = document.getElementById('scene') ?? document.body.appendChild(Object.assign(document.createElement('div'), { id: 'scene' }));
  Object.assign(scene.style, {
    position: 'relative',
    width: `${width}px`,
    height: `${height}px`,
    overflow: 'hidden',
    background: 'linear-gradient(160deg, #1d3b5a 0%, #3c2a4d 100%)',
  });
  scene.innerHTML = toMarkup(card);
  return { box: measureTextBox(style, { canvas, text }), yPercent: layoutCaption({ canvasSize: canvas, style, text }).yPercent };
}
