import { describe, expect, it } from 'vitest';
import { PANEL_IDS, type PanelId } from '../panels';
import {
  bringToFront,
  builtInFloatingLayout,
  clampLayout,
  clampRect,
  defaultFloatingLayout,
  findMergeTarget,
  moveRect,
  resizeByEdges,
  resizeRect,
  scaleLayout,
  snapResizedEdges,
  titleBarTarget,
  type FloatingLayout,
  type FloatingPanelRect,
} from './floatingGeometry';

type Row = [x: number, y: number, w: number, h: number, z: number];
const r = ([x, y, w, h, z]: Row): FloatingPanelRect => ({ x, y, w, h, z });
const layoutOf = (rows: Record<PanelId, Row>): FloatingLayout => Object.fromEntries(PANEL_IDS.map((id) => [id, r(rows[id])])) as FloatingLayout;

// Worked out by hand from the arrangement rules, independently of the code.
const EXPECTED: [string, 'horizontal' | 'vertical' | 'sixteen-nine', number, number, Record<PanelId, Row>][] = [
  [
    'horizontal 1600×900',
    'horizontal',
    1600,
    900,
    {
      'media-bin': [12, 12, 344, 522, 10],
      'program-monitor': [368, 12, 832, 428, 20],
      'inspector-panel': [1212, 12, 376, 522, 30],
      'plugin-panel': [1231, 12, 338, 522, 72],
      'text-style-panel': [1231, 283, 338, 219, 34],
      'text-motion-panel': [1231, 514, 338, 219, 36],
      'timeline-panel': [12, 546, 1180, 270, 40],
      'marker-index-panel': [570, 190, 460, 520, 70],
      'side-workspace': [1204, 546, 384, 182, 50],
      'export-panel': [1204, 740, 384, 148, 60],
    },
  ],
  [
    // The side area (246) splits 135/111; 111 is below 120, so it halves to 123/123.
    'horizontal 1200×700',
    'horizontal',
    1200,
    700,
    {
      'media-bin': [12, 12, 258, 406, 10],
      'program-monitor': [282, 12, 612, 333, 20],
      'inspector-panel': [906, 12, 282, 406, 30],
      'plugin-panel': [907, 12, 280, 406, 72],
      'text-style-panel': [907, 223, 280, 200, 34],
      'text-motion-panel': [907, 435, 280, 200, 36],
      'timeline-panel': [12, 430, 864, 210, 40],
      'marker-index-panel': [370, 90, 460, 520, 70],
      'side-workspace': [888, 430, 300, 123, 50],
      'export-panel': [888, 565, 300, 123, 60],
    },
  ],
  [
    'vertical 1600×900',
    'vertical',
    1600,
    900,
    {
      'media-bin': [994, 12, 594, 121, 10],
      'program-monitor': [12, 12, 970, 876, 20],
      'inspector-panel': [994, 310, 594, 121, 30],
      'plugin-panel': [1231, 12, 338, 522, 72],
      'text-style-panel': [994, 443, 594, 105, 34],
      'text-motion-panel': [994, 560, 594, 105, 36],
      'timeline-panel': [994, 145, 594, 153, 40],
      'marker-index-panel': [570, 190, 460, 520, 70],
      'side-workspace': [994, 677, 594, 113, 50],
      'export-panel': [994, 802, 594, 88, 60],
    },
  ],
  [
    'vertical 1200×700',
    'vertical',
    1200,
    700,
    {
      'media-bin': [746, 12, 442, 91, 10],
      'program-monitor': [12, 12, 722, 676, 20],
      'inspector-panel': [746, 242, 442, 91, 30],
      'plugin-panel': [907, 12, 280, 406, 72],
      'text-style-panel': [746, 345, 442, 79, 34],
      'text-motion-panel': [746, 436, 442, 79, 36],
      'timeline-panel': [746, 115, 442, 115, 40],
      'marker-index-panel': [370, 90, 460, 520, 70],
      'side-workspace': [746, 527, 442, 85, 50],
      'export-panel': [746, 624, 442, 66, 60],
    },
  ],
  [
    // Upper band 606 in six rows of 101; monitor unit 64 (1024 × 576).
    'sixteen-nine 1600×900',
    'sixteen-nine',
    1600,
    900,
    {
      'media-bin': [12, 12, 352, 101, 12],
      'program-monitor': [464, 27, 1024, 576, 30],
      'inspector-panel': [12, 113, 352, 101, 14],
      'plugin-panel': [570, 190, 460, 520, 72],
      'text-style-panel': [12, 214, 352, 101, 16],
      'text-motion-panel': [12, 315, 352, 101, 18],
      'timeline-panel': [12, 630, 1576, 270, 40],
      'marker-index-panel': [570, 190, 460, 520, 70],
      'side-workspace': [12, 416, 352, 101, 20],
      'export-panel': [12, 517, 352, 101, 22],
    },
  ],
  [
    // Upper band 466: five rows of 77 and the last 81; monitor unit 49 (784 × 441), top 12 + round(12.5).
    'sixteen-nine 1200×700',
    'sixteen-nine',
    1200,
    700,
    {
      'media-bin': [12, 12, 280, 77, 12],
      'program-monitor': [348, 25, 784, 441, 30],
      'inspector-panel': [12, 89, 280, 77, 14],
      'plugin-panel': [370, 90, 460, 520, 72],
      'text-style-panel': [12, 166, 280, 77, 16],
      'text-motion-panel': [12, 243, 280, 77, 18],
      'timeline-panel': [12, 490, 1176, 210, 40],
      'marker-index-panel': [370, 90, 460, 520, 70],
      'side-workspace': [12, 320, 280, 77, 20],
      'export-panel': [12, 397, 280, 81, 22],
    },
  ],
];

