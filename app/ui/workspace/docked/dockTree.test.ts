import { describe, expect, it } from 'vitest';
import { DEFAULT_PANEL_VISIBILITY, PANEL_IDS, type PanelId, type PanelVisibility } from '../panels';
import {
  builtInDockTree,
  commitDockSplitSizes,
  dragSplitSizes,
  dropPreviewRect,
  dropZoneAt,
  isTopEdgeStack,
  isTopLeftStack,
  moveDockPanel,
  normalizeDockTree,
  normalizeSizes,
  parseStoredDockTree,
  readStoredDockTree,
  usableSplitLength,
  visibleDockTree,
  type DockNode,
  type DockSplit,
  type DockStack,
  type VisibleDockSplit,
} from './dockTree';

const ALL_VISIBLE = Object.fromEntries(PANEL_IDS.map((id) => [id, true])) as PanelVisibility;

function hiding(...panels: PanelId[]): PanelVisibility {
  return { ...ALL_VISIBLE, ...Object.fromEntries(panels.map((id) => [id, false])) };
}

// A compact picture of a tree: stacks as "id[panel,…]*active", splits as "dir(child|child)" with sizes
// rounded to three places.
function shape(node: DockNode | null): string {
  if (!node) return 'null';
  if (node.kind === 'stack') return `${node.id}[${node.panels.join(',')}]*${node.active}`;
  const sizes = node.sizes.map((s) => Math.round(s * 1000) / 1000).join(',');
  return `${node.dir}(${node.children.map(shape).join(' | ')}){${sizes}}`;
}

function asSplit(node: DockNode | null): DockSplit {
  if (!node || node.kind !== 'split') throw new Error(`not a split: ${shape(node)}`);
  return node;
}

function stackAt(node: DockNode, ...path: number[]): DockStack {
  let current = node;
  for (const i of path) current = asSplit(current).children[i];
  if (current.kind !== 'stack') throw new Error(`not a stack: ${shape(current)}`);
  return current;
}

const stored = (id: string | undefined, panels: unknown[], active?: unknown) => ({ kind: 'stack', id, panels, active });
const storedSplit = (id: string | undefined, dir: unknown, children: unknown[], sizes: unknown[]) => ({
  kind: 'split',
  id,
  dir,
  children,
  sizes,
});

describe('size normalisation', () => {
  it.each([
    { sizes: [0, 0], n: 2, want: [0.5, 0.5] },
    { sizes: [], n: 3, want: [1 / 3, 1 / 3, 1 / 3] },
    // sum 4; the zero gets 4 / 3 / 4 = 1/3; new sum 13/3
    { sizes: [1, 0, 3], n: 3, want: [3 / 13, 1 / 13, 9 / 13] },
    // negatives, NaN, text and Infinity count 0: sum 4, each of the three gets 4 / 5 / 4 = 0.2; new sum 4.6
    { sizes: [2, -1, Number.NaN, 'x', 2], n: 5, want: [2 / 4.6, 0.2 / 4.6, 0.2 / 4.6, 0.2 / 4.6, 2 / 4.6] },
    { sizes: [Number.POSITIVE_INFINITY, 1], n: 2, want: [1 / 9, 8 / 9] },
    // at most 0.000001 counts as nothing: it gets (1.000001 / 2 / 4)
    { sizes: [0.000001, 1], n: 2, want: [1.000001 / 8 / (1 + 1.000001 / 8), 1 / (1 + 1.000001 / 8)] },
    { sizes: [2, 6], n: 2, want: [0.25, 0.75] },
  ])('$sizes over $n children', ({ sizes, n, want }) => {
    const got = normalizeSizes(sizes, n);
    expect(got).toHaveLength(want.length);
    got.forEach((value, i) => expect(value).toBeCloseTo(want[i], 12));
  });
});

