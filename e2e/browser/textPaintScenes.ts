// Titles drawn by the text card renderer, for the golden pictures of the browser tests and the
// caption benchmark: each title's box (its background box or callout and its stack of layers) is
// taken from the renderer's drawing and set into a scene. Bundled into one script that puts
// `korvelTextPaint` on the page.
import type { Clip } from '../../project/ui/model/clip.ts';
import { normalizeTextStyle, type TextStyle } from '../../project/ui/model/text/textStyle.ts';
import { textCardPass } from '../../pages/ui/textCards/textCardRenderer.ts';
import {
  el,
  hiddenSvg,
  renderProfileBevel,
  patternImageUrl,
  textureLayerStyle,
  toMarkup,
  waitForTextureImages,
  type PaintChild,
  type PaintElement,
} from '../../pages/ui/textPaint/index.ts';

export const SCENES = ['plain', 'stroke', 'shadow', 'glow', 'box', 'callout', 'texture'] as const;
export type SceneName = (typeof SCENES)[number];

const FONT_FAMILY = '"Noto Sans CJK TC", sans-serif';

function nodes(node: PaintChild, out: PaintElement[] = []): PaintElement[] {
  if (typeof node === 'string') return out;
  out.push(node);
  for (const child of node.children ?? []) nodes(child, out);
  return out;
}

/**
 * One title as the renderer draws it on a 1920 × 1080 canvas at full size: its box element (marked
 * "title-cell"), and the filters its layers use.
 */
export function titleStack(style: TextStyle, text: string): { cell: PaintElement; defs: PaintElement[] } {
  const clip = { id: 'scene', assetId: '', trackId: 'v2', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 60, label: 'scene', source: 'user', text } as Clip;
  const card = textCardPass({
    canvasSize: { width: 1920, height: 1080 },
    clip,
    fps: 30,
    playheadFrame: 0,
    previewScale: 1,
    style,
    text,
    gpu: { profileBevel: false, extrusion: false },
  });
  const drawn = nodes(card);
  const box = drawn.find((node) => node.attrs?.class === 'subtitle-preview-box');
  if (!box) throw new Error('the renderer drew no title box');
  return {
    cell: { ...box, attrs: { ...box.attrs, class: 'subtitle-preview-box title-cell' } },
    defs: drawn.filter((node) => node.tag === 'filter'),
  };
}

function base(extra: Record<string, unknown>): TextStyle {
  return normalizeTextStyle({
    fontFamily: FONT_FAMILY,
    fontSize: 64,
    fontWeight: 800,
    color: '#ffffff',
    shadow: { enabled: false },
    backgroundBox: { enabled: false },
    ...extra,
  });
}

const TEXT = '字幕 Title';

function frame(children: readonly PaintChild[], defs: readonly PaintElement[]): PaintElement {
  return el('div', { class: 'scene' }, [...(defs.length ? [hiddenSvg(defs)] : []), ...children], {
    display: 'inline-flex',
    'flex-direction': 'column',
    'align-items': 'center',
    gap: '28px',
    padding: '40px 56px',
    background: '#26324a',
    position: 'relative',
  });
}

function stacked(styles: readonly [TextStyle, string][]): PaintElement {
  const built = styles.map(([style, text]) => titleStack(style, text));
  return frame(
    built.map((entry) => entry.cell),
    built.flatMap((entry) => entry.defs),
  );
}

/** Filters de-duplicated by id, as the page defines them once. */
function uniqueDefs(scene: PaintElement): PaintElement {
  const seen = new Set<string>();
  const visit = (node: PaintChild): PaintChild | undefined => {
    if (typeof node === 'string') return node;
    if (node.tag === 'filter') {
      const id = String(node.attrs?.id);
      if (seen.has(id)) return undefined;
      seen.add(id);
    }
    return { ...node, children: (node.children ?? []).map(visit).filter((child): child is PaintChild => child !== undefined) };
  };
  return visit(scene) as PaintElement;
}

const TEXTURES = {
  dots: { enabled: true, kind: 'halftone', color: '#e6394a', opacity: 1, pattern: { dotSpacing: 14, coverage: 45, angle: 15 } },
  stripes: { enabled: true, kind: 'stripes', color: '#2a6df4', opacity: 0.9, width: 8, gap: 10, softness: 20, angle: 120 },
} as const;