describe('built-in arrangements', () => {
  it.each(EXPECTED)('%s', (_name, id, width, height, rows) => {
    expect(builtInFloatingLayout(id, width, height)).toEqual(layoutOf(rows));
  });

  it('never goes below its floor sizes on a tiny workspace', () => {
    const tiny = defaultFloatingLayout(100, 100);
    // Computed as for 304 × 480: the centre column and the timeline keep their minimum widths.
    expect(tiny['program-monitor'].w).toBe(320);
    expect(tiny['timeline-panel'].w).toBe(420);
    expect(tiny['marker-index-panel']).toEqual({ x: 12, y: 12, w: 280, h: 456, z: 70 });
  });
});

describe('clamping', () => {
  it('keeps minimum sizes and pulls the default 1200×700 layout inside', () => {
    const clamped = clampLayout(defaultFloatingLayout(1200, 700), 1200, 700);
    // API panel: 123 high grows to its minimum 160; export grows to 140 and moves up to fit.
    expect(clamped['side-workspace']).toEqual({ x: 888, y: 430, w: 300, h: 160, z: 50 });
    expect(clamped['export-panel']).toEqual({ x: 888, y: 560, w: 300, h: 140, z: 60 });
    // The media bin's 258 px column grows to its minimum 280; the monitor fits as computed.
    expect(clamped['media-bin']).toEqual({ x: 12, y: 12, w: 280, h: 406, z: 10 });
    expect(clamped['program-monitor']).toEqual({ x: 282, y: 12, w: 612, h: 333, z: 20 });
  });

  it.each([
    ['pushed in from the left and top', { x: -40, y: -5, w: 500, h: 300, z: 3 }, 1000, 800, { x: 0, y: 0, w: 500, h: 300, z: 3 }],
    ['pushed in from the right and bottom', { x: 900, y: 700, w: 500, h: 300, z: 3 }, 1000, 800, { x: 500, y: 500, w: 500, h: 300, z: 3 }],
    ['grown to its minimum', { x: 10, y: 10, w: 50, h: 50, z: 3 }, 1000, 800, { x: 10, y: 10, w: 420, h: 260, z: 3 }],
    ['shrunk to a workspace smaller than its minimum', { x: 50, y: 50, w: 900, h: 900, z: 3 }, 300, 200, { x: 0, y: 0, w: 300, h: 200, z: 3 }],
  ])('the monitor %s', (_name, rect, width, height, want) => {
    expect(clampRect('program-monitor', rect, width, height)).toEqual(want);
  });
});