describe('tree normalisation', () => {
  it('drops repeated panels and empty stacks, lifts same-direction splits and collapses lone children', () => {
    const tree: DockNode = {
      kind: 'split',
      id: 'outer',
      dir: 'row',
      children: [
        { kind: 'stack', id: 'a', panels: ['media-bin', 'media-bin', 'export-panel'], active: 'program-monitor' },
        {
          kind: 'split',
          id: 'inner',
          dir: 'row',
          children: [
            { kind: 'stack', id: 'b', panels: ['program-monitor'], active: 'program-monitor' },
            { kind: 'stack', id: 'c', panels: ['inspector-panel', 'media-bin'], active: 'inspector-panel' },
          ],
          sizes: [0.25, 0.75],
        },
        {
          kind: 'split',
          id: 'gone',
          dir: 'col',
          children: [{ kind: 'stack', id: 'd', panels: [], active: 'media-bin' }],
          sizes: [1],
        },
      ],
      sizes: [0.5, 0.4, 0.1],
    };
    // 'gone' vanishes; 0.5 and 0.4 become 5/9 and 4/9; 'inner' is lifted with 4/9 × 0.25 and 4/9 × 0.75.
    expect(shape(normalizeDockTree(tree))).toBe(
      'row(a[media-bin,export-panel]*media-bin | b[program-monitor]*program-monitor | ' + 'c[inspector-panel]*inspector-panel){0.556,0.111,0.333}',
    );
    const lone: DockNode = { kind: 'split', id: 's', dir: 'col', children: [stackAt(builtInDockTree('horizontal'), 1)], sizes: [7] };
    expect(normalizeDockTree(lone)).toEqual(stackAt(builtInDockTree('horizontal'), 1));
  });
});

describe('reading a stored tree', () => {
  it('drops a second timeline panel, skips unknown panels and appends the missing export panel to the inspector', () => {
    const tree = parseStoredDockTree(
      storedSplit(
        'root',
        'col',
        [
          storedSplit(
            'top',
            'row',
            [
              stored('left', ['media-bin', 'marker-index-panel', 'side-workspace'], 'side-workspace'),
              stored('monitor', ['program-monitor', 'no-such-panel'], 'no-such-panel'),
              stored('props', ['inspector-panel', 'plugin-panel', 'text-style-panel', 'text-motion-panel']),
            ],
            [0.22, 0.52, 0.26],
          ),
          stored('timeline', ['timeline-panel', 'timeline-panel']),
        ],
        [0.58, 0.42],
      ),
    );
    expect(shape(tree)).toBe(
      'col(row(left[media-bin,marker-index-panel,side-workspace]*side-workspace | ' +
        'monitor[program-monitor]*program-monitor | ' +
        'props[inspector-panel,plugin-panel,text-style-panel,text-motion-panel,export-panel]*inspector-panel)' +
        '{0.22,0.52,0.26} | timeline[timeline-panel]*timeline-panel){0.58,0.42}',
    );
  });

  it('keeps a panel at its first place: a stack left empty by a repeat vanishes', () => {
    const tree = parseStoredDockTree(
      storedSplit(
        'root',
        'col',
        [
          stored(
            'top',
            PANEL_IDS.filter((id) => id !== 'export-panel'),
          ),
          stored('bottom', ['timeline-panel']),
        ],
        [0.5, 0.5],
      ),
    );
    // 'bottom' only repeated the timeline: it vanishes, the split collapses, and the export panel (missing,
    // no inspector elsewhere) joins the only stack.
    expect(tree).toEqual({ kind: 'stack', id: 'top', panels: [...PANEL_IDS], active: 'media-bin' });
  });

  it.each([
    {
      depth: 12,
      want: 'row(a[inspector-panel,media-bin,program-monitor,plugin-panel,text-style-panel,text-motion-panel,marker-index-panel,side-workspace,export-panel]*inspector-panel | deep[timeline-panel]*timeline-panel){0.5,0.5}',
    },
    { depth: 13, want: `a[inspector-panel,${PANEL_IDS.filter((id) => id !== 'inspector-panel').join(',')}]*inspector-panel` },
  ])('cuts nodes deeper than 12 levels (deepest stack at level $depth)', ({ depth, want }) => {
    // Level 1 is a row of stack 'a' and a chain of one-child splits whose last node, at `depth`, is a stack.
    let chain: unknown = stored('deep', ['timeline-panel']);
    for (let level = depth - 1; level >= 2; level -= 1) chain = storedSplit(`s${level}`, level % 2 ? 'row' : 'col', [chain], [1]);
    const tree = parseStoredDockTree(storedSplit('root', 'row', [stored('a', ['inspector-panel']), chain], [1, 1]));
    expect(shape(tree)).toBe(want);
  });

  it.each([
    ['text that is not a tree', 'garbage'],
    ['null', null],
    ['a number', 42],
    ['a list', [stored('x', ['media-bin'])]],
    ['a split without children', storedSplit('root', 'row', [], [])],
    ['stacks of unknown panels only', storedSplit('root', 'row', [stored('x', ['nope']), stored('y', [])], [1, 1])],
    ['a node of unknown kind', { kind: 'grid', id: 'g', panels: ['media-bin'] }],
  ])('%s reads as the horizontal built-in tree', (_name, value) => {
    expect(parseStoredDockTree(value)).toBeNull();
    expect(readStoredDockTree(value)).toEqual(builtInDockTree('horizontal'));
  });

  it('reads "col" only when stored so and gives missing or repeated ids new ones', () => {
    const tree = asSplit(
      parseStoredDockTree(
        storedSplit(
          undefined,
          'COL',
          [stored('same', ['media-bin']), storedSplit('x', 'col', [stored('same', ['inspector-panel']), stored('', ['timeline-panel'])], [1, 1])],
          [1, 1],
        ),
      ),
    );
    expect(tree.dir).toBe('row');
    expect(tree.id).toMatch(/^split_[0-9a-z]+_\d+$/);
    const inner = asSplit(tree.children[1]);
    expect(inner.dir).toBe('col');
    const ids = [stackAt(tree, 0).id, stackAt(tree, 1, 0).id, stackAt(tree, 1, 1).id];
    expect(ids[0]).toBe('same');
    expect(ids[1]).toMatch(/^stack_[0-9a-z]+_\d+$/);
    expect(ids[2]).toMatch(/^stack_[0-9a-z]+_\d+$/);
    expect(new Set(ids).size).toBe(3);
  });
});

