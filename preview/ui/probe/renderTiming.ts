// Render timing of the editor's panels: each panel's React profiler (and the whole page's, "app")
// reports its commits here. While a frame-rate measurement runs they are counted per panel with their
// total and longest time; a commit slower than 30 ms goes to the page's trace as "render:<panel>".

/** What one panel's commits added up to during a measurement. */
export interface RegionTiming {
  readonly commits: number;
  readonly totalMs: number;
  readonly maxMs: number;
}

// The short names the playback summary reports panels under; other panels keep their own id.
const REGION_NAMES: { readonly [panelId: string]: string } = {
  'media-bin': 'mediabin',
  'program-monitor': 'monitor',
  'plugin-panel': 'plugins',
  'inspector-panel': 'inspector',
  'timeline-panel': 'timeline',
};

/** A commit slower than this is written to the trace. */
export const SLOW_COMMIT_MS = 30;

/** The name a panel's timing is reported under. */
export function renderRegion(panelId: string): string {
  return REGION_NAMES[panelId] ?? panelId;
}

/** The trace line of a slow commit ("render:<panel>", its milliseconds and phase), or nothing for a quick one. */
export function slowCommitLine(panelId: string, phase: string, actualDurationMs: number): { readonly type: string; readonly text: string } | undefined {
  if (!(actualDurationMs > SLOW_COMMIT_MS)) return undefined;
  return { type: `render:${renderRegion(panelId)}`, text: `${Math.round(actualDurationMs * 10) / 10} ms ${phase}` };
}

/** One page-wide probe: measurement off until a playback run switches it on. */
export interface RenderTimingProbe {
  /** Switches counting on with empty statistics. */
  start(): void;
  stop(): void;
  /** A profiler's commit report (the first three arguments of React's `onRender`). */
  record(panelId: string, phase: string, actualDurationMs: number): void;
  regions(): { readonly [region: string]: RegionTiming };
}

export function createRenderTimingProbe(): RenderTimingProbe {
  let measuring = false;
  let stats = new Map<string, RegionTiming>();
  return {
    start() {
      stats = new Map();
      measuring = true;
    },
    stop() {
      measuring = false;
    },
    record(panelId, _phase, actualDurationMs) {
      if (!measuring || !Number.isFinite(actualDurationMs)) return;
      const region = renderRegion(panelId);
      const before = stats.get(region) ?? { commits: 0, totalMs: 0, maxMs: 0 };
      stats.set(region, { commits: before.commits + 1, totalMs: before.totalMs + actualDurationMs, maxMs: Math.max(before.maxMs, actualDurationMs) });
    },
    regions() {
      return Object.fromEntries(stats);
    },
  };
}

/** The page's probe, fed by the panels' profilers. */
export const renderTimingProbe = createRenderTimingProbe();

type TraceSink = (type: string, text: string) => void;
let traceSink: TraceSink | undefined;

/** Where slow commits are written (the page's playback trace, which keeps them only while armed). */
export function setRenderTraceSink(sink: TraceSink | undefined): void {
  traceSink = sink;
}

/** A React profiler `onRender` callback that reports to the page's probe and, when slow, to the trace. */
export function recordPanelRender(panelId: string, phase: string, actualDurationMs: number): void {
  renderTimingProbe.record(panelId, phase, actualDurationMs);
  const slow = traceSink ? slowCommitLine(panelId, phase, actualDurationMs) : undefined;
  if (slow) traceSink?.(slow.type, slow.text);
}
