// What the floating workspace keeps in browser storage (the layout, the tab groups, saved versions of
// the built-in arrangements, the user's own arrangements and the active one) and the preset
// operations over them. Readers never throw: anything unreadable falls back to the defaults.
import { BUILT_IN_PRESET_IDS, PANEL_IDS, isBuiltInPresetId, type BuiltInPresetId, type LayoutPresetOption, type PanelId } from '../panels';
import { isPlainObject, readStoredJson, removeStored, writeStoredJson } from '../../../../pages/ground/storage/storage';
import {
  builtInFloatingLayout,
  clampLayout,
  defaultFloatingLayout,
  isValidRect,
  scaleLayout,
  type FloatingLayout,
  type FloatingPanelRect,
  type WorkspaceSize,
} from './floatingGeometry';
import { parseTabGroups, type TabGroups } from './floatingTabGroups';

export const FLOATING_LAYOUT_KEY = 'floating-workspace-layout-v4';
export const FLOATING_TAB_GROUPS_KEY = 'floating-workspace-tab-groups-v1';
export const CUSTOM_PRESETS_KEY = 'workspace-layout-custom-presets-v1';
export const ACTIVE_PRESET_KEY = 'workspace-layout-active-preset-v1';
export const DEFAULT_ACTIVE_PRESET_ID: BuiltInPresetId = 'horizontal';
export const MAX_CUSTOM_PRESETS = 10;

export function savedVariantKey(id: BuiltInPresetId): string {
  return `workspace-layout-${id}-saved-v1`;
}

export const BUILT_IN_PRESET_LABELS: Readonly<Record<BuiltInPresetId, string>> = {
  horizontal: '橫式',
  vertical: '直式',
  'sixteen-nine': '16:9',
};

// A saved arrangement with the workspace size it was saved at.
export interface FloatingPresetRecord {
  readonly id: string;
  readonly baseW: number;
  readonly baseH: number;
  readonly layout: FloatingLayout;
}

export interface CustomFloatingPreset extends FloatingPresetRecord {
  readonly name: string;
}

// ---- the layout ----------------------------------------------------------------------------------

// The stored layout's valid rectangles over the default layout for W × H, clamped to W × H; the
// default layout when no stored rectangle is valid.
export function parseStoredLayout(stored: unknown, width: number, height: number): FloatingLayout {
  const defaults = defaultFloatingLayout(width, height);
  if (!isPlainObject(stored)) return clampLayout(defaults, width, height);
  const layout = {} as Record<PanelId, FloatingPanelRect>;
  let found = false;
  for (const id of PANEL_IDS) {
    const r = stored[id];
    if (isValidRect(r)) {
      layout[id] = { x: r.x, y: r.y, w: r.w, h: r.h, z: r.z };
      found = true;
    } else {
      layout[id] = defaults[id];
    }
  }
  return clampLayout(found ? layout : defaults, width, height);
}

export function readFloatingLayout(width: number, height: number): FloatingLayout {
  return parseStoredLayout(readStoredJson(FLOATING_LAYOUT_KEY), width, height);
}

export function writeFloatingLayout(layout: FloatingLayout): void {
  writeStoredJson(FLOATING_LAYOUT_KEY, layout);
}

export function readTabGroups(): TabGroups {
  return parseTabGroups(readStoredJson(FLOATING_TAB_GROUPS_KEY));
}

export function writeTabGroups(groups: TabGroups): void {
  writeStoredJson(FLOATING_TAB_GROUPS_KEY, groups);
}

// ---- presets ---------------------------------------------------------------------------------------

// A preset's layout: every panel needs a valid rectangle, except that a missing plug-in panel takes its
// default rectangle at the preset's base size. Null when invalid.
export function parsePresetLayout(value: unknown, baseW: number, baseH: number): FloatingLayout | null {
  if (!isPlainObject(value)) return null;
  const layout = {} as Record<PanelId, FloatingPanelRect>;
  for (const id of PANEL_IDS) {
    const r = value[id];
    if (isValidRect(r)) layout[id] = { x: r.x, y: r.y, w: r.w, h: r.h, z: r.z };
    else if (id === 'plugin-panel' && r === undefined) layout[id] = defaultFloatingLayout(baseW, baseH)[id];
    else return null;
  }
  return layout;
}

function positive(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value) && value > 0;
}

// A saved arrangement: a string id, a positive base size and a valid layout.
export function parseSavedVariant(value: unknown): FloatingPresetRecord | null {
  if (!isPlainObject(value) || typeof value.id !== 'string' || !value.id) return null;
  if (!positive(value.baseW) || !positive(value.baseH)) return null;
  const layout = parsePresetLayout(value.layout, value.baseW, value.baseH);
  return layout && { id: value.id, baseW: value.baseW, baseH: value.baseH, layout };
}

export function readSavedVariant(id: BuiltInPresetId): FloatingPresetRecord | null {
  return parseSavedVariant(readStoredJson(savedVariantKey(id)));
}

