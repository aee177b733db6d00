// The timeline panel's drag controller: presses on clip blocks, edge handles and edit points start a
// drag; every pointer move, modifier change and auto-scroll step recomputes a whole preview clip
// list from the list at mouse-down; release dispatches the drag's action, which commits it as one
// undo step; Escape and a window blur cancel. Nothing changes the document before the release.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { Marker } from '../../../../project/ui/model/markers.ts';
import type { ActionArgs } from '../../actions/types.ts';
import type { EditorSession } from '../../editor/editorSession.ts';
import { editReasonMessage, expandWithLinkedClips, linkedClipIds } from '../ops/index.ts';
import type { Clip, Track } from '../ops/types.ts';
import { TRACK_LABEL_WIDTH } from '../panel/model/geometry.ts';
import type { SnapTarget } from '../panel/model/snapping.ts';
import { trimMonitorFeed, trimMonitorState, type TrimMonitorMode } from '../../../../preview/ui/frames/model/trimMonitor.ts';
import type { ClipPointerDown, EditPointPointerDown } from '../panel/types.ts';
import { suppressClickAfterDrag } from '../rolling/dragClickSuppression.ts';
import { formatTimelineTime, useTimeDisplayMode } from '../../../../project/ui/state/useTimeDisplay.ts';
import {
  adjacentClip,
  buildTrimDrag,
  computeTrim,
  describeTrim,
  gestureModifiers,
  isTrimDragActivated,
  isTrimTool,
  modifierTool,
  NO_MODIFIERS,
  rippleStartPreview,
  snappedTrimDelta,
  trimToolMessage,
  type GestureModifiers,
  type GhostRange,
  type TrimDrag,
  type TrimTool,
} from '../trim/trimTools.ts';
import { immediateClickSwallower } from './clickSwallower.ts';
import { computeClipDrag, isClipDragActivated, makeClipDrag, type ClipDrag, type ClipDragComputation, type ClipDragEnv } from './clipDrag.ts';
import {
  applyRollEditDrag,
  applySingleSideTrim,
  isEditPointDragActivated,
  makeRollEditDrag,
  makeSingleSideTrimDrag,
  rollEditDragDelta,
  sideClipId,
  sideTrimEdge,
  singleSideTrimDelta,
  singleSideTrimMessage,
  type RollEditDrag,
  type SingleSideTrimDrag,
} from './editPointDrags.ts';
import { newTrackZone, scrollContainer, trackAtY } from './panelGeometry.ts';
import { clipChangeLines } from './readout.ts';
import { longestGap, monitorClipId, rollHeadline, trimHeadline } from './trimMonitorHeadline.ts';

export const DRAG_CANCELLED = '已取消拖曳。';
const AUTO_SCROLL_EDGE_PX = 40;
const AUTO_SCROLL_STEP_PX = 22;

export interface NewTrackGhost {
  readonly type: 'video' | 'audio';
  readonly trackId: string;
  readonly startFrame: number;
  readonly endFrame: number;
}

/** What the panel draws for the drag in progress. */
export interface DragView {
  readonly previewClips: readonly Clip[] | null;
  readonly ghosts: readonly GhostRange[];
  readonly newTrackGhost: NewTrackGhost | null;
  readonly duplicateIds: readonly string[];
  readonly snapTarget: SnapTarget | null;
  readonly readout: { readonly x: number; readonly y: number; readonly lines: readonly string[] } | null;
  readonly durationFrames: number;
  readonly dragging: boolean;
}

const IDLE_VIEW: DragView = {
  previewClips: null,
  ghosts: [],
  newTrackGhost: null,
  duplicateIds: [],
  snapTarget: null,
  readout: null,
  durationFrames: 1,
  dragging: false,
};

type Active =
  | { readonly kind: 'clip'; readonly drag: ClipDrag; computation: ClipDragComputation; swallowed: boolean }
  | { readonly kind: 'tool'; readonly drag: TrimDrag }
  | { readonly kind: 'roll'; readonly drag: RollEditDrag }
  | { readonly kind: 'side'; readonly drag: SingleSideTrimDrag };

