// The factory style patch: an overlay on the built-in style presets that replaces, removes, adds and
// orders them without a new build. One patch is compiled in; a newer one written by the factory style
// editor may be kept in browser storage. The patch in force is one value for the page, and listeners
// hear of every change.
import { isRecord, nonBlankText, type JsonRecord } from '../../../project/ui/model/records.ts';
import { compiledFactoryStylePatch } from './compiledFactoryPatch.ts';

export const BUILT_IN_PRESET_PREFIX = 'korvel4k_';
export const FACTORY_PATCH_STORAGE_KEY = 'korvel.factoryStyles.patch.v1';

/** A style preset as a patch holds it: a record with its id and name, read as a style preset where it is merged. */
export type FactoryPresetEntry = JsonRecord & { readonly presetId: string; readonly presetName: string; readonly factoryRevision?: number };

export interface FactoryStylePatch {
  readonly version: 1;
  readonly presets: Readonly<Record<string, FactoryPresetEntry>>;
  readonly deleted: readonly string[];
  readonly order: readonly string[];
}

/** The trimmed id of a stored preset, when it has one. */
export function presetIdOf(preset: unknown): string | undefined {
  return isRecord(preset) ? nonBlankText(preset.presetId) : undefined;
}

/** Whether a preset is built in: its id starts with "korvel4k_". */
export function isBuiltInPreset(preset: unknown): boolean {
  return presetIdOf(preset)?.startsWith(BUILT_IN_PRESET_PREFIX) === true;
}

function builtInIds(list: unknown): string[] {
  if (!Array.isArray(list)) return [];
  const ids = list.filter((entry): entry is string => typeof entry === 'string' && entry.startsWith(BUILT_IN_PRESET_PREFIX));
  return [...new Set(ids)];
}

/** Any stored value as a patch: only built-in ids, presets with a name, lists without repeats. */
export function normalizeFactoryStylePatch(input: unknown): FactoryStylePatch {
  const stored = isRecord(input) ? input : {};
  const presets: Record<string, FactoryPresetEntry> = {};
  if (isRecord(stored.presets)) {
    for (const [id, value] of Object.entries(stored.presets)) {
      if (!id.startsWith(BUILT_IN_PRESET_PREFIX) || !isRecord(value) || typeof value.presetName !== 'string') continue;
      presets[id] = { ...value, presetId: id } as FactoryPresetEntry;
    }
  }
  return { version: 1, presets, deleted: builtInIds(stored.deleted), order: builtInIds(stored.order) };
}

function revisionOf(preset: unknown): number {
  const revision = isRecord(preset) ? preset.factoryRevision : undefined;
  return typeof revision === 'number' && Number.isFinite(revision) ? revision : 0;
}

/** The highest revision of the patch's presets; at least 1 when it deletes or orders anything. */
export function factoryPatchRevision(patch: FactoryStylePatch): number {
  const highest = Math.max(0, ...Object.values(patch.presets).map(revisionOf));
  return patch.deleted.length > 0 || patch.order.length > 0 ? Math.max(1, highest) : highest;
}

type PatchListener = (patch: FactoryStylePatch) => void;

let current: FactoryStylePatch | undefined;
const listeners = new Set<PatchListener>();

function browserStorage(): Storage | undefined {
  try {
    return typeof globalThis.localStorage === 'object' && globalThis.localStorage !== null ? globalThis.localStorage : undefined;
  } catch {
    return undefined;
  }
}

/** A stored patch text as a patch; nothing when it does not parse. */
function parsedPatch(text: string | null): FactoryStylePatch | undefined {
  if (text === null) return undefined;
  try {
    return normalizeFactoryStylePatch(JSON.parse(text));
  } catch {
    return undefined;
  }
}

let watching = false;

function watchOtherWindows(): void {
  if (watching || typeof window === 'undefined' || typeof window.addEventListener !== 'function') return;
  watching = true;
  window.addEventListener('storage', (event) => {
    if (event.key !== FACTORY_PATCH_STORAGE_KEY || event.newValue === null || event.newValue === event.oldValue) return;
    const patch = parsedPatch(event.newValue);
    if (patch) setFactoryStylePatch(patch, false);
  });
}

/** The patch chosen at start: the compiled one, unless storage holds one of a higher revision. */
function startingPatch(): FactoryStylePatch {
  const compiled = normalizeFactoryStylePatch(compiledFactoryStylePatch());
  let stored: FactoryStylePatch | undefined;
  try {
    stored = parsedPatch(browserStorage()?.getItem(FACTORY_PATCH_STORAGE_KEY) ?? null);
  } catch {
    stored = undefined;
  }
  watchOtherWindows();
  return stored && factoryPatchRevision(stored) > factoryPatchRevision(compiled) ? stored : compiled;
}

/** The patch in force for this page. */
export function currentFactoryStylePatch(): FactoryStylePatch {
  current ??= startingPatch();
  return current;
}

/** Makes the patch current (and, when `store`, keeps it in browser storage), then tells every listener. */
export function setFactoryStylePatch(patch: unknown, store = true): FactoryStylePatch {
  const normal = normalizeFactoryStylePatch(patch);
  current ??= startingPatch();
  current = normal;
  if (store) {
    try {
      browserStorage()?.setItem(FACTORY_PATCH_STORAGE_KEY, JSON.stringify(normal));
    } catch {
      // A full or refused storage keeps the patch for this page only.
    }
  }
  for (const listener of [...listeners]) listener(normal);
  return normal;
}

