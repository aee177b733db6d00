// Floating workspace geometry: the panel rectangles inside the editor grid, the three built-in
// arrangements, clamping, scaling with the workspace, moving, resizing with edge snapping, the title-bar
// area another panel merges on, and stacking. Pure functions over plain values.
import { PANEL_IDS, panelInfo, type BuiltInPresetId, type PanelId } from '../panels';

// A panel's rectangle in px of the workspace; z orders overlapping panels.
export interface FloatingPanelRect {
  readonly x: number;
  readonly y: number;
  readonly w: number;
  readonly h: number;
  readonly z: number;
}

export type FloatingLayout = Readonly<Record<PanelId, FloatingPanelRect>>;

export interface WorkspaceSize {
  readonly w: number;
  readonly h: number;
}

// Layout computations use this size while the workspace has not been measured yet.
export const FALLBACK_WORKSPACE_SIZE: WorkspaceSize = { w: 1600, h: 900 };

export type ResizeEdge = 'n' | 's' | 'e' | 'w' | 'ne' | 'nw' | 'se' | 'sw';
export const RESIZE_EDGES: readonly ResizeEdge[] = ['n', 's', 'e', 'w', 'ne', 'nw', 'se', 'sw'];

// A guide line shown while an edge snaps: axis "x" is a vertical line at x = at, "y" a horizontal one.
export interface FloatingSnapLine {
  readonly axis: 'x' | 'y';
  readonly at: number;
}

const MARGIN = 12;
const SNAP_DISTANCE = 10;
const TITLE_BAR_HEIGHT = 28;
const MERGE_TOLERANCE = 14;
const FRONT_STEP = 10;

function rect(x: number, y: number, w: number, h: number, z: number): FloatingPanelRect {
  return { x, y, w, h, z };
}

export function isValidRect(value: unknown): value is FloatingPanelRect {
  if (typeof value !== 'object' || value === null) return false;
  const { x, y, w, h, z } = value as Record<string, unknown>;
  const finite = (n: unknown): n is number => typeof n === 'number' && Number.isFinite(n);
  return finite(x) && finite(y) && finite(w) && finite(h) && finite(z) && w > 0 && h > 0;
}

export function sameRect(a: FloatingPanelRect, b: FloatingPanelRect): boolean {
  return a.x === b.x && a.y === b.y && a.w === b.w && a.h === b.h && a.z === b.z;
}

// The size to compute with: each side as measured when positive, else the fallback's.
export function effectiveWorkspaceSize(size: WorkspaceSize | null | undefined): WorkspaceSize {
  const w = size && Number.isFinite(size.w) && size.w > 0 ? size.w : FALLBACK_WORKSPACE_SIZE.w;
  const h = size && Number.isFinite(size.h) && size.h > 0 ? size.h : FALLBACK_WORKSPACE_SIZE.h;
  return size && w === size.w && h === size.h ? size : { w, h };
}

// The marker index floats in the middle of the workspace, at most 460 × 520.
function centredMarkerRect(width: number, height: number, z: number): FloatingPanelRect {
  const w = Math.min(460, width - 24);
  const h = Math.min(520, height - 24);
  return rect(Math.max(MARGIN, Math.round((width - w) / 2)), Math.max(MARGIN, Math.round((height - h) / 2)), w, h, z);
}

// "horizontal": media bin, monitor and inspector in the upper band with the plug-in and text panels
// over the inspector column; timeline, API panel and export along the bottom.
export function defaultFloatingLayout(width: number, height: number): FloatingLayout {
  const W = Math.max(width, 304);
  const H = Math.max(height, 480);
  const left = Math.round(0.215 * W);
  const right = Math.round(0.235 * W);
  const centre = Math.max(320, W - left - right - 48);
  const upper = Math.round(0.58 * H);
  const timelineH = Math.max(180, Math.round(0.3 * H));
  const sideW = Math.max(300, Math.round(0.24 * W));
  const timelineW = Math.max(420, W - sideW - 36);
  const lowerTop = MARGIN + upper + MARGIN;
  const sideArea = Math.max(160, H - lowerTop - MARGIN) - MARGIN;
  let sideUpper = Math.round(0.55 * sideArea);
  let sideLower = sideArea - sideUpper;
  if (sideUpper < 120 || sideLower < 120) {
    sideUpper = Math.floor(sideArea / 2);
    sideLower = sideArea - sideUpper;
  }
  const pluginW = Math.max(280, Math.round(0.9 * right));
  const pluginX = MARGIN + left + MARGIN + centre + MARGIN + Math.round((right - pluginW) / 2);
  const textH = Math.max(200, Math.round(0.42 * upper));
  const textTop = MARGIN + Math.round(0.52 * upper);
  const sideX = 24 + timelineW;
  return {
    'media-bin': rect(MARGIN, MARGIN, left, upper, 10),
    'program-monitor': rect(24 + left, MARGIN, centre, Math.round(0.82 * upper), 20),
    'inspector-panel': rect(36 + left + centre, MARGIN, right, upper, 30),
    'plugin-panel': rect(pluginX, MARGIN, pluginW, upper, 72),
    'text-style-panel': rect(pluginX, textTop, pluginW, textH, 34),
    'text-motion-panel': rect(pluginX, textTop + textH + MARGIN, pluginW, textH, 36),
    'timeline-panel': rect(MARGIN, lowerTop, timelineW, timelineH, 40),
    'marker-index-panel': centredMarkerRect(W, H, 70),
    'side-workspace': rect(sideX, lowerTop, sideW, sideUpper, 50),
    'export-panel': rect(sideX, lowerTop + sideUpper + MARGIN, sideW, sideLower, 60),
  };
}

