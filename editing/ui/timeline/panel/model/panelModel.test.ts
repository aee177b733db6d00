import { describe, expect, it } from 'vitest';
import { makeClip } from '../../ops/fixtures.ts';
import { createWheelAccumulator, pageScrollTarget, placePopup, scrollBy, scrollbarGeometry, wheelPixels } from './scrolling.ts';
import {
  drawnTrackClips,
  gapOrTrackAt,
  linkActionFor,
  mainVideoTrackId,
  marqueeIsClick,
  rollNudgeFromKey,
  rowGaps,
  selectTrackClips,
  toggleLinkedSelection,
  trackEditPoints,
} from './selection.ts';
import { customisePanelPlacement, readToolbarVisibility, TOOLBAR_VISIBILITY_KEY, writeToolbarVisibility } from './toolbarItems.ts';
import { clampTrackHeight, litMeterSegments, meterReadout, meterSegmentZone, trackKindLabel, trackStateMessage } from './trackHeader.ts';

const linked = [
  makeClip('v', 'v1', 0, 0, 30, { linkGroupId: 'g1' }),
  makeClip('a', 'a1', 0, 0, 30, { linkGroupId: 'g1' }),
  makeClip('w', 'v1', 60, 0, 30),
  makeClip('x', 'v1', 90, 0, 30),
];

describe('selection', () => {
  it('Ctrl-click on a linked pair adds both when one is missing and removes both the second time', () => {
    const once = toggleLinkedSelection(linked, linked[0], ['a'], 'toggle');
    expect(once).toEqual(['v', 'a']);
    expect(toggleLinkedSelection(linked, linked[0], once, 'toggle')).toEqual([]);
    expect(toggleLinkedSelection(linked, linked[0], ['v', 'a', 'w'], 'add')).toEqual(['v', 'a', 'w']);
  });

  it('selects a track’s clips, and adds them to the live selection with Shift', () => {
    expect(selectTrackClips(linked, 'v1', ['a'], false)).toEqual(['v', 'w', 'x']);
    expect(selectTrackClips(linked, 'v1', ['gone', 'a', 'w'], true)).toEqual(['a', 'w', 'v', 'x']);
  });

  it('offers unlink on a linked clip and link only for picture with sound', () => {
    expect(linkActionFor(linked, linked[1], [])).toEqual({ type: 'unlink', clipIds: ['a', 'v'], enabled: true });
    expect(linkActionFor(linked, linked[2], ['w', 'x'])).toEqual({ type: 'link', clipIds: ['w', 'x'], enabled: false });
    const loose = [makeClip('p', 'v1', 0, 0, 10, { linkGroupId: null }), makeClip('q', 'a2', 0, 0, 10, { linkGroupId: null })];
    expect(linkActionFor(loose, loose[0], ['p', 'q']).enabled).toBe(true);
    expect(linkActionFor(loose, loose[0], ['q'])).toEqual({ type: 'link', clipIds: ['p'], enabled: false });
  });

  it.each([
    ['Shift+ArrowLeft at frame 3', { key: 'ArrowLeft', shiftKey: true, frameValue: 3, trackIdValue: 'v1' }, { frame: 3, frameDelta: -10, trackId: 'v1' }],
    ['ArrowRight', { key: 'ArrowRight', frameValue: 7.6, trackIdValue: 'a2' }, { frame: 8, frameDelta: 1, trackId: 'a2' }],
    ['Alt held', { key: 'ArrowLeft', altKey: true, frameValue: 3, trackIdValue: 'v1' }, null],
    ['another key', { key: 'ArrowUp', frameValue: 3, trackIdValue: 'v1' }, null],
    ['unknown track', { key: 'ArrowLeft', frameValue: 3, trackIdValue: 'v9' }, null],
    ['frame not finite', { key: 'ArrowLeft', frameValue: Number.NaN, trackIdValue: 'v1' }, null],
  ])('roll nudge: %s', (_name, input, want) => {
    expect(rollNudgeFromKey(input)).toEqual(want);
  });

  it('finds gaps of the main video row and which track holds it', () => {
    const row = [makeClip('p', 'v1', 0, 0, 30), makeClip('q', 'v1', 60, 0, 30)];
    expect(rowGaps(row)).toEqual([{ startFrame: 30, endFrame: 60 }]);
    expect(rowGaps([makeClip('r', 'v1', 20, 0, 10)])).toEqual([{ startFrame: 0, endFrame: 20 }]);
    expect(mainVideoTrackId([makeClip('t', 'v1', 0, 0, 5, { text: '字' }), makeClip('u', 'v3', 0, 0, 5), makeClip('s', 'v2', 0, 0, 5)])).toBe('v2');
    expect(mainVideoTrackId([])).toBe('v1');
    // After the last clip there is no gap: a right click opens the track menu.
    expect(gapOrTrackAt(row, 'v1', 45)).toEqual({ type: 'gap', selection: { trackId: 'v1', startFrame: 30, endFrame: 60 } });
    expect(gapOrTrackAt(row, 'v1', 200)).toEqual({ type: 'track', trackId: 'v1' });
  });

  it('finds edit points where one clip ends as the next begins', () => {
    expect(trackEditPoints([linked[3], linked[2], linked[0]])).toEqual([{ frame: 90, key: 'w:x', leftClipId: 'w', rightClipId: 'x' }]);
  });

  it('draws clips overlapping the window, and selected clips wherever they are', () => {
    const far = makeClip('far', 'v1', 100_000, 0, 30);
    const clips = [linked[0], far];
    expect(drawnTrackClips(clips, { start: 0, end: 1800 }, new Set()).map((clip) => clip.id)).toEqual(['v']);
    expect(drawnTrackClips(clips, { start: 0, end: 1800 }, new Set(['far'])).map((clip) => clip.id)).toEqual(['v', 'far']);
  });

  it('a marquee under 6 px both ways is a click; 6 × 1 px is a marquee', () => {
    expect(marqueeIsClick({ originClientX: 10, originClientY: 10, currentClientX: 15, currentClientY: 15 })).toBe(true);
    expect(marqueeIsClick({ originClientX: 10, originClientY: 10, currentClientX: 16, currentClientY: 11 })).toBe(false);
  });
});

