// Text Studio: the editor of one text card. A header, the structure column, the stage with the
// style strip above it, the options column and the timeline below; its own playhead and clock; its
// keys. It keeps no document: every edit is a whole clip handed to the host at once.
import { useCallback, useEffect, useMemo, useRef, useState, type ReactElement, type ReactNode } from 'react';
import type { Clip } from '../../../../../../project/ui/model/clip.ts';
import { canvasSizeForStyleGuide } from '../../../../../../project/ui/model/canvas.ts';
import type { ProjectDocument } from '../../../../../../project/ui/model/document.ts';
import { formatTimecode } from '../../../../../../project/ui/model/timeDisplay.ts';
import type { TextPresetLibrary } from '../../../../../../pages/ui/textPresets/textPresets.ts';
import { shortcutText } from '../../../../../../pages/ground/keys/keyTable.ts';
import { studioBatchClipIds } from '../../../../editors/index.ts';
import type { SelectedClipsTextChange } from '../../../../inspector/index.ts';
import type { TextRange } from '../../../../model/textRunEdits.ts';
import { StudioKeysContext, type StudioPanelProps } from '../../../studioPanel.ts';
import { useStudioKeys } from '../../hooks/useStudioKeys.ts';
import { useStudioPlayback } from '../../hooks/useStudioPlayback.ts';
import { layerIdOfStudioClip, layerStudioClip, writeLayerStudioClip } from '../../model/layerView.ts';
import { readStudioColumns, studioGridColumns, writeStudioColumns, type StudioColumns, type StudioColumnSide } from '../../model/studioColumns.ts';
import { initialStudioFrame, studioFps, studioRange } from '../../model/studioPlayback.ts';
import { buildStudioTree, DEFAULT_STUDIO_SECTION, resolveStudioSection } from '../../model/studioTree.ts';
import { StudioOptionsPanel } from '../StudioOptionsPanel/StudioOptionsPanel.tsx';
import { STUDIO_ROOMS } from '../studioRooms.tsx';
import { StudioStage } from '../StudioStage/StudioStage.tsx';
import { ColumnSeparator } from './ColumnSeparator.tsx';
import './TextStudio.css';

export interface TextStudioProps {
  readonly project: ProjectDocument;
  /** The text clip being edited (its `text` a string). */
  readonly clip: Clip;
  readonly library: TextPresetLibrary;
  /** The host's playhead, a timeline frame. */
  readonly playheadFrame: number;
  /** True inside the main window. */
  readonly embedded?: boolean;
  /** The section to open; "main/font" by default. */
  readonly initialSection?: string;
  /** Every selected text clip; two or more edit as a batch. */
  readonly selectedTextClipIds: readonly string[];
  readonly onUpdateClip: (clip: Clip) => void;
  readonly onUpdateClips: (clips: readonly Clip[]) => void;
  readonly onUpdateSelectedClipTextProperties: (clipIds: readonly string[], change: SelectedClipsTextChange) => void;
  readonly onLibraryChange: (library: TextPresetLibrary) => void;
  /** The frame the studio playhead settled on. */
  readonly onPlayheadSync: (frame: number) => void;
  /** Opens the style library manager on a section. */
  readonly onOpenLibraryManager: (section: string) => void;
  readonly onPreviewCaptionBeatSplit: (clip: Clip, maxCharactersPerSegment: number) => void;
  /** Leaves the studio; the host puts its playhead on the frame. */
  readonly onClose: (frame: number) => void;
  readonly onUndo?: () => void;
  readonly onRedo?: () => void;
  readonly headerExtra?: ReactNode;
  /** "回到剪輯" by default; empty for a host that offers no way back, so the studio shows no done button. */
  readonly doneLabel?: string;
  /** Whether the structure column starts open (it does by default). */
  readonly defaultLeftOpen?: boolean;
}

export const DONE_LABEL = '回到剪輯';

const clipText = (clip: Clip): string => (typeof clip.text === 'string' && clip.text !== '' ? clip.text : clip.label);

