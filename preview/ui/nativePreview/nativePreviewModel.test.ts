import { describe, expect, it } from 'vitest';
import {
  coveredBy,
  DEFAULT_NATIVE_BACKGROUND,
  frameKey,
  holedBackground,
  nativeTraceEntries,
  pageBackgroundColour,
  parseCssRgb,
  nextPaintLead,
  pictureFrame,
  stoppedFrame,
  readNativePreviewState,
  RecentPushes,
  summarizePlan,
} from './nativePreviewModel';

// A chain of stand-in elements, innermost first, each with its computed background.
function chain(...backgrounds: string[]): { start: Element; backgroundOf: (element: Element) => string } {
  const nodes = backgrounds.map((background) => ({ background, parentElement: null as unknown }));
  nodes.forEach((node, i) => (node.parentElement = nodes[i + 1] ?? null));
  return { start: nodes[0] as unknown as Element, backgroundOf: (element) => (element as unknown as { background: string }).background };
}

describe('page colour around the picture', () => {
  it.each([
    ['all transparent: the default', ['rgba(0, 0, 0, 0)', 'transparent', 'rgba(10, 20, 30, 0)'], DEFAULT_NATIVE_BACKGROUND],
    ['an ancestor with alpha 0 is skipped', ['rgba(255, 0, 0, 0)', 'rgb(51, 102, 153)'], [0.2, 0.4, 0.6]],
    ['partly transparent counts', ['rgba(255, 255, 255, 0.5)', 'rgb(0, 0, 0)'], [1, 1, 1]],
  ])('%s', (_name, backgrounds, want) => {
    const { start, backgroundOf } = chain(...backgrounds);
    expect(pageBackgroundColour(start, backgroundOf)).toEqual(want);
  });

  it('reads only rgb and rgba forms', () => {
    expect(parseCssRgb('rgb(1, 2, 3)')).toEqual([1, 2, 3, 1]);
    expect(parseCssRgb('rgba(1, 2, 3, 0.25)')).toEqual([1, 2, 3, 0.25]);
    expect(parseCssRgb('rgb(1 2 3 / 50%)')).toEqual([1, 2, 3, 0.5]);
    expect(parseCssRgb('transparent')).toBeNull();
    expect(parseCssRgb('#fff')).toBeNull();
  });
});

describe('player state and clock', () => {
  it('reads an answer defensively', () => {
    expect(readNativePreviewState({ seconds: 1.5, rate: 1, status: 2, control: 2, sound: 'none' })).toEqual({
      seconds: 1.5,
      rate: 1,
      status: 2,
      control: 2,
      sound: 'none',
    });
    expect(readNativePreviewState({ seconds: 1, rate: 1, status: 2, control: 2, shownSeconds: 0.9 }).shownSeconds).toBe(0.9);
    expect(readNativePreviewState({ seconds: 1, shownSeconds: null }).shownSeconds).toBeUndefined();
    expect(readNativePreviewState({ seconds: null, rate: 'x' })).toEqual({ seconds: 0, rate: 0, status: 0, control: 0 });
    expect(readNativePreviewState(null)).toEqual({ seconds: 0, rate: 0, status: 0, control: 0 });
  });

  it.each([
    ['no frame on screen yet: the clock, extrapolated from the answer', { seconds: 2, rate: 1, status: 2, control: 2 }, 0, 60 + 15],
    ['at double rate', { seconds: 2, rate: 2, status: 2, control: 2 }, 0, 60 + 30],
    ['the picture keeps up: the frame on screen moved on', { seconds: 2, rate: 1, status: 2, control: 2, shownSeconds: 1.98 }, 0, 59.4 + 15],
    ['the picture fell behind the clock: the picture', { seconds: 2, rate: 1, status: 2, control: 2, shownSeconds: 1.2 }, 0, 36 + 15],
    ['a frame on screen past the clock: never ahead of the clock', { seconds: 2, rate: 1, status: 2, control: 2, shownSeconds: 2.4 }, 0, 60 + 15],
    ['computed 100 ms ahead for the paint', { seconds: 2, rate: 1, status: 2, control: 2, shownSeconds: 2 }, 100, 60 + 18],
    ['a lead is held to 400 ms', { seconds: 2, rate: 1, status: 2, control: 2, shownSeconds: 2 }, 900, 60 + 27],
    ['waiting to play: no frame', { seconds: 2, rate: 1, status: 2, control: 1, shownSeconds: 2 }, 0, null],
    ['paused: no frame', { seconds: 2, rate: 0, status: 2, control: 0 }, 0, null],
  ])('%s', (_name, state, lead, want) => {
    // 500 ms after the answer, at 30 fps.
    const frame = pictureFrame({ state, at: 1000 }, 1500, 30, lead);
    if (want === null) expect(frame).toBeNull();
    else expect(frame).toBeCloseTo(want);
  });

  it.each([
    ['the first frame starts nothing', 0, null, 1000, 0],
    ['the first gap is taken whole', 0, 1000, 1080, 80],
    ['then a running mean', 80, 1000, 1180, 80 * 0.8 + 180 * 0.2],
    ['a stalled page leaves the mean', 80, 1000, 3000, 80],
    ['two calls in one frame leave it', 80, 1000, 1000, 80],
  ])('paint lead: %s', (_name, lead, last, now, want) => {
    expect(nextPaintLead(lead, last, now)).toBeCloseTo(want);
  });
});

