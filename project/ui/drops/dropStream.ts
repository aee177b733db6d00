// Files dragged in from the file manager: the core's forwarded event, the web view's and the
// window's own drag-and-drop events merged into one stream, the same drop delivered by several
// sources taken once, the paths filtered by extension, and a drop indicator kept up to date.

export type DragEventType = 'enter' | 'over' | 'drop' | 'leave';

export interface DragInput {
  readonly type: DragEventType;
  readonly paths?: readonly string[];
  readonly position?: { readonly x?: unknown; readonly y?: unknown };
}

export interface DropPosition {
  readonly x: number;
  readonly y: number;
}

export interface DropCallbacks {
  onActiveChange(active: boolean): void;
  onOver(position: DropPosition): void;
  onDrop(paths: readonly string[], position: DropPosition | undefined): void;
  onReject(message: string): void;
}

export const SUPPORTED_DROP_EXTENSIONS = new Set([
  'mp4',
  'mov',
  'm4v',
  'mkv',
  'webm',
  'avi',
  'wav',
  'mp3',
  'm4a',
  'aac',
  'flac',
  'ogg',
  'aif',
  'aiff',
  'caf',
  'png',
  'jpg',
  'jpeg',
  'webp',
  'heic',
  'tif',
  'tiff',
  'bmp',
  'gif',
]);
export const DUPLICATE_DROP_MS = 1500;
export const INDICATOR_TIMEOUT_MS = 1500;

export function isSupportedDropPath(path: string): boolean {
  const dot = path.lastIndexOf('.');
  return dot >= 0 && SUPPORTED_DROP_EXTENSIONS.has(path.slice(dot + 1).toLowerCase());
}

function cleanPaths(paths: readonly string[] | undefined): string[] {
  return [...new Set((paths ?? []).map((path) => path.trim()).filter((path) => path !== ''))];
}

function finitePosition(position: DragInput['position']): DropPosition | undefined {
  const x = typeof position?.x === 'number' ? position.x : Number.NaN;
  const y = typeof position?.y === 'number' ? position.y : Number.NaN;
  return Number.isFinite(x) && Number.isFinite(y) ? { x, y } : undefined;
}

function baseName(path: string): string {
  const parts = path.replace(/\/+$/, '').split('/');
  return parts[parts.length - 1] || path;
}

export interface DropStreamClock {
  now(): number;
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

const realClock: DropStreamClock = {
  now: () => Date.now(),
  setTimeout: (run, ms) => setTimeout(run, ms),
  clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

/** One handler shared by every source; `stop` cancels the indicator timer and reports inactive. */
export function createDropStream(callbacks: DropCallbacks, clock: DropStreamClock = realClock): { handle(event: DragInput): void; stop(): void } {
  let timer: unknown;
  let lastKey: string | undefined;
  let lastAt = 0;
  const cancelTimer = () => {
    if (timer !== undefined) clock.clearTimeout(timer);
    timer = undefined;
  };

  return {
    handle(event) {
      if (event.type === 'enter') {
        cancelTimer();
        timer = clock.setTimeout(() => {
          timer = undefined;
          callbacks.onActiveChange(false);
        }, INDICATOR_TIMEOUT_MS);
        if (cleanPaths(event.paths).some(isSupportedDropPath)) callbacks.onActiveChange(true);
        return;
      }
      if (event.type === 'over') {
        const position = finitePosition(event.position);
        if (position) callbacks.onOver(position);
        return;
      }
      cancelTimer();
      callbacks.onActiveChange(false);
      if (event.type === 'leave') return;

      const paths = cleanPaths(event.paths);
      const key = [...paths].sort().join('\n');
      const at = clock.now();
      if (key === lastKey && at - lastAt < DUPLICATE_DROP_MS) return;
      lastKey = key;
      lastAt = at;
      const supported = paths.filter(isSupportedDropPath);
      if (supported.length === 0) {
        const unsupported = paths.filter((path) => !isSupportedDropPath(path));
        callbacks.onReject(unsupported.length > 0 ? `這些檔案不是支援的影音或圖片：${unsupported.map(baseName).join('、')}` : '沒有收到可匯入的媒體檔案。');
        return;
      }
      callbacks.onDrop(supported, finitePosition(event.position));
    },
    stop() {
      cancelTimer();
      callbacks.onActiveChange(false);
    },
  };
}
