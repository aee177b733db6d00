// The chunk tool over the studio stage: "圈字" lasso-picks characters of the rendered main text and
// makes them a chunk; outside the lasso every chunk has a hit area, and the selected chunk a
// transform box (previewed while dragged, written on release) and a bar for its flow, its own
// motion, removing it and finishing. The tool is mounted over the scene and sized like it, so its
// boxes are placed in percent of the canvas.
import { useContext, useEffect, useMemo, useRef, useState, type CSSProperties, type PointerEvent as ReactPointerEvent, type ReactElement } from 'react';
import { transformAtOffset } from '../../../../../../project/ui/model/keyframes.ts';
import { clipRangeText } from '../../../../../../project/ui/model/text/textRuns.ts';
import type { TextChunk } from '../../../../../../project/ui/model/text/textChunks.ts';
import { gesturePatch, DRAG_THRESHOLD, type GestureStart, type TransformGestureMode } from '../../../../../../preview/ui/overlays/model/transformGesture.ts';
import { StudioKeysContext, type StudioCanvas, type StudioPanelProps, type StudioStageGeometry } from '../../../studioPanel.ts';
import {
  changedChunkBox,
  chunkBarPlacement,
  chunkPatchFromBox,
  chunkText,
  clipChunks,
  lassoBarPlacement,
  lassoRange,
  nearestCharacter,
  rangeBounds,
  turnedBounds,
  withChunkMotion,
  withChunkPatch,
  withNewChunk,
  withoutChunk,
  type BarPlacement,
  type CanvasRect,
  type CardPose,
  type CharacterBox,
  type ChunkBox,
  type ChunkBoxChange,
} from '../../model/chunkEdits.ts';
import { ChunkMotionEditor } from '../ChunkMotionEditor/ChunkMotionEditor.tsx';
import { measureCharacterBoxes, measureChunkBoxes } from './cardMeasure.ts';
import { useStageMeasure } from './useStageMeasure.ts';
import './ChunkTool.css';

export interface ChunkToolProps extends StudioPanelProps {
  readonly geometry: StudioStageGeometry;
}

const TOOL_TITLE = '圈字：在字上拖過去，圈起要單獨移動、縮放、旋轉的字（Esc 取消）';
const CORNERS = ['nw', 'ne', 'sw', 'se'] as const;
const NO_BOXES: ReadonlyMap<string, ChunkBox> = new Map();
const NO_CHARACTERS: readonly CharacterBox[] = [];

function percentStyle(rect: CanvasRect & { readonly rotation?: number }, canvas: StudioCanvas): CSSProperties {
  return {
    left: `${(rect.x / canvas.width) * 100}%`,
    top: `${(rect.y / canvas.height) * 100}%`,
    width: `${(rect.width / canvas.width) * 100}%`,
    height: `${(rect.height / canvas.height) * 100}%`,
    transform: rect.rotation ? `rotate(${rect.rotation}deg)` : undefined,
  };
}

function barStyle(place: BarPlacement, canvas: StudioCanvas): CSSProperties {
  return {
    left: `${(place.x / canvas.width) * 100}%`,
    top: `calc(${(place.y / canvas.height) * 100}% ${place.above ? '-' : '+'} ${place.gap}px)`,
    transform: place.above ? 'translate(-50%, -100%)' : 'translateX(-50%)',
  };
}

/** A pointer position over an element in canvas design units. */
function canvasPoint(element: Element, clientX: number, clientY: number, canvas: StudioCanvas): { x: number; y: number } {
  const rect = element.getBoundingClientRect();
  return {
    x: rect.width > 0 ? ((clientX - rect.left) / rect.width) * canvas.width : 0,
    y: rect.height > 0 ? ((clientY - rect.top) / rect.height) * canvas.height : 0,
  };
}

interface LassoPick {
  readonly first: number;
  readonly current: number;
  readonly released: boolean;
}

interface BoxDrag {
  readonly chunk: TextChunk;
  readonly box: ChunkBox;
  readonly change: ChunkBoxChange;
}

