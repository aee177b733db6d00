// The docked workspace as a tree: stacks of tabbed panels nested in row and column splits. Pure model
// code (no React): built-in trees, normalisation, reading stored trees, the tree that is drawn for a
// visibility map, moving panels between stacks, drop zones and splitter maths.
import { PANEL_IDS, isPanelId, makeLayoutId, type BuiltInPresetId, type PanelId, type PanelVisibility } from '../panels';

export type DockDirection = 'row' | 'col';
export type DropZone = 'center' | 'left' | 'right' | 'top' | 'bottom';

export interface DockStack {
  readonly kind: 'stack';
  readonly id: string;
  // Tab order; every panel is in at most one stack of the whole tree.
  readonly panels: readonly PanelId[];
  readonly active: PanelId;
}

export interface DockSplit {
  readonly kind: 'split';
  readonly id: string;
  // "row": children side by side; "col": stacked top to bottom.
  readonly dir: DockDirection;
  readonly children: readonly DockNode[];
  // One fraction per child, summing to 1.
  readonly sizes: readonly number[];
}

export type DockNode = DockStack | DockSplit;

// Ids of nodes made at run time: "stack_lq3k9x_4", "split_lq3k9x_5".
export function newDockId(prefix: 'stack' | 'split' | 'node' | 'p'): string {
  return makeLayoutId(prefix);
}

// ---------------------------------------------------------------------------------------------------
// Built-in trees

function stack(id: string, panels: readonly PanelId[]): DockStack {
  return { kind: 'stack', id, panels, active: panels[0] };
}

function split(id: string, dir: DockDirection, children: readonly DockNode[], sizes: readonly number[]): DockSplit {
  return { kind: 'split', id, dir, children, sizes };
}

const leftStack = () => stack('left', ['media-bin', 'marker-index-panel', 'side-workspace']);
const monitorStack = () => stack('monitor', ['program-monitor']);
const propsStack = () => stack('props', ['inspector-panel', 'plugin-panel', 'text-style-panel', 'text-motion-panel', 'export-panel']);
const timelineStack = () => stack('timeline', ['timeline-panel']);

export const DOCK_PRESET_LABELS: Readonly<Record<BuiltInPresetId, string>> = {
  horizontal: '橫式剪接佈局',
  vertical: '直式剪接佈局',
  'sixteen-nine': '16:9 剪接佈局',
};

export function builtInDockTree(id: BuiltInPresetId): DockNode {
  switch (id) {
    case 'vertical':
      return split(
        'root',
        'row',
        [monitorStack(), split('right', 'col', [split('upper', 'row', [leftStack(), propsStack()], [0.45, 0.55]), timelineStack()], [0.5, 0.5])],
        [0.34, 0.66],
      );
    case 'sixteen-nine':
      return split('root', 'col', [split('top', 'row', [leftStack(), monitorStack(), propsStack()], [0.19, 0.59, 0.22]), timelineStack()], [0.62, 0.38]);
    case 'horizontal':
    default:
      return split('root', 'col', [split('top', 'row', [leftStack(), monitorStack(), propsStack()], [0.22, 0.52, 0.26]), timelineStack()], [0.58, 0.42]);
  }
}

// ---------------------------------------------------------------------------------------------------
// Normalisation

const TINY = 0.000001;

// Fractions for n children: entries that are not finite positive numbers count 0; when nothing is left
// every child gets an equal share; otherwise a (near-)zero child gets a quarter of the mean share.
export function normalizeSizes(sizes: readonly unknown[], n: number = sizes.length): number[] {
  if (n <= 0) return [];
  const raw = Array.from({ length: n }, (_, i) => {
    const value = sizes[i];
    return typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : 0;
  });
  const sum = raw.reduce((a, b) => a + b, 0);
  if (sum <= TINY) return raw.map(() => 1 / n);
  const lifted = raw.map((value) => (value <= TINY ? sum / n / 4 : value));
  const total = lifted.reduce((a, b) => a + b, 0);
  return lifted.map((value) => value / total);
}

// Stacks lose repeated panels (a panel is kept at its first place in the tree) and vanish when empty;
// splits drop empty children, take in the children of a child split of the same direction, collapse
// into a lone child, and get normalised sizes. Null when nothing is left.
export function normalizeDockTree(node: DockNode): DockNode | null {
  return normalizeNode(node, new Set<PanelId>());
}