describe('track headers and meter', () => {
  it('clamps heights to 32..220', () => {
    expect([500, 10, 61.6].map(clampTrackHeight)).toEqual([220, 32, 62]);
  });

  it.each([
    [{ targeted: true }, 'V2 Target 已開啟；來源插入與目標操作會使用這條軌道。'],
    [{ solo: false }, 'V2 Solo 已關閉；同類型軌道恢復正常播放。'],
    [{ locked: true }, 'V2 已鎖定；不能移動、裁切、切開或放入素材。'],
    [{ muted: false }, 'V2 已取消靜音；這條軌道恢復預覽與輸出。'],
    [{ height: undefined }, 'V2 狀態已更新。'],
  ])('state message for %o', (patch, want) => {
    expect(trackStateMessage({ id: 'v2' }, patch)).toBe(want);
  });

  it('labels a track by its kind and its clips', () => {
    const subtitle = new Map([['asset_s', { id: 'asset_s', type: 'subtitle' } as never]]);
    expect(trackKindLabel({ type: 'video' }, [makeClip('s', 'v2', 0, 0, 5)], subtitle)).toBe('字幕');
    expect(trackKindLabel({ type: 'video' }, [], subtitle)).toBe('影片');
    expect(trackKindLabel({ type: 'video' }, [makeClip('s', 'v2', 0, 0, 5), makeClip('m', 'v2', 9, 0, 5)], subtitle)).toBe('影片');
    expect(trackKindLabel({ type: 'audio' }, [], subtitle)).toBe('聲音');
    expect(trackKindLabel({ type: 'text' }, [], subtitle)).toBe('文字');
  });

  it('lights meter segments from the level or 0.78 × peak, with zones and readout', () => {
    expect(litMeterSegments(0.1, 1)).toBe(11);
    expect(litMeterSegments(0.5, 0)).toBe(7);
    expect([14, 12, 11, 9, 8, 1].map(meterSegmentZone)).toEqual(['hot', 'hot', 'warning', 'warning', 'normal', 'normal']);
    expect(meterReadout({ leftLevel: 0, leftPeak: 0.456, rightLevel: 0, rightPeak: 1, clipping: false })).toBe('46/100');
    expect(meterReadout({ leftLevel: 0, leftPeak: 0, rightLevel: 0, rightPeak: 0, clipping: true })).toBe('CLIP');
  });
});

