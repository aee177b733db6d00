// The editor's side of the render service's text-card cache: which cards the open project needs
// (nearest to the playhead first), when to tell the service, polling while cards render, and what
// each clip's card state is. No React here: the hook drives it with the document and the playhead.
import { isRecord } from '../../../project/ui/model/records.ts';
import { SERVICE_ROUTES } from '../../../runtime/scripts/service-routes.mjs';
import { textCardQueue, type FontAvailable, type TextCardCacheItem, type TextCardProject } from '../textCards/index.ts';

export const SYNC_DELAY_MS = 1000;
export const POLL_INTERVAL_MS = 1500;
export const SYNC_AFTER_SAVE_DELAY_MS = 300;

export type CardStatus = 'queued' | 'rendering' | 'ready' | 'failed';

export interface CacheReplyItem {
  readonly key: string;
  readonly status: string;
  readonly progress?: number;
  readonly path?: string;
  readonly exportReady?: boolean;
}

export interface CacheReply {
  readonly items: readonly CacheReplyItem[];
  readonly location?: string;
  readonly renderFolder?: string;
}

export interface CardState {
  readonly key: string;
  readonly status: string;
  readonly progress: number;
  readonly src?: string;
  readonly path?: string;
  readonly exportReady: boolean;
}

/** A reply of either endpoint, or nothing when it is not one. */
export function readCacheReply(value: unknown): CacheReply | undefined {
  if (!isRecord(value) || !Array.isArray(value.items)) return undefined;
  const items = value.items.filter(isRecord).flatMap((item): CacheReplyItem[] =>
    typeof item.key === 'string' && typeof item.status === 'string'
      ? [
          {
            key: item.key,
            status: item.status,
            ...(typeof item.progress === 'number' ? { progress: item.progress } : {}),
            ...(typeof item.path === 'string' && item.path !== '' ? { path: item.path } : {}),
            exportReady: item.exportReady === true,
          },
        ]
      : [],
  );
  return {
    items,
    ...(typeof value.location === 'string' ? { location: value.location } : {}),
    ...(typeof value.renderFolder === 'string' ? { renderFolder: value.renderFolder } : {}),
  };
}

/** The signature of a sync: enabled, the project file and each clip with its key. */
export function syncSignature(enabled: boolean, projectFilePath: string | undefined, items: readonly TextCardCacheItem[]): string {
  return `${enabled}|${projectFilePath ?? ''}|${items.map((item) => `${item.clipId}:${item.key}`).join(',')}`;
}

/** Clip id → card state for the current items the reply knows; a ready card needs a path to be used. */
export function cardStates(items: readonly TextCardCacheItem[], reply: CacheReply | undefined, fileUrl: (path: string) => string | undefined): Map<string, CardState> {
  const states = new Map<string, CardState>();
  if (!reply) return states;
  const byKey = new Map(reply.items.map((item) => [item.key, item]));
  for (const item of items) {
    const known = byKey.get(item.key);
    if (!known) continue;
    const ready = known.status === 'ready' && known.path !== undefined;
    const src = ready ? fileUrl(known.path!) : undefined;
    states.set(item.clipId, {
      key: item.key,
      status: known.status,
      progress: known.progress ?? 0,
      ...(ready ? { path: known.path } : {}),
      ...(src ? { src } : {}),
      exportReady: known.exportReady === true,
    });
  }
  return states;
}

/** The ready card movies by clip id, for the plan writer. */
export function readyCardFiles(states: ReadonlyMap<string, CardState>): Record<string, string> {
  const files: Record<string, string> = {};
  for (const [clipId, state] of states) if (state.status === 'ready' && state.path) files[clipId] = state.path;
  return files;
}

interface NoticeProject {
  readonly assets?: readonly { readonly type?: unknown }[];
}

/** The temporary-area notice: background rendering on, cards in "temp", and media in the project. */
export function showsTempNotice(enabled: boolean, reply: CacheReply | undefined, project: NoticeProject): boolean {
  if (!enabled || reply?.location !== 'temp') return false;
  return (project.assets ?? []).some((asset) => asset.type === 'video' || asset.type === 'image' || asset.type === 'audio');
}

export interface CacheTransport {
  /** POSTs a sync; answers the reply, or nothing when the service did not answer well. */
  sync(body: unknown): Promise<unknown>;
  status(): Promise<unknown>;
}

export interface CacheInputs {
  readonly project: TextCardProject & { readonly id?: unknown; readonly projectFilePath?: unknown };
  readonly playheadFrame: number;
  readonly enabled: boolean;
  readonly paused: boolean;
  readonly fontAvailable?: FontAvailable;
}

