// Diagnostics an agent may ask for: a short recording of playback state and timing events, a debug
// style sheet in the page, and a report of the timeline panel's layout.
import { armPlaybackTrace, playbackTraceReport, traceEvent } from '../../../pages/ui/operationLog/playbackTrace.ts';
import type { CommandTable } from './executorScope.ts';

/** Records an event in the page's playback trace while it is armed (the bridge's slow stages, for example). */
export function tracePlaybackEvent(type: string, text: string): void {
  traceEvent(type, text);
}

const DEBUG_CSS_ID = 'korvel-debug-css';

interface Box {
  readonly className: string;
  readonly x: number;
  readonly y: number;
  readonly w: number;
  readonly h: number;
  readonly clientWidth: number;
  readonly scrollWidth: number;
  readonly scrollLeft: number;
  readonly clientHeight: number;
  readonly scrollHeight: number;
  readonly scrollTop: number;
  readonly styleWidth: string;
}

function boxOf(element: Element | null): Box | null {
  if (!(element instanceof HTMLElement)) return null;
  const rect = element.getBoundingClientRect();
  return {
    className: String(element.className).slice(0, 80),
    x: Math.round(rect.x),
    y: Math.round(rect.y),
    w: Math.round(rect.width),
    h: Math.round(rect.height),
    clientWidth: element.clientWidth,
    scrollWidth: element.scrollWidth,
    scrollLeft: Math.round(element.scrollLeft),
    clientHeight: element.clientHeight,
    scrollHeight: element.scrollHeight,
    scrollTop: Math.round(element.scrollTop),
    styleWidth: element.style.width,
  };
}

/** The timeline panel's boxes, its most frequent node kinds and its widest descendants. */
export function layoutReport(root: Document = document) {
  const panel = root.querySelector('.timeline-panel');
  const scroll = root.querySelector('.timeline-scroll');
  const content = root.querySelector('.timeline-content');
  const counts = new Map<string, number>();
  for (const node of panel ? [...panel.querySelectorAll('*')] : []) {
    const key = `${node.tagName.toLowerCase()}.${node.classList[0] ?? ''}`;
    counts.set(key, (counts.get(key) ?? 0) + 1);
  }
  const nodeClasses = [...counts.entries()]
    .sort((a, b) => b[1] - a[1])
    .slice(0, 12)
    .map(([key, count]) => ({ key, count }));
  const widest = scroll
    ? [...scroll.querySelectorAll('*')]
        .map((node) => ({ node, right: node.getBoundingClientRect().right }))
        .sort((a, b) => b.right - a.right)
        .slice(0, 8)
        .map(({ node }) => boxOf(node))
    : [];
  const view = root.defaultView;
  return {
    window: { w: view?.innerWidth ?? 0, h: view?.innerHeight ?? 0 },
    panel: boxOf(panel),
    withMeter: boxOf(root.querySelector('.timeline-with-meter')),
    scroll: boxOf(scroll),
    content: boxOf(content),
    meter: boxOf(root.querySelector('.master-audio-meter')),
    renderedClips: scroll ? scroll.querySelectorAll('[data-clip-id]').length : 0,
    nodeClasses,
    visibleWindow: content?.getAttribute('data-visible-window') ?? null,
    widest,
  };
}

export const diagnosticCommands: CommandTable = {
  start_playback_trace(command) {
    const requested = typeof command.durationMs === 'number' && Number.isFinite(command.durationMs) ? command.durationMs : 8000;
    armPlaybackTrace(requested, { lum: command.lum === true, liveFrame: command.liveFrame !== false });
    return { message: `開始記錄播放狀態 ${requested} ms。` };
  },
  get_playback_trace() {
    return { message: '播放狀態紀錄。', data: playbackTraceReport() };
  },
  set_debug_css(command) {
    const css = typeof command.css === 'string' ? command.css : '';
    const existing = document.getElementById(DEBUG_CSS_ID);
    if (css === '') {
      existing?.remove();
      return { message: '已拿掉診斷用 CSS。' };
    }
    const style = existing ?? Object.assign(document.createElement('style'), { id: DEBUG_CSS_ID });
    style.textContent = css;
    if (!existing) document.head.append(style);
    return { message: '已套用診斷用 CSS。' };
  },
  get_layout_debug() {
    return { message: '版面診斷。', data: layoutReport() };
  },
};
