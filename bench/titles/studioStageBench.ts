// Playback of a Text Studio stage: a three-layer animated title card (the main text and two graphic
// layers, one with motion of its own) drawn frame after frame on a 1080p canvas by the text card
// renderer, as the stage draws it while playing. Each frame is the card's markup at that timeline
// frame (style and transform at the frame, enter and loop motion running), laid out and painted,
// one frame every animation frame.
import type { Clip } from '../../project/ui/model/clip.ts';
import { normalizeTextStyle } from '../../project/ui/model/text/textStyle.ts';
import { clipTransformAt, textStyleAt } from '../../pages/ui/clipState/index.ts';
import { finishCardLayout } from '../../pages/ui/textCards/cardCanvases.ts';
import { addGraphicLayer, expandGraphicLayers, updateGraphicLayer } from '../../pages/ui/textCards/graphicLayers.ts';
import { textOverlayElement } from '../../pages/ui/textCards/textCardRenderer.ts';
import { toMarkup } from '../../pages/ui/textPaint/markup.ts';
import { mountStudioStage } from './studioStageComponent.ts';

export interface StudioStageOptions {
  readonly frames: number;
  readonly warmUpFrames: number;
  /**
   * "stage": the studio's stage component; "renderer": the card renderer's markup set by hand;
   * "none": the playback loop drawing nothing, the display rate's own cap in this page.
   */
  readonly drawing: 'renderer' | 'stage' | 'none';
}

export interface StudioStageResult {
  /** Milliseconds between two played frames, one entry per timed frame. */
  readonly frameMs: readonly number[];
  /** Milliseconds of drawing the frame and laying it out (no paint), one entry per timed frame. */
  readonly layoutMs: readonly number[];
  readonly layers: number;
  readonly problems: readonly string[];
}

const FPS = 30;
const CANVAS = { width: 1920, height: 1080 } as const;
/** The frames played: the enter motion (first second) and then the loops, over and over. */
const PLAYED_FRAMES = 120;
/** Every how many frames the drawing is compared with the last compared one. */
const SAMPLE_EVERY = 7;

/** The card: an outlined, shadowed main text entering per character and floating, and two layers. */
export function benchCard(): Clip {
  const base = {
    id: 'studio-bench',
    assetId: '',
    trackId: 'v2',
    source: 'user',
    label: '字卡',
    text: '柯維迅裁字卡工作室',
    timelineStartFrame: 0,
    sourceInFrame: 0,
    sourceOutFrame: 600,
    textStyle: normalizeTextStyle({
      fontSize: 150,
      fontWeight: '900',
      color: '#FFD758',
      yPercent: 46,
      strokes: [{ id: 'stroke_1', enabled: true, color: '#1a1a1a', width: 10, opacity: 1, order: 0 }],
      shadow: { enabled: true, color: '#000000', blur: 12, opacity: 0.5, x: 0, y: 6 },
    }),
    enterAnimation: { enabled: true, type: 'popIn', duration: 0.6, unit: 'char', stagger: 0.04 },
    loopAnimation: { enabled: true, type: 'float', duration: 1.6, intensity: 60 },
  } as unknown as Clip;
  const withLayers = addGraphicLayer(addGraphicLayer(base));
  const [first, second] = layerIdsOf(withLayers);
  const independent = updateGraphicLayer(withLayers, first, {
    text: '第二層 · 自己的動作',
    motionMode: 'independent',
    enterAnimation: { enabled: true, type: 'slideInUp', duration: 0.5, delay: 0.3 },
    loopAnimation: { enabled: true, type: 'pulse', duration: 1.2, intensity: 50 },
  });
  return updateGraphicLayer(independent, second, { text: '第三層 · 跟著主文字' });
}

function layerIdsOf(clip: Clip): readonly string[] {
  const layers = (clip as unknown as { textGraphicLayers?: readonly { id: string }[] }).textGraphicLayers ?? [];
  return layers.map((layer) => layer.id);
}

const layerText = (layer: Clip): string => (typeof layer.text === 'string' ? layer.text : layer.label);

/** The card's markup at one timeline frame. */
export function stageMarkup(layers: readonly Clip[], frame: number): string {
  return layers
    .map((layer) =>
      toMarkup(
        textOverlayElement({
          canvasSize: CANVAS,
          clip: layer,
          fps: FPS,
          playheadFrame: frame,
          previewScale: 1,
          style: textStyleAt(layer, frame),
          text: layerText(layer),
          transform: clipTransformAt(layer, frame, { fps: FPS }),
        }),
      ),
    )
    .join('');
}

/** The card renderer's markup of the layers set into a 1080p host by hand, laid out after each frame. */
function rendererHost(layers: readonly Clip[]) {
  const root = document.createElement('div');
  root.style.cssText = `position: relative; width: ${CANVAS.width}px; height: ${CANVAS.height}px; overflow: hidden; background: #202020`;
  document.body.append(root);
  return {
    draw(frame: number): number {
      const start = performance.now();
      root.innerHTML = stageMarkup(layers, frame);
      finishCardLayout(root);
      void root.getBoundingClientRect().width;
      return performance.now() - start;
    },
    snapshot: () => root.innerHTML,
    text: () => root.textContent ?? '',
    remove: () => root.remove(),
  };
}

/** A host that draws nothing: what the loop costs by itself. */
function emptyHost() {
  return { draw: () => 0, snapshot: () => '', text: () => '', remove: () => undefined };
}

/**
 * Plays the card as the stage's playback loop does: every animation frame draws the next timeline
 * frame. A frame's time is the gap between two animation-frame callbacks, so it covers the drawing,
 * the layout and the paint the browser made before calling back (the display's rate caps it).
 */
export async function runStudioStageBench(options: StudioStageOptions): Promise<StudioStageResult> {
  const problems: string[] = [];
  const card = benchCard();
  const layers = expandGraphicLayers(card);
  if (layers.length !== 3) problems.push(`the card has ${layers.length} layers, not 3`);
  const host = options.drawing === 'stage' ? mountStudioStage(card, CANVAS, FPS) : options.drawing === 'renderer' ? rendererHost(layers) : emptyHost();
  await document.fonts.ready;
  const frameMs: number[] = [];
  const layoutMs: number[] = [];
  let lastMarkup = '';
  let repeats = 0;
  const total = options.warmUpFrames + options.frames;
  await new Promise<void>((done) => {
    let index = 0;
    let previous = 0;
    const step = (now: number) => {
      if (index > options.warmUpFrames) frameMs.push(now - previous);
      previous = now;
      if (index === total) {
        done();
        return;
      }
      const drawMs = host.draw(index % PLAYED_FRAMES);
      if (index >= options.warmUpFrames) layoutMs.push(drawMs);
      // Every few frames the drawing must have changed, or the card is not playing.
      if (index % SAMPLE_EVERY === 0) {
        const markup = host.snapshot();
        if (index >= options.warmUpFrames && options.drawing !== 'none' && markup === lastMarkup) repeats += 1;
        lastMarkup = markup;
      }
      index += 1;
      requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
  });
  const shown = host.text().replace(/\s+/g, '');
  for (const layer of options.drawing === 'none' ? [] : layers) {
    const text = layerText(layer).replace(/\s+/g, '');
    if (!shown.includes(text)) problems.push(`the drawing does not show "${text}"`);
  }
  if (repeats > 0) problems.push(`${repeats} sampled frames drew what the sample before drew: the card is not animating`);
  host.remove();
  return { frameMs, layoutMs, layers: layers.length, problems };
}
