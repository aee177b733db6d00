// The automatic proxy queue of the editor page: videos added to the open project that are heavy to
// play get a proxy made in the background, one job at a time, first come first served. Assets that
// were in the project when it was opened are left alone, and a job that failed is not tried again
// while the page lives. The user can also ask for one asset's proxy (the media bin).
import type { Asset } from '../model/assets.ts';
import { isRecord } from '../model/records.ts';
import { hasVideoProxy, isProxyCandidate, proxyJobKey, proxySourcePath, type ProxyResult } from './proxyModel.ts';

/** How long the "ready" message stays. */
export const PROXY_READY_MESSAGE_MS = 3500;

export interface ProxyQueueDocument {
  readonly id: string;
  readonly fps: number;
  readonly assets: readonly Asset[];
  readonly projectRootPath?: unknown;
}

export interface ProxyQueueServices {
  /** The core's proxy command: answers {outputPath, reused?} or rejects with a message. */
  createVideoProxy(args: { readonly assetId: string; readonly sourcePath: string; readonly projectRootPath: string; readonly projectFps: number }): Promise<unknown>;
  desktop(): boolean;
  /** The document as it is now. */
  currentDocument(): ProxyQueueDocument;
  /** Records a finished proxy in the document (the caller checks that it still fits). */
  applyResult(result: ProxyResult): void;
  /** The status text changed ('' clears it). */
  onStatus(text: string): void;
  setTimer(run: () => void, ms: number): unknown;
  clearTimer(timer: unknown): void;
}

export interface ProxyQueue {
  /** Looks at the document again: call on every change of project, assets or project root. */
  sync(document: ProxyQueueDocument): void;
  /** Makes one asset's proxy now (unless it is already being made). */
  buildProxy(assetId: string, sourcePath: string): void;
  /** The file the asset's proxy would be made from. */
  proxySourcePathFor(assetId: string): string | undefined;
  readonly status: string;
  /** Ids waiting, front first. */
  readonly queued: readonly string[];
  readonly inFlight: number;
  dispose(): void;
}

function rootOf(document: ProxyQueueDocument): string | undefined {
  return typeof document.projectRootPath === 'string' && document.projectRootPath !== '' ? document.projectRootPath : undefined;
}

export function createProxyQueue(services: ProxyQueueServices): ProxyQueue {
  let status = '';
  let statusTimer: unknown;
  let disposed = false;
  const inFlight = new Set<string>();
  const failed = new Set<string>();
  let seenProjectId: string | undefined;
  let seenAssetIds = new Set<string>();
  let queue: string[] = [];

  const setStatus = (text: string, clearAfterMs?: number) => {
    if (statusTimer !== undefined) services.clearTimer(statusTimer);
    statusTimer = undefined;
    status = text;
    services.onStatus(text);
    if (clearAfterMs !== undefined) {
      statusTimer = services.setTimer(() => {
        statusTimer = undefined;
        status = '';
        services.onStatus('');
      }, clearAfterMs);
    }
  };

  const findAsset = (document: ProxyQueueDocument, assetId: string) => document.assets.find((asset) => asset.id === assetId);

  function buildProxy(assetId: string, sourcePath: string): void {
    const document = services.currentDocument();
    const root = rootOf(document);
    if (disposed || !root || !services.desktop()) return;
    const projectId = document.id;
    const key = proxyJobKey(projectId, assetId, sourcePath);
    if (inFlight.has(key)) return;
    inFlight.add(key);
    const asset = findAsset(document, assetId);
    const name = asset?.name || assetId;
    setStatus(`正在建立流暢預覽：${name}`);
    let answer: Promise<unknown>;
    try {
      answer = services.createVideoProxy({ assetId, sourcePath, projectRootPath: root, projectFps: document.fps });
    } catch (error) {
      answer = Promise.reject(error);
    }
    answer
      .then(
        (reply) => {
          if (disposed) return;
          const outputPath = isRecord(reply) && typeof reply.outputPath === 'string' ? reply.outputPath : '';
          services.applyResult({ projectId, assetId, sourcePath, outputPath });
          if (isRecord(reply) && reply.reused === true) setStatus('');
          else setStatus(`流暢預覽已就緒：${name}`, PROXY_READY_MESSAGE_MS);
        },
        (error: unknown) => {
          if (disposed) return;
          failed.add(key);
          setStatus(`預覽代理檔建立失敗：${failureText(error)}`);
        },
      )
      .finally(() => {
        inFlight.delete(key);
        if (!disposed) advance(services.currentDocument());
      });
  }

  /** Starts the first queued asset that still needs a proxy, when nothing runs. */
  function advance(document: ProxyQueueDocument): void {
    if (inFlight.size > 0 || !rootOf(document) || !services.desktop()) return;
    while (queue.length > 0) {
      const assetId = queue.shift()!;
      const asset = findAsset(document, assetId);
      if (!asset || hasVideoProxy(asset)) continue;
      const sourcePath = proxySourcePath(asset, document.projectRootPath);
      if (!sourcePath || failed.has(proxyJobKey(document.id, assetId, sourcePath))) continue;
      buildProxy(assetId, sourcePath);
      return;
    }
  }

  return {
    sync(document) {
      if (disposed) return;
      const ids = document.assets.map((asset) => asset.id);
      if (seenProjectId !== document.id) {
        // A project just opened: what it already holds is never queued automatically.
        seenProjectId = document.id;
        seenAssetIds = new Set(ids);
        queue = [];
        return;
      }
      const fresh = document.assets.filter((asset) => !seenAssetIds.has(asset.id) && isProxyCandidate(asset, document.projectRootPath));
      for (const id of ids) seenAssetIds.add(id);
      for (const asset of fresh) if (!queue.includes(asset.id)) queue.push(asset.id);
      advance(document);
    },
    buildProxy,
    proxySourcePathFor(assetId) {
      const document = services.currentDocument();
      const asset = findAsset(document, assetId);
      return asset ? proxySourcePath(asset, document.projectRootPath) : undefined;
    },
    get status() {
      return status;
    },
    get queued() {
      return [...queue];
    },
    get inFlight() {
      return inFlight.size;
    },
    dispose() {
      disposed = true;
      if (statusTimer !== undefined) services.clearTimer(statusTimer);
    },
  };
}

function failureText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  if (isRecord(error) && typeof error.message === 'string') return error.message;
  return String(error);
}