// The right column of "vertical", top to bottom: panel, share of the height budget, z.
const VERTICAL_COLUMN: readonly (readonly [PanelId, number, number])[] = [
  ['media-bin', 0.15, 10],
  ['timeline-panel', 0.19, 40],
  ['inspector-panel', 0.15, 30],
  ['text-style-panel', 0.13, 34],
  ['text-motion-panel', 0.13, 36],
  ['side-workspace', 0.14, 50],
  ['export-panel', 0.11, 60],
];

// "vertical": a tall monitor on the left, the other panels stacked in a column on the right.
export function verticalFloatingLayout(width: number, height: number): FloatingLayout {
  const W = Math.max(width, 304);
  const H = Math.max(height, 480);
  const inner = W - 36;
  const monitorW = Math.round(0.62 * inner);
  const columnX = 24 + monitorW;
  const columnW = Math.max(280, inner - monitorW);
  const budget = Math.max(H - 24 - 72, 84);
  const column: Partial<Record<PanelId, FloatingPanelRect>> = {};
  let top = MARGIN;
  for (const [id, share, z] of VERTICAL_COLUMN) {
    const h = Math.round(share * budget);
    column[id] = rect(columnX, top, columnW, h, z);
    top += h + MARGIN;
  }
  return {
    ...(column as Record<PanelId, FloatingPanelRect>),
    'program-monitor': rect(MARGIN, MARGIN, monitorW, H - 24, 20),
    'plugin-panel': defaultFloatingLayout(width, height)['plugin-panel'],
    'marker-index-panel': centredMarkerRect(W, H, 70),
  };
}

// The left column of "sixteen-nine", top to bottom, with its z values.
const SIXTEEN_NINE_COLUMN: readonly (readonly [PanelId, number])[] = [
  ['media-bin', 12],
  ['inspector-panel', 14],
  ['text-style-panel', 16],
  ['text-motion-panel', 18],
  ['side-workspace', 20],
  ['export-panel', 22],
];

// "sixteen-nine": a column of panels on the left, the largest whole-unit 16:9 monitor to its right and
// the timeline across the bottom.
export function sixteenNineFloatingLayout(width: number, height: number): FloatingLayout {
  const W = Math.max(width, 1000);
  const H = Math.max(height, 600);
  const columnW = Math.max(280, Math.round(0.22 * W));
  const rightW = W - columnW - 24;
  const timelineH = Math.max(180, Math.round(0.3 * H));
  const upper = H - timelineH - 24;
  const share = Math.floor(upper / 6);
  const column: Partial<Record<PanelId, FloatingPanelRect>> = {};
  SIXTEEN_NINE_COLUMN.forEach(([id, z], index) => {
    const last = index === SIXTEEN_NINE_COLUMN.length - 1;
    column[id] = rect(MARGIN, MARGIN + index * share, columnW, last ? upper - index * share : share, z);
  });
  const unit = Math.max(1, Math.min(Math.floor((rightW - 24) / 16), Math.floor((upper - 24) / 9)));
  const marker = centredMarkerRect(W, H, 70);
  return {
    ...(column as Record<PanelId, FloatingPanelRect>),
    'program-monitor': rect(columnW + MARGIN + Math.round((rightW - 16 * unit) / 2), MARGIN + Math.round((upper - 9 * unit) / 2), 16 * unit, 9 * unit, 30),
    'timeline-panel': rect(MARGIN, upper + 24, W - 24, timelineH, 40),
    'marker-index-panel': marker,
    'plugin-panel': { ...marker, z: 72 },
  };
}

export function builtInFloatingLayout(id: BuiltInPresetId, width: number, height: number): FloatingLayout {
  switch (id) {
    case 'vertical':
      return verticalFloatingLayout(width, height);
    case 'sixteen-nine':
      return sixteenNineFloatingLayout(width, height);
    default:
      return defaultFloatingLayout(width, height);
  }
}

