// The page's share of a problem report, as pure rules: the stored error log (at most 50 entries, a
// repeat of the last error not stored again), the project summary and the front-end log text.
import { isRecord } from '../../../project/ui/model/records.ts';

/** Browser storage key of the page's error log. */
export const ERROR_LOG_KEY = 'korvel-editor:error-log';
export const ERROR_LOG_LIMIT = 50;
const MESSAGE_LIMIT = 1000;
const STACK_LIMIT = 4000;

export type ErrorSource = 'error' | 'promise' | 'panel';

export interface ErrorLogEntry {
  readonly at: string;
  readonly version?: string;
  readonly source: string;
  readonly message: string;
  readonly stack?: string;
}

/** A stored log as the page reads it: not an array counts as empty, entries without a text message are dropped. */
export function readErrorLog(stored: unknown): ErrorLogEntry[] {
  if (!Array.isArray(stored)) return [];
  return stored.filter((entry): entry is ErrorLogEntry => isRecord(entry) && typeof entry.message === 'string');
}

const cut = (text: string, limit: number): string => (text.length > limit ? text.slice(0, limit) : text);

// The message of any thrown value: an error's message, a text itself, otherwise JSON (or plain text).
function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === 'string') return error;
  try {
    const json = JSON.stringify(error);
    if (json !== undefined) return json;
  } catch {
    // A value JSON cannot write (a cycle, a big integer) is written as plain text below.
  }
  return String(error);
}

/** The entry for a thrown value: message and stack (the error's and the extra one) cut to their limits. */
export function errorLogEntry(source: ErrorSource, error: unknown, extraStack: string | undefined, version: string, at: Date): ErrorLogEntry {
  const stacks = [error instanceof Error ? error.stack : undefined, extraStack].filter((part): part is string => typeof part === 'string' && part !== '');
  const stack = cut(stacks.join('\n'), STACK_LIMIT);
  return {
    at: at.toISOString(),
    ...(version ? { version } : {}),
    source,
    message: cut(messageOf(error), MESSAGE_LIMIT),
    ...(stack ? { stack } : {}),
  };
}

/**
 * The log with the entry appended and only the last 50 kept; the same log when the last entry has
 * the same message and source (an error repeating in a loop is stored once).
 */
export function appendErrorLog(log: readonly ErrorLogEntry[], entry: ErrorLogEntry): readonly ErrorLogEntry[] {
  const last = log[log.length - 1];
  if (last && last.message === entry.message && last.source === entry.source) return log;
  return [...log, entry].slice(-ERROR_LOG_LIMIT);
}

/** The project keys the summary reads; any document shape is accepted. */
export interface SummaryProject {
  readonly name?: unknown;
  readonly fps?: unknown;
  readonly styleGuide?: unknown;
  readonly clips?: unknown;
  readonly tracks?: unknown;
  readonly markers?: unknown;
  readonly assets?: unknown;
  readonly aiConnection?: unknown;
}

const list = (value: unknown): readonly unknown[] => (Array.isArray(value) ? value : []);
const num = (value: unknown, fallback: number): number => (typeof value === 'number' && Number.isFinite(value) ? value : fallback);

// The timeline's length in frames: the latest end over all clips, each end being its start plus
// its source frames over its speed.
function timelineFrames(clips: readonly unknown[]): number {
  let longest = 0;
  for (const clip of clips) {
    if (!isRecord(clip)) continue;
    const start = num(clip.timelineStartFrame, 0);
    const frames = Math.max(0, num(clip.sourceOutFrame, 0) - num(clip.sourceInFrame, 0));
    const speed = num(clip.speed, 1) || 1;
    longest = Math.max(longest, start + frames / speed);
  }
  return longest;
}

/** Six lines about the project: name, frame rate and picture, length, counts, assets by type, AI provider. */
export function projectSummaryText(project: SummaryProject): string {
  const style = isRecord(project.styleGuide) ? project.styleGuide : {};
  const canvas = isRecord(style.canvasSize) ? style.canvasSize : null;
  const fps = num(project.fps, 0);
  const clips = list(project.clips);
  const assets = list(project.assets);
  const typeCounts = new Map<string, number>();
  for (const asset of assets) {
    const type = isRecord(asset) ? String(asset.type) : String(undefined);
    typeCounts.set(type, (typeCounts.get(type) ?? 0) + 1);
  }
  const assetPairs = assets.length === 0 ? '無' : [...typeCounts].map(([type, count]) => `${type} ${count}`).join('、');
  const ai =
    isRecord(project.aiConnection) && typeof project.aiConnection.providerId === 'string' && project.aiConnection.providerId ? project.aiConnection.providerId : '未設定';
  const aspect = typeof style.aspectRatio === 'string' && style.aspectRatio ? style.aspectRatio : '?';
  return [
    `專案：${String(project.name ?? '')}`,
    `每秒格數：${project.fps ?? '?'}｜畫面：${aspect}${canvas ? `（${String(canvas.width)}×${String(canvas.height)}）` : ''}`,
    `時間軸長度：約 ${(timelineFrames(clips) / Math.max(1, fps)).toFixed(2)} 秒`,
    `片段：${clips.length} 段｜軌道：${list(project.tracks).length} 條｜標記：${list(project.markers).length} 個`,
    `素材：${assets.length} 個（${assetPairs}）`,
    `AI：${ai}`,
  ].join('\n');
}

// One stored error: "[<at> v<version>] (<source>) <message>" and the first 8 lines of its stack.
function errorText(entry: ErrorLogEntry): string {
  const head = `[${entry.at}${entry.version ? ` v${entry.version}` : ''}] (${entry.source}) ${entry.message}`;
  return entry.stack ? `${head}\n${entry.stack.split('\n').slice(0, 8).join('\n')}` : head;
}

/**
 * The page's log for a report: this version's stored errors, the layout snapshot and the operation
 * log, under their headings.
 */
export function frontendLogText(log: readonly ErrorLogEntry[], version: string, layoutSnapshot: string, operationLog: string): string {
  const ours = log.filter((entry) => entry.version === version);
  return [
    ours.length > 0 ? ours.map(errorText).join('\n\n') : '（這一版沒有錯誤紀錄）',
    '',
    '──────── 產生回報當下的畫面狀態 ────────',
    layoutSnapshot,
    '',
    '──────── 最近的操作紀錄（時間＝App 開啟後 分:秒） ────────',
    operationLog,
  ].join('\n');
}

/** The file name of a report path: the part after the last "/". */
export function reportFileName(path: string): string {
  return path.slice(path.lastIndexOf('/') + 1);
}

/** The folder of a report path: the part before the last "/" ("/" for a file at the root). */
export function reportFolder(path: string): string {
  const slash = path.lastIndexOf('/');
  return slash <= 0 ? '/' : path.slice(0, slash);
}

/**
 * The quick log's notice line: where the report really went (the desktop folder, or the crash log
 * folder on a machine without one) and what to do with it; a failure names only the failure.
 */
export function quickLogNoticeText(written: { readonly path: string } | { readonly failure: string }): string {
  if ('failure' in written) return `沒存成功：${written.failure}`;
  return `存在 ${reportFolder(written.path)}：${reportFileName(written.path)}（請先不要重開 App，回報問題時把這個檔案一起附上）`;
}
