// Title cards drawn frame after frame in a page, each frame a little larger so every drawing is
// made anew: a profile bevel and a perspective 3D side, each by its GPU pass and by its SVG or CSS
// stand-in. A frame counts from the new markup to the second animation frame after it (painted).
import type { Clip } from '../../project/ui/model/clip.ts';
import { finishCardLayout } from '../../pages/ui/textCards/cardCanvases.ts';
import { textOverlayElement, type GpuPaths } from '../../pages/ui/textCards/textCardRenderer.ts';
import { isGpuExtrusionSupported } from '../../pages/ui/textPaint/gpuExtrusion.ts';
import { toMarkup } from '../../pages/ui/textPaint/markup.ts';
import { isProfileBevelSupported } from '../../pages/ui/textPaint/profileBevel.ts';

export interface GpuTextOptions {
  readonly frames: number;
  readonly warmUpFrames: number;
}

export interface GpuTextCase {
  readonly name: string;
  readonly framesPerSecond: number;
  readonly medianMs: number;
  /** How many GPU drawings the frames made (0 for the stand-ins). */
  readonly gpuDrawings: number;
}

export interface GpuTextResult {
  readonly renderer: string;
  readonly cases: readonly GpuTextCase[];
  readonly problems: readonly string[];
}

const BASE_STYLE = { fontSize: 220, fontWeight: '900', color: '#FFD758', yPercent: 50, strokes: [], shadows: [], shadow: { enabled: false } };

const CASES: readonly { name: string; gpu: GpuPaths; style: Record<string, unknown>; advancedText?: Record<string, unknown> }[] = [
  { name: 'profile bevel, GPU', gpu: { profileBevel: true, extrusion: false }, style: { bevel: { enabled: true, engine: 'profile', width: 10, depth: 4 } } },
  { name: 'bevel, SVG filter', gpu: { profileBevel: false, extrusion: false }, style: { bevel: { enabled: true, engine: 'profile', width: 10, depth: 4 } } },
  {
    name: 'perspective side, GPU',
    gpu: { profileBevel: false, extrusion: true },
    style: {},
    advancedText: { extrusionEnabled: true, extrusionMode: 'perspective', extrusionPerspectiveDepth: 600, extrusionVanishY: 20, extrusionColor: '#3B1D00' },
  },
  {
    name: 'perspective side, CSS copies',
    gpu: { profileBevel: false, extrusion: false },
    style: {},
    advancedText: { extrusionEnabled: true, extrusionMode: 'perspective', extrusionPerspectiveDepth: 600, extrusionVanishY: 20, extrusionColor: '#3B1D00' },
  },
];

const painted = () => new Promise<void>((done) => requestAnimationFrame(() => requestAnimationFrame(() => done())));

function webglRenderer(): string {
  const gl = document.createElement('canvas').getContext('webgl2');
  if (!gl) return 'no WebGL 2';
  const info = gl.getExtension('WEBGL_debug_renderer_info');
  return String(info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : gl.getParameter(gl.RENDERER));
}

export async function runGpuTextBench(options: GpuTextOptions): Promise<GpuTextResult> {
  const problems: string[] = [];
  if (!isProfileBevelSupported()) problems.push('the profile bevel has no GPU path in this page');
  if (!isGpuExtrusionSupported()) problems.push('the perspective side has no GPU path in this page');
  const root = document.createElement('div');
  root.style.cssText = 'position: relative; width: 1920px; height: 1080px; overflow: hidden';
  document.body.append(root);
  await document.fonts.ready;
  const cases: GpuTextCase[] = [];
  for (const entry of CASES) {
    const times: number[] = [];
    let gpuDrawings = 0;
    for (let frame = 0; frame < options.warmUpFrames + options.frames; frame += 1) {
      const clip = {
        id: 'bench',
        assetId: '',
        trackId: 'v2',
        timelineStartFrame: 0,
        sourceInFrame: 0,
        sourceOutFrame: 600,
        label: 'b',
        text: '浮雕立體',
        advancedText: entry.advancedText,
      } as unknown as Clip;
      const start = performance.now();
      root.innerHTML = toMarkup(
        textOverlayElement({
          canvasSize: { width: 1920, height: 1080 },
          clip,
          fps: 30,
          playheadFrame: frame,
          previewScale: 1,
          style: entry.style ? { ...BASE_STYLE, ...entry.style } : BASE_STYLE,
          text: '浮雕立體',
          transform: { scale: 1 + frame * 0.002 },
          gpu: entry.gpu,
        }),
      );
      finishCardLayout(root);
      await painted();
      if (frame >= options.warmUpFrames) {
        times.push(performance.now() - start);
        gpuDrawings += root.querySelectorAll('canvas[data-drawn]').length;
      }
    }
    times.sort((a, b) => a - b);
    const total = times.reduce((sum, time) => sum + time, 0);
    cases.push({ name: entry.name, framesPerSecond: (times.length * 1000) / total, medianMs: times[Math.floor(times.length / 2)], gpuDrawings });
  }
  root.remove();
  return { renderer: webglRenderer(), cases, problems };
}
