// @vitest-environment happy-dom
import { useState } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { mount } from '../../../../../app/ui/root/testing/mount.tsx';
import type { TextGradient } from '../../../../../project/ui/model/text/paintLayers.ts';
import type { TextPaint } from '../../../../../pages/ui/textPaint/paint.ts';
import { button, click, find, key, pointer, setValue } from '../../testing/events.ts';
import { FillColorControl, type PaintColorChange } from './FillColorControl.tsx';

afterEach(() => {
  document.body.innerHTML = '';
});

async function control(start: TextPaint) {
  const changes: PaintColorChange[] = [];
  let paint = start;
  function Host() {
    const [value, setPaint] = useState(start);
    return (
      <FillColorControl
        paint={value}
        onChange={(change) => {
          changes.push(change);
          paint = { ...paint, ...change };
          setPaint(paint);
        }}
      />
    );
  }
  const mounted = await mount(
    <div>
      <Host />
      <p className="outside">outside</p>
    </div>,
  );
  const root = mounted.container;
  const solid = find<HTMLInputElement>(root, 'input[aria-label="選擇文字純色"]');
  const gradientSwatch = find<HTMLButtonElement>(root, 'button[aria-label="選擇文字漸層"]');
  const panel = () => root.querySelector('.fill-gradient-panel');
  return { root, solid, gradientSwatch, panel, changes, current: () => paint };
}

const on: TextGradient = { enabled: true, colors: ['#ff0000', '#0000ff'], angle: 45 };

describe('FillColorControl', () => {
  it('switches an enabled gradient off when the solid swatch opens and when a colour is picked', async () => {
    const { root, solid, changes } = await control({ color: '#ffffff', gradient: on });
    expect(root.textContent).toContain('文字顏色');
    expect(solid.closest('[title]')?.getAttribute('title')).toBe('純色');
    await click(solid);
    expect(changes).toEqual([{ gradient: { ...on, enabled: false } }]);
    await setValue(solid, '#336699');
    expect(changes.at(-1)).toEqual({ color: '#336699', gradient: { ...on, enabled: false } });
  });

  it('shows the gradient on its swatch only while usable, and opening the panel switches a stored one on', async () => {
    const { gradientSwatch, panel, changes } = await control({ color: '#ffffff', gradient: { ...on, enabled: false } });
    expect(gradientSwatch.classList.contains('empty')).toBe(true);
    await click(gradientSwatch);
    expect(panel()).not.toBeNull();
    expect(changes).toEqual([{ gradient: on }]);
    expect(gradientSwatch.style.backgroundImage).toContain('linear-gradient');
    await click(gradientSwatch);
    expect(panel()).toBeNull();
  });

  it('edits white to teal at 120° without a gradient, every edit switching it on', async () => {
    const { root, gradientSwatch, changes } = await control({ color: '#ffffff' });
    await click(gradientSwatch);
    expect(changes).toEqual([]);
    expect(find<HTMLInputElement>(root, 'input[aria-label="漸層角度滑桿"]').value).toBe('120');
    expect(root.querySelector('input[aria-label="漸層中心左右滑桿"]')).toBeNull();
    await setValue(find<HTMLInputElement>(root, 'input[aria-label="漸層角度滑桿"]'), '200');
    expect(changes.at(-1)).toEqual({ gradient: { enabled: true, colors: ['#FFFFFF', '#4DD6B4'], angle: 200 } });
  });

  it('applies a preset keeping the type and centre, and shows the controls of each type', async () => {
    const { root, gradientSwatch, changes, current } = await control({ color: '#ffffff', gradient: { ...on, type: 'radial', centerX: 30 } });
    await click(gradientSwatch);
    expect(root.querySelector('input[aria-label="漸層角度滑桿"]')).toBeNull();
    expect(find<HTMLInputElement>(root, 'input[aria-label="漸層中心左右滑桿"]').value).toBe('30');
    await click(button(root, '金色硬切'));
    expect(changes.at(-1)?.gradient).toMatchObject({ type: 'radial', centerX: 30, stops: [0, 48, 52, 100], angle: 180 });
    await setValue(find<HTMLSelectElement>(root, 'select[aria-label="漸層種類"]'), 'conic');
    expect(root.textContent).toContain('起始角度');
    expect(root.querySelector('input[aria-label="漸層中心上下滑桿"]')).not.toBeNull();
    await setValue(find<HTMLSelectElement>(root, 'select[aria-label="漸層連續方式"]'), 'perChar');
    expect(current().gradient).toMatchObject({ type: 'conic', flow: 'perChar', enabled: true });
  });

  it('"使用純色" switches the gradient off and closes the panel', async () => {
    const { root, gradientSwatch, panel, changes } = await control({ color: '#ffffff', gradient: on });
    await click(gradientSwatch);
    await click(button(root, '使用純色'));
    expect(changes.at(-1)).toEqual({ gradient: { ...on, enabled: false } });
    expect(panel()).toBeNull();
  });

  it('closes the panel on a press outside it and on Escape, not on a press inside', async () => {
    const { root, gradientSwatch, panel } = await control({ color: '#ffffff', gradient: on });
    await click(gradientSwatch);
    await pointer(find(root, '.fill-gradient-presets'), 'pointerdown', 0);
    expect(panel()).not.toBeNull();
    await pointer(find(root, '.outside'), 'pointerdown', 0);
    expect(panel()).toBeNull();
    await click(gradientSwatch);
    await key(document.body, 'Escape');
    expect(panel()).toBeNull();
  });
});
