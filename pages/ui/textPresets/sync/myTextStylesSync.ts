// The user's own text style presets ("我的樣式") kept in step between the open project and the
// local service, which holds one copy of the list for every project and page. Built-in presets
// never travel. Without the service everything works locally and nothing is reported.
//
// The two lists are merged preset by preset, never one thrown away for the other: a project that
// was made elsewhere keeps its own presets, and a change that did not reach the service survives
// the next read of the service's list. The list last known to be on the service is the common
// base of the merge: a preset one side deleted since then stays deleted, a preset one side changed
// since then takes that side's version, and when both changed it the newer `updatedAt` wins.
import { isRecord } from '../../../../project/ui/model/records.ts';
import { isBuiltInPreset, normalizeTextStylePreset, type TextStylePreset } from '../textPresets.ts';

/** What the sync needs of a project: its id and the preset library of its software settings. */
export interface SyncedProject {
  readonly id: string;
  readonly softwareSettings: { readonly textPresets?: unknown; readonly [key: string]: unknown };
}

/** The service's copy of the list: `exists` is false until any list was ever stored there. */
export interface ServiceStyleList {
  readonly exists: boolean;
  readonly styles: readonly unknown[];
}

/** The two service calls; each answers nothing or false on any failure instead of rejecting. */
export interface MyTextStylesClient {
  fetchStyles(): Promise<ServiceStyleList | undefined>;
  replaceStyles(styles: readonly TextStylePreset[]): Promise<boolean>;
}

/** Where the sync reads the open project and hands it the next one. */
export interface MyTextStylesHost<P extends SyncedProject> {
  currentProject(): P;
  /** `update` answers the same project when nothing changes. */
  setProject(update: (current: P) => P): void;
}

function libraryStyles(library: unknown): readonly unknown[] {
  return isRecord(library) && Array.isArray(library.textStyles) ? library.textStyles : [];
}

/** The user presets of a preset library (a project's `softwareSettings.textPresets`), in library order. */
export function userPresetsOf(library: unknown): TextStylePreset[] {
  return libraryStyles(library).filter((preset) => !isBuiltInPreset(preset)) as TextStylePreset[];
}

/** The user presets of a project's library. */
export function userStylePresets(project: SyncedProject): TextStylePreset[] {
  return userPresetsOf(project.softwareSettings.textPresets);
}

/** The user presets of a service list, each normalised; built-in ids and repeated ids are dropped. */
export function serviceUserPresets(styles: readonly unknown[]): TextStylePreset[] {
  const seen = new Set<string>();
  const presets: TextStylePreset[] = [];
  for (const stored of styles) {
    if (!isRecord(stored) || typeof stored.presetId !== 'string' || isBuiltInPreset(stored)) continue;
    const preset = normalizeTextStylePreset(stored, presets.length);
    if (seen.has(preset.presetId)) continue;
    seen.add(preset.presetId);
    presets.push(preset);
  }
  return presets;
}

/** A list as the sync compares it. */
export function listText(presets: readonly unknown[]): string {
  return JSON.stringify(presets);
}

/** The project with its library's user presets replaced by `presets` (built-ins kept in front); the same project when nothing changes. */
export function withUserPresets<P extends SyncedProject>(project: P, presets: readonly TextStylePreset[]): P {
  if (listText(userStylePresets(project)) === listText(presets)) return project;
  const library = project.softwareSettings.textPresets;
  const stored = isRecord(library) ? library : {};
  const builtIns = libraryStyles(library).filter(isBuiltInPreset);
  const textPresets = { ...stored, textStyles: [...builtIns, ...presets], textMotions: Array.isArray(stored.textMotions) ? stored.textMotions : [] };
  return { ...project, softwareSettings: { ...project.softwareSettings, textPresets } };
}

function updatedTime(preset: TextStylePreset): number {
  const time = Date.parse(preset.updatedAt);
  return Number.isFinite(time) ? time : Number.NEGATIVE_INFINITY;
}

/** The version of a preset both sides hold: the side that changed it since the base, else the newer. */
function chooseVersion(local: TextStylePreset, service: TextStylePreset, base: TextStylePreset | undefined): TextStylePreset {
  const localText = JSON.stringify(local);
  const serviceText = JSON.stringify(service);
  if (localText === serviceText) return local;
  if (base) {
    const baseText = JSON.stringify(base);
    if (localText === baseText) return service;
    if (serviceText === baseText) return local;
  }
  return updatedTime(service) > updatedTime(local) ? service : local;
}

/**
 * The user presets after merging the service's list into the project's: the project's presets in
 * their order, then the service's presets the project lacks, in the service's order. `base` is the
 * list both last agreed on (none for a project just opened): a preset that one side dropped since
 * then and the other did not change is dropped.
 */