export interface TimelineDrags {
  readonly onClipPointerDown: (press: ClipPointerDown) => void;
  readonly onEditPointPointerDown: (press: EditPointPointerDown) => void;
  readonly view: DragView;
  /** Any element inside the panel, so the controller can find the panel's rows and scroll area. */
  readonly setAnchor: (element: Element | null) => void;
}

function fpsOf(project: { readonly fps?: unknown }): number {
  return typeof project.fps === 'number' && project.fps > 0 ? project.fps : 30;
}

function lockedTrackOf(tracks: readonly Track[], clips: readonly Clip[], ids: readonly string[]): Track | undefined {
  const used = new Set(clips.filter((clip) => ids.includes(clip.id)).map((clip) => clip.trackId));
  return tracks.find((track) => track.locked === true && used.has(track.id));
}

const lockedMessage = (track: Track) => `${track.id.toUpperCase()} 已鎖定，不能修改這條軌道。`;

/**
 * `showMessage` sets the panel's one message (empty clears it); `dispatch` runs an action of the
 * registry with the session as its context.
 */
export function useTimelineDrags(session: EditorSession, dispatch: (id: string, args: ActionArgs) => void, showMessage: (text: string) => void): TimelineDrags {
  const [view, setView] = useState<DragView>(IDLE_VIEW);
  const mode = useTimeDisplayMode();
  const anchor = useRef<Element | null>(null);
  const active = useRef<Active | null>(null);
  const pointer = useRef({ x: 0, y: 0 });
  const mods = useRef<GestureModifiers>(NO_MODIFIERS);
  const stopListening = useRef<(() => void) | null>(null);
  const latest = useRef({ session, dispatch, mode, showMessage });
  latest.current = { session, dispatch, mode, showMessage };

  const setMessage = useCallback((text: string) => latest.current.showMessage(text), []);
  const panel = () => anchor.current?.closest('.timeline-panel') ?? null;

  const env = useCallback((): ClipDragEnv => {
    const { state, view: editorView } = latest.current.session;
    const element = panel();
    return {
      sourceEditMode: editorView.sourceEditMode,
      snapEnabled: editorView.snapEnabled,
      playheadFrame: state.playheadFrame,
      markers: (state.document.markers as readonly Marker[]).map((marker) => ({ frame: marker.frame, label: marker.label })),
      scrollLeft: scrollContainer(element)?.scrollLeft ?? 0,
      fps: fpsOf(state.document),
      trackAtY: (y) => trackAtY(element, y),
      newTrackZone: newTrackZone(element),
    };
  }, []);

  // The trim monitor shows the linked picture of a dragged sound clip, and across a ripple's gap.
  const publishMonitor = (clips: readonly Clip[], clipId: string, monitor: TrimMonitorMode, headline: string, ghosts: readonly GhostRange[] = []) => {
    const tracks = latest.current.session.state.document.tracks;
    trimMonitorFeed.set(trimMonitorState(clips, monitorClipId(clips, tracks, clipId), monitor, headline, longestGap(ghosts)));
  };

  /** Recomputes the drag in progress at the last pointer position and shows it. */
  const update = useCallback(() => {
    const current = active.current;
    if (!current) return;
    const { x, y } = pointer.current;
    const held = mods.current;
    const fps = fpsOf(latest.current.session.state.document);
    const timeMode = latest.current.mode;
    const base = { ...IDLE_VIEW, dragging: true, durationFrames: current.drag.durationFrames };
    if (current.kind === 'clip') {
      const { drag } = current;
      const computation = computeClipDrag(drag, x, y, held, env());
      current.computation = computation;
      const { result } = computation;
      if (isClipDragActivated(drag) && drag.soloLinkDrag && !current.swallowed) {
        current.swallowed = true;
        immediateClickSwallower();
      }
      if (result.editKind === 'ripple' && !current.swallowed) {
        current.swallowed = true;
        immediateClickSwallower();
      }
      setMessage(result.changed ? '' : editReasonMessage(result.reason, drag.originalClips));
      if (result.editKind === 'new-track' && result.newTrackId && result.newTrackType) {
        const start = result.newTrackStartFrame ?? 0;
        setView({
          ...base,
          previewClips: drag.originalClips,
          newTrackGhost: { type: result.newTrackType, trackId: result.newTrackId, startFrame: start, endFrame: result.newTrackEndFrame ?? start },
          readout: { x, y, lines: [`放開後新增 ${result.newTrackId.toUpperCase()} 軌，片段放上去`, `位置 ${formatTimelineTime(start, fps, timeMode)}`] },
        });
        return;
      }
      if (result.editKind === 'ripple') {
        const lines = result.rippleDescription ? [result.rippleDescription, drag.selectionTrim ? '放開 ⇧＝一起修剪選取片段' : '放開 ⇧＝只修這一段'] : [];
        setView({
          ...base,
          previewClips: result.rippleDisplayClips ?? (result.changed ? result.clips : drag.originalClips),
          ghosts: result.rippleGhosts ?? [],
          snapTarget: result.changed ? (result.snapTarget ?? null) : null,
          readout: lines.length > 0 ? { x, y, lines } : null,
        });
        publishMonitor(
          result.changed ? result.clips : drag.originalClips,
          drag.clipId,
          drag.mode === 'trim-start' ? 'start' : 'end',
          trimHeadline(drag.mode === 'trim-start' ? '修剪開頭' : '修剪結尾', lines),
          result.rippleGhosts ?? [],
        );
        return;
      }
      const duplicateIds = result.editKind === 'duplicate' && result.changed ? Object.values(drag.duplicateClipIdsByOriginalId) : [];
      const changedClips = result.changed ? result.clips : drag.originalClips;
      const lines = result.changed
        ? [
            ...clipChangeLines(
              drag.originalClips,
              result.clips,
              drag.clipId,
              fps,
              duplicateIds.length > 0 ? (result.selectedClipId ?? drag.clipId) : drag.clipId,
              timeMode,
            ),
          ]
        : [];
      if (result.changed && drag.selectionTrim && lines.length > 0) lines.unshift(`一起修剪 ${drag.clipIds.length} 段的 ${drag.mode === 'trim-start' ? 'In' : 'Out'}`);
      const modeLine =
        result.editKind === 'duplicate'
          ? '複製'
          : result.editKind === 'insert'
            ? '插入：後面往後推（⌘ 切換）'
            : result.editKind === 'overwrite'
              ? '覆蓋：蓋掉底下的片段（⌘ 切換）'
              : '';
      if (result.changed && modeLine !== '') lines.unshift(modeLine);
      setView({
        ...base,
        previewClips: changedClips,
        duplicateIds,
        snapTarget: result.changed ? (result.snapTarget ?? null) : null,
        readout: lines.length > 0 ? { x, y, lines } : null,
      });
      if (drag.mode !== 'move')
        publishMonitor(
          changedClips,
          drag.clipId,
          drag.mode === 'trim-start' ? 'start' : 'end',
          trimHeadline(drag.mode === 'trim-start' ? '修剪開頭' : '修剪結尾', lines),
        );
      return;
    }
    if (current.kind === 'tool') {
      const { drag } = current;
      const result = computeTrim(drag, x, { snap: !held.ctrl });
      const preview = rippleStartPreview(drag, result);
      const description = describeTrim(drag, result, fps);
      const playhead = latest.current.session.state.playheadFrame;
      setView({
        ...base,
        previewClips: preview?.clips ?? (result.changed ? result.clips : drag.originalClips),
        ghosts: preview?.ghosts ?? [],
        snapTarget: result.changed && result.snappedFrame !== null ? { frame: result.snappedFrame, kind: result.snappedFrame === playhead ? 'playhead' : 'clip' } : null,
        readout: result.changed ? { x, y, lines: [description] } : null,
      });
      const message = result.changed ? description : editReasonMessage(result.reason, drag.originalClips);
      setMessage(message);
      const monitor: TrimMonitorMode = drag.tool === 'slip' || drag.tool === 'slide' ? drag.tool : drag.edge === 'start' ? 'start' : 'end';
      publishMonitor(result.changed ? result.clips : drag.originalClips, drag.clipId, monitor, message || '拖動剪接點', preview?.ghosts ?? []);
      return;
    }
    if (current.kind === 'roll') {
      const { drag } = current;
      const result = applyRollEditDrag(drag, rollEditDragDelta(drag, x));
      const left = clipChangeLines(drag.originalClips, result.clips, drag.point.leftClipId, fps, drag.point.leftClipId, timeMode);
      const line = left.length > 1 ? left[1] : left[0];
      const readout = result.changed && line ? ['剪接點', line] : [];
      setView({ ...base, previewClips: result.changed ? result.clips : drag.originalClips, readout: readout.length > 0 ? { x, y, lines: readout } : null });
      publishMonitor(result.changed ? result.clips : drag.originalClips, drag.point.leftClipId, 'end', rollHeadline(readout));
      return;
    }
    const { drag } = current;
    const result = applySingleSideTrim(drag, singleSideTrimDelta(drag, x));
    const clipId = sideClipId(drag.point, drag.edge);
    setMessage(result.changed ? '' : editReasonMessage(result.reason, drag.originalClips));
    const lines = result.changed ? clipChangeLines(drag.originalClips, result.clips, clipId, fps, clipId, timeMode) : [];
    setView({ ...base, previewClips: result.changed ? result.clips : drag.originalClips, readout: lines.length > 0 ? { x, y, lines } : null });
    const edge = sideTrimEdge(drag.edge);
    publishMonitor(result.changed ? result.clips : drag.originalClips, clipId, edge, trimHeadline(edge === 'end' ? '修剪結尾' : '修剪開頭', lines));
  }, [env, setMessage]);

  const clear = useCallback(() => {
    active.current = null;
    stopListening.current?.();
    stopListening.current = null;
    setView(IDLE_VIEW);
    trimMonitorFeed.set(null);
  }, []);

  /** Ends the drag: computes once more at the release point and dispatches its action when it changed something. */
  const release = useCallback(() => {
    const current = active.current;
    if (!current) return;
    update();
    const { dispatch: run } = latest.current;
    const { x } = pointer.current;
    clear();
    if (current.kind === 'clip') {
      const { drag, computation } = current;
      const { result, step } = computation;
      const activatedDrag = isClipDragActivated(drag);
      if (activatedDrag && (drag.clipIds.length > 1 || (result.editKind === 'ripple' && !current.swallowed))) suppressClickAfterDrag(window);
      if (result.changed && step) {
        setMessage('');
        const { rippleReady, ...plan } = drag;
        run('timeline_clip_drag', {
          plan: {
            clipId: plan.clipId,
            mode: plan.mode,
            clipIds: plan.clipIds,
            selectionTrim: plan.selectionTrim,
            duplicateMode: plan.duplicateMode,
            soloLinkDrag: plan.soloLinkDrag,
            dragSeed: plan.dragSeed,
            rippleReady,
          },
          step,
        });
      } else {
        setMessage(editReasonMessage(result.reason, drag.originalClips));
      }
      return;
    }
    if (current.kind === 'tool') {
      const { drag } = current;
      const snap = { snap: !mods.current.ctrl };
      const result = computeTrim(drag, x, snap);
      if (isTrimDragActivated(drag)) suppressClickAfterDrag(window);
      if (result.changed) {
        setMessage(describeTrim(drag, result, fpsOf(latest.current.session.state.document)));
        const { delta } = snappedTrimDelta(drag, x, snap);
        run('timeline_trim_tool_drag', {
          tool: drag.tool,
          clipId: drag.clipId,
          clipIds: [...drag.clipIds],
          deltaFrames: delta,
          ...(drag.edge ? { edge: drag.edge } : {}),
        });
      } else if (result.reason !== 'frameDelta is 0') setMessage(editReasonMessage(result.reason, drag.originalClips));
      return;
    }
    if (current.kind === 'roll') {
      const { drag } = current;
      const delta = rollEditDragDelta(drag, x);
      const result = applyRollEditDrag(drag, delta);
      if (isEditPointDragActivated(drag)) suppressClickAfterDrag(window);
      if (result.changed) {
        setMessage('');
        run('timeline_edit_point_roll', {
          frame: drag.point.frame,
          trackId: drag.trackId,
          leftClipId: drag.point.leftClipId,
          rightClipId: drag.point.rightClipId,
          selectedClipIds: [...drag.selectedClipIds],
          deltaFrames: delta,
        });
      } else if (result.reason !== 'frameDelta is 0') setMessage(editReasonMessage(result.reason, drag.originalClips));
      return;
    }
    const { drag } = current;
    const delta = singleSideTrimDelta(drag, x);
    const result = applySingleSideTrim(drag, delta);
    if (isEditPointDragActivated(drag)) suppressClickAfterDrag(window);
    if (result.changed) {
      setMessage('');
      run('timeline_selection_trim', { clipIds: [...drag.clipIds], edge: sideTrimEdge(drag.edge), deltaFrames: delta, primaryClipId: sideClipId(drag.point, drag.edge) });
    } else if (isEditPointDragActivated(drag)) setMessage(editReasonMessage(result.reason, drag.originalClips));
  }, [update, clear, setMessage]);

  const cancel = useCallback(
    (escape: boolean) => {
      if (!active.current) return;
      clear();
      if (escape) setMessage(DRAG_CANCELLED);
    },
    [clear, setMessage],
  );

  /** Window listeners for the drag in progress; one set at a time. */
  const listen = useCallback(() => {
    stopListening.current?.();
    let frame = 0;
    const isModifierKey = (key: string) => key === 'Shift' || key === 'Alt' || key === 'Control' || key === 'Meta' || key === 'OS';
    const move = (event: MouseEvent) => {
      if ((event.buttons & 1) === 0) return;
      pointer.current = { x: event.clientX, y: event.clientY };
      mods.current = gestureModifiers(event);
      update();
    };
    const up = (event: MouseEvent) => {
      if (event.button !== 0) return;
      pointer.current = { x: event.clientX, y: event.clientY };
      mods.current = gestureModifiers(event);
      release();
    };
    const key = (event: KeyboardEvent) => {
      if (event.type === 'keydown' && event.key === 'Escape') {
        event.preventDefault();
        event.stopPropagation();
        cancel(true);
        return;
      }
      if (!isModifierKey(event.key)) return;
      mods.current = gestureModifiers(event);
      update();
    };
    const blur = () => cancel(false);
    // Auto-scroll near the left and right edges of the lanes, once per animation frame.
    const scrollStep = () => {
      frame = requestAnimationFrame(scrollStep);
      const current = active.current;
      if (!current || current.kind !== 'clip' || !isClipDragActivated(current.drag)) return;
      const container = scrollContainer(panel());
      if (!container) return;
      const box = container.getBoundingClientRect();
      const left = box.left + TRACK_LABEL_WIDTH;
      const { x } = pointer.current;
      let by = 0;
      if (x - left < AUTO_SCROLL_EDGE_PX) by = -AUTO_SCROLL_STEP_PX * Math.min(1, (AUTO_SCROLL_EDGE_PX - (x - left)) / AUTO_SCROLL_EDGE_PX);
      else if (box.right - x < AUTO_SCROLL_EDGE_PX) by = AUTO_SCROLL_STEP_PX * Math.min(1, (AUTO_SCROLL_EDGE_PX - (box.right - x)) / AUTO_SCROLL_EDGE_PX);
      if (by === 0) return;
      const before = container.scrollLeft;
      container.scrollLeft = Math.max(0, before + by);
      if (container.scrollLeft !== before) update();
    };
    frame = requestAnimationFrame(scrollStep);
    // While a drag lasts, keys belong to it: the editor's key map leaves the timeline alone, so Escape
    // cancels the drag and nothing else.
    const root = panel();
    const scoped = root !== null && !root.hasAttribute('data-editor-keyboard-scope');
    if (scoped) root.setAttribute('data-editor-keyboard-scope', 'local');
    window.addEventListener('mousemove', move);
    window.addEventListener('mouseup', up);
    window.addEventListener('keydown', key, true);
    window.addEventListener('keyup', key, true);
    window.addEventListener('blur', blur);
    stopListening.current = () => {
      cancelAnimationFrame(frame);
      if (scoped) root.removeAttribute('data-editor-keyboard-scope');
      window.removeEventListener('mousemove', move);
      window.removeEventListener('mouseup', up);
      window.removeEventListener('keydown', key, true);
      window.removeEventListener('keyup', key, true);
      window.removeEventListener('blur', blur);
    };
  }, [update, release, cancel]);
  useEffect(() => () => stopListening.current?.(), []);

  // A frame later, unless an inline text edit opened meanwhile (a double-click on a title's block
  // opens one): its field keeps the keys.
  const focusBlock = (clipId: string) =>
    requestAnimationFrame(() => {
      if (document.body.dataset.inlineTextEditing) return;
      panel()
        ?.querySelector<HTMLElement>(`.timeline-clip[data-clip-id="${CSS.escape(clipId)}"]`)
        ?.focus({ preventScroll: true });
    });

  const select = (ids: readonly string[]) => {
    const { selection } = latest.current.session;
    if (ids.length > 1) selection.handleSelectClips(ids);
    else if (ids.length === 1) selection.handleSelectClip(ids[0]);
  };

  const pointerSetup = (press: { readonly laneWidth: number; readonly durationFrames: number; readonly event: { readonly clientX: number } }) => {
    const { state, view: editorView } = latest.current.session;
    return {
      originClientX: press.event.clientX,
      laneWidth: press.laneWidth,
      durationFrames: press.durationFrames,
      snapEnabled: editorView.snapEnabled,
      playheadFrame: state.playheadFrame,
      markerFrames: (state.document.markers as readonly Marker[]).map((marker) => marker.frame),
    };
  };

  const startToolDrag = (press: ClipPointerDown, tool: TrimTool) => {
    const { event, clip, part } = press;
    if (event.button !== 0) return;
    event.preventDefault();
    const { state } = latest.current.session;
    const document = state.document;
    if ((tool === 'ripple' || tool === 'roll') && part === 'body') {
      select([clip.id]);
      focusBlock(clip.id);
      setMessage(trimToolMessage(tool));
      return;
    }
    const clipIds = expandWithLinkedClips(document.clips, clip.id, state.selectedClipIds);
    const locked = lockedTrackOf(document.tracks, document.clips, clipIds);
    if (locked) return setMessage(lockedMessage(locked));
    const edge = part === 'trim-start' ? 'start' : 'end';
    if (tool === 'roll' && !adjacentClip(document.clips, clip, edge)) return setMessage('滾動編輯需要這一側緊貼另一段片段（中間不能有空隙）。');
    select(clipIds);
    focusBlock(clip.id);
    setMessage(trimToolMessage(tool));
    const drag = buildTrimDrag(document, { tool, clipId: clip.id, clipIds, edge, ...pointerSetup(press) });
    active.current = { kind: 'tool', drag };
    pointer.current = { x: event.clientX, y: event.clientY };
    mods.current = gestureModifiers(event);
    listen();
  };

  const onClipPointerDown = useCallback(
    (press: ClipPointerDown) => {
      const { event, clip, part } = press;
      event.stopPropagation();
      if (event.button === 0) event.preventDefault();
      const { session: current } = latest.current;
      const tool = current.view.tool;
      if (isTrimTool(tool)) return startToolDrag(press, tool);
      const held = gestureModifiers(event);
      if (tool === 'select' && event.button === 0 && part === 'body') {
        const temporary = modifierTool('body', held);
        if (temporary) {
          immediateClickSwallower();
          return startToolDrag(press, temporary);
        }
      }
      if (event.button !== 0) return;
      if (part === 'body' && (tool === 'razor' || tool === 'single-trim')) return;
      const soloLinkDrag = tool === 'select' && part === 'body' && held.shift && !held.alt && !held.meta && !held.ctrl;
      if (part === 'body' && !soloLinkDrag && (held.meta || held.ctrl || held.shift)) return;
      const { state } = current;
      const document = state.document;
      const selectionTrim = part !== 'body' && state.selectedClipIds.includes(clip.id) && state.selectedClipIds.length > 1;
      const clipIds = soloLinkDrag
        ? [clip.id]
        : part === 'body' || selectionTrim
          ? expandWithLinkedClips(document.clips, clip.id, state.selectedClipIds)
          : linkedClipIds(document.clips, clip.id);
      const locked = lockedTrackOf(document.tracks, document.clips, clipIds);
      if (locked) return setMessage(lockedMessage(locked));
      if (!soloLinkDrag) {
        select(clipIds);
        focusBlock(clip.id);
      }
      setMessage(soloLinkDrag ? 'Shift＋拖：只移動這一段（畫面和聲音還是連在一起）' : '');
      const scroll = scrollContainer(panel());
      const drag = makeClipDrag(
        document,
        {
          clipId: clip.id,
          mode: part === 'body' ? 'move' : part,
          clipIds,
          selectionTrim,
          duplicateMode: part === 'body' && held.alt,
          soloLinkDrag,
          dragSeed: `${Date.now()}_${Math.round(event.clientX)}`,
          rippleReady: part !== 'body' && tool === 'select',
        },
        { ...pointerSetup(press), originClientY: event.clientY, originScrollLeft: scroll?.scrollLeft ?? 0 },
      );
      const swallowed = drag.rippleReady && held.shift;
      if (swallowed) immediateClickSwallower();
      active.current = { kind: 'clip', drag, computation: { result: { clips: document.clips, changed: false, reason: 'drag not activated' } }, swallowed };
      pointer.current = { x: event.clientX, y: event.clientY };
      mods.current = held;
      listen();
    },
    [listen, setMessage],
  );

  const onEditPointPointerDown = useCallback(
    (press: EditPointPointerDown) => {
      const { event, point, kind, trackId } = press;
      if (event.button !== 0) return;
      event.preventDefault();
      event.stopPropagation();
      const { state } = latest.current.session;
      const document = state.document;
      if (kind === 'roll') {
        setMessage('');
        active.current = { kind: 'roll', drag: makeRollEditDrag(document, point, trackId, state.selectedClipIds, pointerSetup(press)) };
      } else {
        const drag = makeSingleSideTrimDrag(document, point, kind === 'left' ? 'left-end' : 'right-start', trackId, state.selectedClipIds, pointerSetup(press));
        const locked = lockedTrackOf(document.tracks, document.clips, drag.clipIds);
        if (locked) return setMessage(lockedMessage(locked));
        setMessage(singleSideTrimMessage(drag));
        active.current = { kind: 'side', drag };
      }
      pointer.current = { x: event.clientX, y: event.clientY };
      mods.current = gestureModifiers(event);
      listen();
    },
    [listen, setMessage],
  );

  const setAnchor = useCallback((element: Element | null) => {
    anchor.current = element;
  }, []);

  return useMemo(() => ({ onClipPointerDown, onEditPointPointerDown, view, setAnchor }), [onClipPointerDown, onEditPointPointerDown, view, setAnchor]);
}