function normalizeNode(node: DockNode, seen: Set<PanelId>): DockNode | null {
  if (node.kind === 'stack') {
    const panels: PanelId[] = [];
    for (const panel of node.panels) {
      if (seen.has(panel)) continue;
      seen.add(panel);
      panels.push(panel);
    }
    if (panels.length === 0) return null;
    const active = panels.includes(node.active) ? node.active : panels[0];
    return { kind: 'stack', id: node.id, panels, active };
  }
  const kept: DockNode[] = [];
  const keptSizes: unknown[] = [];
  node.children.forEach((child, i) => {
    const normalized = normalizeNode(child, seen);
    if (normalized) {
      kept.push(normalized);
      keptSizes.push(node.sizes[i]);
    }
  });
  if (kept.length === 0) return null;
  if (kept.length === 1) return kept[0];
  const shares = normalizeSizes(keptSizes);
  const children: DockNode[] = [];
  const sizes: number[] = [];
  kept.forEach((child, i) => {
    if (child.kind === 'split' && child.dir === node.dir) {
      child.children.forEach((grandchild, j) => {
        children.push(grandchild);
        sizes.push(child.sizes[j] * shares[i]);
      });
    } else {
      children.push(child);
      sizes.push(shares[i]);
    }
  });
  return { kind: 'split', id: node.id, dir: node.dir, children, sizes: normalizeSizes(sizes) };
}

// ---------------------------------------------------------------------------------------------------
// Queries

export function findDockNode(root: DockNode, id: string): DockNode | undefined {
  if (root.id === id) return root;
  if (root.kind === 'split') {
    for (const child of root.children) {
      const found = findDockNode(child, id);
      if (found) return found;
    }
  }
  return undefined;
}

export function stackOfPanel(root: DockNode, panel: PanelId): DockStack | undefined {
  if (root.kind === 'stack') return root.panels.includes(panel) ? root : undefined;
  for (const child of root.children) {
    const found = stackOfPanel(child, panel);
    if (found) return found;
  }
  return undefined;
}

export function panelsInTree(root: DockNode): PanelId[] {
  return root.kind === 'stack' ? [...root.panels] : root.children.flatMap(panelsInTree);
}

// Replaces the node with the given id; the same tree comes back when nothing changed.
function replaceNode(root: DockNode, id: string, replace: (node: DockNode) => DockNode): DockNode {
  if (root.id === id) return replace(root);
  if (root.kind === 'stack') return root;
  let changed = false;
  const children = root.children.map((child) => {
    const next = replaceNode(child, id, replace);
    if (next !== child) changed = true;
    return next;
  });
  return changed ? { ...root, children } : root;
}

// ---------------------------------------------------------------------------------------------------
// Reading stored trees

export const MAX_STORED_TREE_DEPTH = 12;

// A stored tree as far as it can be read, normalised, with every panel it lacks appended to the stack
// holding the inspector (or the first stack found along first children). Null when nothing usable is
// in it.
export function parseStoredDockTree(value: unknown): DockNode | null {
  const used = new Set<PanelId>();
  const ids = new Set<string>();
  const read = readNode(value, 1, used, ids);
  const tree = read ? normalizeDockTree(read) : null;
  if (!tree) return null;
  const present = new Set(panelsInTree(tree));
  const missing = PANEL_IDS.filter((panel) => !present.has(panel));
  if (missing.length === 0) return tree;
  const target = stackOfPanel(tree, 'inspector-panel') ?? firstStack(tree);
  return replaceNode(tree, target.id, (node) => ({ ...(node as DockStack), panels: [...(node as DockStack).panels, ...missing] }));
}

// A stored tree, or the built-in horizontal tree when it cannot be read.
export function readStoredDockTree(value: unknown): DockNode {
  return parseStoredDockTree(value) ?? builtInDockTree('horizontal');
}

function firstStack(node: DockNode): DockStack {
  return node.kind === 'stack' ? node : firstStack(node.children[0]);
}

function storedId(value: unknown, prefix: 'stack' | 'split', ids: Set<string>): string {
  // Missing ids get new ones, and so do repeated ones, so that every node can be found by its id.
  const id = typeof value === 'string' && value !== '' && !ids.has(value) ? value : newDockId(prefix);
  ids.add(id);
  return id;
}

function readNode(value: unknown, depth: number, used: Set<PanelId>, ids: Set<string>): DockNode | null {
  if (depth > MAX_STORED_TREE_DEPTH || typeof value !== 'object' || value === null || Array.isArray(value)) return null;
  const record = value as Record<string, unknown>;
  if (record.kind === 'stack') {
    const panels: PanelId[] = [];
    if (Array.isArray(record.panels)) {
      for (const panel of record.panels) {
        if (isPanelId(panel) && !used.has(panel)) {
          used.add(panel);
          panels.push(panel);
        }
      }
    }
    const active = isPanelId(record.active) && panels.includes(record.active) ? record.active : panels[0];
    return { kind: 'stack', id: storedId(record.id, 'stack', ids), panels, active };
  }
  if (record.kind === 'split') {
    const storedChildren = Array.isArray(record.children) ? record.children : [];
    const storedSizes = Array.isArray(record.sizes) ? (record.sizes as unknown[]) : [];
    const id = storedId(record.id, 'split', ids);
    const children: DockNode[] = [];
    const sizes: unknown[] = [];
    storedChildren.forEach((child, i) => {
      const node = readNode(child, depth + 1, used, ids);
      if (node) {
        children.push(node);
        sizes.push(storedSizes[i]);
      }
    });
    return { kind: 'split', id, dir: record.dir === 'col' ? 'col' : 'row', children, sizes: sizes as number[] };
  }
  return null;
}