describe('a player that stopped by itself', () => {
  it.each([
    ['paused at its end: the frame it rests on', { seconds: 6, rate: 0, status: 2, control: 0 }, 180],
    ['playing: none', { seconds: 2, rate: 1, status: 2, control: 2 }, null],
    ['waiting to play: none', { seconds: 2, rate: 1, status: 2, control: 1 }, null],
  ])('%s', (_name, state, want) => {
    expect(stoppedFrame({ state, at: 1000 }, 30)).toBe(want);
  });
  it('knows nothing without an answer', () => {
    expect(stoppedFrame(null, 30)).toBeNull();
  });
});

describe('frames the clock pushed', () => {
  it('remembers a frame for 3 s and at most 400 frames', () => {
    const pushes = new RecentPushes();
    pushes.note(10.4, 0);
    expect(pushes.has(10, 2000)).toBe(true);
    expect(pushes.has(10, 4000)).toBe(false);
    for (let i = 0; i < 450; i += 1) pushes.note(100 + i, 5000);
    expect(pushes.size).toBe(400);
    expect(pushes.has(100, 5000)).toBe(false);
    expect(pushes.has(549, 5000)).toBe(true);
  });
});

describe('rectangle key and plan summary', () => {
  it('keys rectangles with one decimal and the visible flag', () => {
    expect(frameKey({ left: 1.04, top: 2, width: 300.26, height: 200 }, null, true)).toBe('1.0,2.0,300.3,200.0,0.0,0.0,0.0,0.0,true');
  });

  it.each([
    ['nothing to play', { mediaKey: 'k', lanes: [{ segments: [] }], audio: [] }, false],
    ['a lane with a segment', { lanes: [{ segments: [{}] }, {}] }, true],
    ['sound only', { audio: [{}] }, true],
    ['not an object', 'x', false],
  ])('%s', (_name, plan, playable) => {
    expect(summarizePlan(plan, 10).playable).toBe(playable);
  });

  it('traces the last 24 characters of the media key', () => {
    expect(summarizePlan({ mediaKey: 'a'.repeat(10) + 'b'.repeat(24), lanes: [{ segments: [{}, {}] }], audio: [{}] }, 99)).toEqual({
      mediaKeyTail: 'b'.repeat(24),
      lanes: 1,
      segments: 2,
      audio: 1,
      textLength: 99,
      playable: true,
    });
  });
});

describe('layers over the picture', () => {
  const picture = { left: 100, top: 100, width: 640, height: 360 };
  it.each([
    { name: 'a dialog over the middle', cover: { left: 300, top: 50, width: 400, height: 300 }, want: true },
    { name: 'a menu touching the corner by a pixel', cover: { left: 739, top: 459, width: 100, height: 100 }, want: true },
    { name: 'a menu beside it', cover: { left: 740, top: 100, width: 100, height: 100 }, want: false },
    { name: 'a list above it', cover: { left: 100, top: 0, width: 640, height: 100 }, want: false },
  ])('$name', ({ cover, want }) => {
    expect(coveredBy(picture, [cover])).toBe(want);
  });
  it('is not covered by nothing', () => expect(coveredBy(picture, [])).toBe(false));
});

describe("the native player's line in a trace sample", () => {
  it.each([
    ['playing', { seconds: 12.34567, rate: 1, status: 2, control: 2 }, { p: false, t: 12.346, r: 2 }],
    ['paused', { seconds: 3, rate: 0, status: 2, control: 0 }, { p: true, t: 3, r: 2 }],
    ['waiting, item failed', { seconds: 0.0004, rate: 1, status: 3, control: 1 }, { p: true, t: 0, r: 3 }],
  ])('%s', (_name, state, expected) => {
    expect(nativeTraceEntries(state)).toEqual([{ k: 'native', ...expected, v: true, s: '', a: true }]);
  });

  it('has no line before the player answered', () => {
    expect(nativeTraceEntries(null)).toEqual([]);
  });
});

describe('an ancestor of the picture keeps its colour around it', () => {
  const fill = 'linear-gradient(rgb(1, 2, 3), rgb(1, 2, 3))';
  it.each([
    ['no hole: the colour everywhere', null, '0px 0px', '100% 100%', fill],
    [
      'a hole inside the box: four bands around it',
      { left: 110, top: 70, width: 640, height: 360 },
      '0px 0px, 0px 380px, 0px 20px, 650px 20px',
      '100% 20px, 100% 100%, 10px 360px, 100% 360px',
      [fill, fill, fill, fill].join(', '),
    ],
    [
      'a hole reaching past the box corner: no negative band',
      { left: 90, top: 40, width: 50, height: 30 },
      '0px 0px, 0px 20px, 0px 0px, 40px 0px',
      '100% 0px, 100% 100%, 0px 30px, 100% 30px',
      [fill, fill, fill, fill].join(', '),
    ],
    ['an empty hole: the colour everywhere', { left: 110, top: 70, width: 0, height: 360 }, '0px 0px', '100% 100%', fill],
  ])('%s', (_name, hole, position, size, image) => {
    const background = holedBackground('rgb(1, 2, 3)', { left: 100, top: 50, width: 900, height: 600 }, hole);
    expect(background['background-position']).toBe(position);
    expect(background['background-size']).toBe(size);
    expect(background['background-image']).toBe(image);
    expect(background['background-repeat']).toBe('no-repeat');
  });
});
