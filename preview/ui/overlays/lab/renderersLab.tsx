// The renderers' part of the lab: a picture in the effect layer with a clip's curves, and the
// graphics-card curves pass run on given bytes for the tests to compare with the curves model.
import { useEffect, useState } from 'react';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { curvesLookupTable, normalizeCurvesEffect } from '../../plan/curves.ts';
import { createCurvesRenderer } from '../../renderers/curvesGl.ts';
import { ProgramVideoEffectLayer, TransitionPreviewLayer, transitionPreviewAt } from '../../renderers/index.ts';
import type { StageFrameRequest } from '../../renderers/model/effectStages.ts';

/** Runs RGBA bytes through the graphics-card curves pass; nothing without WebGL. */
export function curvesOnGpu(bytes: number[], width: number, height: number, curves: unknown): number[] | undefined {
  const effect = normalizeCurvesEffect({ ...(curves as object), type: 'curves' });
  if (!effect) return undefined;
  const source = document.createElement('canvas');
  source.width = width;
  source.height = height;
  source.getContext('2d')?.putImageData(new ImageData(new Uint8ClampedArray(bytes), width, height), 0, 0);
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const renderer = createCurvesRenderer(canvas);
  if (!renderer) return undefined;
  renderer.setTable(curvesLookupTable(effect));
  if (!renderer.draw(source)) return undefined;
  const gl = canvas.getContext('webgl') as WebGLRenderingContext;
  const out = new Uint8Array(width * height * 4);
  gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, out);
  renderer.release();
  // Read-back rows run bottom-up; the frame went up flipped, so flip back to compare row for row.
  const rows: number[] = [];
  for (let row = height - 1; row >= 0; row -= 1) rows.push(...out.slice(row * width * 4, (row + 1) * width * 4));
  return rows;
}

function gradientPicture(): string {
  const canvas = document.createElement('canvas');
  canvas.width = 320;
  canvas.height = 180;
  const context = canvas.getContext('2d');
  if (!context) return '';
  const gradient = context.createLinearGradient(0, 0, 320, 0);
  gradient.addColorStop(0, '#000000');
  gradient.addColorStop(0.5, '#3a7bd5');
  gradient.addColorStop(1, '#ffffff');
  context.fillStyle = gradient;
  context.fillRect(0, 0, 320, 180);
  return canvas.toDataURL('image/png');
}

/** A stand-in frame runner: every stage inverts the colours, after a short wait like a real round trip. */
async function invertingRunner(request: StageFrameRequest): Promise<Uint8Array> {
  await new Promise((done) => setTimeout(done, 5));
  const out = new Uint8Array(request.frames[0]);
  for (let index = 0; index < out.length; index += 4) {
    out[index] = 255 - out[index];
    out[index + 1] = 255 - out[index + 1];
    out[index + 2] = 255 - out[index + 2];
  }
  return out;
}

const effectClip = (id: string, effects: unknown[]): Clip => ({
  id,
  assetId: 'asset_pic',
  trackId: 'v1',
  timelineStartFrame: 0,
  sourceInFrame: 0,
  sourceOutFrame: 30,
  label: id,
  source: 'user',
  video: { effects: effects as never },
});

/** A dip to black half-way: clip b (in-point 1 s) starts at frame 60 with a 20-frame centred dip. */
function TransitionSample() {
  const outgoing = effectClip('a', []);
  const a: Clip = { ...outgoing, sourceOutFrame: 60 };
  const b: Clip = {
    ...effectClip('b', []),
    timelineStartFrame: 60,
    sourceInFrame: 30,
    sourceOutFrame: 90,
    transition: { type: 'dipToBlack', durationFrames: 20, alignment: 'center' },
  };
  const state = transitionPreviewAt([a, b], a, 55, 30);
  // The lab's file server answers no byte ranges, so the movie is played from memory where it can seek.
  const [src, setSrc] = useState<string | undefined>(undefined);
  useEffect(() => {
    let url: string | undefined;
    void fetch('./clip.webm')
      .then((response) => response.blob())
      .then((blob) => {
        url = URL.createObjectURL(blob);
        setSrc(url);
      });
    return () => {
      if (url) URL.revokeObjectURL(url);
    };
  }, []);
  return (
    <div className="lab-transition" style={{ position: 'relative', width: 320, height: 180, background: '#2f6d8f' }}>
      <TransitionPreviewLayer state={state} src={src} fps={30} />
    </div>
  );
}

export function RenderersLab({ curves }: { readonly curves: unknown }) {
  const clip: Clip = {
    id: 'graded',
    assetId: 'asset_pic',
    trackId: 'v1',
    timelineStartFrame: 0,
    sourceInFrame: 0,
    sourceOutFrame: 30,
    label: 'graded',
    source: 'user',
    video: { effects: curves ? [{ ...(curves as object), type: 'curves', id: 'curves', enabled: true } as never] : [] },
  };
  return (
    <div style={{ display: 'flex', flexWrap: 'wrap', gap: 20, padding: 20, background: '#0b0d10', width: 700 }}>
      <div className="lab-plain" style={{ position: 'relative', width: 320, height: 180 }}>
        <img className="source-image-preview" src={gradientPicture()} alt="" style={{ width: '100%', height: '100%' }} />
      </div>
      <div className="lab-graded" style={{ position: 'relative', width: 320, height: 180 }}>
        <ProgramVideoEffectLayer clip={clip} maximumDimension={1280}>
          <img className="source-image-preview" src={gradientPicture()} alt="" style={{ width: '100%', height: '100%' }} />
        </ProgramVideoEffectLayer>
      </div>
      <div className="lab-native-effect" style={{ position: 'relative', width: 320, height: 180 }}>
        <ProgramVideoEffectLayer clip={effectClip('inverted', [{ type: 'effect', id: 'invert', enabled: true, params: {} }])} runFrame={invertingRunner}>
          <img className="source-image-preview" src={gradientPicture()} alt="" style={{ width: '100%', height: '100%' }} />
        </ProgramVideoEffectLayer>
      </div>
      <TransitionSample />
      <div className="lab-missing-plugin" style={{ position: 'relative', width: 320, height: 180 }}>
        <ProgramVideoEffectLayer
          clip={effectClip('missing', [{ type: 'plugin', id: 'plugin-gone', pluginId: 'gone.fx', enabled: true, params: {} }])}
          runFrame={invertingRunner}
        >
          <img className="source-image-preview" src={gradientPicture()} alt="" style={{ width: '100%', height: '100%' }} />
        </ProgramVideoEffectLayer>
      </div>
    </div>
  );
}
