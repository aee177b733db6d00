// The docked layout in browser storage and its presets: the three built-ins (each may be stood in for by
// a saved variant) and up to ten custom presets saved under a name. Pure model code apart from the
// storage calls.
import { BUILT_IN_PRESET_IDS, isBuiltInPresetId, type BuiltInPresetId, type LayoutPresetOption } from '../panels';
import { isPlainObject, readStoredJson, writeStoredJson } from '../../../../pages/ground/storage/storage';
import { DOCK_PRESET_LABELS, builtInDockTree, newDockId, parseStoredDockTree, readStoredDockTree, type DockNode } from './dockTree';

export const DOCKED_LAYOUT_KEY = 'docked-workspace-layout-v1';
export const DOCKED_CUSTOM_PRESETS_KEY = 'docked-workspace-custom-presets-v1';
export const dockedBuiltinKey = (id: BuiltInPresetId): string => `docked-workspace-builtin-${id}-v1`;

export const DOCK_CUSTOM_PREFIX = 'dock-custom-';
export const MAX_DOCK_CUSTOM_PRESETS = 10;
export const MAX_DOCK_PRESET_NAME = 40;

export interface DockedLayoutState {
  readonly tree: DockNode;
  // The preset the tree came from, or null.
  readonly activePresetId: string | null;
}

export interface DockCustomPreset {
  readonly id: string;
  readonly name: string;
  readonly tree: DockNode;
}

// ---------------------------------------------------------------------------------------------------
// Storage

// The stored layout; nothing stored means the horizontal built-in.
export function readDockedLayout(): DockedLayoutState {
  const stored = readStoredJson(DOCKED_LAYOUT_KEY);
  if (!isPlainObject(stored)) return { tree: builtInDockTree('horizontal'), activePresetId: 'horizontal' };
  return {
    tree: readStoredDockTree(stored.tree),
    activePresetId: typeof stored.activePresetId === 'string' ? stored.activePresetId : null,
  };
}

export function writeDockedLayout(state: DockedLayoutState): void {
  writeStoredJson(DOCKED_LAYOUT_KEY, { tree: state.tree, activePresetId: state.activePresetId });
}

export function readBuiltinVariant(id: BuiltInPresetId): DockNode | null {
  return parseStoredDockTree(readStoredJson(dockedBuiltinKey(id)));
}

// A name as presets keep it: trimmed and cut to 40 characters.
export function dockPresetName(name: string): string {
  return Array.from(name.trim()).slice(0, MAX_DOCK_PRESET_NAME).join('').trim();
}

// The stored custom presets: entries with a usable name and tree, the first ten of them. An id without
// the custom prefix (or one already taken) is replaced by a new one.
export function readCustomDockPresets(): DockCustomPreset[] {
  const stored = readStoredJson(DOCKED_CUSTOM_PRESETS_KEY);
  if (!Array.isArray(stored)) return [];
  const presets: DockCustomPreset[] = [];
  for (const entry of stored) {
    if (presets.length >= MAX_DOCK_CUSTOM_PRESETS) break;
    if (!isPlainObject(entry) || typeof entry.name !== 'string') continue;
    const name = dockPresetName(entry.name);
    const tree = parseStoredDockTree(entry.tree);
    if (name === '' || !tree) continue;
    const storedId = entry.id;
    const id = typeof storedId === 'string' && storedId.startsWith(DOCK_CUSTOM_PREFIX) && !presets.some((p) => p.id === storedId) ? storedId : newCustomPresetId();
    presets.push({ id, name, tree });
  }
  return presets;
}

export function writeCustomDockPresets(presets: readonly DockCustomPreset[]): void {
  writeStoredJson(DOCKED_CUSTOM_PRESETS_KEY, presets);
}

function newCustomPresetId(): string {
  return DOCK_CUSTOM_PREFIX + newDockId('p');
}

// ---------------------------------------------------------------------------------------------------
// Presets

// The picker's entries: the three built-ins, then the custom presets under their names.
export function dockPresetOptions(custom: readonly DockCustomPreset[]): LayoutPresetOption[] {
  return [
    ...BUILT_IN_PRESET_IDS.map((id) => ({ id, label: DOCK_PRESET_LABELS[id], builtIn: true })),
    ...custom.map((preset) => ({ id: preset.id, label: preset.name, builtIn: false })),
  ];
}

// A built-in applies its saved variant when there is one; a custom preset its tree. Null for an
// unknown id.
export function applyDockPreset(id: string, custom: readonly DockCustomPreset[]): DockedLayoutState | null {
  if (isBuiltInPresetId(id)) return { tree: readBuiltinVariant(id) ?? builtInDockTree(id), activePresetId: id };
  const preset = custom.find((p) => p.id === id);
  return preset ? { tree: preset.tree, activePresetId: id } : null;
}

// Back to the built-in tree of the active preset (never its saved variant), or of "horizontal" when the
// active preset is not a built-in.
export function resetDockLayout(state: DockedLayoutState): DockedLayoutState {
  const id: BuiltInPresetId = isBuiltInPresetId(state.activePresetId) ? state.activePresetId : 'horizontal';
  return { tree: builtInDockTree(id), activePresetId: id };
}

// Stores the tree as the built-in's variant and makes that preset active. Null for any other id.
export function saveDockBuiltinVariant(state: DockedLayoutState, id: string): DockedLayoutState | null {
  if (!isBuiltInPresetId(id)) return null;
  writeStoredJson(dockedBuiltinKey(id), state.tree);
  return { tree: state.tree, activePresetId: id };
}

export interface SavedCustomPreset {
  readonly state: DockedLayoutState;
  readonly custom: DockCustomPreset[];
}

// Saves the tree under a name: a preset of that name takes the tree, else a new preset is added while
// there are fewer than ten. The preset becomes active. Null for an empty name or a full list.
export function saveDockCustomPreset(state: DockedLayoutState, custom: readonly DockCustomPreset[], rawName: string): SavedCustomPreset | null {
  const name = dockPresetName(rawName);
  if (name === '') return null;
  const existing = custom.find((p) => p.name === name);
  let next: DockCustomPreset[];
  let id: string;
  if (existing) {
    id = existing.id;
    next = custom.map((p) => (p.id === id ? { ...p, tree: state.tree } : p));
  } else {
    if (custom.length >= MAX_DOCK_CUSTOM_PRESETS) return null;
    id = newCustomPresetId();
    next = [...custom, { id, name, tree: state.tree }];
  }
  writeCustomDockPresets(next);
  return { state: { tree: state.tree, activePresetId: id }, custom: next };
}

// Deletes a custom preset; deleting the active one leaves no preset active. Null when the id names no
// custom preset.
export function deleteDockCustomPreset(state: DockedLayoutState, custom: readonly DockCustomPreset[], id: string): SavedCustomPreset | null {
  if (!custom.some((p) => p.id === id)) return null;
  const next = custom.filter((p) => p.id !== id);
  writeCustomDockPresets(next);
  return { state: state.activePresetId === id ? { ...state, activePresetId: null } : state, custom: next };
}
