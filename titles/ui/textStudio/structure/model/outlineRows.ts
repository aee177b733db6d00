// The outline as rows: the batch node, each text object with its open children, every decoration and
// sticker at the top level (their group entries are no rows), the matte under its own heading, and
// the two save entries as buttons. Collapsed entries hide their children.
import type { StudioNode } from './outlineNode.ts';

export interface OutlineRow {
  readonly node: StudioNode;
  readonly depth: number;
  readonly hasChildren: boolean;
  readonly collapsed: boolean;
}

export interface OutlineLayout {
  /** Batch node, objects and their children, decorations and stickers. */
  readonly rows: readonly OutlineRow[];
  readonly matte: readonly OutlineRow[];
  readonly saves: readonly StudioNode[];
}

const GROUP_KINDS = new Set(['decorations', 'stickers']);
const SAVE_KINDS = new Set(['save-style', 'save-object']);

/** Left indent of a row: 6 px and 14 px per level. */
export function rowIndent(depth: number): number {
  return 6 + 14 * depth;
}

/** The entries collapsed when the outline opens: every extra text layer. */
export function initialCollapsed(nodes: readonly StudioNode[]): ReadonlySet<string> {
  return new Set(nodes.filter((node) => node.kind === 'object' && node.target?.kind === 'layer').map((node) => node.id));
}

function pushRows(out: OutlineRow[], node: StudioNode, depth: number, collapsed: ReadonlySet<string>): void {
  const children = node.children ?? [];
  const closed = collapsed.has(node.id);
  out.push({ node, depth, hasChildren: children.length > 0, collapsed: closed });
  if (closed) return;
  for (const child of children) pushRows(out, child, depth + 1, collapsed);
}

export function outlineLayout(nodes: readonly StudioNode[], collapsed: ReadonlySet<string>): OutlineLayout {
  const batch: OutlineRow[] = [];
  const objects: OutlineRow[] = [];
  const decorations: OutlineRow[] = [];
  const stickers: OutlineRow[] = [];
  const matte: OutlineRow[] = [];
  const saves: StudioNode[] = [];
  for (const node of nodes) {
    if (node.kind === 'batch') pushRows(batch, node, 0, collapsed);
    else if (node.kind === 'object') pushRows(objects, node, 0, collapsed);
    else if (GROUP_KINDS.has(node.kind)) for (const child of node.children ?? []) pushRows(node.kind === 'decorations' ? decorations : stickers, child, 0, collapsed);
    else if (node.kind === 'matte') pushRows(matte, node, 0, collapsed);
    else if (SAVE_KINDS.has(node.kind)) saves.push(node);
  }
  return { rows: [...batch, ...objects, ...decorations, ...stickers], matte, saves };
}

/** How a row is marked: a hidden part, a switched-off layer, an unused part. */
export function rowMarks(node: StudioNode): { readonly hidden: boolean; readonly disabled: boolean; readonly unused: boolean } {
  const unused = node.used === false;
  const eyed = node.eye !== undefined || (node.kind === 'look-item' && node.canHide === true);
  return { hidden: !unused && eyed && node.visible === false, disabled: node.layerEnabled === false, unused };
}
