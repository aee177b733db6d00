// The studio's stage: the whole scene at the studio playhead, drawn by the monitor's own media stage
// (muted, nothing played by it) with the card in place, fitted into the stage less a margin. While
// paused, every text of the card has a hit box (click selects it, double click retypes it in
// place), the selected text and the selected sticker get a transform box, and a selected decoration
// its handles. Overlays of other panels (the chunk tool) are drawn inside the scene element.
import { useContext, useLayoutEffect, useMemo, useRef, useState, type ReactElement, type ReactNode } from 'react';
import type { Clip } from '../../../../../../project/ui/model/clip.ts';
import type { ClipTransform } from '../../../../../../project/ui/model/clipTransform.ts';
import type { ProjectDocument } from '../../../../../../project/ui/model/document.ts';
import { expandTextCardStickers, stickerClipId, stickersOf } from '../../../../../../project/ui/objectLibrary/index.ts';
import { normalizeTextDecorations } from '../../../../../../project/ui/model/text/callout.ts';
import { clipTransformAt, keyframedTransformAt, textStyleAt } from '../../../../../../pages/ui/clipState/index.ts';
import { titleMotionAt } from '../../../../../../pages/ui/render/prepareRenderProject.ts';
import { graphicLayerClipId, expandGraphicLayers } from '../../../../../../pages/ui/textCards/graphicLayers.ts';
import { PageMediaStage } from '../../../../../../preview/ui/media/PageMediaStage.tsx';
import { TransformOverlay } from '../../../../../../preview/ui/overlays/components/TransformOverlay.tsx';
import { boxStyle } from '../../../../../../preview/ui/overlays/components/boxStyle.ts';
import { clipBox, titleBox } from '../../../../../../preview/ui/overlays/model/clipBoxes.ts';
import type { TransformPatch } from '../../../../../../preview/ui/overlays/model/transformGesture.ts';
import { InlineTextEditor } from '../../../../components/InlineTextEditor/InlineTextEditor.tsx';
import { StudioKeysContext, type StudioCanvas, type StudioStageGeometry } from '../../../studioPanel.ts';
import { layerStudioClip, writeLayerStudioClip } from '../../model/layerView.ts';
import { writeLayerTransform, writeMainTransform, writeStickerTransform } from '../../model/stageWrites.ts';
import type { StudioNode } from '../../model/studioTree.ts';
import { DecorationHandlesOverlay } from './DecorationHandlesOverlay.tsx';
import '../../../../../../preview/ui/overlays/components/PreviewOverlays.css';
import './StudioStage.css';

/** Screen pixels kept free around the scene on every side. */
export const STAGE_MARGIN = 24;

const NEUTRAL: ClipTransform = { scale: 1, xPercent: 0, yPercent: 0, rotation: 0, opacity: 1 };

export interface StudioStageProps {
  readonly project: ProjectDocument;
  /** The card as shown: the preview clip while one is given, else the card. */
  readonly card: Clip;
  readonly canvas: StudioCanvas;
  readonly fps: number;
  readonly frame: number;
  readonly playing: boolean;
  readonly node: StudioNode;
  readonly onSelectSection: (sectionId: string) => void;
  readonly onUpdateCard: (card: Clip) => void;
  readonly onPreviewCard: (card: Clip | null) => void;
  readonly onPause: () => void;
  readonly inlineEditing: boolean;
  readonly onInlineEditingChange: (editing: boolean) => void;
  /** Overlays of other panels, told where the scene is. */
  readonly overlays?: (geometry: StudioStageGeometry) => ReactNode;
}

interface TextTarget {
  /** The id the scene draws the text under (the card, or its layer's drawn clip). */
  readonly drawnId: string;
  readonly sectionId: string;
  readonly layerId?: string;
  readonly clip: Clip;
  readonly text: string;
}

function textTargets(card: Clip): TextTarget[] {
  const [main, ...layers] = expandGraphicLayers(card);
  const targets: TextTarget[] = [{ drawnId: card.id, sectionId: 'main/font', clip: main, text: typeof card.text === 'string' ? card.text : card.label }];
  for (const layer of layers) {
    const layerId = layer.id.slice(graphicLayerClipId(card.id, '').length);
    targets.push({ drawnId: layer.id, sectionId: `layer:${layerId}/font`, layerId, clip: layer, text: typeof layer.text === 'string' ? layer.text : '' });
  }
  return targets;
}

