// @vitest-environment happy-dom
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { clampZoom } from './model/geometry';
import { createWheelZoomPreview, WHEEL_REST_MS, type WheelZoomHost } from './wheelZoomPreview';

let container: HTMLElement;
let zoom: number;
let commit: ReturnType<typeof vi.fn<WheelZoomHost['commit']>>;

beforeEach(() => {
  vi.useFakeTimers();
  document.body.innerHTML =
    '<div id="c"><div class="timeline-ruler-scale"></div><div class="track-lane"></div><div class="track-lane"></div><div class="timeline-clip"></div></div>';
  container = document.getElementById('c') as HTMLElement;
  zoom = 96;
  commit = vi.fn((next: number) => {
    zoom = next;
  });
});
afterEach(() => vi.useRealTimers());

function preview() {
  // Pixels per frame follow the zoom at 30 frames a second; the frame under x is x / 10.
  return createWheelZoomPreview(container, { zoom: () => zoom, pixelsPerFrame: (z) => z / 30, frameAt: (x) => x / 10, commit });
}
const transforms = () =>
  [...container.children].map((element) => (element as HTMLElement).style.transform.replace(/[\d.]+/, (n) => String(Number(Number(n).toFixed(6)))));

it('stretches the time layers while the wheel turns and sets the zoom once it rests', () => {
  const wheel = preview();
  wheel.step(1.25, 300, clampZoom);
  wheel.step(1.5 / 1.25, 302, clampZoom);
  expect(commit).not.toHaveBeenCalled();
  expect(transforms()).toEqual(['scaleX(1.5)', 'scaleX(1.5)', 'scaleX(1.5)', '']);
  vi.advanceTimersByTime(WHEEL_REST_MS - 1);
  expect(commit).not.toHaveBeenCalled();
  vi.advanceTimersByTime(1);
  expect(commit).toHaveBeenCalledTimes(1);
  expect(commit).toHaveBeenCalledWith(144, 30);
  expect(transforms()).toEqual(['', '', '', '']);
});

it('sets the zoom at once when the pointer moves away or the stretch passes its limit', () => {
  const wheel = preview();
  wheel.step(1.5, 300, clampZoom);
  // The pointer moved: the first burst is set, and a new one starts from it around the new place,
  // where a step past the limit is set at once.
  wheel.step(0.2, 400, clampZoom);
  expect(commit).toHaveBeenCalledTimes(2);
  expect(commit.mock.calls[0]).toEqual([144, 30]);
  expect(commit.mock.calls[1][0]).toBeCloseTo(28.8, 6);
  expect(commit.mock.calls[1][1]).toBe(40);
  expect(transforms()).toEqual(['', '', '', '']);
});

it('keeps the first burst when the pointer moves mid-burst before the host has drawn it', () => {
  // The host sets its zoom on its next drawing, not while the wheel event runs.
  commit.mockImplementation(() => undefined);
  const wheel = preview();
  wheel.step(1.5, 300, clampZoom);
  wheel.step(1.2, 400, clampZoom);
  vi.advanceTimersByTime(WHEEL_REST_MS);
  expect(commit.mock.calls.map(([next]) => Number(next.toFixed(6)))).toEqual([144, 172.8]);
  // The second burst stretches what is drawn (zoom 96) to its zoom.
  expect(commit.mock.calls[1][1]).toBe(40);
});

it('does nothing at the zoom limit and leaves nothing stretched when disposed', () => {
  zoom = 240;
  const wheel = preview();
  wheel.step(1.5, 300, clampZoom);
  vi.advanceTimersByTime(WHEEL_REST_MS * 2);
  expect(commit).toHaveBeenCalledTimes(0);
  zoom = 96;
  const other = preview();
  other.step(0.8, 300, clampZoom);
  other.dispose();
  vi.advanceTimersByTime(WHEEL_REST_MS * 2);
  expect(commit).not.toHaveBeenCalled();
  expect(transforms()).toEqual(['', '', '', '']);
});