export function ChunkTool(props: ChunkToolProps): ReactElement | null {
  const { cardClip: main, canvas, geometry } = props;
  const keys = useContext(StudioKeysContext);
  const text = clipRangeText(main);
  const chunks = useMemo(() => clipChunks(main), [main]);
  const isMain = props.clip.id === main.id;
  const [lasso, setLasso] = useState(false);
  const [pick, setPickState] = useState<LassoPick | null>(null);
  // The running lasso as the pointer handlers see it: moves can arrive before the press has been drawn.
  const pickNow = useRef<LassoPick | null>(null);
  const setPick = (next: LassoPick | null) => {
    pickNow.current = next;
    setPickState(next);
  };
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [motionOpen, setMotionOpen] = useState(false);
  const [drag, setDrag] = useState<BoxDrag | null>(null);
  const layerRef = useRef<HTMLDivElement>(null);
  const gestureEnd = useRef<(() => void) | null>(null);
  const offset = Math.max(0, props.frame - main.timelineStartFrame);
  const pose = transformAtOffset(main, offset);
  const card: CardPose = { scale: pose.scale, rotation: pose.rotation };
  const active = !props.playing && !geometry.inlineEditing && text !== '';
  const scene = geometry.sceneElement;
  // The stored chunks and style as text, written again only when they change (the tool renders every frame of a scrub).
  const layoutKey = useMemo(() => `${JSON.stringify(main.textChunks ?? null)}|${JSON.stringify(main.textStyle ?? null)}`, [main.textChunks, main.textStyle]);
  const measureKey = `${main.id}|${text}|${layoutKey}|${offset}|${canvas.width}x${canvas.height}|${geometry.scale}|${active}|${lasso}|${scene ? 'scene' : ''}`;
  const chunkBoxes = useStageMeasure(() => (scene && active ? measureChunkBoxes(scene, main.id, chunks, canvas, card.rotation) : NO_BOXES), NO_BOXES, measureKey);
  const characterBoxes = useStageMeasure(
    () => (scene && active && lasso ? measureCharacterBoxes(scene, main.id, text, canvas) : NO_CHARACTERS),
    NO_CHARACTERS,
    measureKey,
  );
  const selected = chunks.find((chunk) => chunk.id === selectedId);

  // A selected chunk that disappears is deselected.
  useEffect(() => {
    if (selectedId !== null && !selected) {
      setSelectedId(null);
      setMotionOpen(false);
    }
  }, [selectedId, selected]);

  const state = useRef({ lasso, selectedId });
  state.current = { lasso, selectedId };
  useEffect(() => {
    if (!keys || (!lasso && selectedId === null)) return undefined;
    return keys.claimEscape(() => {
      if (state.current.lasso) {
        setLasso(false);
        setPick(null);
        return true;
      }
      if (state.current.selectedId !== null) {
        setSelectedId(null);
        setMotionOpen(false);
        return true;
      }
      return false;
    });
  }, [keys, lasso, selectedId]);

  // A transform drag still running when the tool goes away is put back.
  useEffect(() => () => gestureEnd.current?.(), []);

  // The character boxes a lasso drag picks from: measured again at the press, as the card may have
  // been laid out anew (a font arriving) since the last measurement. Kept above the early return, as
  // every hook must run on each render.
  const dragBoxes = useRef(characterBoxes);

  if (!active) return null;

  const select = (id: string | null) => {
    setSelectedId(id);
    setMotionOpen(false);
    if (id !== null && !isMain) props.onSelectSection('main/font');
  };

  const toggleLasso = () => {
    if (lasso) {
      setLasso(false);
      setPick(null);
      return;
    }
    if (!isMain) props.onSelectSection('main/font');
    setSelectedId(null);
    setMotionOpen(false);
    setPick(null);
    setLasso(true);
  };

  const range = pick ? lassoRange(text, pick.first, pick.current) : undefined;

  const pickAt = (event: ReactPointerEvent<HTMLDivElement>): number | undefined => {
    const boxes = dragBoxes.current;
    const index = nearestCharacter(boxes, canvasPoint(event.currentTarget, event.clientX, event.clientY, canvas));
    return index < 0 ? undefined : boxes[index].startOffset;
  };

  const onLassoDown = (event: ReactPointerEvent<HTMLDivElement>) => {
    if (event.button !== 0) return;
    const fresh = scene ? measureCharacterBoxes(scene, main.id, text, canvas) : characterBoxes;
    dragBoxes.current = fresh.length > 0 ? fresh : characterBoxes;
    const at = pickAt(event);
    if (at === undefined) return;
    event.preventDefault();
    event.currentTarget.setPointerCapture?.(event.pointerId);
    setPick({ first: at, current: at, released: false });
  };
  const onLassoMove = (event: ReactPointerEvent<HTMLDivElement>) => {
    const now = pickNow.current;
    if (!now || now.released) return;
    const at = pickAt(event);
    if (at !== undefined && at !== now.current) setPick({ ...now, current: at });
  };
  const onLassoUp = (event: ReactPointerEvent<HTMLDivElement>) => {
    const now = pickNow.current;
    if (!now || now.released) return;
    const at = pickAt(event);
    setPick({ ...now, current: at ?? now.current, released: true });
  };

  const makeChunk = () => {
    if (!range) return;
    const made = withNewChunk(main, range);
    setLasso(false);
    setPick(null);
    if (!made) return;
    props.onUpdateClip(made.clip);
    setSelectedId(made.id);
    setMotionOpen(false);
  };

  const beginBoxGesture = (mode: TransformGestureMode, chunk: TextChunk, box: ChunkBox, event: ReactPointerEvent<HTMLElement>) => {
    const surface = layerRef.current;
    if (event.button !== 0 || !surface || gestureEnd.current) return;
    event.preventDefault();
    event.stopPropagation();
    const start: GestureStart = {
      mode,
      pointer: canvasPoint(surface, event.clientX, event.clientY, canvas),
      box,
      transform: { xPercent: 0, yPercent: 0, scale: chunk.scale, rotation: box.rotation, opacity: 1 },
    };
    const pressX = event.clientX;
    const pressY = event.clientY;
    const pointerId = event.pointerId;
    let moved = false;
    let change: ChunkBoxChange | undefined;
    let frameRequest: number | undefined;
    const previewed = () => (change ? withChunkPatch(main, chunk.id, chunkPatchFromBox(chunk, change, card)) : main);
    const onMove = (move: PointerEvent) => {
      if (move.pointerId !== pointerId) return;
      if (!moved) {
        if (Math.hypot(move.clientX - pressX, move.clientY - pressY) < DRAG_THRESHOLD) return;
        moved = true;
        keys?.setDragging(true);
      }
      const { patch } = gesturePatch(start, canvasPoint(surface, move.clientX, move.clientY, canvas), { canvas, snap: false, shift: move.shiftKey });
      change = {
        move: { x: ((patch.xPercent ?? 0) / 100) * canvas.width, y: ((patch.yPercent ?? 0) / 100) * canvas.height },
        scale: patch.scale ?? chunk.scale,
        boxRotation: patch.rotation ?? box.rotation,
      };
      setDrag({ chunk, box, change });
      frameRequest ??= requestAnimationFrame(() => {
        frameRequest = undefined;
        props.onPreviewClip(previewed());
      });
    };
    const finish = (write: boolean) => {
      window.removeEventListener('pointermove', onMove);
      window.removeEventListener('pointerup', onUp);
      window.removeEventListener('pointercancel', onCancel);
      window.removeEventListener('keydown', onKey, true);
      if (frameRequest !== undefined) cancelAnimationFrame(frameRequest);
      gestureEnd.current = null;
      setDrag(null);
      if (!moved) return;
      keys?.setDragging(false);
      props.onPreviewClip(null);
      if (write && change) props.onUpdateClip(previewed());
    };
    const onUp = (up: PointerEvent) => {
      if (up.pointerId === pointerId) finish(true);
    };
    const onCancel = (cancel: PointerEvent) => {
      if (cancel.pointerId === pointerId) finish(false);
    };
    const onKey = (key: KeyboardEvent) => {
      if (key.key !== 'Escape') return;
      key.preventDefault();
      key.stopPropagation();
      finish(false);
    };
    window.addEventListener('pointermove', onMove);
    window.addEventListener('pointerup', onUp);
    window.addEventListener('pointercancel', onCancel);
    window.addEventListener('keydown', onKey, true);
    gestureEnd.current = () => finish(false);
  };

  const selectedBox = selected && chunkBoxes.get(selected.id);
  const shownBox = drag && selected && drag.chunk.id === selected.id ? changedChunkBox(drag.box, drag.chunk.scale, drag.change) : selectedBox;
  const rangeBox = range ? rangeBounds(characterBoxes, range) : undefined;

  return (
    <div className="studio-chunk-tool" ref={layerRef}>
      <button type="button" className={`studio-chunk-toggle${lasso ? ' is-on' : ''}`} aria-pressed={lasso} title={TOOL_TITLE} onClick={toggleLasso}>
        {lasso ? '取消圈字' : '圈字'}
      </button>
      {!lasso &&
        chunks
          .filter((chunk) => chunk.id !== selectedId)
          .map((chunk) => {
            const box = chunkBoxes.get(chunk.id);
            if (!box) return null;
            const name = chunkText(main, chunk);
            return (
              <button
                key={chunk.id}
                type="button"
                className="studio-chunk-hit"
                style={percentStyle(box, canvas)}
                aria-label={`選取字塊「${name}」`}
                title={`字塊「${name}」：點一下移動、縮放、旋轉`}
                onClick={() => select(chunk.id)}
              />
            );
          })}
      {lasso && (
        <div className="studio-chunk-lasso" onPointerDown={onLassoDown} onPointerMove={onLassoMove} onPointerUp={onLassoUp}>
          {range &&
            characterBoxes
              .filter((box) => box.startOffset >= range.startOffset && box.endOffset <= range.endOffset)
              .map((box) => <span key={box.startOffset} className="studio-chunk-lasso-char" style={percentStyle(box, canvas)} />)}
          {!range && <span className="studio-chunk-lasso-hint">在要單獨移動的字上拖過去</span>}
        </div>
      )}
      {lasso && range && pick?.released && (
        <div className="studio-chunk-bar" style={rangeBox ? barStyle(lassoBarPlacement(rangeBox, canvas.height), canvas) : undefined}>
          <button type="button" className="studio-chunk-primary" onClick={makeChunk}>
            把「{text.slice(range.startOffset, range.endOffset)}」變成字塊
          </button>
          <button
            type="button"
            onClick={() => {
              setLasso(false);
              setPick(null);
            }}
          >
            取消
          </button>
        </div>
      )}
      {!lasso && selected && shownBox && isMain && (
        <>
          <div
            className={`studio-chunk-box${drag ? ' is-dragging' : ''}`}
            style={percentStyle(shownBox, canvas)}
            onPointerDown={(event) => beginBoxGesture('move', selected, shownBox, event)}
          >
            {CORNERS.map((corner) => (
              <span
                key={corner}
                className={`studio-chunk-handle studio-chunk-handle-${corner}`}
                data-handle={corner}
                onPointerDown={(event) => beginBoxGesture('resize', selected, shownBox, event)}
              />
            ))}
            <span className="studio-chunk-rotate" data-handle="rotate" onPointerDown={(event) => beginBoxGesture('rotate', selected, shownBox, event)} />
          </div>
          {!drag && (
            <ChunkBar
              {...props}
              chunk={selected}
              place={chunkBarPlacement(turnedBounds(shownBox), canvas.height)}
              motionOpen={motionOpen}
              onToggleMotion={() => setMotionOpen((open) => !open)}
              onDone={() => select(null)}
            />
          )}
        </>
      )}
    </div>
  );
}