describe('scaling with the workspace', () => {
  it('scales positions and sizes, never below a quarter or the minimum size', () => {
    const start = defaultFloatingLayout(1600, 900);
    const half = scaleLayout(start, { w: 1600, h: 900 }, { w: 800, h: 450 });
    // media bin 344 × 522 at (12, 12): half is 172 × 261, the width held at its minimum 280.
    expect(half['media-bin']).toEqual({ x: 6, y: 6, w: 280, h: 261, z: 10 });
    const tiny = scaleLayout(start, { w: 1600, h: 900 }, { w: 200, h: 900 });
    // A factor of 1/8 counts as 1/4: the timeline (x 12, 1180 wide) scales to x 3, keeps its minimum
    // width 420, and is then held to the 200 px workspace at x 0.
    expect(tiny['timeline-panel']).toEqual({ x: 0, y: 546, w: 200, h: 270, z: 40 });
    expect(scaleLayout(start, { w: 1600, h: 900 }, { w: 1600, h: 900 })).toBe(start);
    expect(scaleLayout(start, { w: 0, h: 900 }, { w: 1200, h: 700 })).toBe(start);
  });
});

describe('moving and resizing', () => {
  const size = { w: 1600, h: 900 };
  const start = { x: 300, y: 200, w: 500, h: 400, z: 5 };

  it('moves by the pointer travel and stays inside', () => {
    expect(moveRect('media-bin', start, 40, -30, size)).toEqual({ x: 340, y: 170, w: 500, h: 400, z: 5 });
    expect(moveRect('media-bin', start, 2000, -900, size)).toEqual({ x: 1100, y: 0, w: 500, h: 400, z: 5 });
  });

  it.each([
    ['e', 100, 0, { x: 300, y: 200, w: 600, h: 400 }],
    ['e', -400, 0, { x: 300, y: 200, w: 420, h: 400 }],
    ['e', 5000, 0, { x: 300, y: 200, w: 1300, h: 400 }],
    ['w', -100, 0, { x: 200, y: 200, w: 600, h: 400 }],
    ['w', 400, 0, { x: 380, y: 200, w: 420, h: 400 }],
    ['w', -900, 0, { x: 0, y: 200, w: 800, h: 400 }],
    ['n', 0, 300, { x: 300, y: 340, w: 500, h: 260 }],
    ['s', 0, -300, { x: 300, y: 200, w: 500, h: 260 }],
    ['se', 50, 60, { x: 300, y: 200, w: 550, h: 460 }],
    ['nw', -20, -30, { x: 280, y: 170, w: 520, h: 430 }],
  ] as const)('edge %s by (%i, %i) on the monitor', (edge, dx, dy, want) => {
    expect(resizeByEdges('program-monitor', start, edge, dx, dy, size)).toEqual({ ...want, z: 5 });
  });

  it('snaps a resized edge to the nearest line within 10 px and shows a guide', () => {
    const other = { x: 900, y: 100, w: 200, h: 300, z: 1 };
    // Lines at x 0, 1600, 900, 1100 and 1000. East edge at 807: nothing within 10 px; at 893 it
    // snaps to 900.
    const far = resizeRect('media-bin', start, 'e', 7, 0, [other], size);
    expect(far).toEqual({ rect: { ...start, w: 507 }, lines: [] });
    const near = resizeRect('media-bin', start, 'e', 93, 0, [other], size);
    expect(near).toEqual({ rect: { ...start, w: 600 }, lines: [{ axis: 'x', at: 900 }] });
    // South edge at 405: the other panel's bottom (400) is 5 px away.
    const south = resizeRect('media-bin', { ...start, h: 205 }, 's', 0, 0, [other], size);
    expect(south.rect.h).toBe(200);
    expect(south.lines).toEqual([{ axis: 'y', at: 400 }]);
  });

  it('keeps the first candidate on a tie and lets a strictly nearer later one win', () => {
    const rect = { x: 100, y: 100, w: 300, h: 300, z: 1 };
    // East edge at 400: candidate lines 380, 395, 387.5, then 405, 455, 430. 395 and 405 are equally
    // near; the earlier one stays.
    const others = [
      { x: 380, y: 0, w: 15, h: 10, z: 0 },
      { x: 405, y: 0, w: 50, h: 10, z: 0 },
    ];
    const tie = snapResizedEdges('media-bin', rect, 'e', others, size);
    expect(tie.lines).toEqual([{ axis: 'x', at: 395 }]);
    // Lines 392 (8 px away), 404 (4 px) and the centre 398 (2 px): each later one is strictly nearer.
    const nearer = snapResizedEdges('media-bin', rect, 'e', [{ x: 392, y: 0, w: 12, h: 10, z: 0 }], size);
    expect(nearer.lines).toEqual([{ axis: 'x', at: 398 }]);
    expect(nearer.rect.w).toBe(298);
  });

  it('does not snap below the minimum size', () => {
    // The media bin is 280 wide at least: snapping its east edge from 385 back to 379 would leave 279.
    const rect = { x: 100, y: 100, w: 285, h: 300, z: 1 };
    const result = snapResizedEdges('media-bin', rect, 'e', [{ x: 378, y: 600, w: 1, h: 1, z: 0 }], size);
    expect(result).toEqual({ rect, lines: [] });
    // The west edge snaps the workspace border at 0 and the panel grows.
    const west = snapResizedEdges('media-bin', { ...rect, x: 6 }, 'w', [], size);
    expect(west).toEqual({ rect: { x: 0, y: 100, w: 291, h: 300, z: 1 }, lines: [{ axis: 'x', at: 0 }] });
  });
});