// ---------------------------------------------------------------------------------------------------
// The tree that is drawn

export interface VisibleDockSplit extends DockSplit {
  readonly children: readonly VisibleDockNode[];
  // Position of each drawn child among the split's children in the full tree.
  readonly sourceIndices: readonly number[];
}
export type VisibleDockNode = DockStack | VisibleDockSplit;

// Hidden panels leave their stacks (the active tab moves to the first one left), empty stacks vanish,
// splits keep the surviving children at their old proportions, and a split with one survivor is
// replaced by it. Null when nothing is visible.
export function visibleDockTree(root: DockNode, visibility: PanelVisibility): VisibleDockNode | null {
  if (root.kind === 'stack') {
    const panels = root.panels.filter((panel) => visibility[panel]);
    if (panels.length === 0) return null;
    if (panels.length === root.panels.length) return root;
    return { ...root, panels, active: panels.includes(root.active) ? root.active : panels[0] };
  }
  const children: VisibleDockNode[] = [];
  const sizes: number[] = [];
  const sourceIndices: number[] = [];
  root.children.forEach((child, i) => {
    const visible = visibleDockTree(child, visibility);
    if (visible) {
      children.push(visible);
      sizes.push(root.sizes[i]);
      sourceIndices.push(i);
    }
  });
  if (children.length === 0) return null;
  if (children.length === 1) return children[0];
  return { kind: 'split', id: root.id, dir: root.dir, children, sizes: normalizeSizes(sizes), sourceIndices };
}

// ---------------------------------------------------------------------------------------------------
// Moving and activating panels

export function activateDockPanel(root: DockNode, panel: PanelId): DockNode {
  const holder = stackOfPanel(root, panel);
  if (!holder || holder.active === panel) return root;
  return replaceNode(root, holder.id, (node) => ({ ...(node as DockStack), active: panel }));
}

function removePanel(root: DockNode, panel: PanelId): DockNode | null {
  const holder = stackOfPanel(root, panel);
  if (!holder) return root;
  const removed = replaceNode(root, holder.id, (node) => ({
    ...(node as DockStack),
    panels: (node as DockStack).panels.filter((p) => p !== panel),
  }));
  return normalizeDockTree(removed);
}

function insertPanel(root: DockNode, panel: PanelId, target: DockStack, zone: DropZone): DockNode {
  const inserted = replaceNode(root, target.id, (node): DockNode => {
    const targetStack = node as DockStack;
    if (zone === 'center') return { ...targetStack, panels: [...targetStack.panels, panel], active: panel };
    const alone = stack(newDockId('stack'), [panel]);
    const dir: DockDirection = zone === 'left' || zone === 'right' ? 'row' : 'col';
    const aloneFirst = zone === 'left' || zone === 'top';
    return split(newDockId('split'), dir, aloneFirst ? [alone, targetStack] : [targetStack, alone], aloneFirst ? [0.4, 0.6] : [0.6, 0.4]);
  });
  return normalizeDockTree(inserted) ?? root;
}

// Moves a panel onto a stack: into it ("center") or beside it on one of its edges. A panel already in
// the target stack only becomes its active tab when dropped on the centre or when it is the stack's
// only panel. An unknown target changes nothing.
export function moveDockPanel(root: DockNode, panel: PanelId, targetStackId: string, zone: DropZone): DockNode {
  const target = findDockNode(root, targetStackId);
  if (!target || target.kind !== 'stack') return root;
  const holder = stackOfPanel(root, panel);
  if (!holder) return insertPanel(root, panel, target, zone);
  if (holder.id === target.id && (zone === 'center' || target.panels.length === 1)) {
    return activateDockPanel(root, panel);
  }
  const without = removePanel(root, panel);
  const targetAfter = without ? findDockNode(without, targetStackId) : undefined;
  if (!without || !targetAfter || targetAfter.kind !== 'stack') return root;
  return insertPanel(without, panel, targetAfter, zone);
}

// ---------------------------------------------------------------------------------------------------
// Drop zones