interface ChunkBarProps extends ChunkToolProps {
  readonly chunk: TextChunk;
  readonly place: BarPlacement;
  readonly motionOpen: boolean;
  readonly onToggleMotion: () => void;
  readonly onDone: () => void;
}

function ChunkBar(props: ChunkBarProps): ReactElement {
  const { cardClip: main, chunk, canvas } = props;
  const own = chunk.motion !== undefined;
  const flowButton = (flow: TextChunk['flow'], label: string, title: string) => (
    <button
      type="button"
      aria-pressed={chunk.flow === flow}
      title={title}
      onClick={() => chunk.flow !== flow && props.onUpdateClip(withChunkPatch(main, chunk.id, { flow }))}
    >
      {label}
    </button>
  );
  return (
    <div className={`studio-chunk-bar studio-chunk-selected-bar${props.place.above ? ' is-above' : ''}`} style={barStyle(props.place, canvas)}>
      <div className="studio-chunk-bar-row">
        <span className="studio-chunk-name" title="現在只動這幾個字；要動整張字卡，點其他字">
          字塊「{chunkText(main, chunk)}」
        </span>
        <span className="studio-chunk-flow" role="group" aria-label="移走後原本的位置">
          {flowButton('gap', '留空', '移走後，原本的位置留空，其他字不動')}
          {flowButton('close', '補位', '移走後，後面的字補上來')}
        </span>
        <button
          type="button"
          aria-expanded={props.motionOpen}
          title={own ? '這幾個字有自己的動作（點開來改）' : '設定這幾個字自己的入場、停留、出場'}
          onClick={props.onToggleMotion}
        >
          動作{own ? '・自己的' : ''}
        </button>
        <button type="button" title="拿掉字塊，這幾個字回到原本那行" onClick={() => props.onUpdateClip(withoutChunk(main, chunk.id))}>
          還原這幾個字
        </button>
        <button type="button" className="studio-chunk-primary" title="完成（Esc）" onClick={props.onDone}>
          完成
        </button>
      </div>
      {props.motionOpen && <ChunkMotionEditor motion={chunk.motion} onChange={(motion) => props.onUpdateClip(withChunkMotion(main, chunk.id, motion))} />}
    </div>
  );
}