/** Calls `listener` with every new current patch; answers the function that stops it. */
export function subscribeFactoryStylePatch(listener: PatchListener): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** Forgets the chosen patch, so the next read chooses again from the compiled and the stored one. */
export function forgetFactoryStylePatch(): void {
  current = undefined;
}

/**
 * The style presets with the patch merged in: deleted and repeated built-ins drop out, a patch
 * preset replaces the built-in of its id unless the list's own is of a newer revision, new patch
 * presets are appended when `addNew`, and the built-ins are ordered by the patch. User presets
 * follow the built-ins in their own order.
 */
export function mergeFactoryStylePatch(presets: readonly unknown[], patch: FactoryStylePatch = currentFactoryStylePatch(), addNew = false): unknown[] {
  const deleted = new Set(patch.deleted);
  const seen = new Set<string>();
  const builtIns: unknown[] = [];
  const users: unknown[] = [];
  for (const preset of presets) {
    const id = presetIdOf(preset);
    if (id === undefined || !id.startsWith(BUILT_IN_PRESET_PREFIX)) {
      users.push(preset);
      continue;
    }
    if (deleted.has(id) || seen.has(id)) continue;
    seen.add(id);
    const patched = Object.hasOwn(patch.presets, id) ? patch.presets[id] : undefined;
    builtIns.push(patched && revisionOf(patched) >= revisionOf(preset) ? patched : preset);
  }
  if (addNew) {
    for (const [id, preset] of Object.entries(patch.presets)) if (!seen.has(id) && !deleted.has(id)) builtIns.push(preset);
  }
  if (patch.order.length === 0) return [...builtIns, ...users];
  const place = new Map(patch.order.map((id, index) => [id, index]));
  const ranked = builtIns.map((preset, index) => ({ preset, rank: place.get(presetIdOf(preset) ?? '') ?? patch.order.length + index, index }));
  ranked.sort((a, b) => a.rank - b.rank || a.index - b.index);
  return [...ranked.map((entry) => entry.preset), ...users];
}

/** The patch's order, or when it has none the ids of the built-ins in the current list. */
function baseOrder(patch: FactoryStylePatch, currentList: readonly unknown[]): string[] {
  return patch.order.length > 0 ? [...patch.order] : currentBuiltInIds(currentList);
}

function currentBuiltInIds(currentList: readonly unknown[]): string[] {
  return [...new Set(currentList.filter(isBuiltInPreset).map((preset) => presetIdOf(preset) as string))];
}

/**
 * The patch with the preset saved into it, revised at the later of now and its last revision + 1;
 * a preset new to the order goes right after `afterId` (or last).
 */
export function saveFactoryPreset(
  patch: FactoryStylePatch,
  preset: JsonRecord & { readonly presetId: string; readonly presetName: string },
  currentList: readonly unknown[],
  afterId?: string,
  now: number = Date.now(),
): FactoryStylePatch {
  const id = preset.presetId;
  const previous = Object.hasOwn(patch.presets, id) ? patch.presets[id] : undefined;
  const revision = Math.max(now, previous ? revisionOf(previous) + 1 : 0);
  const order = baseOrder(patch, currentList);
  if (!order.includes(id)) {
    const after = afterId === undefined ? -1 : order.indexOf(afterId);
    order.splice(after >= 0 ? after + 1 : order.length, 0, id);
  }
  return normalizeFactoryStylePatch({
    ...patch,
    presets: { ...patch.presets, [id]: { ...preset, factoryRevision: revision, updatedAt: new Date(revision).toISOString() } },
    deleted: patch.deleted.filter((entry) => entry !== id),
    order,
  });
}

/** The patch with the preset removed, its id listed as deleted and left out of the order. */
export function deleteFactoryPreset(patch: FactoryStylePatch, id: string, currentList: readonly unknown[]): FactoryStylePatch {
  const { [id]: _removed, ...presets } = patch.presets;
  return normalizeFactoryStylePatch({
    ...patch,
    presets,
    deleted: [...patch.deleted, id],
    order: baseOrder(patch, currentList).filter((entry) => entry !== id),
  });
}

/** The patch with the preset swapped with the one `step` places away among the visible ids; unchanged when either is missing. */
export function moveFactoryPreset(patch: FactoryStylePatch, id: string, step: number, visibleIds: readonly string[], currentList: readonly unknown[]): FactoryStylePatch {
  const order = baseOrder(patch, currentList);
  for (const builtIn of currentBuiltInIds(currentList)) if (!order.includes(builtIn)) order.push(builtIn);
  const visible = visibleIds.indexOf(id);
  const other = visible >= 0 ? visibleIds[visible + step] : undefined;
  const from = order.indexOf(id);
  const to = other === undefined ? -1 : order.indexOf(other);
  if (from < 0 || to < 0) return patch;
  [order[from], order[to]] = [order[to], order[from]];
  return normalizeFactoryStylePatch({ ...patch, order });
}

/** The id of a preset duplicated in the factory editor. */
export function factoryDuplicateId(now: number = Date.now()): string {
  return `${BUILT_IN_PRESET_PREFIX}factory_${now.toString(36)}`;
}
