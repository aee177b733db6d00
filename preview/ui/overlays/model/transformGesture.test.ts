import { describe, expect, it } from 'vitest';
import { DEFAULT_TRANSFORM } from '../../../../project/ui/model/clipTransform.ts';
import { gesturePatch, resizedScale, snappedRotation, type Box, type GestureStart } from './transformGesture.ts';

const canvas = { width: 1920, height: 1080 };
// A 200 × 100 box whose left edge sits at x = 700, well away from every target.
const box: Box = { x: 700, y: 200, width: 200, height: 100, rotation: 0 };
const moveStart: GestureStart = { mode: 'move', pointer: { x: 800, y: 540 }, box, transform: DEFAULT_TRANSFORM };
const third = 1920 * 0.333333;

describe('moving the transform box', () => {
  it.each([
    // name, pointer dx, snap on, shift, the box's final left edge, the snap lines
    ['left edge 13 px from the third snaps onto it', third - 700 + 13, true, false, third, ['vertical@33.3333']],
    ['left edge 13 px short of the third snaps onto it', third - 700 - 13, true, false, third, ['vertical@33.3333']],
    ['left edge 14 px away stays', third - 700 + 14, true, false, third + 14, []],
    ['Shift does not snap', third - 700 + 5, true, true, third + 5, []],
    ['snapping off does not snap', third - 700 + 5, false, false, third + 5, []],
  ])('%s', (_name, dx, snap, shift, left, lines) => {
    const result = gesturePatch(moveStart, { x: 800 + dx, y: 540 }, { canvas, snap, shift });
    const movedLeft = box.x + ((result.patch.xPercent ?? 0) / 100) * canvas.width;
    expect(movedLeft).toBeCloseTo(left, 1);
    expect(result.lines.map((line) => `${line.axis}@${line.percent}`)).toEqual(lines);
  });

  it('snaps the centre onto the canvas centre and the nearer of two candidates wins', () => {
    // Centre y starts at 540 (on the centre line); a 6 px drag down leaves the centre 6 px off 50 %
    // and the bottom edge 10 px off 66.6666 % (720): the nearer, the centre, wins.
    const start: GestureStart = { ...moveStart, box: { ...box, y: 490, height: 100 } };
    const result = gesturePatch(start, { x: 800, y: 546 }, { canvas, snap: true, shift: false });
    expect(result.patch.yPercent).toBeCloseTo(0, 4);
    expect(result.lines).toEqual([{ axis: 'horizontal', percent: 50 }]);
  });
});

describe('resizing the transform box', () => {
  it('scales by the ratio of distances from the centre and measures a near-centre press against 4 px', () => {
    const center = { x: 0, y: 0 };
    expect(resizedScale(1, center, { x: 100, y: 0 }, { x: 150, y: 0 })).toBeCloseTo(1.5);
    // A press 2 px from the centre: 12 px out is three times 4 px, not six times 2 px.
    expect(resizedScale(1, center, { x: 2, y: 0 }, { x: 12, y: 0 })).toBeCloseTo(3);
    expect(resizedScale(1, center, { x: 10, y: 0 }, { x: 0, y: 0 })).toBe(0.01);
    expect(resizedScale(5, center, { x: 10, y: 0 }, { x: 1000, y: 0 })).toBe(20);
  });
});

describe('rotating the transform box', () => {
  it.each([
    [88, false, 90],
    [86, false, 86],
    [22, true, 15],
    [-92.5, false, -90],
    [181, false, 180],
    [270, false, -90],
    [33.333, false, 33.3],
    [-1, false, 0],
  ])('%s° with Shift %s gives %s°', (swept, shift, want) => {
    expect(snappedRotation(swept, shift)).toBe(want);
  });

  it('adds the angle swept around the box centre to the start rotation', () => {
    const start: GestureStart = { mode: 'rotate', pointer: { x: 800, y: 100 }, box, transform: { ...DEFAULT_TRANSFORM, rotation: 10 } };
    // From straight above the centre (800, 250) to straight right of it: a quarter turn clockwise.
    const result = gesturePatch(start, { x: 1000, y: 250 }, { canvas, snap: true, shift: false });
    expect(result.patch.rotation).toBe(100);
  });
});
