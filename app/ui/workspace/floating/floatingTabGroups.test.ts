import { describe, expect, it } from 'vitest';
import { DEFAULT_PANEL_VISIBILITY, PANEL_IDS, type PanelId, type PanelVisibility } from '../panels';
import { defaultFloatingLayout } from './floatingGeometry';
import {
  activeTabOf,
  drawnRect,
  extractedRect,
  mergeCandidates,
  mergeIntoGroup,
  newTabGroupId,
  parseTabGroups,
  removeFromGroups,
  type TabGroups,
} from './floatingTabGroups';

const g = (id: string, ...panelIds: PanelId[]) => ({ id, panelIds });
const allVisible = Object.fromEntries(PANEL_IDS.map((id) => [id, true])) as PanelVisibility;
const newId = () => 'tg_new';

describe('merging panels into tab groups', () => {
  it.each<[string, TabGroups, PanelId, PanelId, TabGroups]>([
    ['neither grouped: a new group, target first', [], 'media-bin', 'inspector-panel', [g('tg_new', 'inspector-panel', 'media-bin')]],
    [
      'only the target grouped: the panel joins at the end',
      [g('a', 'inspector-panel', 'export-panel')],
      'media-bin',
      'export-panel',
      [g('a', 'inspector-panel', 'export-panel', 'media-bin')],
    ],
    [
      'only the panel grouped: it leaves (its group dissolves) and forms a new group',
      [g('a', 'media-bin', 'side-workspace')],
      'media-bin',
      'inspector-panel',
      [g('tg_new', 'inspector-panel', 'media-bin')],
    ],
    [
      'only the panel grouped in a group of three: the rest stays together',
      [g('a', 'media-bin', 'side-workspace', 'export-panel')],
      'media-bin',
      'inspector-panel',
      [g('a', 'side-workspace', 'export-panel'), g('tg_new', 'inspector-panel', 'media-bin')],
    ],
    [
      'both grouped: the target group takes the whole other group',
      [g('a', 'media-bin', 'side-workspace'), g('b', 'inspector-panel', 'export-panel')],
      'side-workspace',
      'export-panel',
      [g('b', 'inspector-panel', 'export-panel', 'media-bin', 'side-workspace')],
    ],
  ])('%s', (_name, groups, panel, target, want) => {
    expect(mergeIntoGroup(groups, panel, target, newId)).toEqual(want);
  });

  it('changes nothing for a panel dropped on itself or on its own group', () => {
    const groups = [g('a', 'media-bin', 'side-workspace')];
    expect(mergeIntoGroup(groups, 'media-bin', 'media-bin', newId)).toBe(groups);
    expect(mergeIntoGroup(groups, 'media-bin', 'side-workspace', newId)).toBe(groups);
  });

  it('makes group ids of "tg_", the time in base 36 and a running number', () => {
    const first = newTabGroupId(1_700_000_000_000);
    const second = newTabGroupId(1_700_000_000_000);
    expect(first).toMatch(/^tg_loyw3v28_\d+$/);
    expect(second).not.toBe(first);
  });
});

describe('extracting and reading groups', () => {
  it('dissolves a group when its second-to-last panel leaves', () => {
    const groups = [g('a', 'media-bin', 'side-workspace'), g('b', 'inspector-panel', 'export-panel', 'timeline-panel')];
    expect(removeFromGroups(groups, 'side-workspace')).toEqual([groups[1]]);
    expect(removeFromGroups(groups, 'export-panel')).toEqual([groups[0], g('b', 'inspector-panel', 'timeline-panel')]);
    expect(removeFromGroups(groups, 'plugin-panel')).toBe(groups);
  });

  it('places the extracted panel 24 px below and right of the group, 60 higher', () => {
    const layout = defaultFloatingLayout(1600, 900);
    const group = g('a', 'inspector-panel', 'export-panel');
    // The group is drawn at the inspector's (1212, 12, 376, 522) and stands at its higher z (60 vs 30).
    expect(extractedRect(layout, group, allVisible)).toEqual({ x: 1236, y: 36, w: 376, h: 522, z: 120 });
  });

  it('keeps only valid entries, known panels once each, and groups of two or more', () => {
    const stored = [
      { id: 'a', panelIds: ['media-bin', 'media-bin', 'nope', 'inspector-panel'] },
      { id: 'b', panelIds: ['inspector-panel', 'export-panel', 'side-workspace'] },
      { id: 'c', panelIds: ['timeline-panel'] },
      { id: 7, panelIds: ['plugin-panel', 'text-style-panel'] },
      { panelIds: ['plugin-panel', 'text-style-panel'] },
      'garbage',
    ];
    expect(parseTabGroups(stored)).toEqual([g('a', 'media-bin', 'inspector-panel'), g('b', 'export-panel', 'side-workspace')]);
    expect(parseTabGroups({ id: 'a' })).toEqual([]);
  });
});

describe('drawing groups', () => {
  const group = g('a', 'marker-index-panel', 'inspector-panel', 'export-panel');
  const visibility = DEFAULT_PANEL_VISIBILITY; // the marker index is hidden

  it('shows the chosen tab while visible, else the first visible member', () => {
    expect(activeTabOf(group, 'export-panel', visibility)).toBe('export-panel');
    expect(activeTabOf(group, 'marker-index-panel', visibility)).toBe('inspector-panel');
    expect(activeTabOf(group, undefined, visibility)).toBe('inspector-panel');
    expect(activeTabOf(group, 'media-bin', visibility)).toBe('inspector-panel');
    expect(activeTabOf(group, undefined, { ...visibility, 'inspector-panel': false, 'export-panel': false })).toBeNull();
  });

  it("draws every member with the first visible member's rectangle, the shown tab one higher", () => {
    const layout = defaultFloatingLayout(1600, 900);
    const inspector = layout['inspector-panel'];
    // Highest visible member z: the export panel's 60 (the hidden marker index's 70 does not count).
    expect(drawnRect(layout, [group], 'export-panel', visibility, 'export-panel')).toEqual({ ...inspector, z: 61 });
    expect(drawnRect(layout, [group], 'inspector-panel', visibility, 'export-panel')).toEqual({ ...inspector, z: 60 });
    expect(drawnRect(layout, [group], 'media-bin', visibility, null)).toBe(layout['media-bin']);
  });

  it('offers visible panels outside the own group as merge targets, with their tabs', () => {
    const layout = defaultFloatingLayout(1600, 900);
    const candidates = mergeCandidates(layout, [group], visibility, { a: 'export-panel' }, 'media-bin');
    expect(candidates.map((c) => c.id)).toEqual([
      'program-monitor',
      'inspector-panel',
      'text-style-panel',
      'text-motion-panel',
      'timeline-panel',
      'side-workspace',
      'export-panel',
    ]);
    const shown = candidates.find((c) => c.id === 'export-panel')!;
    expect(shown.rect.z).toBe(61);
    expect(shown.tabTitles).toEqual(['標記索引', '檢查器', '輸出']);
    expect(mergeCandidates(layout, [group], visibility, {}, 'inspector-panel').map((c) => c.id)).not.toContain('export-panel');
  });
});
