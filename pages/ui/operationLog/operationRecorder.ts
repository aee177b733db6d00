// Feeds the page's operation log from the window: start, focus, visibility, resizes, timeline
// scrolling and wheel moves, mouse presses, key presses outside text fields (key codes only, never
// typed text), the pointer over the timeline, and frames that stall. Installed once per page.
import { isPagePlaying, onPagePlaying, pageUptime, recordOperation } from './operationLog.ts';

const TIMELINE_PANEL = '.timeline-panel';
const TIMELINE_SCROLL_CLASS = 'timeline-scroll';
/** A gap between two animation frames longer than this is logged as a stall. */
export const STALL_GAP_MS = 250;
/** Stalls count only while playing or within this long after the last input. */
export const STALL_INPUT_WINDOW_MS = 60_000;

/** "tag.class1.class2" and " clip=<id>" when the element lies inside a timeline clip. */
export function describeElement(element: Element | null): string {
  if (!element) return '?';
  const classes = Array.from(element.classList).slice(0, 2);
  const clip = element.closest('[data-clip-id]')?.getAttribute('data-clip-id');
  return `${element.tagName.toLowerCase()}${classes.length ? `.${classes.join('.')}` : ''}${clip ? ` clip=${clip}` : ''}`;
}

/** Held modifiers as symbols in a fixed order: ⌘ (Ctrl here), ⌥, ⇧, ⌃ (the Super key). */
export function modifierSymbols(event: { ctrlKey: boolean; altKey: boolean; shiftKey: boolean; metaKey: boolean }): string {
  return `${event.ctrlKey ? '⌘' : ''}${event.altKey ? '⌥' : ''}${event.shiftKey ? '⇧' : ''}${event.metaKey ? '⌃' : ''}`;
}

function isTextEntry(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  if (target instanceof HTMLTextAreaElement) return true;
  if (target instanceof HTMLInputElement) return true;
  return target instanceof HTMLElement && (target.isContentEditable || target.closest('[contenteditable="true"], [contenteditable=""]') !== null);
}

const elementOf = (target: EventTarget | null): Element | null => (target instanceof Element ? target : null);
const point = (event: MouseEvent): string => `(${Math.round(event.clientX)},${Math.round(event.clientY)})`;

let installed: (() => void) | null = null;

/**
 * Starts recording on this window; later calls do nothing. Answers the function that stops it
 * (for tests; the page never stops recording).
 */
export function installOperationRecorder(view: Window = window): () => void {
  if (installed) return installed;
  const doc = view.document;
  let lastInput = -Infinity;
  let overTimeline = false;
  // Armed by input and by playback; see the stall detection below.
  let armFrames: () => void = () => undefined;
  const touched = () => {
    lastInput = pageUptime();
    armFrames();
  };

  recordOperation('App 開啟', `${view.innerWidth}×${view.innerHeight} 縮放 ${view.devicePixelRatio}`);

  const listeners: Array<[EventTarget, string, EventListener, AddEventListenerOptions]> = [];
  const on = <E extends Event>(target: EventTarget, name: string, handler: (event: E) => void, passive = false) => {
    const listener = handler as EventListener;
    const options = { capture: true, passive };
    target.addEventListener(name, listener, options);
    listeners.push([target, name, listener, options]);
  };

  on(view, 'focus', (event) => {
    if (event.target === view || event.target === doc) recordOperation('視窗取得焦點');
  });
  on(view, 'blur', (event) => {
    if (event.target === view || event.target === doc) recordOperation('視窗失去焦點');
  });
  on(doc, 'visibilitychange', () => recordOperation('畫面可見度', doc.visibilityState));
  on(view, 'resize', () => recordOperation('視窗大小', `${view.innerWidth}×${view.innerHeight}`, 500));
  on(
    doc,
    'scroll',
    (event) => {
      const target = event.target;
      if (!(target instanceof Element) || !target.classList.contains(TIMELINE_SCROLL_CLASS)) return;
      recordOperation('時間軸捲動', `左 ${Math.round(target.scrollLeft)} 上 ${Math.round(target.scrollTop)} 寬 ${target.scrollWidth}`, 250);
    },
    true,
  );
  on<WheelEvent>(
    view,
    'wheel',
    (event) => {
      touched();
      if (!elementOf(event.target)?.closest(TIMELINE_PANEL)) return;
      const mods = modifierSymbols(event);
      recordOperation('時間軸滾輪／觸控板', `dx ${Math.round(event.deltaX)} dy ${Math.round(event.deltaY)}${mods ? ` ${mods}` : ''}`, 200);
    },
    true,
  );
  on<MouseEvent>(view, 'mousedown', (event) => {
    touched();
    recordOperation('按下滑鼠', `${describeElement(elementOf(event.target))} ${point(event)}`);
  });
  on<KeyboardEvent>(view, 'keydown', (event) => {
    touched();
    if (isTextEntry(event.target)) return;
    recordOperation('按鍵', `${modifierSymbols(event)}${event.code || 'Unidentified'}`);
  });
  on<MouseEvent>(
    view,
    'mousemove',
    (event) => {
      touched();
      const element = elementOf(event.target);
      const inside = element?.closest(TIMELINE_PANEL) != null;
      if (inside !== overTimeline) {
        overTimeline = inside;
        recordOperation(inside ? '滑鼠進入時間軸' : '滑鼠離開時間軸', point(event));
      }
      if (inside) recordOperation('滑鼠在時間軸上移動', `${point(event)} ${describeElement(element)}`, 1000);
    },
    true,
  );

  // Stall detection: a frame that comes much later than the previous one while the page is seen
  // and either playing or recently used. The frame loop runs only while a stall could be logged, so
  // an idle page schedules no frames.
  let frame = 0;
  let previousFrame: number | null = null;
  const raf = view.requestAnimationFrame?.bind(view);
  const tick = () => {
    const now = pageUptime();
    const watching = isPagePlaying() || now - lastInput <= STALL_INPUT_WINDOW_MS;
    if (!watching || !raf) {
      frame = 0;
      previousFrame = null;
      return;
    }
    if (previousFrame !== null && now - previousFrame > STALL_GAP_MS && doc.visibilityState === 'visible') {
      recordOperation('畫面卡住', `${Math.round(now - previousFrame)} 毫秒`);
    }
    previousFrame = now;
    frame = raf(tick);
  };
  armFrames = () => {
    if (!frame && raf) frame = raf(tick);
  };
  const stopPlaybackWatch = onPagePlaying(() => armFrames());

  const stop = () => {
    for (const [target, name, listener, options] of listeners) target.removeEventListener(name, listener, options);
    if (frame) view.cancelAnimationFrame?.(frame);
    frame = 0;
    armFrames = () => undefined;
    stopPlaybackWatch();
    installed = null;
  };
  installed = stop;
  return stop;
}