describe('visible tree and committed sizes', () => {
  const horizontal = builtInDockTree('horizontal');

  it('hiding every panel of the props stack lets its neighbours share its space in their old proportions', () => {
    const props = stackAt(horizontal, 0, 2).panels;
    const visible = visibleDockTree(horizontal, hiding(...props));
    const top = asSplit(asSplit(visible).children[0]) as VisibleDockSplit;
    expect(top.children.map((c) => c.id)).toEqual(['left', 'monitor']);
    expect(top.sizes[0]).toBeCloseTo(0.22 / 0.74, 12);
    expect(top.sizes[1]).toBeCloseTo(0.52 / 0.74, 12);
    expect(top.sourceIndices).toEqual([0, 1]);

    // Committing 1:1 for the two drawn stacks splits their old total (0.74) evenly; props keeps 0.26.
    const committed = commitDockSplitSizes(horizontal, 'top', [0, 1], [0.5, 0.5]);
    expect(asSplit(asSplit(committed).children[0]).sizes.map((s) => Math.round(s * 1000) / 1000)).toEqual([0.37, 0.37, 0.26]);
  });

  it('moves the active tab off a hidden panel and replaces a split with its lone survivor', () => {
    const visible = visibleDockTree(horizontal, hiding('media-bin', 'timeline-panel'));
    expect(shape(visible)).toBe(
      'row(left[marker-index-panel,side-workspace]*marker-index-panel | monitor[program-monitor]*program-monitor | ' +
        'props[inspector-panel,plugin-panel,text-style-panel,text-motion-panel,export-panel]*inspector-panel){0.22,0.52,0.26}',
    );
    expect(visibleDockTree(horizontal, hiding(...PANEL_IDS))).toBeNull();
    // The default visibility hides two panels but no whole stack.
    expect(shape(visibleDockTree(horizontal, DEFAULT_PANEL_VISIBILITY))).toContain('left[media-bin,side-workspace]*media-bin');
  });

  it('refuses committed sizes that do not fit the split', () => {
    expect(commitDockSplitSizes(horizontal, 'top', null, [0.5, 0.5])).toBe(horizontal);
    expect(commitDockSplitSizes(horizontal, 'top', [0, 7], [0.5, 0.5])).toBe(horizontal);
    expect(commitDockSplitSizes(horizontal, 'left', null, [1])).toBe(horizontal);
    expect(shape(commitDockSplitSizes(horizontal, 'root', null, [1, 3]))).toMatch(/\{0\.25,0\.75\}$/);
  });
});

