import { describe, expect, it } from 'vitest';
import { addStopAt, addStopInWidestGap, barPosition, moveStop, placedStops, recolorStop, removeStop, setStopPosition, writeStops } from './gradientStops.ts';

const stops = (...entries: [string, number][]) => entries.map(([color, position]) => ({ color, position }));
const eight = stops(['#000000', 0], ['#111111', 10], ['#222222', 20], ['#333333', 30], ['#444444', 40], ['#555555', 50], ['#666666', 60], ['#777777', 100]);

describe('gradient stops', () => {
  it('places colours at valid stops, else spreads them evenly, sorted', () => {
    expect(placedStops(['#a', '#b', '#c'], [100, 0, 50])).toEqual(stops(['#b', 0], ['#c', 50], ['#a', 100]));
    expect(placedStops(['#a', '#b', '#c'], [0, 50])).toEqual(stops(['#a', 0], ['#b', 50], ['#c', 100]));
  });

  it('adds "＋" in the middle of the widest gap', () => {
    expect(addStopInWidestGap(stops(['#ff0000', 0], ['#0000ff', 100]))).toEqual({
      change: { colors: ['#ff0000', '#ff0000', '#0000ff'], stops: [0, 50, 100], enabled: true },
      selected: 1,
    });
    expect(addStopInWidestGap(stops(['#a', 0], ['#b', 20], ['#c', 100]))?.change.stops).toEqual([0, 20, 60, 100]);
  });

  it.each([
    ['after the second stop', 70, '#bbbbbb', 2],
    ['before the first stop', 5, '#aaaaaa', 0],
    ['right on a stop', 40, '#bbbbbb', 2],
  ])('adds a stop pressed %s with the colour of the last stop at or before it', (_name, position, color, selected) => {
    const edit = addStopAt(stops(['#aaaaaa', 10], ['#bbbbbb', 40], ['#cccccc', 90]), position);
    expect(edit?.change.colors[selected]).toBe(color);
    expect(edit?.change.stops[selected]).toBe(position);
    expect(edit?.selected).toBe(selected);
  });

  it('adds a white stop to no stops, and none to 8 stops', () => {
    expect(addStopAt([], 30)?.change).toEqual({ colors: ['#FFFFFF'], stops: [30], enabled: true });
    expect(addStopAt(eight, 80)).toBeUndefined();
    expect(addStopInWidestGap(eight)).toBeUndefined();
  });

  it('removes the selected stop and selects the one before, but keeps 2 stops', () => {
    const three = stops(['#a', 0], ['#b', 50], ['#c', 100]);
    expect(removeStop(three, 1)).toEqual({ change: { colors: ['#a', '#c'], stops: [0, 100], enabled: true }, selected: 0 });
    expect(removeStop(three, 0)?.selected).toBe(0);
    expect(removeStop(three.slice(0, 2), 0)).toBeUndefined();
  });

  it('re-sorts a moved stop and follows it; ties keep list order', () => {
    const three = stops(['#a', 0], ['#b', 50], ['#c', 100]);
    expect(moveStop(three, 0, 75.4)).toEqual({ change: { colors: ['#b', '#a', '#c'], stops: [50, 75, 100], enabled: true }, selected: 1 });
    expect(moveStop(three, 2, 50)).toEqual({ change: { colors: ['#a', '#b', '#c'], stops: [0, 50, 50], enabled: true }, selected: 2 });
    expect(moveStop(three, 0, 50).selected).toBe(0);
  });

  it('writes positions rounded to one decimal within 0..100, at most 8', () => {
    expect(setStopPosition(stops(['#a', 0], ['#b', 100]), 0, 33.333).change.stops).toEqual([33.3, 100]);
    expect(setStopPosition(stops(['#a', 0], ['#b', 100]), 1, 140).change.stops).toEqual([0, 100]);
    expect(writeStops([...eight, { color: '#888888', position: 5 }], 0).change.colors).toHaveLength(8);
    expect(recolorStop(stops(['#a', 0], ['#b', 100]), 1, '#123456').change.colors).toEqual(['#a', '#123456']);
  });

  it.each([
    [150, 100, 200, 25],
    [99, 100, 200, 0],
    [400, 100, 200, 100],
    [133.4, 100, 200, 17],
    [10, 0, 0, 0],
  ])('a press at x %s on a bar at %s, %s wide, is at %s %%', (x, left, width, want) => {
    expect(barPosition(x, left, width)).toBe(want);
  });
});