function useFittedScale(stage: React.RefObject<HTMLDivElement | null>, canvas: StudioCanvas): number {
  const [size, setSize] = useState({ width: 0, height: 0 });
  useLayoutEffect(() => {
    const element = stage.current;
    if (!element) return undefined;
    const measure = () => setSize({ width: element.clientWidth, height: element.clientHeight });
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, [stage]);
  const width = Math.max(0, size.width - 2 * STAGE_MARGIN);
  const height = Math.max(0, size.height - 2 * STAGE_MARGIN);
  return canvas.width > 0 && canvas.height > 0 ? Math.max(0, Math.min(width / canvas.width, height / canvas.height)) : 0;
}

export function StudioStage(props: StudioStageProps): ReactElement {
  const { project, card, canvas, frame, playing, node } = props;
  const keys = useContext(StudioKeysContext);
  const stageRef = useRef<HTMLDivElement>(null);
  const [sceneElement, setSceneElement] = useState<HTMLDivElement | null>(null);
  const scale = useFittedScale(stageRef, canvas);
  const [inlineTarget, setInlineTarget] = useState<TextTarget | null>(null);

  // The scene: the project with the card in place and the card's stickers drawn as clips of their own.
  const scene = useMemo(() => {
    const withCard = { ...project, clips: project.clips.map((clip) => (clip.id === card.id ? card : clip)) };
    return expandTextCardStickers(withCard, {
      transformAt: (clip, at) => clipTransformAt(clip, at),
      textStyleAt: (clip, at) => textStyleAt(clip, at),
      motionAt: (clip, at) => titleMotionAt(clip, at, props.fps),
    });
  }, [project, card, props.fps]);

  const targets = useMemo(() => textTargets(card), [card]);
  const selectedTarget = targets.find((target) =>
    node.target?.kind === 'layer' ? target.layerId === node.target.layerId : node.target?.kind === 'main' && target.layerId === undefined && isTextNode(node),
  );
  const stickerClips = useMemo(() => {
    const ids = new Map(stickersOf(card).map((sticker) => [stickerClipId(card.id, sticker.id), sticker.id]));
    return scene.clips.filter((clip) => ids.has(clip.id)).map((clip) => ({ clip, stickerId: ids.get(clip.id)! }));
  }, [scene, card]);
  const assets = useMemo(() => new Map(scene.assets.map((asset) => [asset.id, asset])), [scene]);

  const geometry: StudioStageGeometry = { scale, sceneElement, inlineEditing: props.inlineEditing };
  const cardTransform = keyframedTransformAt(card, frame) ?? NEUTRAL;

  const commitText = (target: TextTarget, patch: TransformPatch) => {
    if (target.layerId === undefined) props.onUpdateCard(writeMainTransform(card, patch, frame));
    else props.onUpdateCard(writeLayerTransform(card, target.layerId, patch, cardTransform));
  };
  const commitSticker = (stickerId: string, clip: Clip, patch: TransformPatch) =>
    props.onUpdateCard(writeStickerTransform(card, stickerId, patch, clipTransformAt(clip, frame)));

  const startInlineEdit = (target: TextTarget) => {
    props.onPause();
    props.onSelectSection(target.sectionId);
    setInlineTarget(target);
    props.onInlineEditingChange(true);
  };
  const endInlineEdit = () => {
    setInlineTarget(null);
    props.onInlineEditingChange(false);
  };
  const inlineClip = inlineTarget ? (inlineTarget.layerId === undefined ? card : layerStudioClip(card, inlineTarget.layerId)) : undefined;
  const writeInline = (draft: Clip) => (inlineTarget?.layerId === undefined ? draft : writeLayerStudioClip(card, draft));

  const decoration =
    node.kind === 'decoration-item' && node.decorationId !== undefined
      ? normalizeTextDecorations(textStyleAt(card, frame).decorations)?.find((entry) => entry.id === node.decorationId)
      : undefined;
  const selectedSticker = node.kind === 'sticker-item' ? stickerClips.find((entry) => entry.stickerId === node.stickerId) : undefined;
  const paused = !playing && !props.inlineEditing;

  return (
    <div className="studio-stage" ref={stageRef}>
      <div
        className="studio-stage-scene"
        ref={setSceneElement}
        style={{ width: canvas.width * scale, height: canvas.height * scale }}
        data-stage-scale={scale.toFixed(4)}
        data-stage-frame={frame}
      >
        <PageMediaStage mode="timeline" project={scene} frame={frame} playing={false} playbackRate={1} volume={0} muted nativePreviewReady={false} />
        {paused &&
          targets.map((target) => (
            <button
              key={target.drawnId}
              type="button"
              className={`studio-stage-hit${selectedTarget === target ? ' is-selected' : ''}`}
              style={boxStyle(titleBox(target.clip, textStyleAt(target.clip, frame), clipTransformAt(target.clip, frame), canvas), canvas)}
              aria-label={`編輯文字：${target.text}`}
              title="按一下選取；雙擊直接改字"
              onClick={() => props.onSelectSection(target.sectionId)}
              onDoubleClick={() => startInlineEdit(target)}
            />
          ))}
        {paused &&
          stickerClips.map(({ clip, stickerId }) => (
            <button
              key={clip.id}
              type="button"
              className="studio-stage-hit studio-stage-sticker-hit"
              style={boxStyle(clipBox(clip, assets.get(clip.assetId), clipTransformAt(clip, frame), canvas), canvas)}
              aria-label={`選取貼紙：${clip.label}`}
              onClick={() => props.onSelectSection(`sticker:${stickerId}`)}
            />
          ))}
        {paused && selectedTarget && (
          <TransformOverlay
            clip={selectedTarget.clip.id === card.id ? card : selectedTarget.clip}
            asset={undefined}
            transform={keyframedTransformAt(selectedTarget.clip, frame) ?? NEUTRAL}
            shownTransform={clipTransformAt(selectedTarget.clip, frame)}
            textStyle={textStyleAt(selectedTarget.clip, frame)}
            frame={frame}
            canvas={canvas}
            snap={selectedTarget.layerId === undefined}
            surface={() => sceneElement}
            onUpdateClip={(_id, patch) => {
              keys?.setDragging(false);
              commitText(selectedTarget, patch);
            }}
            onPreviewPatch={(_id, patch) => keys?.setDragging(patch !== undefined)}
            onOpenTextEditor={() => startInlineEdit(selectedTarget)}
          />
        )}
        {paused && selectedSticker && (
          <TransformOverlay
            clip={selectedSticker.clip}
            asset={assets.get(selectedSticker.clip.assetId)}
            transform={clipTransformAt(selectedSticker.clip, frame)}
            frame={frame}
            canvas={canvas}
            snap
            surface={() => sceneElement}
            onUpdateClip={(_id, patch) => {
              keys?.setDragging(false);
              commitSticker(selectedSticker.stickerId, selectedSticker.clip, patch);
            }}
            onPreviewPatch={(_id, patch) => keys?.setDragging(patch !== undefined)}
          />
        )}
        {paused && decoration && (
          <DecorationHandlesOverlay
            card={card}
            decoration={decoration}
            canvas={canvas}
            surface={() => sceneElement}
            onPreview={props.onPreviewCard}
            onCommit={props.onUpdateCard}
          />
        )}
        {inlineTarget && inlineClip && (
          <InlineTextEditor
            key={inlineTarget.drawnId}
            clip={inlineClip}
            box={titleBox(inlineTarget.clip, textStyleAt(inlineTarget.clip, frame), clipTransformAt(inlineTarget.clip, frame), canvas)}
            canvas={canvas}
            onPreview={(draft) => props.onPreviewCard(writeInline(draft))}
            onCommit={(draft) => {
              props.onPreviewCard(null);
              endInlineEdit();
              props.onUpdateCard(writeInline(draft));
            }}
            onCancel={() => {
              props.onPreviewCard(null);
              endInlineEdit();
            }}
          />
        )}
        {props.overlays?.(geometry)}
      </div>
    </div>
  );
}

// Nodes of something other than a text: the stage's box then belongs to that thing, or to nothing.
const NOT_TEXT_KINDS: ReadonlySet<string> = new Set(['decorations', 'decoration-item', 'stickers', 'sticker-item', 'matte', 'save-style', 'save-object', 'batch']);

/** Whether a node of the main text selects the main text on the stage. */
function isTextNode(node: StudioNode): boolean {
  return !NOT_TEXT_KINDS.has(node.kind);
}
