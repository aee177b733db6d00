// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act } from 'react';
import { mount, type Mounted } from '../../../../app/ui/root/testing/mount';
import type { CornerQuad } from '../model/trackedPath.ts';
import { CornerPinEditor } from './CornerPinEditor.tsx';

let mounted: Mounted | undefined;
afterEach(async () => {
  await mounted?.unmount();
  mounted = undefined;
});

const quad: CornerQuad = {
  topLeft: { xPercent: 10, yPercent: 10 },
  topRight: { xPercent: 90, yPercent: 12 },
  bottomRight: { xPercent: 88, yPercent: 90 },
  bottomLeft: { xPercent: 12, yPercent: 88 },
};

/** The overlay measures 200 × 100 pixels at (50, 20) on screen. */
function placeOverlay(container: HTMLElement): void {
  const overlay = container.querySelector('.corner-pin-editor') as HTMLElement;
  overlay.getBoundingClientRect = () => ({ left: 50, top: 20, width: 200, height: 100, right: 250, bottom: 120, x: 50, y: 20, toJSON: () => ({}) }) as DOMRect;
}

function pointer(type: string, x: number, y: number): PointerEvent {
  return new PointerEvent(type, { bubbles: true, clientX: x, clientY: y, pointerId: 1, button: 0 });
}

describe('CornerPinEditor', () => {
  it('shows four labelled handles over the polygon of the corners', async () => {
    mounted = await mount(<CornerPinEditor quad={quad} onChange={() => undefined} />);
    const root = mounted.container.querySelector('.corner-pin-editor')!;
    expect(root.getAttribute('title')).toBe('透視四角釘選校正');
    const handles = [...root.querySelectorAll('button')];
    expect(handles.map((handle) => handle.textContent)).toEqual(['左上', '右上', '右下', '左下']);
    expect(handles.map((handle) => handle.getAttribute('aria-label'))).toEqual(['拖曳左上透視角點', '拖曳右上透視角點', '拖曳右下透視角點', '拖曳左下透視角點']);
    expect((handles[1] as HTMLElement).style.left).toBe('90%');
    expect(root.querySelector('polygon')?.getAttribute('points')).toBe('10,10 90,12 88,90 12,88');
  });

  it('moves the dragged corner to the pointer, clamped to −100..200 %, and commits on release', async () => {
    const onChange = vi.fn();
    const onCommit = vi.fn();
    mounted = await mount(<CornerPinEditor quad={quad} onChange={onChange} onCommit={onCommit} />);
    placeOverlay(mounted.container);
    const handle = mounted.container.querySelector('[data-corner="bottomRight"]')!;
    await act(async () => {
      handle.dispatchEvent(pointer('pointerdown', 200, 100));
      window.dispatchEvent(pointer('pointermove', 150, 70));
    });
    expect(onChange).toHaveBeenLastCalledWith({ ...quad, bottomRight: { xPercent: 50, yPercent: 50 } });
    expect(mounted.container.querySelector('polygon')?.getAttribute('points')).toBe('10,10 90,12 50,50 12,88');
    await act(async () => {
      window.dispatchEvent(pointer('pointermove', 1000, -500));
      window.dispatchEvent(pointer('pointerup', 1000, -500));
    });
    const clamped = { ...quad, bottomRight: { xPercent: 200, yPercent: -100 } };
    expect(onChange).toHaveBeenLastCalledWith(clamped);
    expect(onCommit).toHaveBeenCalledWith(clamped);
    // After the release the editor shows what its owner passes in again.
    expect(mounted.container.querySelector('polygon')?.getAttribute('points')).toBe('10,10 90,12 88,90 12,88');
    onChange.mockClear();
    await act(async () => {
      window.dispatchEvent(pointer('pointermove', 100, 50));
    });
    expect(onChange).not.toHaveBeenCalled();
  });
});