/**
 * The client's timing: items are rebuilt when the project or `enabled` changes; a sync is sent
 * 1000 ms after the last change (not while paused) unless its signature equals the last one sent;
 * while any card is queued or rendering the status is read every 1500 ms. `onChange` runs after
 * every new reply.
 */
export class TextCardCacheClient {
  private items: readonly TextCardCacheItem[] = [];
  private itemsFrom: CacheInputs['project'] | undefined;
  private inputs: CacheInputs | undefined;
  private lastSent: string | undefined;
  private syncTimer: ReturnType<typeof setTimeout> | undefined;
  private pollTimer: ReturnType<typeof setTimeout> | undefined;
  private stopped = false;
  private forcedPending = false;
  reply: CacheReply | undefined;

  constructor(
    private readonly transport: CacheTransport,
    private readonly onChange: () => void,
  ) {}

  get currentItems(): readonly TextCardCacheItem[] {
    return this.items;
  }

  /** The project the current items were built from: their cards show its clips as they were then. */
  get itemsProject(): CacheInputs['project'] | undefined {
    return this.itemsFrom;
  }

  /** New inputs: items are rebuilt only when the project or `enabled` changed; answers whether they were. */
  update(inputs: CacheInputs): boolean {
    const previous = this.inputs;
    this.inputs = inputs;
    const rebuilt = !previous || previous.project !== inputs.project || previous.enabled !== inputs.enabled;
    if (rebuilt) {
      this.items = inputs.enabled ? textCardQueue(inputs.project, inputs.playheadFrame, inputs.fontAvailable) : [];
      this.itemsFrom = inputs.project;
    }
    if (!previous || previous.project !== inputs.project || previous.enabled !== inputs.enabled || previous.paused !== inputs.paused) this.schedule(SYNC_DELAY_MS, false);
    return rebuilt;
  }

  /** After a save: a sync 300 ms later whatever was sent before, letting the service drop unused cards. */
  syncAfterSave(): void {
    this.schedule(SYNC_AFTER_SAVE_DELAY_MS, true);
  }

  stop(): void {
    this.stopped = true;
    clearTimeout(this.syncTimer);
    clearTimeout(this.pollTimer);
  }

  private schedule(delay: number, forced: boolean): void {
    // A sync after a save is not put off or turned into an ordinary one by the change the save
    // itself brings (the saved document taking over): it sends the newest items when it runs.
    if (this.forcedPending && !forced) return;
    clearTimeout(this.syncTimer);
    this.forcedPending = forced;
    this.syncTimer = setTimeout(() => {
      this.forcedPending = false;
      void this.sync(forced);
    }, delay);
  }

  private body(prune: boolean): Record<string, unknown> {
    const inputs = this.inputs!;
    const path = typeof inputs.project.projectFilePath === 'string' ? inputs.project.projectFilePath : undefined;
    return {
      enabled: inputs.enabled,
      prune,
      projectId: inputs.project.id,
      projectFilePath: path ?? null,
      items: this.items,
      ...(this.items.length > 0 ? { project: inputs.project } : {}),
    };
  }

  private async sync(forced: boolean): Promise<void> {
    const inputs = this.inputs;
    if (!inputs || this.stopped || (inputs.paused && !forced)) return;
    const path = typeof inputs.project.projectFilePath === 'string' ? inputs.project.projectFilePath : undefined;
    const signature = syncSignature(inputs.enabled, path, this.items);
    if (!forced && signature === this.lastSent) return;
    this.lastSent = signature;
    const reply = readCacheReply(await this.transport.sync(this.body(forced && inputs.enabled)).catch(() => undefined));
    if (!reply) {
      this.lastSent = undefined;
      return;
    }
    this.accept(reply);
  }

  private accept(reply: CacheReply): void {
    if (this.stopped) return;
    this.reply = reply;
    this.onChange();
    clearTimeout(this.pollTimer);
    if (reply.items.some((item) => item.status === 'queued' || item.status === 'rendering')) {
      this.pollTimer = setTimeout(() => void this.poll(), POLL_INTERVAL_MS);
    }
  }

  private async poll(): Promise<void> {
    const reply = readCacheReply(await this.transport.status().catch(() => undefined));
    if (reply) this.accept(reply);
    else if (!this.stopped) this.pollTimer = setTimeout(() => void this.poll(), POLL_INTERVAL_MS);
  }
}

/** The service paths of the cache. */
export const CACHE_PATHS = { sync: SERVICE_ROUTES.textCardCacheSync, status: SERVICE_ROUTES.textCardCacheStatus } as const;