describe('merge targets', () => {
  it('measures the title bar by its tabs', () => {
    const wide = { x: 100, y: 50, w: 600, h: 300, z: 1 };
    // 素材庫: 3 × 12 + 34 = 70, below the least 88.
    expect(titleBarTarget(wide, ['素材庫'])).toEqual({ x: 100, y: 50, w: 88, h: 28 });
    // 素材庫 and API: 70 + (3 × 7 + 34) + 2 = 127.
    expect(titleBarTarget(wide, ['素材庫', 'API'])).toEqual({ x: 100, y: 50, w: 127, h: 28 });
    // Room for the buttons: a 150 wide panel gives its tabs at most 94.
    expect(titleBarTarget({ ...wide, w: 150 }, ['素材庫', 'API'])).toEqual({ x: 100, y: 50, w: 94, h: 28 });
    // A panel narrower than the buttons: the whole width.
    expect(titleBarTarget({ ...wide, w: 50 }, ['素材庫', 'API'])).toEqual({ x: 100, y: 50, w: 50, h: 28 });
  });

  it('finds the highest panel whose title bar holds the pointer, with 14 px to spare', () => {
    const low = { id: 'media-bin' as const, rect: { x: 0, y: 0, w: 600, h: 300, z: 10 }, tabTitles: ['素材庫'] };
    const high = { id: 'inspector-panel' as const, rect: { x: 40, y: 10, w: 600, h: 300, z: 30 }, tabTitles: ['檢查器'] };
    expect(findMergeTarget({ x: 60, y: 20 }, [low, high])).toBe('inspector-panel');
    expect(findMergeTarget({ x: 20, y: 20 }, [low, high])).toBe('media-bin');
    // Inspector's target spans x 40..128, y 10..38: 14 px beyond that still counts, 15 does not.
    expect(findMergeTarget({ x: 142, y: 52 }, [high])).toBe('inspector-panel');
    expect(findMergeTarget({ x: 143, y: 20 }, [high])).toBeNull();
    expect(findMergeTarget({ x: 60, y: 53 }, [high])).toBeNull();
  });
});

describe('bring to front', () => {
  const base = defaultFloatingLayout(1600, 900);

  it('puts the panel 10 above the others, once', () => {
    const raised = bringToFront(base, 'media-bin');
    // Highest other z is the plug-in panel's 72.
    expect(raised['media-bin'].z).toBe(82);
    expect(bringToFront(raised, 'media-bin')).toBe(raised);
  });

  it("does not count the panel's own group", () => {
    const raised = bringToFront(base, 'export-panel', ['export-panel', 'plugin-panel']);
    // Without the plug-in panel (72) the highest is the marker index's 70.
    expect(raised['export-panel'].z).toBe(80);
  });
});
