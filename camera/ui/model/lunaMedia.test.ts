import { describe, expect, it } from 'vitest';
import {
  clampTumble,
  connectionState,
  formatCaptureDate,
  formatPlayerTime,
  previewSource,
  selectMedia,
  shortFolder,
  toggleAllVisible,
  visibleMedia,
  type LunaMedia,
} from './lunaMedia.ts';

function media(id: string, kind: string, extra: Partial<LunaMedia> = {}): LunaMedia {
  return { id, cameraPath: `/DCIM/${id}`, name: id, kind, extension: 'mp4', sourceUrl: `http://c/${id}`, previewUrl: null, capturedAt: null, storageId: 's', ...extra };
}

const items = [media('a', 'video'), media('b', 'image'), media('c', 'video'), media('d', 'video')];

describe('selection', () => {
  it('toggles, adds Shift ranges between visible media and never removes with a range', () => {
    let selection = selectMedia({ ids: new Set(), anchor: null }, items, 'a', false);
    selection = selectMedia(selection, items, 'c', true);
    expect([...selection.ids].sort()).toEqual(['a', 'b', 'c']);
    selection = selectMedia(selection, items, 'a', true);
    expect(selection.ids.size).toBe(3);
    selection = selectMedia(selection, items, 'b', false);
    expect([...selection.ids].sort()).toEqual(['a', 'c']);
  });

  it('adds only the clicked medium when the anchor is hidden by the filter', () => {
    const videos = visibleMedia(items, 'video');
    const selection = selectMedia({ ids: new Set(['b']), anchor: 'b' }, videos, 'd', true);
    expect([...selection.ids].sort()).toEqual(['b', 'd']);
    expect(selection.anchor).toBe('d');
  });

  it('select-all of a filter keeps media hidden by it, and clears only the visible ones', () => {
    const videos = visibleMedia(items, 'video');
    const all = toggleAllVisible(videos, new Set(['b']));
    expect([...all].sort()).toEqual(['a', 'b', 'c', 'd']);
    expect([...toggleAllVisible(videos, all)]).toEqual(['b']);
  });
});

describe('texts', () => {
  it.each([
    ['', '尚未設定'],
    ['/a/b/c/', '/a/b/c'],
    ['/Users/me/Movies/luna/import', '…/Movies/luna/import'],
  ])('short folder of %j is %j', (folder, want) => expect(shortFolder(folder)).toBe(want));

  it.each([
    [3725, '62:05'],
    [6000, '100:00'],
    [-1, '00:00'],
    [Number.NaN, '00:00'],
    [59.9, '00:59'],
  ])('player time of %d is %s', (seconds, want) => expect(formatPlayerTime(seconds)).toBe(want));

  it('writes capture dates in zh-TW and unreadable ones as unknown', () => {
    expect(formatCaptureDate('not a date')).toBe('日期不明');
    expect(formatCaptureDate(null)).toBe('日期不明');
    const shown = formatCaptureDate('2024-01-31T15:30:45');
    expect(shown).toContain('2024');
    expect(shown).toContain('15:30');
  });

  it('reads the connection state from the status', () => {
    const status = { host: 'h', httpAvailable: true, controlAvailable: false, connected: false, message: '' };
    expect(connectionState(false, status)).toBe('partial');
    expect(connectionState(true, status)).toBe('checking');
    expect(connectionState(false, null)).toBe('idle');
    expect(connectionState(false, { ...status, httpAvailable: false })).toBe('error');
  });
});

describe('previews and the tumble view', () => {
  it('takes the LRV for camera videos, the file for photos and the local preview for disk media', () => {
    expect(previewSource(media('v', 'video'))).toBeNull();
    expect(previewSource(media('v', 'video', { previewUrl: 'http://c/v.LRV' }))).toBe('http://c/v.LRV');
    expect(previewSource(media('p', 'image'))).toBe('http://c/p');
    expect(previewSource(media('u', 'video', { sourceKind: 'usb', localPath: '/m/u.mp4', localPreviewPath: '' }))).toBe('/m/u.mp4');
  });

  it('holds zoom within 100–400 % and the offset within what the zoom allows', () => {
    expect(clampTumble({ x: 500, y: -500, scale: 9 }, 100, 50)).toEqual({ x: 150, y: -75, scale: 4 });
    expect(clampTumble({ x: 40, y: 10, scale: 0.5 }, 100, 50)).toEqual({ x: 0, y: 0, scale: 1 });
  });
});
