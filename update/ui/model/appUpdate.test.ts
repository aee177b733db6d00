import { describe, expect, it } from 'vitest';
import {
  comparePageVersions,
  noticeWanted,
  readUpdateFeed,
  readUpdateSettings,
  rollbackCandidates,
  saveFailureMessage,
  shortNotes,
  updateSizeText,
  type AppRelease,
} from './appUpdate.ts';

const release = (version: string, extra: Partial<AppRelease> = {}): AppRelease => ({
  product: 'korvel.brisktrim',
  version,
  url: `/download/brisktrim/${version}.zip`,
  bytes: 1000,
  sha256: 'a'.repeat(64),
  ...extra,
});

describe('the page version order', () => {
  it.each([
    ['1.10', '1.9', 1],
    ['1.2', '1.2.0', 0],
    ['0.3.630', '0.3.700', -1],
    [' 2.x', '2', 0],
    ['1.-1', '1.0', -1],
    ['v3', '0', 0],
    ['1.2beta', '1.2', 0],
    ['', '0.0.1', -1],
  ])('%j against %j gives %i', (a, b, want) => {
    expect(comparePageVersions(a, b)).toBe(want);
  });
});

describe('size texts', () => {
  it.each([
    [1_610_612_736, '1.5 GB'],
    [1_073_741_824, '1.0 GB'],
    [1_073_741_823, '1024.0 MB'],
    [10_000, '0.1 MB'],
    [0, '0.1 MB'],
    [52_428_800, '50.0 MB'],
  ])('%i bytes read %s', (bytes, want) => {
    expect(updateSizeText(bytes)).toBe(want);
  });
});

describe('roll-back candidates', () => {
  it('are the five newest releases older than the running one, newest first', () => {
    const feed = readUpdateFeed({
      currentVersion: '0.3.630',
      history: ['0.3.600', '0.3.610', '0.3.620', '0.3.500', '0.3.400', '0.3.300', '0.3.700', '0.3.630'].map((version) => release(version)),
    });
    expect(rollbackCandidates(feed).map((entry) => entry.version)).toEqual(['0.3.620', '0.3.610', '0.3.600', '0.3.500', '0.3.400']);
    expect(rollbackCandidates(null)).toEqual([]);
  });

  it('cut notes to 60 characters with a "…"', () => {
    expect(shortNotes('修'.repeat(60))).toBe('修'.repeat(60));
    expect(shortNotes('修'.repeat(61))).toBe(`${'修'.repeat(60)}…`);
    expect(shortNotes(null)).toBe('');
  });
});

describe('the notice bar', () => {
  const feed = (latest: string | null) => readUpdateFeed({ currentVersion: '0.3.630', latest: latest ? release(latest) : null, history: [] });

  it.each([
    ['a newer release', '0.3.700', null, true],
    ['a skipped newer release', '0.3.700', '0.3.700', false],
    ['a newer release than the skipped one', '0.3.800', '0.3.700', true],
    ['the running release', '0.3.630', null, false],
    ['an older release', '0.3.600', null, false],
    ['no release', null, null, false],
  ])('%s shows the bar: %s', (_name, latest, skipped, want) => {
    expect(noticeWanted(feed(latest), skipped)).toBe(want);
  });
});

describe('stored settings and feeds', () => {
  it.each([
    [undefined, { autoCheck: true, skippedVersion: null }],
    ['text', { autoCheck: true, skippedVersion: null }],
    [
      { autoCheck: 'no', skippedVersion: 7 },
      { autoCheck: true, skippedVersion: null },
    ],
    [{ autoCheck: false }, { autoCheck: false, skippedVersion: null }],
    [
      { autoCheck: true, skippedVersion: '0.3.700' },
      { autoCheck: true, skippedVersion: '0.3.700' },
    ],
  ])('%j reads as %j', (stored, want) => {
    expect(readUpdateSettings(stored)).toEqual(want);
  });

  it('keeps a release record as delivered and drops history entries without a version', () => {
    const latest = release('0.3.700', { notes: '修正', publishedAt: null });
    const feed = readUpdateFeed({ currentVersion: '0.3.630', origin: 'http://127.0.0.1:9', devFeed: true, latest, history: [latest, { bytes: 3 }, 'x'], error: null });
    expect(feed.latest).toBe(latest);
    expect(feed.history).toEqual([latest]);
    expect(feed.devFeed).toBe(true);
  });
});

describe('the save failure message', () => {
  it('names the reason when there is one', () => {
    expect(saveFailureMessage(' 磁碟已滿 ')).toBe(
      '專案存檔失敗（磁碟已滿），所以沒有更新，柯維迅裁也不會關掉。請先按 Ctrl+Shift+S 另存新檔，或確認磁碟空間後再按一次更新。',
    );
    expect(saveFailureMessage('  ')).toBe('專案存檔失敗，所以沒有更新，柯維迅裁也不會關掉。請先按 Ctrl+Shift+S 另存新檔，或確認磁碟空間後再按一次更新。');
  });
});
