// A page with the monitor's overlays over an editor session, for the browser tests: a 960 × 540
// canvas element showing the clips under the playhead as plain boxes (tagged for live dragging like
// the monitor's own layers) with the overlays on top. The document comes from
// `window.__overlaysLabDocument` when a test sets it before the page loads.
import { useEffect, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { createEditorActionRegistry } from '../../../../app/ui/root/editorActionList.ts';
import { createEditorSession, type EditorSession } from '../../../../editing/ui/editor/editorSession.ts';
import { transformAtOffset } from '../../../../project/ui/model/keyframes.ts';
import { isTitleClip } from '../../../../project/ui/model/clip.ts';
import { normalizeProjectDocument } from '../../../../project/ui/model/document.ts';
import { clipBox, clipShownAt } from '../model/clipBoxes.ts';
import { LIVE_DRAG_ATTRIBUTE, PreviewOverlays, type EffectRegion, type EffectRegionTarget } from '../index.ts';
import { curvesOnGpu, RenderersLab } from './renderersLab.tsx';

interface LabWindow {
  __overlaysLabDocument?: unknown;
  __overlaysLabCurves?: unknown;
  /** An effect region target to show for the selected clip. */
  __overlaysLabRegion?: EffectRegionTarget;
  __overlaysLabRegionUpdates?: EffectRegion[];
  __overlaysLab?: { session: EditorSession; ready: boolean; objectAdjustment: (on: boolean) => void; curvesOnGpu: typeof curvesOnGpu };
}

const CANVAS = { width: 1920, height: 1080 };
const registry = createEditorActionRegistry();

function Pictures({ session }: { readonly session: EditorSession }) {
  const { document, playheadFrame } = session.state;
  const assets = new Map(document.assets.map((asset) => [asset.id, asset]));
  const shown = document.clips.filter((clip) => clipShownAt(clip, playheadFrame));
  return (
    <>
      {shown.map((clip) => {
        const box = clipBox(clip, assets.get(clip.assetId), transformAtOffset(clip, playheadFrame - clip.timelineStartFrame), CANVAS);
        const text = isTitleClip(clip);
        return (
          <div key={clip.id} {...{ [LIVE_DRAG_ATTRIBUTE]: clip.id }} style={{ position: 'absolute', inset: 0, pointerEvents: 'none' }}>
            <div
              className="lab-picture"
              style={{
                position: 'absolute',
                left: `${(box.x / CANVAS.width) * 100}%`,
                top: `${(box.y / CANVAS.height) * 100}%`,
                width: `${(box.width / CANVAS.width) * 100}%`,
                height: `${(box.height / CANVAS.height) * 100}%`,
                transform: `rotate(${box.rotation}deg)`,
                background: text ? 'transparent' : 'linear-gradient(135deg, #2f6d8f, #8a3f6b)',
                color: '#fff',
                font: `800 ${(clip.textStyle?.fontSize ?? 200) / 2}px/1.18 sans-serif`,
                display: 'flex',
                alignItems: 'center',
                justifyContent: 'center',
                whiteSpace: 'pre',
              }}
            >
              {text ? String(clip.text) : clip.label}
            </div>
          </div>
        );
      })}
    </>
  );
}

function Lab({ session }: { readonly session: EditorSession }) {
  const [, setRevision] = useState(0);
  const [objectAdjustment, setObjectAdjustment] = useState(true);
  const [regionTarget, setRegionTarget] = useState((window as LabWindow).__overlaysLabRegion);
  useEffect(() => {
    const unsubscribe = session.subscribe(() => setRevision((value) => value + 1));
    const lab = (window as LabWindow).__overlaysLab;
    if (lab) {
      lab.objectAdjustment = setObjectAdjustment;
      lab.ready = true;
    }
    return unsubscribe;
  }, [session]);
  const { document, playheadFrame, selectedClipId } = session.state;
  const selectedClip = document.clips.find((clip) => clip.id === selectedClipId);
  const context = { timeline: session.timeline, editor: session };
  return (
    <div style={{ padding: 40, background: '#0b0d10', minHeight: '100vh', boxSizing: 'border-box' }}>
      <div className="lab-canvas" style={{ position: 'relative', width: 960, height: 540, background: '#111', overflow: 'visible' }}>
        <Pictures session={session} />
        <PreviewOverlays
          mode="timeline"
          project={document}
          frame={playheadFrame}
          playing={false}
          selectedClip={selectedClip}
          guides={session.view.previewGuides}
          guidesHidden={false}
          magneticSnap={session.view.magneticSnap}
          objectAdjustment={objectAdjustment}
          canvasWidth={CANVAS.width}
          canvasHeight={CANVAS.height}
          onSelectClip={(clipId) => session.timeline.context.setSelection(clipId, [clipId])}
          onUpdateClip={(clipId, patch, frame, options) => registry.dispatch('preview_transform_clip', context, { clipId, patch, frame, ...options })}
          effectRegion={regionTarget}
          onUpdateEffectRegion={(_clipId, _effectId, region) => {
            const lab = window as LabWindow;
            lab.__overlaysLabRegionUpdates = [...(lab.__overlaysLabRegionUpdates ?? []), region];
            setRegionTarget((target) => (target ? { ...target, region } : target));
          }}
        />
      </div>
    </div>
  );
}

const session = createEditorSession(normalizeProjectDocument((window as LabWindow).__overlaysLabDocument ?? {}), { now: () => Date.now() });
const renderersOnly = new URLSearchParams(location.search).has('renderers');
(window as LabWindow).__overlaysLab = { session, ready: renderersOnly, objectAdjustment: () => {}, curvesOnGpu };
createRoot(document.getElementById('root') as HTMLElement).render(
  renderersOnly ? <RenderersLab curves={(window as LabWindow).__overlaysLabCurves} /> : <Lab session={session} />,
);
