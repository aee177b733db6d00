// The layers the monitor draws over its picture in program mode: reference guides, the object
// picking buttons, the selected clip's transform box and the region box of an effect. Everything is
// placed in design pixels of the project canvas and shown as percent of the canvas element.
import { useCallback, useMemo, useRef } from 'react';
import type { Asset } from '../../../../project/ui/model/assets.ts';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { keyframedTransformAt, textStyleAt } from '../../../../pages/ui/clipState/index.ts';
import { clipBox, clipShownAt, pickableClipsAt, transformableAt } from '../model/clipBoxes.ts';
import { letterboxedPicture } from '../model/regionBox.ts';
import { activeTrackMatteAt } from '../model/trackMatte.ts';
import { EffectRegionBox } from './EffectRegionBox.tsx';
import { GuidesOverlay } from './GuidesOverlay.tsx';
import { ObjectHitLayer } from './ObjectHitLayer.tsx';
import type { PreviewOverlaysProps } from './previewOverlayTypes.ts';
import { TrackMattePreviewLayer } from './TrackMattePreviewLayer.tsx';
import { TransformOverlay } from './TransformOverlay.tsx';
import { useOptionalActionDispatcher } from '../../../../editing/ui/actions/dispatcher.tsx';
import { CornerPinEditor } from '../../../../project/ui/tracking/components/CornerPinEditor.tsx';
import { trackedClipTransformAt, trackedPerspective } from '../../../../project/ui/tracking/model/followedTransform.ts';
import './PreviewOverlays.css';

// The box edits the keyframed transform (without the clip's enter, exit and loop animation), so a
// patch written back never bakes an animation offset into the clip.
const transformDefaults = { scale: 1, xPercent: 0, yPercent: 0, rotation: 0, opacity: 1 };
const keyedTransformAt = (clip: Clip, frame: number) => keyframedTransformAt(clip, frame) ?? transformDefaults;

export function PreviewOverlays(props: PreviewOverlaysProps) {
  const { mode, project, frame, playing, selectedClip, guides, guidesHidden, objectAdjustment, canvasWidth, canvasHeight, effectRegion } = props;
  const surface = useRef<HTMLDivElement | null>(null);
  const canvas = useMemo(() => ({ width: canvasWidth > 0 ? canvasWidth : 1920, height: canvasHeight > 0 ? canvasHeight : 1080 }), [canvasWidth, canvasHeight]);
  const assets = useMemo(() => new Map<string, Asset>(project.assets.map((asset) => [asset.id, asset])), [project.assets]);
  const transformAt = props.transformAt ?? keyedTransformAt;
  const transformOf = useCallback((clip: Clip) => transformAt(clip, frame), [transformAt, frame]);
  // Where the picture shows a clip: a clip following another clip or its tracked path is drawn there.
  const shownTransformOf = useCallback((clip: Clip) => trackedClipTransformAt(clip, project, frame, transformAt), [project, frame, transformAt]);
  const styleOf = useCallback((clip: Clip) => textStyleAt(clip, frame), [frame]);
  const getSurface = useCallback(() => surface.current, []);
  const dispatcher = useOptionalActionDispatcher();

  if (mode !== 'timeline') return null;
  const annotating = props.annotating === true;
  const selectedAsset = selectedClip ? assets.get(selectedClip.assetId) : undefined;
  const paused = !playing;

  const regionShown = effectRegion !== undefined && selectedClip !== undefined && effectRegion.clipId === selectedClip.id && paused && clipShownAt(selectedClip, frame);
  const showPicking = objectAdjustment && paused && !annotating;
  const boxAllowed =
    selectedClip !== undefined &&
    paused &&
    !annotating &&
    props.inlineEditing !== true &&
    props.sceneOnly !== true &&
    !regionShown &&
    props.trackingDestinationShown !== true &&
    transformableAt(selectedClip, selectedAsset, frame);
  // A title pinned in perspective to a tracked plane is adjusted by its four corners instead.
  const pin = selectedClip && paused && !annotating && props.inlineEditing !== true ? trackedPerspective(selectedClip, project, frame) : undefined;
  const showBox = boxAllowed && !pin && !(guidesHidden && !objectAdjustment);
  const snap = props.magneticSnap && (!guidesHidden || objectAdjustment);
  const matte = props.nativeDrawsMatte ? undefined : activeTrackMatteAt(project, frame);

  let regionPicture: { left: number; top: number; width: number; height: number; rotation: number } | undefined;
  if (regionShown && selectedClip) {
    const transform = transformOf(selectedClip);
    const box = clipBox(selectedClip, selectedAsset, transform, canvas, styleOf(selectedClip));
    const aspect = Number(selectedAsset?.width) / Number(selectedAsset?.height);
    const picture = letterboxedPicture(box, Number.isFinite(aspect) ? aspect : undefined);
    regionPicture = {
      left: (picture.x / canvas.width) * 100,
      top: (picture.y / canvas.height) * 100,
      width: (picture.width / canvas.width) * 100,
      height: (picture.height / canvas.height) * 100,
      rotation: box.rotation,
    };
  }

  return (
    <div className="preview-overlays" ref={surface}>
      {matte && (
        <TrackMattePreviewLayer
          active={matte}
          assets={assets}
          frame={frame}
          fps={project.fps}
          playing={playing}
          rate={props.playbackRate ?? 1}
          canvas={canvas}
          maximumDimension={props.maximumDimension ?? 1280}
          transformOf={transformOf}
          mediaUrl={props.mediaUrl}
        />
      )}
      {guides && !guidesHidden && <GuidesOverlay guides={guides} />}
      {showPicking && (
        <ObjectHitLayer
          clips={pickableClipsAt(project, frame, selectedClip?.id)}
          assets={assets}
          canvas={canvas}
          transformOf={shownTransformOf}
          styleOf={styleOf}
          onSelectClip={props.onSelectClip}
          onOpenTextEditor={props.onOpenTextEditor}
        />
      )}
      {showBox && selectedClip && (
        <TransformOverlay
          key={selectedClip.id}
          clip={selectedClip}
          asset={selectedAsset}
          transform={transformOf(selectedClip)}
          shownTransform={shownTransformOf(selectedClip)}
          textStyle={styleOf(selectedClip)}
          frame={frame}
          canvas={canvas}
          snap={snap}
          surface={getSurface}
          onUpdateClip={props.onUpdateClip}
          onPreviewPatch={props.onPreviewPatch}
          onOpenTextEditor={props.onOpenTextEditor}
          chooseTrackedPatch={props.chooseTrackedPatch}
        />
      )}
      {pin && selectedClip && dispatcher && (
        <CornerPinEditor
          key={`pin-${selectedClip.id}`}
          quad={pin.destination}
          onChange={() => undefined}
          onCommit={(quad) => dispatcher.dispatch('preview_corner_pin_clip', { clipId: selectedClip.id, frame, quad })}
        />
      )}
      {regionShown && effectRegion && regionPicture && (
        <EffectRegionBox
          target={effectRegion}
          picture={regionPicture}
          onChange={(region, track) => props.onUpdateEffectRegion?.(effectRegion.clipId, effectRegion.effectId, region, track)}
        />
      )}
    </div>
  );
}
