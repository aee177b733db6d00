// Tab groups of the floating workspace: panels merged into one window that shows one of them at a time.
// Pure functions; every operation returns the same list when nothing changes.
import { PANEL_IDS, isPanelId, makeLayoutId, panelTitle, type PanelId, type PanelVisibility } from '../panels';
import { isPlainObject } from '../../../../pages/ground/storage/storage';
import type { FloatingLayout, FloatingPanelRect, MergeCandidate } from './floatingGeometry';

export interface PanelTabGroup {
  readonly id: string;
  readonly panelIds: readonly PanelId[];
}

export type TabGroups = readonly PanelTabGroup[];

// "tg_" + the time in base 36 + "_" + a running number.
export function newTabGroupId(now: number = Date.now()): string {
  return makeLayoutId('tg', '_', now);
}

// Only known panels, each in one group at most (the first that lists it), and only groups of two or
// more. The same list when it was already clean.
export function cleanTabGroups(groups: TabGroups): TabGroups {
  const used = new Set<PanelId>();
  let changed = false;
  const clean: PanelTabGroup[] = [];
  for (const group of groups) {
    const panelIds = group.panelIds.filter((id) => {
      if (!isPanelId(id) || used.has(id)) return false;
      used.add(id);
      return true;
    });
    if (panelIds.length < 2) {
      changed = true;
      for (const id of panelIds) used.delete(id);
      continue;
    }
    if (panelIds.length === group.panelIds.length) clean.push(group);
    else {
      changed = true;
      clean.push({ id: group.id, panelIds });
    }
  }
  return changed ? clean : groups;
}

// The stored list: entries without a string id or a panel list are dropped, then the list is cleaned.
export function parseTabGroups(stored: unknown): TabGroups {
  if (!Array.isArray(stored)) return [];
  const groups: PanelTabGroup[] = [];
  for (const entry of stored) {
    if (!isPlainObject(entry) || typeof entry.id !== 'string' || !entry.id || !Array.isArray(entry.panelIds)) continue;
    groups.push({ id: entry.id, panelIds: entry.panelIds.filter(isPanelId) });
  }
  return cleanTabGroups(groups);
}

export function groupOf(groups: TabGroups, id: PanelId): PanelTabGroup | undefined {
  return groups.find((group) => group.panelIds.includes(id));
}

// The panels drawn together with `id` (the panel alone when it is in no group).
export function groupMembers(groups: TabGroups, id: PanelId): readonly PanelId[] {
  return groupOf(groups, id)?.panelIds ?? [id];
}

function dropSmallGroups(groups: TabGroups, keep?: PanelTabGroup): TabGroups {
  return groups.filter((group) => group === keep || group.panelIds.length >= 2);
}

// A panel leaving its group; groups left with one panel dissolve.
export function removeFromGroups(groups: TabGroups, id: PanelId): TabGroups {
  const group = groupOf(groups, id);
  if (!group) return groups;
  const left = groups.map((g) => (g === group ? { id: g.id, panelIds: g.panelIds.filter((p) => p !== id) } : g));
  return dropSmallGroups(left);
}

// Merges `panel` into the group of `target`: a grouped panel brings its whole group along; a panel
// whose target has no group forms a new one with it, leaving its own group first.
export function mergeIntoGroup(groups: TabGroups, panel: PanelId, target: PanelId, makeId: () => string = () => newTabGroupId()): TabGroups {
  if (panel === target) return groups;
  const panelGroup = groupOf(groups, panel);
  const targetGroup = groupOf(groups, target);
  if (panelGroup && panelGroup === targetGroup) return groups;
  if (panelGroup && targetGroup) {
    const joined = { id: targetGroup.id, panelIds: [...targetGroup.panelIds, ...panelGroup.panelIds] };
    return cleanTabGroups(groups.filter((g) => g !== panelGroup).map((g) => (g === targetGroup ? joined : g)));
  }
  if (targetGroup) {
    const joined = { id: targetGroup.id, panelIds: [...targetGroup.panelIds, panel] };
    return cleanTabGroups(
      dropSmallGroups(
        groups.map((g) => (g === targetGroup ? joined : g)),
        joined,
      ),
    );
  }
  if (panelGroup) return mergeIntoGroup(removeFromGroups(groups, panel), panel, target, makeId);
  return cleanTabGroups([...groups, { id: makeId(), panelIds: [target, panel] }]);
}

// The tab a group shows: the one last chosen while it is visible, else the group's first visible panel.
export function activeTabOf(group: PanelTabGroup, chosen: PanelId | undefined, visibility: PanelVisibility): PanelId | null {
  if (chosen && group.panelIds.includes(chosen) && visibility[chosen]) return chosen;
  return group.panelIds.find((id) => visibility[id]) ?? null;
}

// ---- drawing groups ------------------------------------------------------------------------------

// The panel whose rectangle a group is drawn with: its first visible member (the panel itself when it
// is in no group or nothing of its group is visible).
export function groupRectOwner(groups: TabGroups, id: PanelId, visibility: PanelVisibility): PanelId {
  return groupOf(groups, id)?.panelIds.find((member) => visibility[member]) ?? id;
}

// Where a panel is drawn: grouped panels share the rectangle of the group's first visible member and
// stand at the group's highest z, the shown tab one above the others.
export function drawnRect(layout: FloatingLayout, groups: TabGroups, id: PanelId, visibility: PanelVisibility, activeTab: PanelId | null): FloatingPanelRect {
  const group = groupOf(groups, id);
  const shown = group ? group.panelIds.filter((member) => visibility[member]) : [];
  if (!shown.length) return layout[id];
  const z = Math.max(...shown.map((member) => layout[member].z)) + (id === activeTab ? 1 : 0);
  return { ...layout[shown[0]], z };
}

// The rectangle a panel taken out of its group gets: offset from the group's rectangle so that it
// shows beside it, and above it.
export function extractedRect(layout: FloatingLayout, group: PanelTabGroup, visibility: PanelVisibility): FloatingPanelRect {
  const base = drawnRect(layout, [group], group.panelIds[0], visibility, null);
  const offset = 24 + (Object.keys(layout).length % 5) * 18;
  return { x: base.x + offset, y: base.y + offset, w: base.w, h: base.h, z: base.z + 60 };
}

export type ActiveTabs = Readonly<Record<string, PanelId>>;

function shownTab(groups: TabGroups, id: PanelId, visibility: PanelVisibility, activeTabs: ActiveTabs): PanelId | null {
  const group = groupOf(groups, id);
  return group ? activeTabOf(group, activeTabs[group.id], visibility) : id;
}

// The panels a moving panel can merge into: every other visible panel outside its own group, as drawn,
// with the tab titles of its title bar.
export function mergeCandidates(layout: FloatingLayout, groups: TabGroups, visibility: PanelVisibility, activeTabs: ActiveTabs, id: PanelId): MergeCandidate[] {
  const own = groupMembers(groups, id);
  return PANEL_IDS.filter((other) => visibility[other] && !own.includes(other)).map((other) => ({
    id: other,
    rect: drawnRect(layout, groups, other, visibility, shownTab(groups, other, visibility, activeTabs)),
    tabTitles: groupMembers(groups, other).map(panelTitle),
  }));
}

// The rectangles a resized panel's edges snap to: the other visible panels outside its group, as drawn.
export function snapNeighbours(layout: FloatingLayout, groups: TabGroups, visibility: PanelVisibility, id: PanelId): FloatingPanelRect[] {
  const own = groupMembers(groups, id);
  return PANEL_IDS.filter((other) => visibility[other] && !own.includes(other)).map((other) => drawnRect(layout, groups, other, visibility, null));
}
