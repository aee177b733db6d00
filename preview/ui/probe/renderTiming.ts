// Render timing of the editor's panels: each panel's React profiler reports its commits here, and
// while a frame-rate measurement runs they are counted per panel with their total and longest time.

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
      const region = REGION_NAMES[panelId] ?? panelId;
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

/** A React profiler `onRender` callback that reports to the page's probe. */
export function recordPanelRender(panelId: string, phase: string, actualDurationMs: number): void {
  renderTimingProbe.record(panelId, phase, actualDurationMs);
}