// The first ten valid custom presets of the stored list.
export function parseCustomPresets(stored: unknown): CustomFloatingPreset[] {
  if (!Array.isArray(stored)) return [];
  const presets: CustomFloatingPreset[] = [];
  for (const entry of stored) {
    if (presets.length >= MAX_CUSTOM_PRESETS) break;
    const record = parseSavedVariant(entry);
    if (!record || !isPlainObject(entry) || typeof entry.name !== 'string' || !entry.name.trim()) continue;
    presets.push({ ...record, name: entry.name.trim() });
  }
  return presets;
}

export function readCustomPresets(): CustomFloatingPreset[] {
  return parseCustomPresets(readStoredJson(CUSTOM_PRESETS_KEY));
}

export function writeCustomPresets(presets: readonly CustomFloatingPreset[]): void {
  writeStoredJson(CUSTOM_PRESETS_KEY, presets);
}

export function readActivePresetId(): string {
  const stored = readStoredJson(ACTIVE_PRESET_KEY);
  return typeof stored === 'string' && stored ? stored : DEFAULT_ACTIVE_PRESET_ID;
}

// Null forgets the active preset (the next start reads the default again).
export function writeActivePresetId(id: string | null): void {
  if (id === null) removeStored(ACTIVE_PRESET_KEY);
  else writeStoredJson(ACTIVE_PRESET_KEY, id);
}

// The picker's entries: the three built-ins, then the user's presets under their names.
export function floatingPresetOptions(customs: readonly CustomFloatingPreset[]): LayoutPresetOption[] {
  return [
    ...BUILT_IN_PRESET_IDS.map((id) => ({ id, label: BUILT_IN_PRESET_LABELS[id], builtIn: true })),
    ...customs.map((preset) => ({ id: preset.id, label: preset.name, builtIn: false })),
  ];
}

// The layout a preset gives at W × H before clamping: a built-in's saved version scaled from the size it
// was saved at, else its computed arrangement; a custom preset scaled likewise. Null for unknown ids.
export function floatingPresetLayout(
  id: string,
  size: WorkspaceSize,
  customs: readonly CustomFloatingPreset[],
  savedVariant: (id: BuiltInPresetId) => FloatingPresetRecord | null = readSavedVariant,
): FloatingLayout | null {
  const record = isBuiltInPresetId(id) ? savedVariant(id) : customs.find((preset) => preset.id === id);
  if (record) return scaleLayout(record.layout, { w: record.baseW, h: record.baseH }, size);
  return isBuiltInPresetId(id) ? builtInFloatingLayout(id, size.w, size.h) : null;
}

// Stores the layout as the saved version of a built-in arrangement; false for other ids or an invalid
// layout.
export function saveBuiltinVariant(id: string, layout: FloatingLayout, size: WorkspaceSize): boolean {
  if (!isBuiltInPresetId(id)) return false;
  const baseW = Math.max(size.w, 1);
  const baseH = Math.max(size.h, 1);
  if (!parsePresetLayout(layout, baseW, baseH)) return false;
  writeStoredJson(savedVariantKey(id), { id, baseW, baseH, layout });
  return true;
}

// The name itself when unused, else the name with " 2", " 3", … appended.
export function uniquePresetName(name: string, presets: readonly CustomFloatingPreset[]): string {
  const used = new Set(presets.map((preset) => preset.name));
  if (!used.has(name)) return name;
  let n = 2;
  while (used.has(`${name} ${n}`)) n += 1;
  return `${name} ${n}`;
}

// The list with a new preset appended, or null when refused: an empty name, an invalid layout, or a
// full list whose oldest preset the user chose to keep (asked through `confirmDropOldest`; without a
// way to ask, nothing is dropped).
export function addCustomPreset(
  presets: readonly CustomFloatingPreset[],
  name: string,
  layout: FloatingLayout,
  size: WorkspaceSize,
  now: number,
  confirmDropOldest?: (oldestName: string) => boolean,
): CustomFloatingPreset[] | null {
  const trimmed = name.trim();
  const baseW = Math.max(size.w, 1);
  const baseH = Math.max(size.h, 1);
  if (!trimmed || !parsePresetLayout(layout, baseW, baseH)) return null;
  const dropping = presets.length - MAX_CUSTOM_PRESETS + 1;
  if (dropping > 0 && !(confirmDropOldest?.(presets[0].name) ?? false)) return null;
  let stamp = now;
  while (presets.some((preset) => preset.id === `custom-${stamp}`)) stamp += 1;
  const preset: CustomFloatingPreset = { id: `custom-${stamp}`, name: uniquePresetName(trimmed, presets), baseW, baseH, layout };
  return [...presets, preset].slice(-MAX_CUSTOM_PRESETS);
}

export function removeCustomPreset(presets: readonly CustomFloatingPreset[], id: string): readonly CustomFloatingPreset[] {
  return presets.some((preset) => preset.id === id) ? presets.filter((preset) => preset.id !== id) : presets;
}