// Keeps a rectangle inside the workspace at no less than the panel's minimum size (or the workspace's
// size when that is smaller).
export function clampRect(id: PanelId, r: FloatingPanelRect, width: number, height: number): FloatingPanelRect {
  const { minW, minH } = panelInfo(id);
  const leastW = Math.min(minW, width);
  const leastH = Math.min(minH, height);
  const w = Math.min(Math.max(r.w, leastW), Math.max(width, leastW));
  const h = Math.min(Math.max(r.h, leastH), Math.max(height, leastH));
  const x = Math.min(Math.max(r.x, 0), Math.max(0, width - w));
  const y = Math.min(Math.max(r.y, 0), Math.max(0, height - h));
  return x === r.x && y === r.y && w === r.w && h === r.h ? r : { x, y, w, h, z: r.z };
}

// Every rectangle of the layout clamped; the same object when nothing moved.
export function clampLayout(layout: FloatingLayout, width: number, height: number): FloatingLayout {
  return mapLayout(layout, (id, r) => clampRect(id, r, width, height));
}

function mapLayout(layout: FloatingLayout, change: (id: PanelId, r: FloatingPanelRect) => FloatingPanelRect): FloatingLayout {
  let changed = false;
  const next = {} as Record<PanelId, FloatingPanelRect>;
  for (const id of PANEL_IDS) {
    next[id] = change(id, layout[id]);
    if (next[id] !== layout[id]) changed = true;
  }
  return changed ? next : layout;
}

// The layout made for one workspace size carried over to another: positions and sizes scale with the
// workspace (never below a quarter, sizes never below the panel minimum) and end up inside it.
export function scaleLayout(layout: FloatingLayout, from: WorkspaceSize, to: WorkspaceSize): FloatingLayout {
  const positive = from.w > 0 && from.h > 0 && to.w > 0 && to.h > 0;
  if (!positive || (from.w === to.w && from.h === to.h)) return layout;
  const sx = Math.max(to.w / from.w, 0.25);
  const sy = Math.max(to.h / from.h, 0.25);
  return mapLayout(layout, (id, r) => {
    const { minW, minH } = panelInfo(id);
    const scaled = {
      x: Math.round(r.x * sx),
      y: Math.round(r.y * sy),
      w: Math.max(Math.round(r.w * sx), minW),
      h: Math.max(Math.round(r.h * sy), minH),
      z: r.z,
    };
    return clampRect(id, scaled, to.w, to.h);
  });
}

// A move: the start rectangle shifted by the pointer's travel, kept inside the workspace.
export function moveRect(id: PanelId, start: FloatingPanelRect, dx: number, dy: number, size: WorkspaceSize): FloatingPanelRect {
  return clampRect(id, { ...start, x: start.x + dx, y: start.y + dy }, size.w, size.h);
}

function edgeSides(edge: ResizeEdge) {
  return { north: edge.includes('n'), south: edge.includes('s'), east: edge.includes('e'), west: edge.includes('w') };
}

// The named edges follow the pointer; the opposite edges stay where they were and the panel keeps its
// minimum size.
export function resizeByEdges(id: PanelId, start: FloatingPanelRect, edge: ResizeEdge, dx: number, dy: number, size: WorkspaceSize): FloatingPanelRect {
  const { minW, minH } = panelInfo(id);
  const sides = edgeSides(edge);
  let { x, y, w, h } = start;
  if (sides.east) w = Math.min(Math.max(start.w + dx, minW), size.w - start.x);
  if (sides.south) h = Math.min(Math.max(start.h + dy, minH), size.h - start.y);
  if (sides.west) {
    w = Math.min(Math.max(start.w - dx, minW), start.x + start.w);
    x = start.x + start.w - w;
  }
  if (sides.north) {
    h = Math.min(Math.max(start.h - dy, minH), start.y + start.h);
    y = start.y + start.h - h;
  }
  return { x, y, w, h, z: start.z };
}

// The first candidate within snapping distance, replaced by a later one only when that is strictly
// nearer.
function nearestLine(value: number, candidates: readonly number[]): number | undefined {
  let best: number | undefined;
  let bestDistance = Infinity;
  for (const candidate of candidates) {
    const distance = Math.abs(candidate - value);
    if (distance <= SNAP_DISTANCE && distance < bestDistance) {
      best = candidate;
      bestDistance = distance;
    }
  }
  return best;
}

// One axis of a resize: the far edge (east or south), then the near one (west or north), each moved onto
// its nearest line when the length stays at least `least`. Returns the new start and length.
function snapAxis(
  axis: FloatingSnapLine['axis'],
  start: number,
  length: number,
  least: number,
  candidates: readonly number[],
  near: boolean,
  far: boolean,
  lines: FloatingSnapLine[],
): [number, number] {
  if (far) {
    const at = nearestLine(start + length, candidates);
    if (at !== undefined && at - start >= least) {
      length = at - start;
      lines.push({ axis, at });
    }
  }
  if (near) {
    const at = nearestLine(start, candidates);
    if (at !== undefined && start + length - at >= least) {
      length = start + length - at;
      start = at;
      lines.push({ axis, at });
    }
  }
  return [start, length];
}