// Height of a stack's top band (its tab strip) where a drop always joins the stack.
export const DOCK_TAB_STRIP_DROP_HEIGHT = 30;
const EDGE_ZONE = 0.25;

export interface DockRect {
  readonly left: number;
  readonly top: number;
  readonly width: number;
  readonly height: number;
}

// The zone of a stack under the pointer: the nearest edge when it is within a quarter of the stack
// (left, right, top, bottom win ties in that order), else the centre.
export function dropZoneAt(rect: DockRect, x: number, y: number): DropZone {
  if (y - rect.top < DOCK_TAB_STRIP_DROP_HEIGHT || rect.width <= 0 || rect.height <= 0) return 'center';
  const fx = (x - rect.left) / rect.width;
  const fy = (y - rect.top) / rect.height;
  const edges: [DropZone, number][] = [
    ['left', fx],
    ['right', 1 - fx],
    ['top', fy],
    ['bottom', 1 - fy],
  ];
  let best = edges[0];
  for (const edge of edges) if (edge[1] < best[1]) best = edge;
  return best[1] < EDGE_ZONE ? best[0] : 'center';
}

// The part of the stack a drop into the zone would take: an edge's 40 %, or all of it.
export function dropPreviewRect(rect: DockRect, zone: DropZone): DockRect {
  const w = rect.width * 0.4;
  const h = rect.height * 0.4;
  switch (zone) {
    case 'left':
      return { ...rect, width: w };
    case 'right':
      return { ...rect, left: rect.left + rect.width - w, width: w };
    case 'top':
      return { ...rect, height: h };
    case 'bottom':
      return { ...rect, top: rect.top + rect.height - h, height: h };
    default:
      return rect;
  }
}

// ---------------------------------------------------------------------------------------------------
// Splitters

export const DOCK_SPLITTER_PX = 5;
export const DOCK_SPLITTER_COMPACT_PX = 3;
export const DOCK_MIN_CHILD_PX = 140;

// The length a split's children share: its own length minus the splitters between them.
export function usableSplitLength(splitLength: number, childCount: number, splitterPx: number): number {
  return splitLength - splitterPx * Math.max(0, childCount - 1);
}

// Sizes while the splitter after child `index` is dragged by `deltaPx`: the pair keeps its share, and
// neither child gets below 140 px (or half the pair when the pair is smaller than twice that).
export function dragSplitSizes(sizes: readonly number[], index: number, deltaPx: number, usablePx: number): number[] {
  if (!(usablePx > 0) || index < 0 || index + 1 >= sizes.length || !Number.isFinite(deltaPx)) return [...sizes];
  const pair = sizes[index] + sizes[index + 1];
  const min = Math.min(Math.max(0, DOCK_MIN_CHILD_PX / usablePx), pair / 2);
  const first = Math.min(pair - min, Math.max(min, sizes[index] + deltaPx / usablePx));
  const next = [...sizes];
  next[index] = first;
  next[index + 1] = pair - first;
  return next;
}

// Stores sizes committed for a split. With `sourceIndices` the sizes are those of the drawn children
// only: they share the total their full-tree sizes had, in the new proportions.
export function commitDockSplitSizes(root: DockNode, splitId: string, sourceIndices: readonly number[] | null, sizes: readonly number[]): DockNode {
  const node = findDockNode(root, splitId);
  if (!node || node.kind !== 'split') return root;
  let full: unknown[];
  if (sourceIndices === null) {
    if (sizes.length !== node.children.length) return root;
    full = [...sizes];
  } else {
    if (sizes.length !== sourceIndices.length || sourceIndices.some((i) => !(i >= 0 && i < node.children.length))) {
      return root;
    }
    const given = normalizeSizes(sizes);
    const total = sourceIndices.reduce((sum, i) => sum + node.sizes[i], 0);
    full = [...node.sizes];
    sourceIndices.forEach((i, k) => {
      full[i] = total * given[k];
    });
  }
  return replaceNode(root, splitId, () => ({ ...node, sizes: normalizeSizes(full, node.children.length) }));
}

// ---------------------------------------------------------------------------------------------------
// Edges of the workspace

// A stack is on the top edge when every column split above it holds it in its first child; it is the
// top-left stack when every row split above it does so as well.
export function isTopEdgeStack(root: DockNode, stackId: string): boolean {
  return edgePath(root, stackId, (s) => s.dir === 'col');
}

export function isTopLeftStack(root: DockNode, stackId: string): boolean {
  return edgePath(root, stackId, () => true);
}

function edgePath(node: DockNode, stackId: string, mustBeFirst: (split: DockSplit) => boolean): boolean {
  if (node.kind === 'stack') return node.id === stackId;
  return node.children.some((child, i) => (i === 0 || !mustBeFirst(node)) && edgePath(child, stackId, mustBeFirst));
}
