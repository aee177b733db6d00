// The selected clip's transform box: drag the box to move (snapping onto the canvas edges, thirds
// and centre), a corner to resize, the handle above to rotate. Patches are shown at most once per
// animation frame — by moving the clip's tagged elements, or through the preview callback — and the
// last one is committed on release as one undo step. Escape or a cancelled pointer puts it back.
import { useEffect, useLayoutEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import type { Asset } from '../../../../project/ui/model/assets.ts';
import { isStickerAsset } from '../../../../project/ui/model/assets.ts';
import { isTitleClip, type Clip } from '../../../../project/ui/model/clip.ts';
import type { ClipTransform } from '../../../../project/ui/model/clipTransform.ts';
import type { TextBoxStyle } from '../../../../project/ui/model/textBox.ts';
import { baseScaleOf, clipBox } from '../model/clipBoxes.ts';
import { followsPixelTracking } from '../model/transformCommit.ts';
import {
  boxCenter,
  DRAG_THRESHOLD,
  gesturePatch,
  type CanvasSize,
  type GestureStart,
  type SnapLine,
  type TransformGestureMode,
  type TransformPatch,
} from '../model/transformGesture.ts';
import { boxStyle, designPoint } from './boxStyle.ts';
import { LIVE_DRAG_ATTRIBUTE, type UpdateClipOptions } from './previewOverlayTypes.ts';
import { setDraggedTitle } from '../../media/titleCardHandOver.ts';

/** How long a live-dragged element keeps its style after release, until the committed picture is drawn. */
const LIVE_STYLE_HOLD_MS = 600;
const CORNERS = ['nw', 'ne', 'sw', 'se'] as const;

interface TransformOverlayProps {
  readonly clip: Clip;
  readonly asset: Asset | undefined;
  readonly transform: ClipTransform;
  /** Where the picture shows the clip when that differs from its own transform (a clip following a track); the box is drawn there. */
  readonly shownTransform?: ClipTransform;
  /** A text's style at the frame. */
  readonly textStyle?: TextBoxStyle;
  readonly frame: number;
  readonly canvas: CanvasSize;
  /** Magnetic snapping applies to moves. */
  readonly snap: boolean;
  /** The element whose rectangle is the canvas: pointer positions are read against it. */
  readonly surface: () => HTMLElement | null;
  readonly onUpdateClip: (clipId: string, patch: TransformPatch, frame: number, options?: UpdateClipOptions) => void;
  readonly onPreviewPatch?: (clipId: string, patch: TransformPatch | undefined) => void;
  readonly onOpenTextEditor?: (clipId: string) => void;
  readonly chooseTrackedPatch?: (clip: Clip) => Promise<UpdateClipOptions['trackingChoice'] | undefined>;
}

interface Gesture {
  readonly start: GestureStart;
  readonly clientX: number;
  readonly clientY: number;
  readonly pointerId: number;
  moved: boolean;
  patch: TransformPatch | undefined;
  frameRequest: number | undefined;
  live: readonly HTMLElement[];
  cleanup: () => void;
}

interface DragView {
  readonly mode: TransformGestureMode;
  readonly lines: readonly SnapLine[];
  readonly patch: TransformPatch;
}

function liveElements(clipId: string): HTMLElement[] {
  return [...document.querySelectorAll<HTMLElement>(`[${LIVE_DRAG_ATTRIBUTE}="${CSS.escape(clipId)}"]`)];
}

function applyLiveStyle(elements: readonly HTMLElement[], start: GestureStart, patch: TransformPatch, canvas: CanvasSize): void {
  const center = boxCenter(start.box);
  const dx = (patch.xPercent ?? start.transform.xPercent) - start.transform.xPercent;
  const dy = (patch.yPercent ?? start.transform.yPercent) - start.transform.yPercent;
  const turn = (patch.rotation ?? start.transform.rotation) - start.transform.rotation;
  const ratio = start.transform.scale !== 0 ? (patch.scale ?? start.transform.scale) / start.transform.scale : 1;
  for (const element of elements) {
    element.style.transformOrigin = `${(center.x / canvas.width) * 100}% ${(center.y / canvas.height) * 100}%`;
    element.style.transform = `translate(${dx}%, ${dy}%) rotate(${turn}deg) scale(${ratio})`;
  }
}

function clearLiveStyle(elements: readonly HTMLElement[]): void {
  for (const element of elements) {
    element.style.transform = '';
    element.style.transformOrigin = '';
  }
}

function readout(view: DragView, clip: Clip, transform: ClipTransform, baseScale: number, fontSize: number | undefined): string {
  if (view.mode === 'rotate') return `${view.patch.rotation ?? transform.rotation}°`;
  const scale = view.patch.scale ?? transform.scale;
  if (isTitleClip(clip)) return `字級 ${Math.round((fontSize ?? clip.textStyle?.fontSize ?? 200) * scale)}px`;
  return `${Math.round((scale / (baseScale || 1)) * 100)}%`;
}

/** The shown transform moved, scaled and turned as the patch changes the clip's own transform. */
export function shownPatched(shown: ClipTransform, own: ClipTransform, patch: TransformPatch): ClipTransform {
  return {
    ...shown,
    xPercent: shown.xPercent + (patch.xPercent ?? own.xPercent) - own.xPercent,
    yPercent: shown.yPercent + (patch.yPercent ?? own.yPercent) - own.yPercent,
    scale: own.scale !== 0 ? (shown.scale * (patch.scale ?? own.scale)) / own.scale : shown.scale,
    rotation: shown.rotation + (patch.rotation ?? own.rotation) - own.rotation,
  };
}

export function TransformOverlay(props: TransformOverlayProps) {
  const { clip, asset, transform, canvas } = props;
  const [view, setView] = useState<DragView | undefined>(undefined);
  const gesture = useRef<Gesture | undefined>(undefined);
  const latest = useRef(props);
  latest.current = props;
  const shown = props.shownTransform ?? transform;
  const box = clipBox(clip, asset, shown, canvas, props.textStyle);
  // While dragging, the box follows the patch the pointer makes (a change of the clip's own transform, carried to where it is shown).
  const shownBox = view ? clipBox(clip, asset, shownPatched(shown, transform, view.patch), canvas, props.textStyle) : box;
  const baseScale = baseScaleOf(clip, asset, canvas);
  const isText = isTitleClip(clip);

  // A gesture still running when the overlay goes away is put back.
  // Elements still wearing the style of a committed drag: it comes off once the committed transform
  // arrives here (the picture then draws it itself), or after the hold at the latest.
  const held = useRef<readonly HTMLElement[]>([]);
  const transformKey = `${transform.xPercent}|${transform.yPercent}|${transform.scale}|${transform.rotation}`;
  useLayoutEffect(() => {
    clearLiveStyle(held.current);
    held.current = [];
  }, [transformKey]);

  const abortRef = useRef(abort);
  abortRef.current = abort;
  useEffect(() => () => abortRef.current(), []);

  function finish(current: Gesture): void {
    current.cleanup();
    if (current.moved && isText) setDraggedTitle(undefined);
    if (current.frameRequest !== undefined) cancelAnimationFrame(current.frameRequest);
    document.body.classList.remove(`preview-transform-dragging-${current.start.mode}`);
    gesture.current = undefined;
    setView(undefined);
  }

  function abort(): void {
    const current = gesture.current;
    if (!current) return;
    finish(current);
    clearLiveStyle(current.live);
    if (current.moved) latest.current.onPreviewPatch?.(latest.current.clip.id, undefined);
  }

  async function commit(): Promise<void> {
    const current = gesture.current;
    if (!current) return;
    finish(current);
    const { clip: target, asset: targetAsset, frame } = latest.current;
    const patch = current.patch;
    if (!current.moved || !patch) return;
    let options: UpdateClipOptions | undefined;
    if (followsPixelTracking(target) && isStickerAsset(targetAsset) && latest.current.chooseTrackedPatch) {
      const choice = await latest.current.chooseTrackedPatch(target);
      if (!choice) {
        clearLiveStyle(current.live);
        latest.current.onPreviewPatch?.(target.id, undefined);
        return;
      }
      options = { trackingChoice: choice };
    }
    // The live style is held from before the commit, so the picture the commit redraws takes it off.
    if (current.live.length > 0) {
      held.current = current.live;
      setTimeout(() => {
        if (held.current === current.live) held.current = [];
        clearLiveStyle(current.live);
      }, LIVE_STYLE_HOLD_MS);
    }
    latest.current.onUpdateClip(target.id, patch, frame, options);
    latest.current.onPreviewPatch?.(target.id, undefined);
  }

  function show(current: Gesture): void {
    current.frameRequest = undefined;
    const patch = current.patch;
    if (!patch) return;
    // The layers drawn for the clip change when its card is given back for the drag: find them anew.
    current.live = liveElements(latest.current.clip.id);
    if (current.live.length > 0) applyLiveStyle(current.live, current.start, patch, latest.current.canvas);
    else latest.current.onPreviewPatch?.(latest.current.clip.id, patch);
  }

  function begin(mode: TransformGestureMode, event: ReactPointerEvent<HTMLElement>): void {
    if (event.button !== 0 || gesture.current) return;
    const surface = props.surface();
    if (!surface) return;
    event.preventDefault();
    event.stopPropagation();
    const start: GestureStart = { mode, pointer: designPoint(surface, event.clientX, event.clientY, canvas), box, transform };
    const onMove = (move: PointerEvent) => {
      const current = gesture.current;
      if (!current || move.pointerId !== current.pointerId) return;
      if (!current.moved) {
        if (Math.hypot(move.clientX - current.clientX, move.clientY - current.clientY) < DRAG_THRESHOLD) return;
        current.moved = true;
        document.body.classList.add(`preview-transform-dragging-${mode}`);
        if (isText) setDraggedTitle(clip.id);
      }
      const { canvas: size, snap } = latest.current;
      const live = props.surface();
      if (!live) return;
      const result = gesturePatch(current.start, designPoint(live, move.clientX, move.clientY, size), { canvas: size, snap, shift: move.shiftKey });
      current.patch = result.patch;
      setView({ mode, lines: result.lines, patch: result.patch });
      current.frameRequest ??= requestAnimationFrame(() => show(current));
    };
    const onUp = (up: PointerEvent) => {
      if (up.pointerId === gesture.current?.pointerId) void commit();
    };
    const onCancel = (cancel: PointerEvent) => {
      if (cancel.pointerId === gesture.current?.pointerId) abort();
    };
    const onKey = (key: KeyboardEvent) => {
      if (key.key !== 'Escape') return;
      key.preventDefault();
      key.stopPropagation();
      abort();
    };
    const onBlur = () => void commit();
    window.addEventListener('pointermove', onMove);
    window.addEventListener('pointerup', onUp);
    window.addEventListener('pointercancel', onCancel);
    window.addEventListener('keydown', onKey, true);
    window.addEventListener('blur', onBlur);
    gesture.current = {
      start,
      clientX: event.clientX,
      clientY: event.clientY,
      pointerId: event.pointerId,
      moved: false,
      patch: undefined,
      frameRequest: undefined,
      live: liveElements(clip.id),
      cleanup: () => {
        window.removeEventListener('pointermove', onMove);
        window.removeEventListener('pointerup', onUp);
        window.removeEventListener('pointercancel', onCancel);
        window.removeEventListener('keydown', onKey, true);
        window.removeEventListener('blur', onBlur);
      },
    };
  }

  const reset = (patch: TransformPatch) => props.onUpdateClip(clip.id, patch, props.frame);

  return (
    <div className="preview-transform-overlay" data-clip-id={clip.id}>
      <div
        className={`preview-transform-box${view ? ' is-dragging' : ''}`}
        style={boxStyle(shownBox, canvas)}
        title={isText ? '拖曳移動；雙擊直接改字' : undefined}
        onPointerDown={(event) => begin('move', event)}
        onDoubleClick={() => {
          if (isText) props.onOpenTextEditor?.(clip.id);
        }}
      >
        {isText && <span className="preview-transform-text-cross" aria-hidden="true" />}
        {CORNERS.map((corner) => (
          <span
            key={corner}
            className={`preview-transform-handle preview-transform-handle-${corner}`}
            data-handle={corner}
            title="拖曳縮放；雙擊回到 100%"
            onPointerDown={(event) => begin('resize', event)}
            onDoubleClick={(event) => {
              event.stopPropagation();
              reset({ scale: baseScale });
            }}
          />
        ))}
        <span
          className="preview-transform-rotate"
          data-handle="rotate"
          title="拖曳旋轉（按住 Shift 每 15 度一格）；雙擊歸零"
          onPointerDown={(event) => begin('rotate', event)}
          onDoubleClick={(event) => {
            event.stopPropagation();
            reset({ rotation: 0 });
          }}
        />
        {view && <span className="preview-transform-readout">{readout(view, clip, transform, baseScale, props.textStyle?.fontSize)}</span>}
      </div>
      {view?.lines.map((line) => (
        <span
          key={`${line.axis}-${line.percent}`}
          className={`preview-transform-snap-line preview-transform-snap-line-${line.axis}`}
          style={line.axis === 'vertical' ? { left: `${line.percent}%` } : { top: `${line.percent}%` }}
        />
      ))}
    </div>
  );
}
