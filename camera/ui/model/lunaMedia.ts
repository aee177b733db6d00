// The Luna import panel's pure model: media records, connection state, selection with Shift ranges,
// the short folder line, preview sources, time and date texts, and the pan-and-zoom clamp.

export const LUNA_DEFAULT_HOST = '192.168.42.1';
export const LUNA_USB_SCAN_TIMEOUT_MS = 15_000;

export type LunaSource = 'wifi' | 'usb';
export type LunaStorage = 'storage_internal' | 'sdcard';
export type LunaFilter = 'all' | 'video' | 'image';
export type ConnectionState = 'checking' | 'idle' | 'connected' | 'partial' | 'error';

export interface LunaMedia {
  readonly id: string;
  readonly cameraPath: string;
  readonly name: string;
  readonly kind: string;
  readonly extension: string;
  readonly sourceUrl: string;
  readonly previewUrl: string | null;
  readonly capturedAt: string | null;
  readonly storageId: string;
  readonly sourceKind?: string;
  readonly localPath?: string | null;
  readonly localPreviewPath?: string | null;
}

export interface LunaCameraStatus {
  readonly host: string;
  readonly httpAvailable: boolean;
  readonly controlAvailable: boolean;
  readonly connected: boolean;
  readonly message: string;
}

export interface LunaUsbVolume {
  readonly name: string;
  readonly path: string;
}

export const STORAGE_LABELS: Readonly<Record<LunaStorage, string>> = { storage_internal: '相機內建', sdcard: 'SD 卡' };
export const SOURCE_LABELS: Readonly<Record<LunaSource, string>> = { wifi: 'Wi\u2011Fi 相機', usb: 'USB 磁碟' };
export const FILTER_LABELS: Readonly<Record<LunaFilter, string>> = { all: '全部', video: '影片', image: '照片' };
export const CONNECTION_LABELS: Readonly<Record<ConnectionState, string>> = {
  checking: '正在檢查',
  connected: '已連接',
  partial: '連線不完整',
  error: '尚未連接',
  idle: '等待連接',
};

function text(value: unknown): string | null {
  return typeof value === 'string' ? value : null;
}

/** One record from a command's answer, or undefined when a required key is missing. */
export function readLunaMedia(value: unknown): LunaMedia | undefined {
  if (typeof value !== 'object' || value === null) return undefined;
  const record = value as Record<string, unknown>;
  const required = ['id', 'cameraPath', 'name', 'kind', 'extension', 'sourceUrl', 'storageId'] as const;
  if (required.some((key) => text(record[key]) === null)) return undefined;
  return {
    id: record.id as string,
    cameraPath: record.cameraPath as string,
    name: record.name as string,
    kind: record.kind as string,
    extension: record.extension as string,
    sourceUrl: record.sourceUrl as string,
    previewUrl: text(record.previewUrl),
    capturedAt: text(record.capturedAt),
    storageId: record.storageId as string,
    sourceKind: text(record.sourceKind) ?? undefined,
    localPath: text(record.localPath),
    localPreviewPath: text(record.localPreviewPath),
  };
}

export function readLunaMediaList(value: unknown): readonly LunaMedia[] {
  if (!Array.isArray(value)) return [];
  return value.map(readLunaMedia).filter((item): item is LunaMedia => item !== undefined);
}

export function isUsbMedia(media: LunaMedia): boolean {
  return media.sourceKind === 'usb';
}

export function connectionState(checking: boolean, status: LunaCameraStatus | null): ConnectionState {
  if (checking) return 'checking';
  if (!status) return 'idle';
  if (status.connected) return 'connected';
  if (status.httpAvailable || status.controlAvailable) return 'partial';
  return 'error';
}

export function visibleMedia(items: readonly LunaMedia[], filter: LunaFilter): readonly LunaMedia[] {
  return filter === 'all' ? items : items.filter((item) => item.kind === filter);
}

export interface KindCounts {
  readonly all: number;
  readonly video: number;
  readonly image: number;
}

export function kindCounts(items: readonly LunaMedia[]): KindCounts {
  return {
    all: items.length,
    video: items.filter((item) => item.kind === 'video').length,
    image: items.filter((item) => item.kind === 'image').length,
  };
}

export interface Selection {
  readonly ids: ReadonlySet<string>;
  readonly anchor: string | null;
}

