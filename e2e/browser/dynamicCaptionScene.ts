// A dynamic caption drawn into the page for the browser test: the caption laid out and measured
// with the page's own text metrics, then drawn as a stroke layer under a fill layer, one element per
// character, with the karaoke character styles (colour on the fill only) at the given frame.
// Bundled into a script that puts `korvelCaptionScene` on the page.
import { karaokeCharStyle, type CharCss } from '../../pages/ui/dynamicCaptions/index.ts';
import { layoutCaption, measureTextBox, type TextBoxLayout } from '../../pages/ui/textLayout/index.ts';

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

const kebab = (key: string): string => key.replace(/[A-Z]/g, (letter) => `-${letter.toLowerCase()}`);

function applyCss(element: HTMLElement, css: CharCss): void {
  for (const [key, value] of Object.entries(css)) if (value !== undefined) element.style.setProperty(kebab(key), String(value));
}

function layer(text: string, breaks: ReadonlySet<number>, paint: ((offset: number, character: string) => CharCss) | undefined, className: string): HTMLElement {
  const element = document.createElement('div');
  element.className = className;
  element.style.gridArea = '1 / 1';
  let offset = 0;
  for (const character of text) {
    if (breaks.has(offset) || character === '\n') element.append(document.createElement('br'));
    if (character !== '\n') {
      const span = document.createElement('span');
      span.textContent = character;
      span.dataset.offset = String(offset);
      if (paint) applyCss(span, paint(offset, character));
      element.append(span);
    }
    offset += character.length;
  }
  return element;
}

/** Draws the scene into the element with id "scene", replacing what was there. */
export function drawCaptionScene(options: CaptionSceneOptions): CaptionScene {
  const { width, height, text, style, caption, frame, durationFrames } = options;
  const canvas = { width, height };
  const box = measureTextBox(style, { canvas, text });
  const layout = layoutCaption({ canvasSize: canvas, style, text });
  const scene = document.getElementById('scene') ?? document.body.appendChild(Object.assign(document.createElement('div'), { id: 'scene' }));
  scene.replaceChildren();
  Object.assign(scene.style, {
    position: 'relative',
    width: `${width}px`,
    height: `${height}px`,
    overflow: 'hidden',
    background: 'linear-gradient(160deg, #1d3b5a 0%, #3c2a4d 100%)',
  });

  const block = document.createElement('div');
  block.className = 'caption-block';
  Object.assign(block.style, {
    position: 'absolute',
    left: `${box.xPercent}%`,
    top: `${layout.yPercent}%`,
    width: `${box.width}px`,
    transform: 'translate(-50%, -50%)',
    display: 'grid',
    textAlign: 'center',
    fontFamily: String(style.fontFamily),
    fontSize: `${Number(style.fontSize)}px`,
    fontWeight: String(style.fontWeight),
    lineHeight: String(style.lineHeight),
    whiteSpace: 'pre',
  });
  const breaks = new Set(box.breakOffsets);
  const colour = karaokeCharStyle(text, caption, frame, durationFrames, true);
  const plain = karaokeCharStyle(text, caption, frame, durationFrames, false);
  const stroke = layer(text, breaks, plain && ((offset, character) => plain(offset, character, {})), 'caption-stroke');
  Object.assign(stroke.style, { color: '#000000', webkitTextStroke: '10px #000000' });
  const fill = layer(text, breaks, colour && ((offset, character) => colour(offset, character, { color: '#FFFFFF' })), 'caption-fill');
  fill.style.color = '#FFFFFF';
  block.append(stroke, fill);
  scene.append(block);
  return { box, yPercent: layout.yPercent };
}