describe('moving panels', () => {
  const horizontal = builtInDockTree('horizontal');

  it('export panel onto the left 20 % of the monitor: a new stack at 40 % of the monitor’s share, on its left', () => {
    const moved = moveDockPanel(horizontal, 'export-panel', 'monitor', 'left');
    const top = asSplit(asSplit(moved).children[0]);
    // The row split made for the monitor is lifted into the top row: 0.52 × 0.4 and 0.52 × 0.6.
    expect(top.sizes.map((s) => Math.round(s * 1000) / 1000)).toEqual([0.22, 0.208, 0.312, 0.26]);
    expect(stackAt(top, 1).panels).toEqual(['export-panel']);
    expect(stackAt(top, 1).id).toMatch(/^stack_/);
    expect(stackAt(top, 2).id).toBe('monitor');
    expect(stackAt(top, 3).panels).not.toContain('export-panel');
  });

  it('the last panel of a stack onto the bottom of another: its stack vanishes and the target splits 0.6 / 0.4', () => {
    const moved = moveDockPanel(horizontal, 'timeline-panel', 'monitor', 'bottom');
    expect(shape(moved)).toMatch(
      /^row\(left\[.*\]\*media-bin \| col\(monitor\[program-monitor\]\*program-monitor \| stack_\w+\[timeline-panel\]\*timeline-panel\)\{0\.6,0\.4\} \| props\[.*\]\*inspector-panel\)\{0\.22,0\.52,0\.26\}$/,
    );
  });

  it('a panel onto an edge of its own stack leaves the stack for a new one beside it', () => {
    const moved = moveDockPanel(horizontal, 'side-workspace', 'left', 'right');
    const top = asSplit(asSplit(moved).children[0]);
    expect(top.sizes.map((s) => Math.round(s * 1000) / 1000)).toEqual([0.132, 0.088, 0.52, 0.26]);
    expect(stackAt(top, 0).panels).toEqual(['media-bin', 'marker-index-panel']);
    expect(stackAt(top, 1).panels).toEqual(['side-workspace']);
  });

  it('only changes the active tab for a drop on the own stack’s centre or on a stack holding only that panel', () => {
    expect(moveDockPanel(horizontal, 'program-monitor', 'monitor', 'left')).toBe(horizontal);
    expect(moveDockPanel(horizontal, 'program-monitor', 'monitor', 'center')).toBe(horizontal);
    const activated = moveDockPanel(horizontal, 'text-style-panel', 'props', 'center');
    expect(stackAt(activated, 0, 2)).toEqual({ ...stackAt(horizontal, 0, 2), active: 'text-style-panel' });
  });

  it('joins a stack on the centre as its active tab, inserts a panel missing from the tree and ignores unknown targets', () => {
    const joined = moveDockPanel(horizontal, 'timeline-panel', 'left', 'center');
    expect(shape(joined)).toBe(
      'row(left[media-bin,marker-index-panel,side-workspace,timeline-panel]*timeline-panel | monitor[program-monitor]*program-monitor | ' +
        'props[inspector-panel,plugin-panel,text-style-panel,text-motion-panel,export-panel]*inspector-panel){0.22,0.52,0.26}',
    );
    const single: DockNode = { kind: 'stack', id: 'only', panels: ['media-bin'], active: 'media-bin' };
    expect(shape(moveDockPanel(single, 'export-panel', 'only', 'top'))).toMatch(
      /^col\(stack_\w+\[export-panel\]\*export-panel \| only\[media-bin\]\*media-bin\)\{0\.4,0\.6\}$/,
    );
    expect(moveDockPanel(horizontal, 'media-bin', 'no-such-stack', 'center')).toBe(horizontal);
    expect(moveDockPanel(horizontal, 'media-bin', 'top', 'center')).toBe(horizontal);
  });
});