/** A check box or Shift press on a card: toggle (no Shift) or add a range of visible media (Shift). */
export function selectMedia(selection: Selection, visible: readonly LunaMedia[], id: string, shift: boolean): Selection {
  if (!shift) {
    const ids = new Set(selection.ids);
    if (ids.has(id)) ids.delete(id);
    else ids.add(id);
    return { ids, anchor: id };
  }
  const at = visible.findIndex((item) => item.id === id);
  const from = selection.anchor === null ? -1 : visible.findIndex((item) => item.id === selection.anchor);
  if (at < 0) return { ids: selection.ids, anchor: from >= 0 ? selection.anchor : id };
  const ids = new Set(selection.ids);
  if (from < 0) {
    ids.add(id);
    return { ids, anchor: id };
  }
  const [low, high] = from <= at ? [from, at] : [at, from];
  for (const item of visible.slice(low, high + 1)) ids.add(item.id);
  return { ids, anchor: selection.anchor };
}

/** Whether every visible medium is selected (and there is one): the select-all button then clears. */
export function allVisibleSelected(visible: readonly LunaMedia[], ids: ReadonlySet<string>): boolean {
  return visible.length > 0 && visible.every((item) => ids.has(item.id));
}

export function toggleAllVisible(visible: readonly LunaMedia[], ids: ReadonlySet<string>): ReadonlySet<string> {
  const next = new Set(ids);
  const clear = allVisibleSelected(visible, ids);
  for (const item of visible) {
    if (clear) next.delete(item.id);
    else next.add(item.id);
  }
  return next;
}

export function selectedMedia(items: readonly LunaMedia[], ids: ReadonlySet<string>): readonly LunaMedia[] {
  return items.filter((item) => ids.has(item.id));
}

/** The folder as the destination line shows it: at most its last three parts after "…/". */
export function shortFolder(folder: string): string {
  const trimmed = folder.trim().replace(/\/+$/, '');
  if (!trimmed) return '尚未設定';
  const parts = trimmed.split('/').filter(Boolean);
  return parts.length <= 3 ? trimmed : `\u2026/${parts.slice(-3).join('/')}`;
}

/** The last non-empty part of a folder path. */
export function lastFolderName(folder: string): string {
  const parts = folder.split('/').filter(Boolean);
  return parts[parts.length - 1] ?? '';
}

/** What a quick look or thumbnail reads: disk media their local preview, camera videos their LRV. */
export function previewSource(media: LunaMedia): string | null {
  if (isUsbMedia(media)) {
    const local = media.localPreviewPath?.trim() ? media.localPreviewPath : media.localPath;
    return local?.trim() ? local : null;
  }
  const source = media.kind === 'video' ? media.previewUrl : media.sourceUrl;
  return source?.trim() ? source : null;
}

/** Player time "MM:SS" (minutes never carry into hours). */
export function formatPlayerTime(seconds: number): string {
  if (!Number.isFinite(seconds) || seconds < 0) return '00:00';
  const whole = Math.floor(seconds);
  const minutes = Math.floor(whole / 60);
  return `${String(minutes).padStart(2, '0')}:${String(whole % 60).padStart(2, '0')}`;
}

/** A card's capture date in zh-TW, or "日期不明". */
export function formatCaptureDate(capturedAt: string | null): string {
  if (!capturedAt) return '日期不明';
  const date = new Date(capturedAt);
  if (Number.isNaN(date.getTime())) return '日期不明';
  return date.toLocaleString('zh-TW', { year: 'numeric', month: '2-digit', day: '2-digit', hour: '2-digit', minute: '2-digit', hour12: false });
}

export interface TumbleView {
  readonly x: number;
  readonly y: number;
  readonly scale: number;
}

export const TUMBLE_RESET: TumbleView = { x: 0, y: 0, scale: 1 };

/** Holds the offset within what the zoom lets the picture move. */
export function clampTumble(view: TumbleView, width: number, height: number): TumbleView {
  const scale = Math.min(4, Math.max(1, view.scale));
  const limitX = Math.max(0, (width * (scale - 1)) / 2);
  const limitY = Math.max(0, (height * (scale - 1)) / 2);
  const x = Math.min(limitX, Math.max(-limitX, view.x));
  const y = Math.min(limitY, Math.max(-limitY, view.y));
  return { x: x === 0 ? 0 : x, y: y === 0 ? 0 : y, scale };
}

/** The import's progress and end lines. */
export function importStepText(source: LunaSource, index: number, count: number, name: string): string {
  return `正在${source === 'wifi' ? '下載' : '複製'} ${index}/${count}：${name}`;
}

export function importDoneText(source: LunaSource, count: number, folder: string): string {
  return `已從${SOURCE_LABELS[source]}匯入 ${count} 個素材到 ${shortFolder(folder)}，並加入 Assets。`;
}

/** A failure's text: its message, a non-blank text, else the fallback. */
export function failureText(failure: unknown, fallback: string): string {
  if (typeof failure === 'string') return failure.trim() ? failure : fallback;
  if (typeof failure === 'object' && failure !== null) {
    const message = (failure as { message?: unknown }).message;
    if (typeof message === 'string' && message.trim()) return message;
  }
  return fallback;
}
