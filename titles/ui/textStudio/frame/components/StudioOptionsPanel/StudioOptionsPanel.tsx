// The studio's right column: the panel of the selected node, under a heading naming the object and
// the node. The frame routes each node kind to its panel; the panels edit the node's clip (the card,
// or a layer's clip view) and hand whole clips back.
import type { ReactElement, ReactNode } from 'react';
import type { Clip } from '../../../../../../project/ui/model/clip.ts';
import { normalizeTextDecorations } from '../../../../../../project/ui/model/text/callout.ts';
import { updateGraphicLayer } from '../../../../../../pages/ui/textCards/graphicLayers.ts';
import { TrackMattePanel } from '../../../../../../preview/ui/overlays/components/TrackMattePanel.tsx';
import { FramePanel, RangeControl } from '../../../../controls/index.ts';
import { DecorationEditor, DecorationPicker, DynamicCaptionEditor, decorationContextOf, replaceDecoration } from '../../../../editors/index.ts';
import { TextStyleInspector, filledTextStyle, mergeTextStyle, type InspectorSection, type SelectedClipsTextChange } from '../../../../inspector/index.ts';
import type { StudioPanelProps } from '../../../studioPanel.ts';
import { findCardLayer } from '../../model/layerView.ts';
import { decorationLabel, studioObjectOf, type StudioNode } from '../../model/studioTree.ts';
import { clipEndFrame } from '../../../../../../project/ui/model/clipTiming.ts';
import type { StudioRoomPanels, StudioTimingSelection } from '../studioRooms.tsx';

export interface StudioOptionsPanelProps {
  readonly panel: StudioPanelProps;
  readonly tree: readonly StudioNode[];
  readonly node: StudioNode;
  /** The ids of the selected text clips when two or more are selected. */
  readonly batchIds: readonly string[];
  readonly onUpdateSelectedClipTextProperties: (clipIds: readonly string[], change: SelectedClipsTextChange) => void;
  readonly onPreviewCaptionBeatSplit: (clip: Clip, maxCharactersPerSegment: number) => void;
  readonly rooms?: StudioRoomPanels;
  /** The selected word timing of the dynamic caption, shared with the timeline. */
  readonly timing: StudioTimingSelection;
}

// Nodes whose heading is their own label alone: the motion library, the stickers and the save entries.
const OWN_HEADING_KINDS: ReadonlySet<string> = new Set(['motion-library', 'stickers', 'save-object', 'save-style']);

/** The heading of the options column: the object's label, " › " and the node's label. */
export function optionsHeading(tree: readonly StudioNode[], node: StudioNode): string {
  if (node.kind === 'sticker-item') return `貼紙 › ${node.label}`;
  if (node.kind === 'object') return `${node.label} › 字型與文字`;
  const object = OWN_HEADING_KINDS.has(node.kind) ? undefined : studioObjectOf(tree, node);
  return object && object !== node ? `${object.label} › ${node.label}` : node.label;
}

export const MISSING_LAYER = '找不到這個圖層。';

export function StudioOptionsPanel(props: StudioOptionsPanelProps): ReactElement {
  const { panel, node, tree } = props;
  const heading = optionsHeading(tree, node);
  const layerId = node.target?.kind === 'layer' ? node.target.layerId : undefined;
  const missingLayer = layerId !== undefined && !findCardLayer(panel.cardClip, layerId);
  return (
    <div className="studio-options" data-node-kind={node.kind} data-section={node.id}>
      <h2 className="studio-options-heading">{heading}</h2>
      {missingLayer ? <p className="studio-options-note">{MISSING_LAYER}</p> : <NodePanel {...props} />}
    </div>
  );
}

