// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { mount } from '../../../../../app/ui/root/testing/mount.tsx';
import { committedRangeValue, rangeValueText } from '../../model/rangeValue.ts';
import { RangeControl, type RangeControlProps } from './RangeControl.tsx';

afterEach(() => {
  document.body.innerHTML = '';
});

describe('number control text', () => {
  it.each([
    ['500 into 0..100', '500', 40, false, 100],
    ['500 with overflow', '500', 40, true, 500],
    ['below the minimum, also with overflow', '-5', 40, true, 0],
    ['an empty field', '  ', 40, false, 40],
    ['text that is no number', 'abc', 40, false, 40],
    ['a decimal', '12.5', 40, false, 12.5],
  ])('%s commits the right value', (_name, text, value, overflow, want) => {
    expect(committedRangeValue(text, value, 0, 100, overflow)).toBe(want);
  });

  it.each([
    [3, '3'],
    [3.00004, '3'],
    [0.55, '0.55'],
    [2.2, '2.20'],
    [-0.5, '-0.50'],
  ])('%s shows as %s', (value, want) => {
    expect(rangeValueText(value)).toBe(want);
  });
});

describe('RangeControl', () => {
  const control = async (props: Partial<RangeControlProps> = {}) => {
    const changes: number[] = [];
    const mounted = await mount(<RangeControl label="透明度" value={40} min={0} max={100} onChange={(value) => changes.push(value)} {...props} />);
    const slider = mounted.container.querySelector<HTMLInputElement>('input[aria-label="透明度滑桿"]')!;
    const field = mounted.container.querySelector<HTMLInputElement>('input[aria-label^="透明度數值"]')!;
    const type = (text: string) =>
      act(() => {
        field.focus();
        const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
        setter.call(field, text);
        field.dispatchEvent(new Event('input', { bubbles: true }));
      });
    const key = (name: string) => act(() => void field.dispatchEvent(new KeyboardEvent('keydown', { key: name, bubbles: true })));
    const leave = () => act(() => field.blur());
    return { mounted, slider, field, changes, type, key, leave };
  };

  it('names its slider and field, and shows the reset value in the field name and tooltip', async () => {
    const plain = await control();
    expect(plain.field.getAttribute('aria-label')).toBe('透明度數值');
    expect(plain.field.title).toBe('');
    const withReset = await control({ label: '顆粒大小', value: 2.2, resetValue: 0.55, min: 0.1, max: 20, step: 0.1 });
    const field = withReset.mounted.container.querySelector<HTMLInputElement>('input[aria-label^="顆粒大小數值"]')!;
    expect(field.getAttribute('aria-label')).toBe('顆粒大小數值；雙擊恢復預設值 0.55');
    expect(field.title).toBe('雙擊恢復預設值 0.55');
    expect(field.value).toBe('2.20');
  });

  it('commits typed text only on Enter or leaving, clamped, and only when it differs', async () => {
    const { field, changes, type, key, leave } = await control();
    await type('500');
    expect(changes).toEqual([]);
    expect(field.value).toBe('500');
    await key('Enter');
    expect(changes).toEqual([100]);
    await type('40');
    await leave();
    expect(changes).toEqual([100]);
    await type('');
    await leave();
    expect(changes).toEqual([100]);
    expect(field.value).toBe('40');
  });

  it('commits above the maximum with overflow', async () => {
    const { changes, type, leave } = await control({ allowOverflow: true });
    await type('500');
    await leave();
    expect(changes).toEqual([500]);
  });

  it('restores the shown value on Escape without committing', async () => {
    const { field, changes, type, key } = await control();
    await type('77');
    await key('Escape');
    expect(field.value).toBe('40');
    expect(changes).toEqual([]);
    expect(document.activeElement).not.toBe(field);
  });

  it('reports the reset value on a double click, and the slider at once', async () => {
    const { slider, field, changes } = await control({ resetValue: 55 });
    await act(() => void field.dispatchEvent(new MouseEvent('dblclick', { bubbles: true })));
    expect(changes).toEqual([55]);
    await act(() => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(slider, '70');
      slider.dispatchEvent(new Event('input', { bubbles: true }));
    });
    expect(changes).toEqual([55, 70]);
  });

  it('has no reset without a reset value', async () => {
    const { field, changes } = await control();
    await act(() => void field.dispatchEvent(new MouseEvent('dblclick', { bubbles: true })));
    expect(changes).toEqual([]);
  });
});
