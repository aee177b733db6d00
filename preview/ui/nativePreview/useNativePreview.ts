// The native preview hook: attaches the engine's player under the transparent page, sends it the
// plan of the project (120 ms after the last change; only what changed when the player holds the
// plan before it, and at once while a gesture on the picture runs), keeps its picture on the
// monitor's canvas, mirrors volume and mute, follows its clock while playing and redraws the
// paused picture after the machine wakes. Outside the desktop shell it stays idle and never ready.
import { useCallback, useEffect, useMemo, useRef, useState, type RefObject } from 'react';
import { isDesktopRuntime } from '../../../pages/ground/bridge/desktopRuntime';
import type { PreviewPlanOptions } from '../plan/planOptions';
import { desktopNativePreviewClient, type NativePreviewClient } from './nativePreviewClient';
import { planChanges, planUpdateMessage, planWithId } from './planUpdate';
import {
  COVERING_LAYERS,
  coveredBy,
  DRIFT_TRACE_SECONDS,
  frameKey,
  holedBackground,
  pageBackgroundColour,
  parseCssRgb,
  PLAN_SEND_DELAY_MS,
  nextPaintLead,
  pictureFrame,
  predictedSeconds,
  stoppedFrame,
  readNativePreviewState,
  RecentPushes,
  summarizePlan,
  WAKE_GAP_MS,
  WAKE_WATCH_MS,
  type NativePreviewState,
  type PageRect,
  type TimedNativeState,
} from './nativePreviewModel';

/** What the plan writer reads besides the project; handed over unchanged. */
export type NativePlanOptions = PreviewPlanOptions;

/** Writes the composition plan of a project (the preview plan writer). */
export type NativePlanWriter<P> = (project: P, durationFrames: number, options: NativePlanOptions) => unknown;

/** Receives the playback trace: an event name and its details. */
export type NativePreviewTrace = (name: string, ...details: readonly (string | number)[]) => void;

export interface NativePreviewInputs<P extends { readonly fps?: unknown }> {
  readonly enabled: boolean;
  readonly project: P;
  readonly durationFrames: number;
  readonly getCanvas: () => HTMLElement | null;
  readonly getViewport: () => HTMLElement | null;
  readonly volume: number;
  readonly muted: boolean;
  readonly planOptions: NativePlanOptions;
  readonly writePlan: NativePlanWriter<P>;
  /**
   * The project shown while a gesture runs and nothing is committed yet (a transform box being
   * dragged): its plan goes to the player at once, as the changes from the plan it holds. When it
   * goes back to none, the project's own plan follows after the usual quiet.
   */
  readonly liveProject?: P | null;
  readonly trace?: NativePreviewTrace;
  /** The commands; the desktop shell's unless a test gives its own. */
  readonly client?: NativePreviewClient;
  /** Whether the desktop bridge is there; the page's own check unless a test gives its own. */
  readonly isDesktop?: () => boolean;
  /** The page's clock in milliseconds (performance.now unless a test gives its own). */
  readonly now?: () => number;
}

export interface NativePreview {
  /** Attached, and the last plan accepted has something to play. */
  readonly ready: boolean;
  readonly error: string;
  /** The frame the player shows at `now`: while paused the last clock frame; while playing none until it plays. */
  clockFrame(now: number): number | null;
  readonly lastClockFrameRef: RefObject<number | null>;
  readonly pushedFrameRef: RefObject<number | null>;
  notePushed(frame: number): void;
  wasRecentlyPushed(frame: number): boolean;
  play(frame: number, rate: number): void;
  pause(): void;
  seek(frame: number): void;
  /** The last polled state, or none. */
  lastState(): NativePreviewState | null;
  /** Why the player stopped by itself while playing (its item failed), or none. */
  failure?(): string | null;
  /** The player found no sound output: it plays its picture without sound. */
  readonly soundless?: boolean;
}

/** Shown when the player's item fails while it plays. */
export const NATIVE_PLAYBACK_FAILED = '預覽無法畫出這一段畫面，已暫停播放。';

const ignore = () => {};

/** How often the picture's place is checked when no animation frame comes. */
const FOLLOW_FALLBACK_MS = 100;

// Inline background styles the picture needs gone, remembered to be put back.
interface SavedStyle {
  readonly element: HTMLElement;
  readonly property: string;
  readonly value: string;
  readonly priority: string;
}

