// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { mount } from '../../../app/ui/root/testing/mount';
import type { TextMattePathPoint } from '../../../project/ui/model/text/mediaFill.ts';
import { PenMatteEditor, type PenMatteSource } from './PenMatteEditor.tsx';
import { addPenPoint, closesPath, movePenHandle, nextPenPointId, togglePenTangents } from './penMatteEdit.ts';

afterEach(() => {
  document.body.innerHTML = '';
  vi.restoreAllMocks();
});

const point = (id: string, x: number, y: number): TextMattePathPoint => ({ id, xPercent: x, yPercent: y });
const three = [point('pen_1', 10, 10), point('pen_2', 90, 10), point('pen_3', 50, 90)];

describe('pen path edits', () => {
  it('names a new point by the first free id and keeps it inside the box', () => {
    expect(nextPenPointId([point('pen_2', 0, 0), point('pen_3', 0, 0)])).toBe('pen_4');
    expect(nextPenPointId([point('pen_1', 0, 0), point('pen_3', 0, 0)])).toBe('pen_4');
    expect(addPenPoint([point('pen_1', 0, 0)], 120, -5).at(-1)).toEqual(point('pen_2', 100, 0));
  });

  it('sets a handle to the pointer, and a double click toggles symmetric handles of 8', () => {
    expect(movePenHandle(three, 'pen_2', 'out', 95, 20)[1].outTangent).toEqual({ xPercent: 5, yPercent: 10 });
    const curved = togglePenTangents(three, 'pen_1');
    expect(curved[0]).toMatchObject({ inTangent: { xPercent: -8, yPercent: 0 }, outTangent: { xPercent: 8, yPercent: 0 } });
    expect(togglePenTangents(curved, 'pen_1')[0]).toEqual(three[0]);
  });

  it.each([
    ['the first point of an open path of three', three, false, 'pen_1', false, true],
    ['after a move', three, false, 'pen_1', true, false],
    ['another point', three, false, 'pen_2', false, false],
    ['a path of two', three.slice(0, 2), false, 'pen_1', false, false],
    ['a closed path', three, true, 'pen_1', false, false],
  ])('releasing on %s closes it: %s', (_name, points, closed, id, moved, closes) => {
    expect(closesPath(points, closed, id, moved)).toBe(closes);
  });
});

describe('the pen editor', () => {
  const editor = async (source: PenMatteSource) => {
    const changes: PenMatteSource[] = [];
    vi.spyOn(SVGElement.prototype, 'getBoundingClientRect').mockReturnValue({ left: 0, top: 0, width: 200, height: 100 } as DOMRect);
    const mounted = await mount(<PenMatteEditor source={source} onChange={(next) => changes.push(next)} />);
    const svg = mounted.container.querySelector('svg.pen-matte-editor-overlay')!;
    const fire = (target: Element, type: string, x: number, y: number) =>
      target.dispatchEvent(new PointerEvent(type, { bubbles: true, button: 0, clientX: x, clientY: y, pointerId: 1 }));
    return { svg, changes, fire };
  };

  it('adds a point where the open path is pressed, and closes it on a release over its first point', async () => {
    const { svg, changes, fire } = await editor({ points: three, closed: false });
    expect(svg.getAttribute('aria-label')).toBe('正在繪製鋼筆遮罩，已有 3 個節點');
    fire(svg, 'pointerdown', 100, 25);
    expect(changes.at(-1)).toEqual({ points: [...three, point('pen_4', 50, 25)], closed: false });
    const first = svg.querySelector('[aria-label="遮罩節點 1"]')!;
    fire(first, 'pointerdown', 20, 10);
    fire(svg, 'pointerup', 20, 10);
    expect(changes.at(-1)).toEqual({ points: three, closed: true });
  });

  it('moves a dragged point in percent of the box and leaves a closed path closed', async () => {
    const { svg, changes, fire } = await editor({ points: three, closed: true });
    expect(svg.getAttribute('aria-label')).toBe('鋼筆遮罩，共 3 個節點');
    fire(svg.querySelector('[aria-label="遮罩節點 2"]')!, 'pointerdown', 180, 10);
    fire(svg, 'pointermove', 160, 30);
    expect(changes.at(-1)?.points[1]).toEqual(point('pen_2', 80, 30));
    // The release keeps the last move also when it comes before the page has drawn that move.
    fire(svg, 'pointerup', 160, 30);
    expect(changes.at(-1)).toEqual({ points: [three[0], point('pen_2', 80, 30), three[2]], closed: true });
    // A press on the background of a closed path adds nothing.
    const before = changes.length;
    fire(svg, 'pointerdown', 100, 50);
    expect(changes.length).toBe(before);
  });
});
