// The page-drawn video transition into the next clip: the incoming clip's picture, parked at its
// in-point, fades in over the monitor's picture as the cut nears; the dip kinds lay white or black
// over it. The monitor dims its own picture by `transitionLayerLook` for the kinds other than a dissolve.
import { useEffect, useRef, type CSSProperties } from 'react';
import type { ClipTransform } from '../../../../project/ui/model/clipTransform.ts';
import { transitionLayerLook, type TransitionPreviewState } from '../model/transitionPreview.ts';
import { ProgramVideoEffectLayer, type ProgramVideoEffectLayerProps } from './ProgramVideoEffectLayer.tsx';

const PARK_TOLERANCE = 0.0001;

interface TransitionPreviewLayerProps {
  readonly state: TransitionPreviewState;
  /** The incoming clip's media address. */
  readonly src: string | undefined;
  readonly fps: number;
  /** The incoming clip's transform at the frame. */
  readonly transform?: ClipTransform;
  readonly effectLayer?: Omit<ProgramVideoEffectLayerProps, 'clip' | 'children'>;
}

export function transformStyle(transform: ClipTransform | undefined): CSSProperties {
  if (!transform) return {};
  const parts = [
    `translate(${transform.xPercent}%, ${transform.yPercent}%)`,
    `rotate(${transform.rotation}deg)`,
    `scale(${transform.scale * (transform.stretchX ?? 1)}, ${transform.scale * (transform.stretchY ?? 1)})`,
  ];
  return { transform: parts.join(' '), opacity: transform.opacity };
}

export function TransitionPreviewLayer({ state, src, fps, transform, effectLayer }: TransitionPreviewLayerProps) {
  const video = useRef<HTMLVideoElement | null>(null);
  const inPoint = state.incomingClip ? state.incomingClip.sourceInFrame / (fps > 0 ? fps : 30) : 0;

  useEffect(() => {
    const element = video.current;
    if (!element) return undefined;
    const park = () => {
      element.pause();
      if (Math.abs(element.currentTime - inPoint) > PARK_TOLERANCE) element.currentTime = inPoint;
    };
    element.addEventListener('loadedmetadata', park);
    if (element.readyState >= HTMLMediaElement.HAVE_METADATA) park();
    return () => element.removeEventListener('loadedmetadata', park);
  }, [inPoint, src]);

  if (!state.active || !state.incomingClip) return null;
  const look = transitionLayerLook(state);
  return (
    <div className="transition-preview-layer" style={{ opacity: look.incomingOpacity }} data-transition-type={state.type}>
      <ProgramVideoEffectLayer clip={state.incomingClip} fps={fps} {...effectLayer}>
        <video ref={video} className="transition-preview-video" src={src} muted playsInline preload="auto" style={transformStyle(transform)} />
      </ProgramVideoEffectLayer>
      {look.dip && <div className="transition-preview-dip" style={{ backgroundColor: look.dip.color, opacity: look.dip.opacity }} />}
    </div>
  );
}