/** The longest a start waits for the page's paint before the player is told anyway (milliseconds). */
export const PLAY_PAINT_WAIT_MS = 600;

/** The background properties an ancestor of the picture is given while the picture shows through. */
const HOLED_PROPERTIES = ['background-position', 'background-size', 'background-repeat', 'background-origin'] as const;

/** The part of the canvas the clip rectangle lets through (all of it without one). */
function visibleRect(canvas: PageRect, clip: PageRect | null): PageRect {
  if (!clip || clip.width <= 0 || clip.height <= 0) return canvas;
  const left = Math.max(canvas.left, clip.left);
  const top = Math.max(canvas.top, clip.top);
  const right = Math.min(canvas.left + canvas.width, clip.left + clip.width);
  const bottom = Math.min(canvas.top + canvas.height, clip.top + clip.height);
  return { left, top, width: Math.max(0, right - left), height: Math.max(0, bottom - top) };
}

function clipContainerOf(canvas: HTMLElement): HTMLElement | null {
  for (let element = canvas.parentElement; element; element = element.parentElement) {
    const style = getComputedStyle(element);
    if ([style.overflow, style.overflowX, style.overflowY].some((value) => value && value !== 'visible')) return element;
  }
  return null;
}

// The rectangles of the page's dialogs, menus and pop-up lists that are shown.
function coveringRects(): PageRect[] {
  const rects: PageRect[] = [];
  for (const element of document.querySelectorAll(COVERING_LAYERS)) {
    const rect = rectOf(element);
    if (rect && rect.width > 0 && rect.height > 0) rects.push(rect);
  }
  return rects;
}

function rectOf(element: Element | null): PageRect | null {
  if (!element) return null;
  const rect = element.getBoundingClientRect();
  return { left: rect.left, top: rect.top, width: rect.width, height: rect.height };
}

