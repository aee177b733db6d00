// The transitions the timeline's tools offer: the ten built-in kinds and the transition plug-ins of
// the built-in and user folders, loaded from the core once per page (again on a reload). A failed or
// empty answer keeps what is known.
import { useEffect, useSyncExternalStore } from 'react';
import { listTransitionPlugins } from '../../../pages/ground/bridge/commands/previewCommands.ts';
import { isDesktopRuntime } from '../../../pages/ground/bridge/desktopRuntime.ts';
import { isRecord } from '../../../project/ui/model/records.ts';

/** An option of a select parameter: a text is its own value and label. */
export type TransitionParamOption = string | { readonly value: string; readonly label?: string };

/** One parameter a transition plug-in declares in its manifest. */
export interface TransitionParam {
  readonly key: string;
  readonly label?: string;
  /** direction, color, bool, select; anything else is a number. */
  readonly type: string;
  readonly min?: number;
  readonly max?: number;
  readonly step?: number;
  readonly default?: unknown;
  readonly options?: readonly TransitionParamOption[];
}

/** One transition of the catalogue. */
export interface TransitionEntry {
  readonly id: string;
  readonly name: string;
  readonly description?: string;
  readonly category?: string;
  readonly order?: number;
  readonly source?: string;
  readonly easing?: string;
  readonly ok: boolean;
  readonly error?: string;
  /** The parameters of a plug-in that declares some. */
  readonly params?: readonly TransitionParam[];
}

export interface TransitionCatalogue {
  readonly plugins: readonly TransitionEntry[];
  readonly userFolder: string | null;
  readonly loaded: boolean;
}

const BUILT_IN: readonly (readonly [string, string, string])[] = [
  ['dissolve', '交叉淡化', '基本'],
  ['dipToBlack', '淡入黑', '基本'],
  ['dipToWhite', '淡入白', '基本'],
  ['dipToColor', '淡入顏色', '基本'],
  ['push', '推入', '動態'],
  ['slide', '滑入', '動態'],
  ['wipe', '擦除', '動態'],
  ['zoomIn', '放大進入', '動態'],
  ['zoomOut', '縮小進入', '動態'],
  ['blur', '模糊淡化', '風格'],
];

export const BUILT_IN_TRANSITIONS: readonly TransitionEntry[] = BUILT_IN.map(([id, name, category], order) => ({
  id,
  name,
  category,
  order,
  source: 'builtin',
  ok: true,
}));

const text = (value: unknown): string | undefined => (typeof value === 'string' && value !== '' ? value : undefined);

const finiteNumber = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

function readOption(raw: unknown): TransitionParamOption | undefined {
  if (typeof raw === 'string') return raw;
  if (!isRecord(raw) || typeof raw.value !== 'string') return undefined;
  return typeof raw.label === 'string' ? { value: raw.value, label: raw.label } : { value: raw.value };
}

/** A manifest's parameter list: entries without a key or a type are left out. */
export function readTransitionParams(raw: unknown): readonly TransitionParam[] {
  if (!Array.isArray(raw)) return [];
  return raw.flatMap((entry): TransitionParam[] => {
    if (!isRecord(entry) || text(entry.key) === undefined || text(entry.type) === undefined) return [];
    const numbers = Object.fromEntries((['min', 'max', 'step'] as const).flatMap((key) => (finiteNumber(entry[key]) ? [[key, entry[key]]] : [])));
    return [
      {
        key: entry.key as string,
        type: entry.type as string,
        ...(text(entry.label) === undefined ? {} : { label: entry.label as string }),
        ...numbers,
        ...('default' in entry ? { default: entry.default } : {}),
        ...(Array.isArray(entry.options) ? { options: entry.options.flatMap((option) => readOption(option) ?? []) } : {}),
      },
    ];
  });
}

function readEntry(raw: unknown): TransitionEntry | undefined {
  if (!isRecord(raw) || text(raw.id) === undefined) return undefined;
  const optional = (key: string) => (text(raw[key]) === undefined ? {} : { [key]: raw[key] as string });
  return {
    id: raw.id as string,
    name: text(raw.name) ?? (raw.id as string),
    ...optional('description'),
    ...optional('category'),
    ...optional('source'),
    ...optional('easing'),
    ...optional('error'),
    ...(typeof raw.order === 'number' && Number.isFinite(raw.order) ? { order: raw.order } : {}),
    ok: raw.ok === true || raw.ok === 1,
    ...(Array.isArray(raw.params) && raw.params.length > 0 ? { params: readTransitionParams(raw.params) } : {}),
  };
}

/** The plug-ins of a list answer: built-in before user, then by order (999 when missing), then by name; the built-in kinds when it is empty. */
export function readTransitionList(reply: unknown): readonly TransitionEntry[] {
  const plugins = isRecord(reply) && Array.isArray(reply.plugins) ? reply.plugins.flatMap((raw) => readEntry(raw) ?? []) : [];
  if (plugins.length === 0) return BUILT_IN_TRANSITIONS;
  const rank = (entry: TransitionEntry) => (entry.source === 'user' ? 1 : 0);
  return plugins.sort((a, b) => rank(a) - rank(b) || (a.order ?? 999) - (b.order ?? 999) || a.name.localeCompare(b.name));
}

let catalogue: TransitionCatalogue = { plugins: BUILT_IN_TRANSITIONS, userFolder: null, loaded: false };
let loading: Promise<TransitionCatalogue> | null = null;
const listeners = new Set<() => void>();

/** Reads the list from the core (one load at a time); without the desktop shell only `loaded` changes. */
export function loadTransitionPlugins(reload = true): Promise<TransitionCatalogue> {
  if (loading) return loading;
  loading = (async () => {
    try {
      if (isDesktopRuntime()) {
        const reply = await listTransitionPlugins(reload);
        catalogue = { plugins: readTransitionList(reply), userFolder: isRecord(reply) ? (text(reply.userFolder) ?? null) : null, loaded: true };
      } else catalogue = { ...catalogue, loaded: true };
    } catch {
      catalogue = { ...catalogue, loaded: true };
    } finally {
      loading = null;
    }
    for (const listener of listeners) listener();
    return catalogue;
  })();
  return loading;
}

export const transitionCatalogue = (): TransitionCatalogue => catalogue;

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** The catalogue; the first user starts a load. */
export function useTransitionCatalogue(): TransitionCatalogue {
  const current = useSyncExternalStore(subscribe, transitionCatalogue, transitionCatalogue);
  useEffect(() => {
    if (!catalogue.loaded && !loading) void loadTransitionPlugins(false);
  }, []);
  return current;
}

export const findTransition = (list: readonly TransitionEntry[], id: string): TransitionEntry | undefined => list.find((entry) => entry.id === id);

/** The built-in name of a kind, else the fallback, else the id. */
export function transitionName(id: string, fallback?: string): string {
  return BUILT_IN.find(([kind]) => kind === id)?.[1] ?? (fallback !== undefined && fallback !== '' ? fallback : id);
}