export function TextStudio(props: TextStudioProps): ReactElement {
  const { project, clip, embedded = false } = props;
  const fps = studioFps(project.fps);
  const canvas = useMemo(() => canvasSizeForStyleGuide(project.styleGuide), [project.styleGuide]);
  const range = studioRange(clip);
  const rootRef = useRef<HTMLDivElement>(null);
  const playback = useStudioPlayback(initialStudioFrame(props.playheadFrame, range), range, fps, props.onPlayheadSync);
  const [sectionId, setSectionId] = useState(props.initialSection ?? DEFAULT_STUDIO_SECTION);
  const [previewClip, setPreviewClip] = useState<Clip | null>(null);
  const [selectedRange, setSelectedRange] = useState<TextRange | null>(null);
  const [leftOpen, setLeftOpen] = useState(props.defaultLeftOpen ?? true);
  const [rightOpen, setRightOpen] = useState(true);
  const [columns, setColumns] = useState<StudioColumns>(() => readStudioColumns());
  const [inlineEditing, setInlineEditing] = useState(false);
  const [timingIndex, setTimingIndex] = useState(0);
  const timingKey = `${clip.id}\u0000${typeof clip.text === 'string' ? clip.text : ''}`;
  const [timingFor, setTimingFor] = useState(timingKey);
  if (timingFor !== timingKey) {
    setTimingFor(timingKey);
    setTimingIndex(0);
  }
  const timing = useMemo(() => ({ index: timingIndex, select: setTimingIndex }), [timingIndex]);

  // Another card starts afresh: its first frame, paused, on the font section, nothing previewed.
  const openedFor = useRef(clip.id);
  useEffect(() => {
    if (openedFor.current === clip.id) return;
    openedFor.current = clip.id;
    playback.setPlaying(false);
    playback.seek(range.first);
    setSectionId(DEFAULT_STUDIO_SECTION);
    setPreviewClip(null);
    setSelectedRange(null);
  }, [clip.id]);

  const batchIds = useMemo(() => {
    const ids = studioBatchClipIds(project.clips, clip.id, props.selectedTextClipIds);
    return ids.length >= 2 ? ids : [];
  }, [project.clips, clip.id, props.selectedTextClipIds]);
  const batchClips = useMemo(() => project.clips.filter((entry) => batchIds.includes(entry.id)), [project.clips, batchIds]);

  const tree = useMemo(() => buildStudioTree(clip, { batchCount: batchIds.length, assets: project.assets }), [clip, batchIds.length, project.assets]);
  const node = resolveStudioSection(tree, sectionId)!;
  // Panels edit the card as it is; the stage and the timeline show a preview in its place while there is one.
  const shownCard = previewClip ?? clip;
  const viewOf = (card: Clip) => (node.target?.kind === 'layer' ? layerStudioClip(card, node.target.layerId) : undefined) ?? card;

  const selectSection = useCallback((id: string) => {
    setPreviewClip(null);
    setSectionId(id);
  }, []);
  // A layer clip goes back into its layer of the card; any other clip goes to the host as it is.
  const toCard = useCallback((edited: Clip) => (layerIdOfStudioClip(clip.id, edited.id) !== undefined ? writeLayerStudioClip(clip, edited) : edited), [clip]);
  const updateClip = useCallback((edited: Clip) => props.onUpdateClip(toCard(edited)), [props.onUpdateClip, toCard]);
  const previewAs = useCallback((edited: Clip | null) => setPreviewClip(edited ? toCard(edited) : null), [toCard]);

  const close = () => props.onClose(playback.frame);
  const keys = useStudioKeys({ embedded, inlineEditing, onTogglePlay: playback.toggle, onLeave: close, root: () => rootRef.current });

  // The main window's shortcuts and panels stand aside while the studio covers them.
  useEffect(() => {
    if (!embedded) return undefined;
    document.body.dataset.textStudioOpen = '1';
    return () => {
      delete document.body.dataset.textStudioOpen;
    };
  }, [embedded]);

  const resize = (side: StudioColumnSide, width: number) => {
    setColumns((now) => {
      const next = { ...now, [side]: width };
      writeStudioColumns(next);
      return next;
    });
  };

  const panel: StudioPanelProps = {
    project,
    clip: viewOf(clip),
    cardClip: clip,
    library: props.library,
    fps,
    canvas,
    frame: playback.frame,
    playing: playback.playing,
    batchClips,
    selectedRange,
    onSelectedRangeChange: setSelectedRange,
    onUpdateClip: updateClip,
    onUpdateClips: props.onUpdateClips,
    onLibraryChange: props.onLibraryChange,
    onPreviewClip: previewAs,
    onSelectSection: selectSection,
    onSeek: playback.seek,
  };

  const doneLabel = props.doneLabel ?? DONE_LABEL;
  const rooms = STUDIO_ROOMS;
  const roomContext = { tree, togglePlay: playback.toggle, timing };
  return (
    <StudioKeysContext.Provider value={keys}>
      <div
        className={`text-studio${embedded ? ' text-studio--embedded' : ''}`}
        ref={rootRef}
        style={{ gridTemplateColumns: studioGridColumns(columns, leftOpen, rightOpen) }}
        data-studio-frame={playback.frame}
        data-studio-playing={playback.playing ? '1' : '0'}
        data-studio-section={node.id}
        data-clip-id={clip.id}
      >
        <header className="text-studio-header" data-window-drag-region="">
          <strong className="text-studio-title">字卡工作室</strong>
          <span className="text-studio-clip">{clipText(clip)}</span>
          <span className="text-studio-range">{`${formatTimecode(range.first, fps)} – ${formatTimecode(range.last + 1, fps)}`}</span>
          <span className="text-studio-header-gap" />
          {props.onUndo && (
            <button type="button" title={shortcutText('復原上一步（⌘Z）')} onClick={props.onUndo}>
              ↶ 復原
            </button>
          )}
          {props.onRedo && (
            <button type="button" title={shortcutText('重做（⇧⌘Z）')} onClick={props.onRedo}>
              ↷ 重做
            </button>
          )}
          <button type="button" aria-pressed={leftOpen} onClick={() => setLeftOpen((open) => !open)}>
            {leftOpen ? '◀ 收起結構' : '▶ 結構'}
          </button>
          <button type="button" aria-pressed={rightOpen} onClick={() => setRightOpen((open) => !open)}>
            {rightOpen ? '收起選項 ▶' : '選項 ◀'}
          </button>
          {props.headerExtra}
          {doneLabel !== '' && (
            <button type="button" className="text-studio-done" title={`${doneLabel}（Esc）`} onClick={close}>
              {doneLabel}
            </button>
          )}
        </header>
        <aside className="text-studio-left" hidden={!leftOpen}>
          {leftOpen && <ColumnSeparator side="left" label="調整結構欄寬度" width={columns.left} onResize={resize} />}
          {leftOpen && rooms.structure?.(panel, node, roomContext)}
        </aside>
        <main className="text-studio-centre">
          {rooms.strip?.(panel, node)}
          <StudioStage
            project={project}
            card={shownCard}
            canvas={canvas}
            fps={fps}
            frame={playback.frame}
            playing={playback.playing}
            node={node}
            onSelectSection={selectSection}
            onUpdateCard={props.onUpdateClip}
            onPreviewCard={setPreviewClip}
            onPause={() => playback.setPlaying(false)}
            inlineEditing={inlineEditing}
            onInlineEditingChange={setInlineEditing}
            overlays={rooms.stage ? (geometry) => rooms.stage?.({ ...panel, clip: viewOf(shownCard), cardClip: shownCard, geometry }, node) : undefined}
          />
        </main>
        <aside className="text-studio-right" hidden={!rightOpen}>
          {rightOpen && <ColumnSeparator side="right" label="調整選項欄寬度" width={columns.right} onResize={resize} />}
          {rightOpen && (
            <StudioOptionsPanel
              panel={panel}
              tree={tree}
              node={node}
              batchIds={batchIds}
              onUpdateSelectedClipTextProperties={props.onUpdateSelectedClipTextProperties}
              onPreviewCaptionBeatSplit={props.onPreviewCaptionBeatSplit}
              rooms={rooms.panels}
              timing={timing}
            />
          )}
        </aside>
        <footer className="text-studio-bottom">{rooms.timeline?.({ ...panel, clip: viewOf(shownCard), cardClip: shownCard }, node, roomContext)}</footer>
      </div>
    </StudioKeysContext.Provider>
  );
}