export function mergeUserPresets(local: readonly TextStylePreset[], service: readonly TextStylePreset[], base?: readonly TextStylePreset[]): TextStylePreset[] {
  const byId = (list: readonly TextStylePreset[]) => new Map(list.map((preset) => [preset.presetId, preset]));
  const serviceById = byId(service);
  const localById = byId(local);
  const baseById = byId(base ?? []);
  const unchangedSinceBase = (preset: TextStylePreset) => {
    const agreed = baseById.get(preset.presetId);
    return agreed !== undefined && JSON.stringify(agreed) === JSON.stringify(preset);
  };
  const merged: TextStylePreset[] = [];
  for (const preset of local) {
    const theirs = serviceById.get(preset.presetId);
    if (theirs) merged.push(chooseVersion(preset, theirs, baseById.get(preset.presetId)));
    else if (!unchangedSinceBase(preset)) merged.push(preset);
  }
  for (const preset of service) {
    if (!localById.has(preset.presetId) && !unchangedSinceBase(preset)) merged.push(preset);
  }
  return merged;
}

export interface MyTextStylesSync {
  /** A project was opened: nothing is in step until its first pull. */
  projectOpened(): void;
  /** Compares the open project's list with the service's and brings both in step. */
  pull(): Promise<void>;
  /** The open project's list may have changed: uploads it when in step and not yet on the service. */
  localChanged(): void;
  /** Resolves once no upload is pending. */
  settled(): Promise<void>;
  /** Stops: replies that arrive later change nothing. */
  dispose(): void;
}

interface KnownList {
  readonly text: string;
  readonly presets: readonly TextStylePreset[];
}

export function createMyTextStylesSync<P extends SyncedProject>(host: MyTextStylesHost<P>, client: MyTextStylesClient): MyTextStylesSync {
  // The project whose list and the service's were last found or made equal.
  let inStepProjectId: string | undefined;
  // The list last known to be on the service: set only once the service has taken or answered it.
  let known: KnownList | undefined;
  let pending: Promise<void> | undefined;
  // The text of the last upload started, which is not sent again (uploads are not retried; the
  // next pull finds what did not arrive).
  let lastSentText: string | undefined;
  let uploads = 0;
  let pulling: Promise<void> | undefined;
  let pullAgain = false;
  let disposed = false;

  const projectId = () => host.currentProject().id;
  const localList = (): KnownList => {
    const presets = userStylePresets(host.currentProject());
    return { text: listText(presets), presets };
  };

  function upload(list: KnownList, forProject: string): Promise<boolean> {
    uploads += 1;
    lastSentText = list.text;
    const sent = (async () => {
      const ok = await client.replaceStyles(list.presets).catch(() => false);
      if (!ok || disposed) return false;
      known = list;
      if (inStepProjectId === undefined && projectId() === forProject) inStepProjectId = forProject;
      return true;
    })();
    pending = sent.then(
      () => undefined,
      () => undefined,
    );
    void pending.then(() => {
      pending = undefined;
      // A change made while this upload was on its way goes next.
      localChanged();
    });
    return sent;
  }

  function push(list: KnownList): void {
    if (disposed || pending !== undefined) return;
    if (list.text === known?.text || list.text === lastSentText) return;
    void upload(list, projectId());
  }

  function localChanged(): void {
    if (disposed || inStepProjectId === undefined || inStepProjectId !== projectId()) return;
    push(localList());
  }

  async function settled(): Promise<void> {
    while (pending !== undefined) await pending;
  }

  async function pullOnce(): Promise<void> {
    const id = projectId();
    await settled();
    if (disposed || projectId() !== id) return;
    const startText = localList().text;
    const uploadsBefore = uploads;
    const base = inStepProjectId === id ? known?.presets : undefined;
    const reply = await client.fetchStyles().catch(() => undefined);
    if (disposed || reply === undefined || projectId() !== id) return;
    // An upload that started meanwhile carries the newer list; the next pull compares again.
    if (uploads !== uploadsBefore) return;
    if (inStepProjectId === id && localList().text !== startText) return;
    if (!reply.exists) {
      await upload(localList(), id);
      return;
    }
    const service = serviceUserPresets(reply.styles);
    known = { text: listText(service), presets: service };
    lastSentText = undefined;
    inStepProjectId = id;
    const merged = mergeUserPresets(localList().presets, service, base);
    host.setProject((current) => (current.id === id ? withUserPresets(current, merged) : current));
    // What the service lacks of the merged list goes up now.
    push({ text: listText(merged), presets: merged });
  }

  function pull(): Promise<void> {
    if (pulling) {
      pullAgain = true;
      return pulling;
    }
    pulling = (async () => {
      try {
        do {
          pullAgain = false;
          await pullOnce();
        } while (pullAgain && !disposed);
      } finally {
        pulling = undefined;
      }
    })();
    return pulling;
  }

  return {
    projectOpened() {
      inStepProjectId = undefined;
    },
    pull,
    localChanged,
    settled,
    dispose() {
      disposed = true;
    },
  };
}