describe('toolbar visibility', () => {
  const memory = (initial: Record<string, string> = {}) => {
    const data = new Map(Object.entries(initial));
    return { getItem: (key: string) => data.get(key) ?? null, setItem: (key: string, value: string) => void data.set(key, value), data };
  };

  it('takes only stored booleans of known items', () => {
    const visibility = readToolbarVisibility(memory({ [TOOLBAR_VISIBILITY_KEY]: '{"ripple": true, "fit": "yes", "foo": false}' }));
    expect(visibility.ripple).toBe(true);
    expect(visibility.fit).toBe(true);
    expect('foo' in visibility).toBe(false);
    expect(readToolbarVisibility(memory({ [TOOLBAR_VISIBILITY_KEY]: '{broken' })).ripple).toBe(false);
    const throwing = {
      getItem: () => {
        throw new Error('denied');
      },
      setItem: () => {
        throw new Error('denied');
      },
    };
    expect(readToolbarVisibility(throwing).razor).toBe(true);
    expect(() => writeToolbarVisibility(throwing, visibility)).not.toThrow();
  });

  it('writes the whole map at once', () => {
    const storage = memory();
    writeToolbarVisibility(storage, { ...readToolbarVisibility(storage), snap: false });
    const stored = JSON.parse(storage.data.get(TOOLBAR_VISIBILITY_KEY) ?? '{}') as Record<string, boolean>;
    expect(Object.keys(stored)).toHaveLength(22);
    expect(stored.snap).toBe(false);
  });

  it('opens the customise panel upwards near the bottom of a short window', () => {
    expect(customisePanelPlacement({ top: 500, bottom: 530, right: 900 }, 1200, 600)).toEqual({ left: 570, maxHeight: 460, bottom: 106 });
    expect(customisePanelPlacement({ top: 40, bottom: 70, right: 200 }, 1200, 800)).toEqual({ left: 8, maxHeight: 460, top: 76 });
  });
});

describe('scroll bars, wheel and popups', () => {
  it.each([
    ['10000 px content in a 1000 px view on a 1000 px track', [0, 10000, 1000, 1000], { visible: true, offset: 0, size: 100, scrollPerPixel: 10 }],
    ['an overflow of 0.5 px shows no bar', [0, 1000.5, 1000, 1000], { visible: false, offset: 0, size: 0, scrollPerPixel: 0 }],
    ['an overflow of 1 px shows one nearly as long as the track', [1, 1001, 1000, 1000], { visible: true, offset: 1, size: 999, scrollPerPixel: 1 }],
    ['a tiny thumb is at least 28 px', [0, 1_000_000, 1000, 500], { visible: true, offset: 0, size: 28, scrollPerPixel: 999000 / 472 }],
  ])('%s', (_name, [position, scrollSize, client, track], want) => {
    expect(scrollbarGeometry(position, scrollSize, client, track)).toEqual(want);
  });

  it('three 0.4 px wheel events give 1 px, on the third', () => {
    const wheel = createWheelAccumulator();
    expect([wheel.take(0.4, 0), wheel.take(0.4, 0), wheel.take(0.4, 0)].map((step) => step.dx)).toEqual([0, 0, 1]);
    expect(wheel.take(-0.6, -2.5)).toEqual({ dx: 0, dy: -2 });
  });

  it('converts wheel modes to pixels; Shift turns a vertical wheel horizontal', () => {
    expect(wheelPixels({ deltaX: 0, deltaY: 3, deltaMode: 1, shiftKey: false }, 800, 300)).toEqual({ dx: 0, dy: 48 });
    expect(wheelPixels({ deltaX: 0, deltaY: 1, deltaMode: 2, shiftKey: false }, 800, 300)).toEqual({ dx: 0, dy: 300 });
    expect(wheelPixels({ deltaX: 0, deltaY: 40, deltaMode: 0, shiftKey: true }, 800, 300)).toEqual({ dx: 40, dy: 0 });
    expect(wheelPixels({ deltaX: 5, deltaY: 40, deltaMode: 0, shiftKey: true }, 800, 300)).toEqual({ dx: 5, dy: 40 });
  });

  it('scrolls inside the overflow and reports whether it moved', () => {
    const element = { scrollLeft: 0, scrollTop: 0, scrollWidth: 2000, scrollHeight: 300, clientWidth: 1000, clientHeight: 300 };
    expect(scrollBy(element, -50, 0)).toBe(false);
    expect(scrollBy(element, 1500.4, 20)).toBe(true);
    expect(element).toMatchObject({ scrollLeft: 1000, scrollTop: 0 });
    expect(pageScrollTarget(500, 1000, 1000, true)).toBe(0);
    expect(pageScrollTarget(0, 1000, 1000, false)).toBe(900);
  });

  it('keeps popups 8 px inside the window and lets a tall one scroll', () => {
    expect(placePopup({ left: 1195, top: 100 }, { width: 200, height: 300 }, { width: 1200, height: 800 })).toEqual({ left: 992, top: 100, maxHeight: 784 });
    expect(placePopup({ left: 2, top: 500 }, { width: 200, height: 2000 }, { width: 1200, height: 800 })).toEqual({ left: 8, top: 8, maxHeight: 784 });
  });
});
