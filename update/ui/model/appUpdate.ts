// The page's side of updating, as pure rules: the update settings, the release feed as the backend
// answers it, the page's loose version order, size texts, roll-back candidates and the messages of
// an install. The components read and write storage and call the commands.
import { isRecord } from '../../../project/ui/model/records.ts';

/** Browser storage key of the two update settings. */
export const UPDATE_SETTINGS_KEY = 'korvel-editor:app-update';

export interface UpdateSettings {
  readonly autoCheck: boolean;
  readonly skippedVersion: string | null;
}

export const DEFAULT_UPDATE_SETTINGS: UpdateSettings = { autoCheck: true, skippedVersion: null };

/** One release as the feed delivers it; the record goes back to the install unchanged. */
export interface AppRelease {
  readonly version: string;
  readonly bytes: number;
  readonly notes?: string | null;
  readonly requirements?: string | null;
  readonly channel?: string | null;
  readonly [key: string]: unknown;
}

export interface AppUpdateFeed {
  readonly currentVersion: string;
  readonly origin: string;
  readonly devFeed: boolean;
  readonly latest: AppRelease | null;
  readonly history: readonly AppRelease[];
  readonly error: string | null;
}

/** Each key on its own: a missing or wrongly typed value gives that key's default. */
export function readUpdateSettings(stored: unknown): UpdateSettings {
  if (!isRecord(stored)) return DEFAULT_UPDATE_SETTINGS;
  return {
    autoCheck: typeof stored.autoCheck === 'boolean' ? stored.autoCheck : DEFAULT_UPDATE_SETTINGS.autoCheck,
    skippedVersion: typeof stored.skippedVersion === 'string' ? stored.skippedVersion : null,
  };
}

function readRelease(value: unknown): AppRelease | null {
  if (!isRecord(value) || typeof value.version !== 'string') return null;
  return value as AppRelease;
}

/** The feed answer as the page uses it; a release without a version text is left out. */
export function readUpdateFeed(value: unknown): AppUpdateFeed {
  const feed = isRecord(value) ? value : {};
  return {
    currentVersion: typeof feed.currentVersion === 'string' ? feed.currentVersion : '',
    origin: typeof feed.origin === 'string' ? feed.origin : '',
    devFeed: feed.devFeed === true,
    latest: readRelease(feed.latest),
    history: Array.isArray(feed.history) ? feed.history.map(readRelease).filter((release): release is AppRelease => release !== null) : [],
    error: typeof feed.error === 'string' ? feed.error : null,
  };
}

// One piece of a version read from its start: white space and a sign allowed, digits until the
// first other character; no digits count 0.
function versionPiece(piece: string): number {
  const match = /^\s*([+-]?\d+)/.exec(piece);
  return match ? Number.parseInt(match[1], 10) : 0;
}

/**
 * The page's version order: both texts split at ".", each piece read loosely as a number, the
 * shorter padded with zeros; negative when a comes first.
 */
export function comparePageVersions(a: string, b: string): number {
  const left = a.split('.').map(versionPiece);
  const right = b.split('.').map(versionPiece);
  const length = Math.max(left.length, right.length);
  for (let index = 0; index < length; index += 1) {
    const difference = (left[index] ?? 0) - (right[index] ?? 0);
    if (difference !== 0) return Math.sign(difference);
  }
  return 0;
}

const MIB = 1024 * 1024;
const GIB = 1024 * MIB;

/** "1.5 GB" from 1 GiB up, otherwise MiB with one decimal and at least "0.1 MB". */
export function updateSizeText(bytes: number): string {
  if (bytes >= GIB) return `${(bytes / GIB).toFixed(1)} GB`;
  return `${Math.max(0.1, bytes / MIB).toFixed(1)} MB`;
}

/** The latest release when the page's order puts it after the running version. */
export function newerRelease(feed: AppUpdateFeed | null): AppRelease | null {
  if (!feed?.latest) return null;
  return comparePageVersions(feed.latest.version, feed.currentVersion) > 0 ? feed.latest : null;
}

/** Whether the automatic check shows the notice bar: a newer latest release that was not skipped. */
export function noticeWanted(feed: AppUpdateFeed, skippedVersion: string | null): boolean {
  const release = newerRelease(feed);
  return release !== null && release.version !== skippedVersion;
}

/** Older releases of the history, newest first, at most five. */
export function rollbackCandidates(feed: AppUpdateFeed | null): AppRelease[] {
  if (!feed) return [];
  return feed.history
    .filter((release) => comparePageVersions(release.version, feed.currentVersion) < 0)
    .sort((a, b) => comparePageVersions(b.version, a.version))
    .slice(0, 5);
}

/** Notes of a roll-back row: the first 60 characters, "…" when there were more. */
export function shortNotes(notes: string | null | undefined): string {
  const characters = [...(notes ?? '')];
  return characters.length > 60 ? `${characters.slice(0, 60).join('')}…` : characters.join('');
}

/** Why an install stopped before it began because the project could not be saved. */
export function saveFailureMessage(reason: string): string {
  const trimmed = reason.trim();
  return `專案存檔失敗${trimmed ? `（${trimmed}）` : ''}，所以沒有更新，柯維迅裁也不會關掉。請先按 Ctrl+Shift+S 另存新檔，或確認磁碟空間後再按一次更新。`;
}

export function downloadingMessage(release: AppRelease): string {
  return `正在下載並驗證 v${release.version}（${updateSizeText(release.bytes)}）……完成後會自動重新打開。`;
}
