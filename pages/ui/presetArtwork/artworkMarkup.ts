// What a preset card draws: the preset put on a stand-in title and drawn by the text card renderer,
// still (no enter, loop or exit, no caption highlight) at one frame. A preset with a recipe is drawn
// as its recipe lays it out on its design canvas; any other preset draws its sample text in its style,
// centred on a canvas made to fit that text, so a small card stays legible.
import type { Clip } from '../../../project/ui/model/clip.ts';
import { isRecord } from '../../../project/ui/model/records.ts';
import { normalizeTextStyle } from '../../../project/ui/model/text/textStyle.ts';
import { clipTransformAt, textStyleAt } from '../clipState/index.ts';
import { expandGraphicLayers } from '../textCards/graphicLayers.ts';
import { applyRecipePreset } from '../textCards/recipeApply.ts';
import { isValidRecipe } from '../textCards/styleRecipes.ts';
import { textOverlayElement } from '../textCards/textCardRenderer.ts';
import type { CanvasSize } from '../textLayout/index.ts';
import { toMarkup } from '../textPaint/markup.ts';

/** The parts of a text style preset its artwork reads. */
export interface ArtworkPreset {
  readonly presetId: string;
  readonly presetName: string;
  readonly style?: unknown;
  readonly advancedText?: unknown;
  readonly designCanvas?: { readonly width?: number; readonly height?: number };
  readonly recipe?: unknown;
  readonly preview?: { readonly sampleText?: string };
}

/** The box a card measures before its first layout. */
export const ARTWORK_BOX = { width: 112, height: 62 } as const;

/** The frame and rate the artwork is drawn at. */
export const ARTWORK_FRAME = 60;
const ARTWORK_FPS = 30;
const SOURCE_FRAMES = 240;
const DEFAULT_DESIGN: CanvasSize = { width: 3840, height: 2160 };

/** The canvas, scaled into the box and centred there. */
export interface ArtworkPlacement {
  readonly canvas: CanvasSize;
  readonly scale: number;
  readonly left: number;
  readonly top: number;
  readonly width: number;
  readonly height: number;
}

export function hasDrawableRecipe(preset: ArtworkPreset): boolean {
  return preset.recipe !== undefined && isValidRecipe(preset.recipe);
}

/** The sample text a card shows: the preview's sample, else the preset's name. */
export function artworkText(preset: ArtworkPreset): string {
  const sample = typeof preset.preview?.sampleText === 'string' ? preset.preview.sampleText.trim() : '';
  return sample !== '' ? sample : preset.presetName;
}

function positive(value: unknown): number | undefined {
  return typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : undefined;
}

/** The preset's design canvas, 3840 × 2160 when it names none. */
export function designCanvasOf(preset: ArtworkPreset): CanvasSize {
  const width = positive(preset.designCanvas?.width);
  const height = positive(preset.designCanvas?.height);
  return width && height ? { width, height } : DEFAULT_DESIGN;
}

/** The canvas letterboxed into the box: as large as fits, centred. */
export function letterbox(canvas: CanvasSize, box: { readonly width: number; readonly height: number }): ArtworkPlacement {
  const boxWidth = Math.max(1, box.width);
  const boxHeight = Math.max(1, box.height);
  const scale = Math.min(boxWidth / canvas.width, boxHeight / canvas.height);
  const width = canvas.width * scale;
  const height = canvas.height * scale;
  return { canvas, scale, width, height, left: (boxWidth - width) / 2, top: (boxHeight - height) / 2 };
}

/** The title a card puts the preset on: the preset's own id and name, its sample text, eight seconds long. */
export function artworkClip(preset: ArtworkPreset): Clip {
  const text = artworkText(preset);
  return {
    id: preset.presetId,
    assetId: '',
    trackId: 'v1',
    source: 'user',
    label: preset.presetName,
    text,
    timelineStartFrame: 0,
    sourceInFrame: 0,
    sourceOutFrame: SOURCE_FRAMES,
  };
}

const switchedOff = (value: unknown) => (isRecord(value) ? { ...value, enabled: false } : value);

/** The layer held still: its enter, loop and exit switched off and its caption highlight off. */
function still(layer: Clip): Clip {
  const next: Record<string, unknown> = { ...layer };
  for (const key of ['enterAnimation', 'loopAnimation', 'exitAnimation'] as const) if (next[key] !== undefined) next[key] = switchedOff(next[key]);
  if (isRecord(next.dynamicCaption)) next.dynamicCaption = { ...next.dynamicCaption, mode: 'off' };
  return next as unknown as Clip;
}

/** The recipe applied whole to the stand-in title on the design canvas, and its graphic layers, held still. */
export function recipeArtworkLayers(preset: ArtworkPreset): readonly Clip[] {
  const canvas = designCanvasOf(preset);
  const applied = applyRecipePreset(preset, artworkClip(preset), canvas, ARTWORK_FPS, 'whole');
  return expandGraphicLayers(still(applied)).map(still);
}

const layerText = (layer: Clip): string => (typeof layer.text === 'string' ? layer.text : layer.label);

/** The markup of the layers on the canvas at the placement's scale, at the artwork frame. */
export function layersMarkup(layers: readonly Clip[], placement: ArtworkPlacement): string {
  return layers
    .map((layer) =>
      toMarkup(
        textOverlayElement({
          canvasSize: placement.canvas,
          clip: layer,
          fps: ARTWORK_FPS,
          playheadFrame: ARTWORK_FRAME,
          previewScale: placement.scale,
          style: textStyleAt(layer, ARTWORK_FRAME),
          text: layerText(layer),
          transform: clipTransformAt(layer, ARTWORK_FRAME, { fps: ARTWORK_FPS }),
        }),
      ),
    )
    .join('');
}

/** How much of the canvas height the sample's line takes in a style preview. */
const LINE_SHARE = 0.42;

/**
 * A text in a style, drawn on a canvas made for it: tall enough that the line takes a good part of the
 * box, wide enough for the whole line at the box's shape; the text is centred on it.
 */
export function stylePreviewLayers(
  text: string,
  style: unknown,
  advancedText: unknown,
  box: { readonly width: number; readonly height: number },
): { readonly layers: readonly Clip[]; readonly canvas: CanvasSize } {
  const normal = normalizeTextStyle(style);
  const size = Math.max(1, normal.fontSize);
  const aspect = Math.max(0.2, box.width / Math.max(1, box.height));
  const outline = Math.max(0, ...normal.strokes.filter((stroke) => stroke.enabled).map((stroke) => stroke.width));
  const lineWidth = Math.max(1, [...text].length) * (size + Math.max(0, normal.letterSpacing)) + outline * 2;
  const height = Math.max(size / LINE_SHARE, (lineWidth * 1.12) / aspect);
  const canvas = { width: Math.round(height * aspect), height: Math.round(height) };
  const clip: Clip = {
    id: 'style-preview',
    assetId: '',
    trackId: 'v1',
    source: 'user',
    label: text,
    text,
    timelineStartFrame: 0,
    sourceInFrame: 0,
    sourceOutFrame: SOURCE_FRAMES,
    textStyle: { ...normal, xPercent: 50, yPercent: 50, widthPercent: 100 },
    ...(advancedText !== undefined ? { advancedText } : {}),
  } as Clip;
  return { layers: [clip], canvas };
}