describe('drop zones', () => {
  const rect = { left: 100, top: 50, width: 200, height: 400 };
  it.each([
    { x: 150, y: 60, want: 'center', why: 'inside the 30 px tab strip, near the left edge' },
    { x: 110, y: 250, want: 'left', why: 'fx 0.05' },
    { x: 290, y: 250, want: 'right', why: 'fx 0.95' },
    { x: 200, y: 100, want: 'top', why: 'fy 0.125 below the strip' },
    { x: 200, y: 440, want: 'bottom', why: 'fy 0.975' },
    { x: 200, y: 250, want: 'center', why: 'middle' },
    { x: 150, y: 250, want: 'center', why: 'fx exactly 0.25' },
    { x: 125, y: 100, want: 'left', why: 'left and top tie at 0.125: left first' },
    { x: 275, y: 400, want: 'right', why: 'right and bottom tie at 0.125: right first' },
  ])('$why → $want', ({ x, y, want }) => {
    expect(dropZoneAt(rect, x, y)).toBe(want);
  });

  it('previews 40 % of the stack along the edge, or all of it', () => {
    expect(dropPreviewRect(rect, 'left')).toEqual({ left: 100, top: 50, width: 80, height: 400 });
    expect(dropPreviewRect(rect, 'right')).toEqual({ left: 220, top: 50, width: 80, height: 400 });
    expect(dropPreviewRect(rect, 'top')).toEqual({ left: 100, top: 50, width: 200, height: 160 });
    expect(dropPreviewRect(rect, 'bottom')).toEqual({ left: 100, top: 290, width: 200, height: 160 });
    expect(dropPreviewRect(rect, 'center')).toEqual(rect);
  });
});

describe('splitters', () => {
  it('subtracts the splitters from the split length', () => {
    expect(usableSplitLength(1010, 3, 5)).toBe(1000);
    expect(usableSplitLength(1006, 3, 3)).toBe(1000);
    expect(usableSplitLength(500, 1, 5)).toBe(500);
  });

  it.each([
    { why: 'far left stops at 140 px', sizes: [0.5, 0.5], index: 0, delta: -5000, usable: 1000, want: [0.14, 0.86] },
    { why: 'far right stops at 140 px', sizes: [0.5, 0.5], index: 0, delta: 5000, usable: 1000, want: [0.86, 0.14] },
    { why: 'a free move', sizes: [0.2, 0.3, 0.5], index: 1, delta: 100, usable: 1000, want: [0.2, 0.4, 0.4] },
    { why: 'a pair under 280 px stays at its halves', sizes: [0.1, 0.1, 0.8], index: 0, delta: 300, usable: 1000, want: [0.1, 0.1, 0.8] },
    { why: 'a split under 280 px stays at halves', sizes: [0.3, 0.7], index: 0, delta: -50, usable: 200, want: [0.5, 0.5] },
    { why: 'nothing to share', sizes: [0.3, 0.7], index: 0, delta: 40, usable: 0, want: [0.3, 0.7] },
  ])('$why', ({ sizes, index, delta, usable, want }) => {
    const got = dragSplitSizes(sizes, index, delta, usable);
    got.forEach((value, i) => expect(value).toBeCloseTo(want[i], 12));
  });
});

describe('edges of the workspace', () => {
  it.each([
    { preset: 'horizontal' as const, top: ['left', 'monitor', 'props'], topLeft: 'left' },
    { preset: 'vertical' as const, top: ['monitor', 'left', 'props'], topLeft: 'monitor' },
  ])('$preset: stacks along the top and the top-left one', ({ preset, top, topLeft }) => {
    const tree = builtInDockTree(preset);
    const stacks = ['left', 'monitor', 'props', 'timeline'];
    expect(stacks.filter((id) => isTopEdgeStack(tree, id)).sort()).toEqual([...top].sort());
    expect(stacks.filter((id) => isTopLeftStack(tree, id))).toEqual([topLeft]);
  });
});