function NodePanel(props: StudioOptionsPanelProps): ReactNode {
  const { panel, node, rooms = {} } = props;
  const { clip, canvas } = panel;
  const main = node.target?.kind !== 'layer';
  const batch = main && props.batchIds.length >= 2;
  const room = rooms[node.kind];
  const inspector = (sections: readonly InspectorSection[], extra: Partial<Parameters<typeof TextStyleInspector>[0]> = {}) => (
    <TextStyleInspector
      clip={clip}
      canvasSize={canvas}
      mediaFillAssets={panel.project.assets}
      playheadFrame={panel.frame}
      projectFps={panel.fps}
      projectRootPath={typeof panel.project.projectRootPath === 'string' ? panel.project.projectRootPath : undefined}
      textPresetLibrary={panel.library}
      selectedTextClipIds={batch ? props.batchIds : [clip.id]}
      selectedTextRange={main ? panel.selectedRange : null}
      sections={sections}
      allowExtrusion={main}
      onUpdateClip={panel.onUpdateClip}
      onUpdateSelectedClipTextProperties={props.onUpdateSelectedClipTextProperties}
      onSelectedTextRangeChange={main ? panel.onSelectedRangeChange : undefined}
      onPreviewCaptionBeatSplit={(max) => props.onPreviewCaptionBeatSplit(panel.cardClip, max)}
      onNavigateToFrame={panel.onSeek}
      {...extra}
    />
  );
  const batchNote = batch ? <p className="studio-options-note">{`批次調整 ${props.batchIds.length} 段；只套用你調整的屬性。`}</p> : null;

  switch (node.kind) {
    case 'object':
    case 'font':
      return (
        <>
          {batchNote}
          {main && !batch ? rooms.font?.(panel, node) : null}
          {inspector(['content', 'font'])}
        </>
      );
    case 'look':
    case 'look-item':
    case 'look-add':
      return (
        <>
          {batchNote}
          {inspector(['look'], {
            ...(node.kind === 'look-item' && node.styleKey ? { styleTreeFocusKey: node.styleKey } : {}),
            ...(node.kind === 'look-add' ? { styleTreeAddOpenDefault: true } : {}),
          })}
        </>
      );
    case 'frame': {
      const style = filledTextStyle(clip.textStyle);
      return (
        <>
          {batchNote}
          <FramePanel
            style={style}
            text={typeof clip.text === 'string' ? clip.text : ''}
            canvasSize={canvas}
            onChange={(change) =>
              batch ? props.onUpdateSelectedClipTextProperties(props.batchIds, { textStyle: change }) : panel.onUpdateClip(mergeTextStyle(clip, change))
            }
          />
        </>
      );
    }
    case 'position':
      return (
        <>
          {batchNote}
          {inspector(main ? ['position', 'advanced'] : ['position'])}
          {!main && node.target?.kind === 'layer' ? <LayerRotation panel={panel} layerId={node.target.layerId} /> : null}
        </>
      );
    case 'caption-follow':
      return (
        <DynamicCaptionEditor
          clip={clip}
          fps={panel.fps}
          durationFrames={clipEndFrame(clip) - clip.timelineStartFrame}
          playheadFrame={panel.frame - clip.timelineStartFrame}
          onChange={panel.onUpdateClip}
          onSeek={(offset) => panel.onSeek(clip.timelineStartFrame + offset)}
          timingLayout="fields"
          selectedTimingIndex={props.timing.index}
          onSelectedTimingIndexChange={props.timing.select}
        />
      );
    case 'matte':
      return <TrackMattePanel clip={clip} project={panel.project} onUpdateClip={panel.onUpdateClip} />;
    case 'decorations':
      return <DecorationList panel={panel} />;
    case 'decoration-item':
      return <OneDecoration panel={panel} node={node} />;
    case 'motion':
      return (
        <>
          {main ? null : rooms['layer-motion']?.(panel, node)}
          <p className="studio-options-note">一鍵套用整組「入場＋停留＋出場」。要單獨改某一段，點左邊的入場／停留／出場。</p>
          {room?.(panel, node)}
        </>
      );
    case 'layer-motion':
      return (
        <>
          {room?.(panel, node)}
          <p className="studio-options-note">
            目前跟隨主文字，主文字怎麼動它就怎麼動。改成「獨立」後，這一層可以有自己的入場、停留、出場 （例如愛心晚一點彈出、停留時心跳）。
          </p>
        </>
      );
    case 'batch':
      return (
        <>
          <p className="studio-options-note">{`批次調整 ${props.batchIds.length} 段；只套用你調整的屬性，各段文字內容保持原樣。`}</p>
          {inspector(['font', 'look', 'position', 'advanced'], { selectedTextClipIds: props.batchIds })}
          {room?.(panel, node)}
        </>
      );
    default:
      return room?.(panel, node) ?? null;
  }
}

function LayerRotation({ panel, layerId }: { readonly panel: StudioPanelProps; readonly layerId: string }): ReactElement | null {
  const layer = findCardLayer(panel.cardClip, layerId);
  if (!layer) return null;
  return (
    <RangeControl
      label="旋轉°"
      value={layer.rotation ?? 0}
      min={-180}
      max={180}
      resetValue={0}
      onChange={(rotation) => panel.onUpdateClips([updateGraphicLayer(panel.cardClip, layerId, { rotation })])}
    />
  );
}

function DecorationList({ panel }: { readonly panel: StudioPanelProps }): ReactElement {
  const { clip, canvas } = panel;
  const style = filledTextStyle(clip.textStyle);
  const decorations = normalizeTextDecorations(style.decorations) ?? [];
  return (
    <>
      <DecorationPicker
        style={style}
        context={decorationContextOf(clip, canvas)}
        onChange={(next) => panel.onUpdateClip({ ...clip, textStyle: next })}
        onSelect={panel.onSelectSection}
      />
      {decorations.length > 0 && (
        <ul className="studio-options-list">
          {decorations.map((decoration) => (
            <li key={decoration.id}>
              <button type="button" onClick={() => panel.onSelectSection(`decoration:${decoration.id}`)}>
                {decorationLabel(decoration)}
              </button>
            </li>
          ))}
        </ul>
      )}
    </>
  );
}

function OneDecoration({ panel, node }: { readonly panel: StudioPanelProps; readonly node: StudioNode }): ReactElement | null {
  const { clip, canvas } = panel;
  const style = filledTextStyle(clip.textStyle);
  const item = (normalizeTextDecorations(style.decorations) ?? []).find((entry) => entry.id === node.decorationId);
  if (!item) return null;
  return (
    <DecorationEditor
      item={item}
      context={decorationContextOf(clip, canvas)}
      onChange={(next) => panel.onUpdateClip({ ...clip, textStyle: replaceDecoration(style, item.id, next) })}
      onRemove={() => {
        panel.onUpdateClip({ ...clip, textStyle: replaceDecoration(style, item.id, undefined) });
        panel.onSelectSection('decorations');
      }}
    />
  );
}
