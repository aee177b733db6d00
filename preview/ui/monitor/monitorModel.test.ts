import { describe, expect, it } from 'vitest';
import {
  dragInHandle,
  dragOutHandle,
  fillDragLeavesForTimeline,
  fitPercent,
  isClick,
  markSourceIn,
  markSourceOut,
  nativePlayheadFollow,
  normalizeZoom,
  playbackCommandFor,
  playbackErrorText,
  PlaybackRequestTracker,
  playStartFrame,
  rangeDragReadout,
  rateReadout,
  slideRange,
  steppedFrame,
  transportButtonsFor,
  TransportPressGate,
  viewerDragLeavesForTimeline,
} from './monitorModel';

describe('transport press', () => {
  it.each([
    {
      name: 'pointer-down then its click 100 ms later acts once',
      events: [
        ['down', 0, 0],
        ['click', 100],
      ],
      acts: 1,
    },
    {
      name: 'click 699 ms after the pointer-down is the same press',
      events: [
        ['down', 0, 0],
        ['click', 699],
      ],
      acts: 1,
    },
    {
      name: 'click 701 ms after the pointer-down acts again',
      events: [
        ['down', 0, 0],
        ['click', 701],
      ],
      acts: 2,
    },
    { name: 'a keyboard click with no pointer-down acts', events: [['click', 50]], acts: 1 },
    {
      name: 'two quick presses act twice',
      events: [
        ['down', 0, 0],
        ['click', 80],
        ['down', 200, 0],
        ['click', 280],
      ],
      acts: 2,
    },
    { name: 'the right button does nothing, its click does not act either', events: [['down', 0, 2]], acts: 0 },
  ] as const)('$name', ({ events, acts }) => {
    const gate = new TransportPressGate();
    let count = 0;
    for (const [kind, at, button] of events) {
      if (kind === 'down' ? gate.pointerDown(at, button ?? 0) : gate.click(at)) count += 1;
    }
    expect(count).toBe(acts);
  });
});

describe('playback start, steps and marks', () => {
  it.each([
    [0, 90, 0],
    [45, 90, 45],
    [89, 90, 89],
    [90, 90, 0], // from the last frame position (the end) it starts again at 0
    [120, 90, 0],
    [10, 0, null], // nothing to play
  ])('play from %i of %i starts at %s', (current, duration, start) => {
    expect(playStartFrame(current, duration)).toBe(start);
  });

  it.each([
    [10, -15, 90, 0],
    [10, -1, 90, 9],
    [80, 15, 90, 90],
    [89, 1, 90, 90],
    [90, 1, 90, 90],
    [0, -1, 90, 0],
  ])('step from %i by %i in %i lands on %i', (current, delta, duration, want) => {
    expect(steppedFrame(current, delta, duration)).toBe(want);
  });

  it.each([
    { name: 'In at the current frame', current: 20, out: 60, want: 20 },
    { name: 'In at Out is kept one before Out', current: 60, out: 60, want: 59 },
    { name: 'In past Out is kept one before Out', current: 80, out: 60, want: 59 },
    { name: 'In never below 0', current: 0, out: 1, want: 0 },
  ])('Mark In: $name', ({ current, out, want }) => {
    expect(markSourceIn(current, out)).toBe(want);
  });

  it.each([
    { name: 'Out at the current frame', current: 40, inFrame: 10, length: 90, want: 40 },
    { name: 'Out at In is kept one after In', current: 10, inFrame: 10, length: 90, want: 11 },
    { name: 'Out before In is kept one after In', current: 3, inFrame: 10, length: 90, want: 11 },
    { name: 'Out past the asset is its length', current: 200, inFrame: 10, length: 90, want: 90 },
  ])('Mark Out: $name', ({ current, inFrame, length, want }) => {
    expect(markSourceOut(current, inFrame, length)).toBe(want);
  });

  it('shows the buttons of each mode in bar order', () => {
    expect(transportButtonsFor('timeline').map((b) => b.action)).toEqual([
      'jump-start',
      'step-back-15',
      'step-back-1',
      'play-toggle',
      'step-forward-1',
      'step-forward-15',
      'jump-end',
    ]);
    expect(transportButtonsFor('source').map((b) => b.action)).toEqual([
      'source-in',
      'step-back-1',
      'play-toggle',
      'step-forward-1',
      'source-out',
      'source-drag',
      'source-end',
    ]);
  });
});

describe('playback requests', () => {
  it('hands each id out once, and not the one found on mount', () => {
    const found = { id: 3, action: 'play' as const };
    const tracker = new PlaybackRequestTracker(found);
    expect(tracker.take(found)).toBeUndefined();
    const next = { id: 4, action: 'pause' as const };
    expect(tracker.take(next)).toBe(next);
    expect(tracker.take(next)).toBeUndefined();
    expect(tracker.take({ ...next })).toBeUndefined();
    expect(tracker.take(undefined)).toBeUndefined();
    expect(tracker.take({ id: 5, action: 'toggle' })).toMatchObject({ id: 5 });
  });

  it.each([
    { request: { id: 1, action: 'play', playbackRate: 2 }, playing: false, want: { kind: 'play', rate: 2 } },
    { request: { id: 1, action: 'play' }, playing: false, want: { kind: 'play', rate: 1 } },
    { request: { id: 1, action: 'play', playbackRate: 0 }, playing: false, want: { kind: 'play', rate: 1 } },
    { request: { id: 1, action: 'reverse', playbackRate: 3 }, playing: false, want: { kind: 'play', rate: -3 } },
    { request: { id: 1, action: 'toggle' }, playing: true, want: { kind: 'pause' } },
    { request: { id: 1, action: 'toggle', playbackRate: 4 }, playing: false, want: { kind: 'play', rate: 1 } },
    { request: { id: 1, action: 'pause' }, playing: true, want: { kind: 'pause' } },
    { request: { id: 1, action: 'step', frameDelta: -5 }, playing: true, want: { kind: 'step', delta: -5 } },
    { request: { id: 1, action: 'step', frameDelta: 0 }, playing: false, want: { kind: 'step', delta: 1 } },
  ] as const)('$request.action (playing: $playing)', ({ request, playing, want }) => {
    expect(playbackCommandFor(request, playing)).toEqual(want);
  });
});

