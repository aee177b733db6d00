// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { mount } from '../../../../app/ui/root/testing/mount';
import type { TextTransitionUnit } from '../model/textTransitions.ts';
import { applyTextTransitionStyles, TextTransitionWrapper } from './TextTransitionWrapper.tsx';

const units: TextTransitionUnit[] = [{ clipId: 't', side: 'in', startFrame: 10, frames: 10, easing: 'linear', type: 'slide', params: { direction: 'left' } }];

describe('text transition wrappers', () => {
  it('draw the look at the frame and are restyled per tick without a re-render', async () => {
    const mounted = await mount(
      <TextTransitionWrapper clipId="t" units={units} frame={15} canvasWidth={1920}>
        字
      </TextTransitionWrapper>,
    );
    const wrapper = mounted.container.querySelector<HTMLElement>('[data-text-fade-clip="t"]')!;
    expect(wrapper.style.transform).toBe('translate(50%, 0%) scale(1)');
    applyTextTransitionStyles(mounted.container, units, 20, 1920);
    expect(wrapper.style.transform).toBe('');
    expect(wrapper.style.opacity).toBe('1');
    applyTextTransitionStyles(mounted.container, units, 10, 1920);
    expect(wrapper.style.transform).toBe('translate(100%, 0%) scale(1)');
    await mounted.unmount();
  });
});
