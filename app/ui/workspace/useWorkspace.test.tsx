// @vitest-environment happy-dom
import { useRef } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { mount, type Mounted } from '../root/testing/mount';
import { useMeasuredSize, type WorkspaceSize } from './useWorkspace';

let mounted: Mounted | undefined;
afterEach(async () => {
  await mounted?.unmount();
  mounted = undefined;
});

// Gives an element a fixed client size, as a laid-out page would.
function sized(element: HTMLElement | null, w: number, h: number) {
  if (!element) return;
  Object.defineProperty(element, 'clientWidth', { configurable: true, value: w });
  Object.defineProperty(element, 'clientHeight', { configurable: true, value: h });
}

describe('the measured workspace size', () => {
  it('never hands the old element\u2019s size to a render of the new one', async () => {
    const seen: [string, WorkspaceSize | null][] = [];
    function Probe({ mode }: { mode: 'docked' | 'floating' }) {
      const ref = useRef<HTMLDivElement | null>(null);
      seen.push([mode, useMeasuredSize(ref, mode)]);
      // The two modes draw different elements of different sizes.
      return mode === 'docked' ? (
        <div
          key="docked"
          ref={(element) => {
            ref.current = element;
            sized(element, 1600, 878);
          }}
        />
      ) : (
        <div
          key="floating"
          ref={(element) => {
            ref.current = element;
            sized(element, 1576, 858);
          }}
        />
      );
    }
    mounted = await mount(<Probe mode="docked" />);
    expect(seen.at(-1)).toEqual(['docked', { w: 1600, h: 878 }]);
    await mounted.rerender(<Probe mode="floating" />);
    expect(seen.at(-1)).toEqual(['floating', { w: 1576, h: 858 }]);
    expect(seen.filter(([mode, size]) => mode === 'floating' && size?.w === 1600)).toEqual([]);
  });
});