// Snaps the edges being resized to the workspace's borders and to the left, right and centre lines of
// the other panels given, as long as the panel keeps its minimum size; each snap gives a guide line.
export function snapResizedEdges(
  id: PanelId,
  r: FloatingPanelRect,
  edge: ResizeEdge,
  others: readonly FloatingPanelRect[],
  size: WorkspaceSize,
): { rect: FloatingPanelRect; lines: FloatingSnapLine[] } {
  const xs = [0, size.w];
  const ys = [0, size.h];
  for (const other of others) {
    xs.push(other.x, other.x + other.w, other.x + other.w / 2);
    ys.push(other.y, other.y + other.h, other.y + other.h / 2);
  }
  const { minW, minH } = panelInfo(id);
  const sides = edgeSides(edge);
  const lines: FloatingSnapLine[] = [];
  const [x, w] = snapAxis('x', r.x, r.w, minW, xs, sides.west, sides.east, lines);
  const [y, h] = snapAxis('y', r.y, r.h, minH, ys, sides.north, sides.south, lines);
  return { rect: lines.length ? { x, y, w, h, z: r.z } : r, lines };
}

// A whole resize step: edges follow the pointer, snap, and the result stays inside the workspace.
export function resizeRect(
  id: PanelId,
  start: FloatingPanelRect,
  edge: ResizeEdge,
  dx: number,
  dy: number,
  others: readonly FloatingPanelRect[],
  size: WorkspaceSize,
): { rect: FloatingPanelRect; lines: FloatingSnapLine[] } {
  const snapped = snapResizedEdges(id, resizeByEdges(id, start, edge, dx, dy, size), edge, others, size);
  return { rect: clampRect(id, snapped.rect, size.w, size.h), lines: snapped.lines };
}

// A tab label's width as the merge target counts it: 12 px per character outside Latin-1, 7 px per
// other character, plus 34 px of padding and buttons.
export function tabLabelWidth(title: string): number {
  let width = 34;
  for (const character of title) width += character.codePointAt(0)! > 0xff ? 12 : 7;
  return width;
}

export interface Area {
  readonly x: number;
  readonly y: number;
  readonly w: number;
  readonly h: number;
}

// The part of a panel's title bar another panel merges on: as wide as its tabs (2 px between them),
// at least 88 px, leaving the buttons' 56 px free, never wider than the panel.
export function titleBarTarget(r: FloatingPanelRect, tabTitles: readonly string[]): Area {
  const tabs = tabTitles.reduce((sum, title) => sum + tabLabelWidth(title), 0) + 2 * Math.max(0, tabTitles.length - 1);
  const room = r.w - 56 > 0 ? r.w - 56 : r.w;
  return { x: r.x, y: r.y, w: Math.min(r.w, Math.max(88, Math.min(tabs, room))), h: TITLE_BAR_HEIGHT };
}

export interface MergeCandidate {
  readonly id: PanelId;
  readonly rect: FloatingPanelRect;
  readonly tabTitles: readonly string[];
}

// The panel a moving panel would merge into: the highest candidate whose title-bar target holds the
// pointer, with some tolerance around it.
export function findMergeTarget(pointer: { x: number; y: number }, candidates: readonly MergeCandidate[]): PanelId | null {
  const byHeight = [...candidates].sort((a, b) => b.rect.z - a.rect.z);
  for (const candidate of byHeight) {
    const area = titleBarTarget(candidate.rect, candidate.tabTitles);
    if (
      pointer.x >= area.x - MERGE_TOLERANCE &&
      pointer.x <= area.x + area.w + MERGE_TOLERANCE &&
      pointer.y >= area.y - MERGE_TOLERANCE &&
      pointer.y <= area.y + area.h + MERGE_TOLERANCE
    ) {
      return candidate.id;
    }
  }
  return null;
}

// Puts a panel 10 above every panel outside `together` (the panel's own tab group), unless it is
// already there; the same layout when nothing changes.
export function bringToFront(layout: FloatingLayout, id: PanelId, together: readonly PanelId[] = [id]): FloatingLayout {
  let top = -Infinity;
  for (const other of PANEL_IDS) if (other !== id && !together.includes(other)) top = Math.max(top, layout[other].z);
  const wanted = top + FRONT_STEP;
  if (!Number.isFinite(wanted) || layout[id].z >= wanted) return layout;
  return { ...layout, [id]: { ...layout[id], z: wanted } };
}