function sceneElement(name: SceneName): PaintElement {
  switch (name) {
    case 'plain':
      return stacked([[base({}), TEXT]]);
    case 'stroke':
      return stacked([
        [
          base({
            strokes: [
              { id: 'outer', width: 7, order: 1, color: '#14213d' },
              { id: 'inner', width: 3, order: 0, gradient: { enabled: true, colors: ['#ff5f6d', '#ffc371'], angle: 90 } },
            ],
          }),
          TEXT,
        ],
      ]);
    case 'shadow': {
      const shadows = [
        { id: 'soft', color: '#000000', blur: 10, opacity: 0.8, x: 5, y: 8 },
        { id: 'pop', color: '#ff3366', blur: 0, opacity: 1, x: -4, y: -4, order: 1 },
      ];
      return uniqueDefs(
        stacked([
          [base({ shadows }), '陰影效果'],
          [base({ shadows }), 'Drop'],
        ]),
      );
    }
    case 'glow':
      return stacked([[base({ color: '#fff8e0', glow: { enabled: true, blur: 30, intensity: 4, opacity: 1, colors: ['#ffe066', '#ff2d95'] } }), TEXT]]);
    case 'box':
      return stacked([
        [
          base({
            backgroundBox: { enabled: true, color: '#0b1d3a', opacity: 0.85, borderRadius: 18, paddingX: 28, paddingY: 10, borderWidth: 3, borderColor: '#45d2b6' },
          }),
          TEXT,
        ],
      ]);
    case 'callout':
      return stacked([
        [
          base({
            color: '#1a1a2e',
            fontSize: 56,
            backgroundBox: { enabled: true, color: '#fffdf5', opacity: 1, borderRadius: 24, paddingX: 30, paddingY: 14, borderWidth: 4, borderColor: '#1a1a2e' },
            callout: { enabled: true, shape: 'speech', direction: 'bottom', position: 30, width: 46, height: 38, frame: { cornerRadius: 30 } },
          }),
          TEXT,
        ],
      ]);
    case 'texture':
      return stacked([
        [base({ color: '#ffffff', texture: TEXTURES.dots }), '網點 Dots'],
        [base({ color: '#ffe9a8', texture: TEXTURES.stripes }), '條紋 Stripes'],
      ]);
  }
}

/** Draws a scene into the element and resolves once fonts and texture images are ready. */
export async function renderScene(name: SceneName, root: HTMLElement): Promise<void> {
  root.innerHTML = toMarkup(sceneElement(name));
  await document.fonts.ready;
  if (name === 'texture') await waitForTextureImages();
}

/** Markup of a scene, for checks that need no page. */
export function sceneMarkup(name: SceneName): string {
  return toMarkup(sceneElement(name));
}

/**
 * A rounded box bevelled with a linear profile under a light from the left: the output canvas is
 * added to the page, and the pixels at a few points are answered (RGBA, premultiplied).
 */
export function profileBevelProbe(root: HTMLElement): { supported: boolean; samples: Record<string, number[]> } {
  const mask = document.createElement('canvas');
  mask.width = 160;
  mask.height = 100;
  const context = mask.getContext('2d')!;
  context.fillStyle = '#000';
  context.beginPath();
  context.roundRect(20, 20, 120, 60, 12);
  context.fill();
  const output = document.createElement('canvas');
  const params = {
    profile: Array.from({ length: 65 }, (_, i) => i / 64),
    invert: false,
    strength: 1,
    azimuth: 180,
    elevation: 35,
    highlight: [1, 1, 1] as const,
    shade: [0, 0, 0] as const,
    highlightOpacity: 1,
    shadeOpacity: 1,
    shininess: 24,
    specular: 0.6,
  };
  const supported = renderProfileBevel(mask, params, 14, 1.5, output);
  root.innerHTML = '';
  output.style.cssText = 'background:#7a8699;width:320px;height:200px;image-rendering:pixelated';
  root.append(output);
  const read = (x: number, y: number) => [...output.getContext('2d')!.getImageData(x, y, 1, 1).data];
  return { supported, samples: { left: read(24, 50), right: read(135, 50), centre: read(80, 50), outside: read(5, 5) } };
}

/** The background image each character of a text gets from a per-character pattern texture. */
export function perCharTextureImages(text: string): (string | undefined)[] {
  const texture = normalizeTextStyle({ texture: { kind: 'memphis', flow: 'perChar', pattern: { coverage: 80 } } }).texture;
  const layer = textureLayerStyle(texture, { fontPx: 48, lineHeight: 1.2 });
  return Array.from(text).map((char) => layer.charStyle(char)?.['background-image'] as string | undefined);
}

const api = { SCENES, renderScene, sceneMarkup, patternImageUrl, profileBevelProbe, perCharTextureImages };
(globalThis as { korvelTextPaint?: typeof api }).korvelTextPaint = api;