export function useNativePreview<P extends { readonly fps?: unknown }>(inputs: NativePreviewInputs<P>): NativePreview {
  const { enabled, project, durationFrames, volume, muted, planOptions } = inputs;
  const client = inputs.client ?? desktopNativePreviewClient;
  const active = enabled && (inputs.isDesktop ?? isDesktopRuntime)();

  const [attached, setAttached] = useState(false);
  const [loaded, setLoaded] = useState(false);
  const [error, setError] = useState('');
  const [soundless, setSoundless] = useState(false);

  // The latest inputs for callbacks that outlive a render.
  const latest = useRef(inputs);
  latest.current = inputs;
  const clientRef = useRef(client);
  clientRef.current = client;
  const now = useCallback(() => (latest.current.now ?? (() => performance.now()))(), []);
  const trace = useCallback<NativePreviewTrace>((name, ...details) => latest.current.trace?.(name, ...details), []);
  const fps = useCallback(() => {
    const value = Number(latest.current.project.fps);
    return Math.max(1, Number.isFinite(value) ? value : 30);
  }, []);

  const attachedRef = useRef(false);
  const playingRef = useRef(false);
  // Whether the player has answered that it plays since the last play request.
  const sawPlayingRef = useRef(false);
  // The item failed while playing: the monitor stops and shows why.
  const failedRef = useRef(false);
  const lastStateRef = useRef<TimedNativeState | null>(null);
  const stateInFlight = useRef(false);
  const lastClockFrameRef = useRef<number | null>(null);
  // The page's paint lead while playing (milliseconds) and when its last animation frame ran.
  const paintLeadRef = useRef(0);
  const lastFrameAtRef = useRef<number | null>(null);
  const paintWatch = useRef(0);
  // While playing, the page's animation frames are timed: what the monitor computes reaches the
  // screen with the next paints, which come that far apart.
  const watchPaints = useCallback((on: boolean) => {
    cancelAnimationFrame(paintWatch.current);
    lastFrameAtRef.current = null;
    if (!on) return;
    const step = (time: number) => {
      paintLeadRef.current = nextPaintLead(paintLeadRef.current, lastFrameAtRef.current, time);
      lastFrameAtRef.current = time;
      paintWatch.current = requestAnimationFrame(step);
    };
    paintWatch.current = requestAnimationFrame(step);
  }, []);
  useEffect(() => () => cancelAnimationFrame(paintWatch.current), []);
  const pushedFrameRef = useRef<number | null>(null);
  const pushes = useRef(new RecentPushes());

  // Attaching, undone when the preview is no longer wanted or the monitor goes.
  useEffect(() => {
    if (!active) return;
    let undone = false;
    const canvas = latest.current.getCanvas();
    const background = pageBackgroundColour(canvas?.parentElement ?? null);
    clientRef.current.attach(background).then(
      (ok) => {
        if (undone) return;
        trace('nativeAttach', ok ? 'true' : 'false');
        attachedRef.current = ok;
        setAttached(ok);
        if (!ok) setError('原生預覽掛不上去');
      },
      (failure: unknown) => {
        if (!undone) setError(String(failure));
      },
    );
    return () => {
      undone = true;
      attachedRef.current = false;
      setAttached(false);
      setLoaded(false);
      lastStateRef.current = null;
      clientRef.current.detach().catch(ignore);
    };
  }, [active, trace]);

  // The plan writer of the inputs the plans are made of: the project's own plan and a gesture's are
  // written again only when one of them (or their project) changes; the plan options count by the
  // values they are made of. The resolvers are read when writing but do not ask for a new plan.
  const { canvasWidth, canvasHeight, maxRenderDimension, audioProcessedFiles, textCardFiles, pluginPreviewFiles, effectPlugins, previewQuality } = planOptions;
  const writePlan = useCallback(
    (of: P): unknown => latest.current.writePlan(of, durationFrames, latest.current.planOptions),
    [durationFrames, canvasWidth, canvasHeight, maxRenderDimension, audioProcessedFiles, textCardFiles, pluginPreviewFiles, effectPlugins, previewQuality],
  );
  const written = useMemo(() => {
    if (!active) return null;
    const plan = writePlan(project);
    performance.mark?.('korvel-native-plan-written');
    return { plan };
  }, [active, project, writePlan]);

  // The plan of the project shown while a gesture runs (nothing committed), written for each step.
  const liveProject = inputs.liveProject ?? null;
  const livePlan = useMemo(() => (active && liveProject !== null ? { plan: writePlan(liveProject) } : null), [active, liveProject, writePlan]);

  // What the native side holds: the plan it accepted last and the id it was given. One plan
  // command runs at a time, in the order asked; each carries only the changes from the plan held
  // when it can, else the whole plan.
  const held = useRef<{ readonly plan: unknown; readonly id: string } | null>(null);
  const queue = useRef<Promise<void>>(Promise.resolve());
  const nextPlanId = useRef(0);
  // The last plan sent after a change: an equal plan written again is not sent again.
  const lastSent = useRef<unknown>(null);
  const lastEnded = useRef(0);
  // A player attached again holds nothing of what it was sent.
  useEffect(() => {
    if (attached) return;
    held.current = null;
    lastSent.current = null;
  }, [attached]);
  // Sends the plan `take` gives when its turn comes; `sending` hears the length of the update's
  // text, or 0 for a whole plan (whose text the bridge makes), just before it goes.
  const deliver = useCallback((take: () => unknown, sending?: (plan: unknown, length: number) => void): Promise<void> => {
    const run = async (): Promise<void> => {
      const plan = take();
      nextPlanId.current += 1;
      const id = `${Date.now().toString(36)}-${nextPlanId.current}`;
      const base = held.current;
      held.current = null;
      const changes = base ? planChanges(base.plan, plan) : null;
      if (base && changes) {
        const message = planUpdateMessage({ base: base.id, id, changes });
        sending?.(plan, JSON.stringify(message).length);
        try {
          await clientRef.current.setTimeline(message);
          held.current = { plan, id };
          return;
        } catch {
          // The native side holds another plan (or none): the whole plan follows.
        }
      } else {
        sending?.(plan, 0);
      }
      await clientRef.current.setTimeline(planWithId(plan, id));
      held.current = { plan, id };
    };
    const done = queue.current.then(run, run);
    queue.current = done.then(ignore, ignore);
    return done;
  }, []);

  // A gesture's plans go at once, the latest only: at most one waits behind the one on its way.
  const liveWanted = useRef<unknown>(null);
  const liveQueued = useRef(false);
  // Counts the gestures ended: the committed plan (or the one before, when the gesture was put back) follows each.
  const [liveEnded, setLiveEnded] = useState(0);
  const liveShown = useRef(false);
  useEffect(() => {
    if (!attached || !loaded) return;
    if (livePlan === null) {
      if (liveShown.current) {
        liveShown.current = false;
        setLiveEnded((count) => count + 1);
      }
      return;
    }
    liveShown.current = true;
    liveWanted.current = livePlan.plan;
    if (liveQueued.current) return;
    liveQueued.current = true;
    performance.mark?.('korvel-native-live-sent');
    deliver(() => {
      liveQueued.current = false;
      return liveWanted.current;
    }).then(
      () => performance.mark?.('korvel-native-live-loaded'),
      (failure: unknown) => {
        if (attachedRef.current) setError(String(failure));
      },
    );
  }, [attached, loaded, livePlan, deliver]);

  // Sending the plan after 120 ms of quiet; the next change cancels a pending send.
  useEffect(() => {
    if (!attached || !written) return;
    const unchanged = lastSent.current !== null && planChanges(lastSent.current, written.plan)?.length === 0;
    if (unchanged && lastEnded.current === liveEnded) return;
    const timer = setTimeout(() => {
      // A gesture shows its own plan; the committed one follows when it ends.
      if (liveShown.current) return;
      const plan = written.plan;
      lastSent.current = plan;
      lastEnded.current = liveEnded;
      const sentAt = now();
      performance.mark?.('korvel-native-plan-sent');
      const wasPlaying = playingRef.current;
      const last = lastStateRef.current;
      const resumeFrame = wasPlaying && last?.state.control === 2 ? predictedSeconds(last, sentAt) * fps() : lastClockFrameRef.current;
      const resumeRate = last && last.state.rate > 0 ? last.state.rate : 1;
      const summary = summarizePlan(plan, 0);
      deliver(
        () => plan,
        (_, length) => trace('nativeTimelineSend', summary.mediaKeyTail, summary.lanes, summary.segments, summary.audio, length),
      ).then(
        () => {
          if (!attachedRef.current) return;
          const elapsed = now() - sentAt;
          setLoaded(summary.playable);
          setError('');
          if (summary.playable) trace('nativeTimeline', Math.round(elapsed));
          else trace('nativeTimeline', Math.round(elapsed), 'empty');
          if (!summary.playable || resumeFrame === null || !Number.isFinite(resumeFrame)) return;
          if (wasPlaying && playingRef.current) {
            const frame = resumeFrame + (elapsed / 1000) * resumeRate * fps();
            lastStateRef.current = null;
            lastClockFrameRef.current = frame;
            trace('nativeResume', frame.toFixed(1));
            clientRef.current.play({ fromSeconds: frame / fps(), rate: resumeRate }).catch(ignore);
          } else if (!playingRef.current) {
            performance.mark?.('korvel-native-seek-sent');
            clientRef.current.seek({ seconds: resumeFrame / fps(), exact: true }).catch(ignore);
          }
        },
        (failure: unknown) => {
          lastSent.current = null;
          if (attachedRef.current) setError(String(failure));
        },
      );
    }, PLAN_SEND_DELAY_MS);
    return () => clearTimeout(timer);
  }, [attached, written, liveEnded, now, trace, fps, deliver]);

  // The picture through the page: only the picture's rectangle. The canvas loses its background;
  // each ancestor keeps its colour everywhere but over the picture (its image goes), so the panels
  // and the monitor's header around the picture look as they do without the player. The player's
  // rectangle follows the canvas on every animation frame.
  useEffect(() => {
    if (!attached) return;
    const canvas = latest.current.getCanvas();
    const saved: SavedStyle[] = [];
    const holed: { readonly element: HTMLElement; readonly colour: string }[] = [];
    const save = (element: HTMLElement, property: string) =>
      saved.push({ element, property, value: element.style.getPropertyValue(property), priority: element.style.getPropertyPriority(property) });
    if (canvas && loaded) {
      canvas.classList.add('native-preview-active');
      for (let element: HTMLElement | null = canvas; element; element = element.parentElement) {
        const colour = getComputedStyle(element).backgroundColor;
        const rgba = parseCssRgb(colour);
        if (element !== canvas && rgba && rgba[3] > 0) {
          holed.push({ element, colour });
          for (const property of HOLED_PROPERTIES) save(element, property);
        }
        for (const [property, value] of [
          ['background-color', 'transparent'],
          ['background-image', 'none'],
        ] as const) {
          save(element, property);
          element.style.setProperty(property, value, 'important');
        }
        if (element === document.documentElement) break;
      }
    }
    const punch = (hole: PageRect | null) => {
      for (const { element, colour } of holed) {
        const box = rectOf(element);
        if (!box) continue;
        for (const [property, value] of Object.entries(holedBackground(colour, box, hole))) element.style.setProperty(property, value, 'important');
      }
    };
    const clipContainer = canvas ? clipContainerOf(canvas) : null;
    let lastKey = '';
    let frame = 0;
    const follow = () => {
      const current = latest.current.getCanvas();
      const canvasRect = rectOf(current);
      const clipRect = rectOf(latest.current.getViewport() ?? clipContainer);
      // A dialog, menu or pop-up over the picture hides it: the picture never shows through the page.
      const visible = loaded && canvasRect !== null && canvasRect.width > 1 && canvasRect.height > 1 && !coveredBy(canvasRect, coveringRects());
      const key = frameKey(canvasRect, clipRect, visible);
      if (key !== lastKey) {
        lastKey = key;
        punch(visible && canvasRect ? visibleRect(canvasRect, clipRect) : null);
        clientRef.current
          .setFrame({
            x: canvasRect?.left ?? 0,
            y: canvasRect?.top ?? 0,
            width: canvasRect?.width ?? 0,
            height: canvasRect?.height ?? 0,
            clipX: clipRect?.left ?? 0,
            clipY: clipRect?.top ?? 0,
            clipWidth: clipRect?.width ?? 0,
            clipHeight: clipRect?.height ?? 0,
            visible,
          })
          .catch(ignore);
      }
      frame = requestAnimationFrame(follow);
    };
    frame = requestAnimationFrame(follow);
    // The web view may hold animation frames back (a busy or hidden view, a driven session); the
    // picture's place is then still kept on a timer.
    const fallback = setInterval(() => {
      cancelAnimationFrame(frame);
      follow();
    }, FOLLOW_FALLBACK_MS);
    return () => {
      clearInterval(fallback);
      cancelAnimationFrame(frame);
      canvas?.classList.remove('native-preview-active');
      for (const { element, property, value, priority } of saved.reverse()) {
        if (value) element.style.setProperty(property, value, priority);
        else element.style.removeProperty(property);
      }
    };
  }, [attached, loaded]);

  // Volume and mute follow the monitor's.
  useEffect(() => {
    if (!attached) return;
    clientRef.current.setVolume({ volume, muted }).catch(ignore);
  }, [attached, volume, muted]);

  // Waking the paused picture: on focus, on becoming visible, and after the machine slept.
  useEffect(() => {
    if (!attached || !loaded) return;
    const refresh = (reason: string) => {
      if (playingRef.current) return;
      clientRef.current.refresh().catch(ignore);
      trace('nativeRefresh', reason);
    };
    const onFocus = () => refresh('focus');
    const onVisibility = () => {
      if (document.visibilityState === 'visible') refresh('visible');
    };
    let lastTick = Date.now();
    const watchdog = setInterval(() => {
      const tick = Date.now();
      const gap = tick - lastTick;
      lastTick = tick;
      if (gap > WAKE_GAP_MS) refresh(`wake ${Math.round(gap / 1000)}`);
    }, WAKE_WATCH_MS);
    window.addEventListener('focus', onFocus);
    document.addEventListener('visibilitychange', onVisibility);
    return () => {
      clearInterval(watchdog);
      window.removeEventListener('focus', onFocus);
      document.removeEventListener('visibilitychange', onVisibility);
    };
  }, [attached, loaded, trace]);

  const pollState = useCallback(() => {
    if (stateInFlight.current) return;
    stateInFlight.current = true;
    const asked = now();
    clientRef.current
      .state()
      .then((answer) => {
        // The player read its state somewhere between the question and the answer: half way is
        // the best guess, where the answer's arrival would put every prediction late by the way back.
        const arrived = (asked + now()) / 2;
        const state = readNativePreviewState(answer);
        const previous = lastStateRef.current;
        if (previous && previous.state.control === 2 && state.control === 2) {
          const predicted = predictedSeconds(previous, arrived);
          if (Math.abs(predicted - state.seconds) > DRIFT_TRACE_SECONDS) trace('nativeDrift', predicted.toFixed(2), state.seconds.toFixed(2));
        }
        if (previous && previous.state.control !== state.control) trace('nativeControl', previous.state.control, state.control, state.seconds);
        lastStateRef.current = { state, at: arrived };
        if (state.sound === 'none' || state.sound === 'server') setSoundless(state.sound === 'none');
        if (playingRef.current && state.control === 2) sawPlayingRef.current = true;
        if (playingRef.current && state.status === 3 && !failedRef.current) {
          failedRef.current = true;
          setError(NATIVE_PLAYBACK_FAILED);
          trace('nativeFailed', state.seconds);
        }
      })
      .catch(ignore)
      .finally(() => {
        stateInFlight.current = false;
      });
  }, [now, trace]);

  const notePushed = useCallback(
    (frame: number) => {
      pushedFrameRef.current = frame;
      pushes.current.note(frame, now());
    },
    [now],
  );

  const wasRecentlyPushed = useCallback((frame: number) => pushes.current.has(frame, now()), [now]);

  const clockFrame = useCallback(
    (at: number) => {
      if (!playingRef.current) return lastClockFrameRef.current;
      pollState();
      // The page's layers follow the picture on screen, computed for the moment they reach the
      // screen. A player seen playing that now answers paused stopped by itself (at its end): the
      // frame it rests on is the clock, so the monitor reaches the end and stops too.
      const frame = pictureFrame(lastStateRef.current, at, fps(), 2 * paintLeadRef.current) ?? (sawPlayingRef.current ? stoppedFrame(lastStateRef.current, fps()) : null);
      if (frame === null) return null;
      lastClockFrameRef.current = frame;
      return frame;
    },
    [pollState, fps],
  );

  // A start waits until the page has painted what it shows with it (two animation frames, or
  // PLAY_PAINT_WAIT_MS when the page paints no frames): the picture jumps and runs only once the
  // page's playhead and layers are on the screen too, never while they still show the old place.
  const pendingPlay = useRef<(() => void) | null>(null);
  const cancelPendingPlay = useCallback(() => {
    pendingPlay.current?.();
    pendingPlay.current = null;
  }, []);
  useEffect(() => cancelPendingPlay, [cancelPendingPlay]);

  const play = useCallback(
    (frame: number, rate: number) => {
      cancelPendingPlay();
      playingRef.current = true;
      sawPlayingRef.current = false;
      failedRef.current = false;
      lastStateRef.current = null;
      lastClockFrameRef.current = frame;
      notePushed(frame);
      watchPaints(true);
      trace('nativePlay', frame);
      let paints = 0;
      let raf = 0;
      const send = () => {
        cancelPendingPlay();
        clientRef.current.play({ fromSeconds: frame / fps(), rate }).catch(ignore);
      };
      const painted = () => {
        paints += 1;
        if (paints >= 2) send();
        else raf = requestAnimationFrame(painted);
      };
      raf = requestAnimationFrame(painted);
      const timer = setTimeout(send, PLAY_PAINT_WAIT_MS);
      pendingPlay.current = () => {
        cancelAnimationFrame(raf);
        clearTimeout(timer);
      };
    },
    [notePushed, trace, fps, watchPaints, cancelPendingPlay],
  );

  const seek = useCallback(
    (frame: number) => {
      lastClockFrameRef.current = frame;
      notePushed(frame);
      clientRef.current.seek({ seconds: frame / fps(), exact: true }).catch(ignore);
    },
    [notePushed, fps],
  );

  const pause = useCallback(() => {
    if (!playingRef.current) return;
    playingRef.current = false;
    lastStateRef.current = null;
    cancelPendingPlay();
    watchPaints(false);
    trace('nativePause');
    clientRef.current.pause().catch(ignore);
  }, [trace, watchPaints, cancelPendingPlay]);

  const lastState = useCallback(() => lastStateRef.current?.state ?? null, []);
  const failure = useCallback(() => (failedRef.current ? NATIVE_PLAYBACK_FAILED : null), []);

  return {
    ready: attached && loaded,
    error,
    clockFrame,
    lastClockFrameRef,
    pushedFrameRef,
    notePushed,
    wasRecentlyPushed,
    play,
    pause,
    seek,
    lastState,
    failure,
    soundless,
  };
}