describe('readouts', () => {
  it('labels the rate and failures', () => {
    expect([rateReadout(0), rateReadout(1), rateReadout(-2), rateReadout(0.5)]).toEqual(['1x', '1x', '-2x', '0.5x']);
    expect(playbackErrorText({ name: 'NotSupportedError', message: 'no codec' })).toBe('NotSupportedError: no codec');
    expect(playbackErrorText(new Error('boom'))).toBe('boom');
    expect(playbackErrorText({})).toBe('媒體播放失敗。');
  });
});

describe('viewer', () => {
  it('fits the canvas and keeps zoom settings in range', () => {
    expect(fitPercent(960, 540, 1920, 1080)).toBe(50);
    expect(fitPercent(960, 270, 1920, 1080)).toBe(25);
    expect([normalizeZoom('fit'), normalizeZoom(undefined), normalizeZoom(150.4), normalizeZoom(1000), normalizeZoom(2), normalizeZoom('x', 75)]).toEqual([
      null,
      null,
      150,
      400,
      10,
      75,
    ]);
  });

  it.each([
    { name: 'paused, the frame the player shows does nothing', frame: 40, pushed: 40, recent: false, playing: false, want: 'none' },
    { name: 'paused, a one-frame step is sought', frame: 41, pushed: 40, recent: false, playing: false, want: 'seek' },
    { name: 'paused, a frame passed 2 s ago is sought', frame: 10, pushed: 40, recent: true, playing: false, want: 'seek' },
    { name: 'paused, another frame is sought', frame: 10, pushed: 40, recent: false, playing: false, want: 'seek' },
    { name: 'playing, the clock echo does nothing', frame: 40, pushed: 40, recent: true, playing: true, want: 'none' },
    { name: 'playing, a frame pushed 2 s ago does nothing', frame: 10, pushed: 40, recent: true, playing: true, want: 'none' },
    { name: 'playing, 2 frames off does not restart', frame: 42, pushed: 39, recent: false, playing: true, want: 'none' },
    { name: 'playing, 16 frames off restarts there', frame: 56, pushed: 40, recent: false, playing: true, want: 'restart' },
  ])('native player follow: $name', ({ frame, pushed, recent, playing, want }) => {
    expect(nativePlayheadFollow({ frame, pushedFrame: pushed, recentlyPushed: recent, playing, fps: 30 })).toBe(want);
  });
});

describe('source range gestures', () => {
  it.each([
    { name: '20 px down and 5 sideways starts a drag', dx: 5, dy: 20, want: true },
    { name: '10 px down does not', dx: 0, dy: 10, want: false },
    { name: '13 px down, 20 sideways slides instead', dx: 20, dy: 13, want: false },
    { name: '37 px down, 50 sideways is a drag', dx: 50, dy: 37, want: true },
    { name: 'upwards never', dx: 0, dy: -40, want: false },
  ])('range fill: $name', ({ dx, dy, want }) => {
    expect(fillDragLeavesForTimeline(dx, dy)).toBe(want);
  });

  it.each([
    { dx: 10, dy: 41, below: false, want: true },
    { dx: 100, dy: 41, below: false, want: false },
    { dx: 100, dy: 5, below: true, want: true },
    { dx: 0, dy: 30, below: false, want: false },
  ])('viewer drag ($dx, $dy, below $below): $want', ({ dx, dy, below, want }) => {
    expect(viewerDragLeavesForTimeline(dx, dy, below)).toBe(want);
  });

  it('moves handles and the range inside the asset', () => {
    const range = { inFrame: 10, outFrame: 40 };
    expect(dragInHandle(range, 50)).toEqual({ inFrame: 39, outFrame: 40 });
    expect(dragInHandle(range, -5)).toEqual({ inFrame: 0, outFrame: 40 });
    expect(dragOutHandle(range, 5, 90)).toEqual({ inFrame: 10, outFrame: 11 });
    expect(dragOutHandle(range, 500, 90)).toEqual({ inFrame: 10, outFrame: 90 });
    expect(slideRange(range, 100, 90)).toEqual({ inFrame: 60, outFrame: 90 });
    expect(slideRange(range, -100, 90)).toEqual({ inFrame: 0, outFrame: 30 });
    expect(isClick(2, 2)).toBe(true);
    expect(isClick(3, 0)).toBe(false);
    expect(rangeDragReadout({ inFrame: 30, outFrame: 75 }, 30, (f) => `f${f}`)).toBe('f30 → f75　(1.50 秒)');
  });
});
