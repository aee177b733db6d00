// The timeline's right-click menus and source drops bound to the editor session: the handler the
// panel calls on a right click, the menu and replace dialog it draws, and the window listeners that
// take source material released over the timeline (pointer drags and native drags).
import { useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { useActionDispatcher, useOfferedUiServices } from '../../actions/dispatcher.tsx';
import type { EditorSession } from '../../editor/editorSession.ts';
import { ClipReplaceDialog, type ClipReplaceDialogRequest } from '../drops/ClipReplaceDialog.tsx';
import { parseSourcePayload, SOURCE_CLIP_TYPE, sourcePayloadFromDrag, trackAcceptsSource, type SourceDropRelease } from '../drops/model/sourceDrop.ts';
import { createSourceDrops, replaceFromDialog } from '../drops/sourceDrops.ts';
import { createTimelineFinderDrop, type TimelineFinderDrop } from '../panel/finderDrop.ts';
import { linkActionFor } from '../panel/model/selection.ts';
import type { TimelineContextRequest } from '../panel/types.ts';
import { TimelineContextMenus, type OpenTimelineMenu } from './TimelineContextMenus.tsx';
import { timelineMenuServices } from './menuServices.ts';
import { frameFromPointer } from '../panel/model/geometry.ts';
import { panelDropFrame } from '../panel/model/snapping.ts';
import { ReplaceOutlineBox } from '../drops/SourceDragMarks.tsx';
import { NO_SOURCE_DRAG, sameSourceDragView, sourceDragView, watchSourcePointerDrag, type DragPointerTarget, type SourceDragView } from '../drops/sourcePointerDrag.ts';
import { dropObjectOnPreview } from '../../objectLibrary/objectLibraryDrops.ts';

export interface TimelineMenus {
  readonly onTimelineContextMenu: (request: TimelineContextRequest) => void;
  readonly overlay: ReactNode;
  /** What the panel draws of a pointer drag of source material. */
  readonly sourceDrag: SourceDragView;
  /** The drop geometry the panel fills in: the host's, or one of the session's own when it has none. */
  readonly finderDrop: TimelineFinderDrop;
}

const LANE = '.timeline-panel .track-lane[data-track-id]';
const DROP_TARGET_CLASS = 'is-source-drop-target';

/** The frame under a position over the new-track zone while it is drawn, from its lane's extent, snapped as a drop over the panel. */
function newTrackFrameAt(x: number, y: number, session: EditorSession): number | undefined {
  const lane = document.querySelector<HTMLElement>('.timeline-panel .timeline-new-track-zone .track-lane');
  if (!lane) return undefined;
  const box = lane.getBoundingClientRect();
  const zone = lane.closest<HTMLElement>('.timeline-new-track-zone')?.getBoundingClientRect() ?? box;
  if (!(x >= zone.left && x < zone.right && y >= zone.top && y < zone.bottom) || box.width <= 0) return undefined;
  const duration = Number(lane.dataset.canvasDurationFrames) || 1;
  const { state, view } = session;
  return panelDropFrame(frameFromPointer(x, box.left, box.width, duration), {
    clips: state.document.clips,
    playheadFrame: state.playheadFrame,
    snapEnabled: view.snapEnabled,
    laneWidthPx: box.width,
    durationFrames: duration,
  });
}

/** The block of a clip on the timeline. */
function clipBlock(clipId: string): HTMLElement | null {
  return document.querySelector<HTMLElement>(`.timeline-panel .timeline-clip[data-clip-id="${CSS.escape(clipId)}"]`);
}

function laneAt(target: EventTarget | null): HTMLElement | null {
  return target instanceof Element ? target.closest<HTMLElement>(LANE) : null;
}

export function useTimelineMenus(session: EditorSession, hostFinderDrop: TimelineFinderDrop | undefined): TimelineMenus {
  const dispatcher = useActionDispatcher();
  const [menu, setMenu] = useState<OpenTimelineMenu | null>(null);
  const [replace, setReplace] = useState<ClipReplaceDialogRequest | null>(null);
  // Without a host's file-manager drops the panel still tells where a position lands on the timeline.
  const [ownFinderDrop] = useState(() => createTimelineFinderDrop(session, { currentDocument: () => session.state.document }));
  const finderDrop = hostFinderDrop ?? ownFinderDrop;
  const finderRef = useRef(finderDrop);
  finderRef.current = finderDrop;

  const drops = useMemo(
    () =>
      createSourceDrops({
        session,
        dispatch: dispatcher.dispatch,
        locate: (x, y) => finderRef.current?.targetAt({ x, y }),
        clipAt: (x, y) =>
          document
            .elementsFromPoint(x, y)
            .map((element) => element.closest<HTMLElement>('.timeline-panel .timeline-clip[data-clip-id]'))
            .find((block) => block !== null)?.dataset.clipId,
        openReplaceDialog: setReplace,
        newTrackFrameAt: (x, y) => newTrackFrameAt(x, y, session),
      }),
    [session, dispatcher],
  );

  // Ctrl (Command on the other platform) held at the release swaps insert and overwrite.
  const swap = useRef(false);
  // A pointer drag of source material released anywhere in the window reaches the timeline through its action.
  useOfferedUiServices({
    releaseSourceDrop: (release: SourceDropRelease) => {
      const source = timelineMenuServices(session).source;
      // A drag cancelled on the way (Escape, the right button) places nothing when it is let go.
      if (release.fromDrag === true && source.state.sourceInsertDrag === null) return;
      const payload = parseSourcePayload(release.payload);
      const { clientX: x, clientY: y } = release;
      if (release.fromDrag === true) source.handleSourceDragStateChange(false, null);
      if (!payload || !Number.isFinite(x) || !Number.isFinite(y)) return;
      // An object-library asset let go over the program preview goes in at the playhead, placed there.
      if (dropObjectOnPreview(session, payload.assetId, x, y)) return;
      if (release.altKey && drops.tryReplace(payload, x, y)) return;
      drops.finishSourceDrop(payload, x, y, swap.current);
    },
  });

  // While source material is dragged with the pointer, the timeline shows where it would land, the
  // new-track zone and the clip an Alt release would replace; Escape or the right button cancel it.
  const dragged = parseSourcePayload(timelineMenuServices(session).source.state.sourceInsertDrag);
  const draggedKey = dragged ? JSON.stringify(dragged) : '';
  const [dragView, setDragView] = useState<SourceDragView>(NO_SOURCE_DRAG);
  const showDragView = (next: SourceDragView) => setDragView((old) => (sameSourceDragView(old, next) ? old : next));
  useEffect(() => {
    if (!dragged) {
      showDragView(NO_SOURCE_DRAG);
      return;
    }
    const source = timelineMenuServices(session).source;
    let last: { x: number; y: number; alt: boolean } | undefined;
    const evaluate = (x: number, y: number, alt: boolean) => {
      last = { x, y, alt };
      const project = session.state.document;
      let target: DragPointerTarget = { kind: 'none' };
      const replaceTarget = alt ? drops.replaceTargetAt(dragged, x, y) : undefined;
      const block = replaceTarget ? clipBlock(replaceTarget.clipId) : null;
      const zoneFrame = newTrackFrameAt(x, y, session);
      if (replaceTarget && block) {
        const box = block.getBoundingClientRect();
        target = { kind: 'replace', outline: { ...replaceTarget, left: box.left, top: box.top, width: box.width, height: box.height } };
      } else if (zoneFrame !== undefined) target = { kind: 'new-video-track', frame: zoneFrame };
      else {
        const found = finderRef.current.targetAt({ x, y });
        if (found) {
          target = { kind: 'track', trackId: found.trackId, frame: found.frame };
          drops.rememberDropPoint(x, y);
        }
      }
      showDragView(sourceDragView(dragged, project, target, session.view.sourceEditMode, swap.current));
    };
    showDragView(sourceDragView(dragged, session.state.document, { kind: 'none' }, session.view.sourceEditMode, swap.current));
    return watchSourcePointerDrag(window, {
      evaluate: (x, y, alt, held) => {
        swap.current = held;
        evaluate(x, y, alt);
      },
      cancel: () => {
        drops.forgetDropPoint();
        swap.current = false;
        source.handleSourceDragStateChange(false, null);
      },
      swapChanged: (held) => {
        swap.current = held;
        if (last) evaluate(last.x, last.y, last.alt);
      },
    });
    // The watch lasts as long as the same drag; the drops and session are made once.
  }, [draggedKey, drops, session]);
  useEffect(() => {
    const keys = (event: KeyboardEvent) => (swap.current = event.ctrlKey || event.metaKey);
    const blur = () => (swap.current = false);
    const document_ = () => session.state.document;
    const acceptsLane = (lane: HTMLElement) => {
      const track = document_().tracks.find((entry) => entry.id === lane.dataset.trackId);
      return track !== undefined && track.locked !== true && track.type !== 'text';
    };
    const dragOver = (event: DragEvent) => {
      const lane = laneAt(event.target);
      if (!lane || !event.dataTransfer?.types.includes(SOURCE_CLIP_TYPE) || !acceptsLane(lane)) return;
      event.preventDefault();
      event.dataTransfer.dropEffect = 'copy';
      swap.current = event.ctrlKey || event.metaKey;
      lane.classList.add(DROP_TARGET_CLASS);
    };
    const dragLeave = (event: DragEvent) => {
      const lane = laneAt(event.target);
      if (lane && !(event.relatedTarget instanceof Node && lane.contains(event.relatedTarget))) lane.classList.remove(DROP_TARGET_CLASS);
    };
    const drop = (event: DragEvent) => {
      const lane = laneAt(event.target);
      const payload = sourcePayloadFromDrag(event);
      if (!lane || !payload) return;
      event.preventDefault();
      event.stopPropagation();
      lane.classList.remove(DROP_TARGET_CLASS);
      const track = document_().tracks.find((entry) => entry.id === lane.dataset.trackId);
      const target = finderRef.current?.targetAt({ x: event.clientX, y: event.clientY });
      if (!track || !target || target.trackId !== track.id || !trackAcceptsSource(payload, track, document_().assets)) return;
      drops.placeSourceClip(payload, track.id, target.frame, event.ctrlKey || event.metaKey);
    };
    // A drag of a media bin card: the last place on a track it passed is remembered, once per frame,
    // so a release just outside the last row still lands there.
    let tracking = false;
    let frame = 0;
    const pressed = (event: PointerEvent) => {
      drops.forgetDropPoint();
      tracking = event.button === 0 && event.target instanceof Element && event.target.closest('.media-bin [data-asset-id]') !== null;
    };
    const moved = (event: PointerEvent) => {
      if (!tracking || (event.buttons & 1) === 0 || frame !== 0) return;
      const { clientX, clientY } = event;
      frame = requestAnimationFrame(() => {
        frame = 0;
        if (tracking) drops.rememberDropPoint(clientX, clientY);
      });
    };
    const released = () => (tracking = false);
    window.addEventListener('pointerdown', pressed, true);
    window.addEventListener('pointermove', moved, true);
    window.addEventListener('pointerup', released, true);
    window.addEventListener('keydown', keys, true);
    window.addEventListener('keyup', keys, true);
    window.addEventListener('blur', blur);
    window.addEventListener('dragover', dragOver, true);
    window.addEventListener('dragleave', dragLeave, true);
    window.addEventListener('drop', drop, true);
    return () => {
      cancelAnimationFrame(frame);
      window.removeEventListener('pointerdown', pressed, true);
      window.removeEventListener('pointermove', moved, true);
      window.removeEventListener('pointerup', released, true);
      window.removeEventListener('keydown', keys, true);
      window.removeEventListener('keyup', keys, true);
      window.removeEventListener('blur', blur);
      window.removeEventListener('dragover', dragOver, true);
      window.removeEventListener('dragleave', dragLeave, true);
      window.removeEventListener('drop', drop, true);
    };
  }, [session, drops]);

  const onTimelineContextMenu = (request: TimelineContextRequest) => {
    const { state, selection } = session;
    if (state.selectedGap !== undefined && request.kind !== 'track') {
      state.selectedGap = undefined;
      session.timeline.context.services.changed?.();
    }
    if (request.kind !== 'clip') {
      setMenu(request);
      return;
    }
    const clips = state.document.clips;
    const offered = linkActionFor(clips, request.clip, state.selectedClipIds);
    if (offered.type === 'unlink') selection.handleSelectClips(offered.clipIds);
    else if (!state.selectedClipIds.includes(request.clip.id)) selection.handleSelectClip(request.clip.id);
    setMenu({ ...request, linkAction: offered.type === 'unlink' ? offered : linkActionFor(clips, request.clip, state.selectedClipIds) });
  };

  const overlay = (
    <>
      {menu && <TimelineContextMenus session={session} menu={menu} onClose={() => setMenu(null)} />}
      {dragView.replace && <ReplaceOutlineBox outline={dragView.replace} />}
      {replace && (
        <ClipReplaceDialog
          request={replace}
          onReplace={(timing, allowShorten) => replaceFromDialog(dispatcher.dispatch, replace, timing, allowShorten)}
          onClose={(notes) => {
            setReplace(null);
            if (notes && notes.length > 0) session.timeline.context.report('success', notes.join(' '));
          }}
        />
      )}
    </>
  );
  return { onTimelineContextMenu, overlay, finderDrop, sourceDrag: dragView };
}
