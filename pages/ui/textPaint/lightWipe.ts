// Light wipe: the text is revealed from left to right behind a bright band that sweeps across it.
// One SVG filter per distinct state while the wipe is under way.
import { fixed } from './hash.ts';
import { el, type PaintElement } from './markup.ts';

export interface LightWipeState {
  readonly progress: number;
  readonly intensity?: number;
}

function normalState(state: LightWipeState): { progress: number; intensity: number } {
  const progress = Number.isFinite(state.progress) ? Math.min(1, Math.max(0, state.progress)) : 0;
  const intensity = Number.isFinite(state.intensity) ? Math.max(0, state.intensity as number) : 100;
  return { progress, intensity };
}

function isRunning(state: LightWipeState): boolean {
  const { progress } = normalState(state);
  return progress > 0 && progress < 1;
}

export function lightWipeFilterId(prefix: string, state: LightWipeState): string {
  const { progress, intensity } = normalState(state);
  return `${prefix.replace(/[^A-Za-z0-9_-]/g, '')}-wipe-${Math.round(progress * 100000)}-${Math.round(intensity * 100)}`;
}

/** "url(#id)" while the wipe is under way, else nothing. */
export function lightWipeFilterUrl(prefix: string, state: LightWipeState): string | undefined {
  return isRunning(state) ? `url(#${lightWipeFilterId(prefix, state)})` : undefined;
}

function wipeFilter(id: string, state: LightWipeState): PaintElement {
  const { progress, intensity } = normalState(state);
  const s = -0.2 + 1.4 * progress;
  const gain = fixed(1 + (intensity / 100) * 2.5, 4);
  const transfer = (tag: string) => el(tag, { type: 'linear', slope: gain });
  return el(
    'filter',
    {
      id,
      filterUnits: 'objectBoundingBox',
      primitiveUnits: 'objectBoundingBox',
      x: '-20%',
      y: '-100%',
      width: '140%',
      height: '300%',
      'color-interpolation-filters': 'sRGB',
    },
    [
      el('feFlood', { x: fixed(s - 0.075, 5), y: -1, width: 0.07, height: 3, 'flood-color': '#ffffff', 'flood-opacity': 1, result: 'band' }),
      el('feGaussianBlur', { in: 'band', stdDeviation: '0.018 0', result: 'softBand' }),
      el('feComponentTransfer', { in: 'SourceGraphic', result: 'bright' }, [transfer('feFuncR'), transfer('feFuncG'), transfer('feFuncB')]),
      el('feComposite', { in: 'bright', in2: 'softBand', operator: 'in', result: 'brightBand' }),
      el('feMerge', { result: 'lit' }, [el('feMergeNode', { in: 'SourceGraphic' }), el('feMergeNode', { in: 'brightBand' })]),
      el('feFlood', { x: -0.2, y: -1, width: fixed(Math.max(0, s + 0.2), 5), height: 3, 'flood-color': '#ffffff', 'flood-opacity': 1, result: 'shown' }),
      el('feGaussianBlur', { in: 'shown', stdDeviation: '0.007 0', result: 'softShown' }),
      el('feComposite', { in: 'lit', in2: 'softShown', operator: 'in' }),
    ],
  );
}

/** A hidden zero-size SVG with one filter per running wipe state (ids de-duplicated); nothing when none runs. */
export function LightWipeFilters(prefix: string, states: readonly LightWipeState[]): PaintElement | undefined {
  const filters = new Map<string, PaintElement>();
  for (const state of states) {
    if (!isRunning(state)) continue;
    const id = lightWipeFilterId(prefix, state);
    if (!filters.has(id)) filters.set(id, wipeFilter(id, state));
  }
  if (filters.size === 0) return undefined;
  return hiddenSvg([...filters.values()]);
}

/** The zero-size, invisible SVG that holds filter definitions. */
export function hiddenSvg(filters: readonly PaintElement[]): PaintElement {
  return el('svg', { width: 0, height: 0, 'aria-hidden': 'true', focusable: 'false' }, [el('defs', {}, filters)], {
    position: 'absolute',
    width: 0,
    height: 0,
    overflow: 'hidden',
  });
}
