// @vitest-environment happy-dom
import { act } from 'react';
import { describe, expect, it } from 'vitest';
import { mount } from '../../../../app/ui/root/testing/mount';
import type { MediaSort } from '../model/binAssets';
import { SortMenu, sortMenuPosition } from './SortMenu';

describe('the sort menu', () => {
  it.each([
    ['below the button when it fits', { top: 100, bottom: 130, right: 500 }, { width: 1200, height: 800 }, { left: 280, top: 134 }],
    ['above it near the bottom', { top: 700, bottom: 730, right: 500 }, { width: 1200, height: 800 }, { left: 280, top: 480 }],
    ['never off the left or right edge', { top: 10, bottom: 40, right: 100 }, { width: 300, height: 800 }, { left: 8, top: 44 }],
    ['at least 8 px from the top', { top: 150, bottom: 180, right: 1200 }, { width: 1000, height: 300 }, { left: 772, top: 8 }],
  ])('goes %s', (_name, button, window, want) => {
    expect(sortMenuPosition(button, window)).toEqual(want);
  });

  it('opens with the arrow key, moves round with the arrows, chooses, and Escape gives the focus back', async () => {
    const chosen: MediaSort[] = [];
    const view = await mount(<SortMenu sort={{ key: 'capturedAt', direction: 'asc' }} onChoose={(sort) => chosen.push(sort)} />);
    const button = view.container.querySelector<HTMLButtonElement>('button[aria-label="媒體排序"]')!;
    expect(button.textContent).toBe('拍攝時間：舊到新 ⌄');
    const key = (target: Element, name: string) => act(async () => target.dispatchEvent(new KeyboardEvent('keydown', { key: name, bubbles: true })));
    await key(button, 'ArrowDown');
    const menu = view.container.querySelector('[role="menu"]')!;
    expect(document.activeElement?.textContent).toBe('✓ 拍攝時間：舊到新');
    await key(menu, 'ArrowUp');
    expect(document.activeElement?.textContent).toBe('片長：長到短');
    await act(async () => (document.activeElement as HTMLButtonElement).click());
    expect(chosen).toEqual([{ key: 'duration', direction: 'desc' }]);
    expect(view.container.querySelector('[role="menu"]')).toBeNull();
    await key(button, 'ArrowDown');
    await key(view.container.querySelector('[role="menu"]')!, 'Escape');
    expect(view.container.querySelector('[role="menu"]')).toBeNull();
    expect(document.activeElement).toBe(button);
    await view.unmount();
  });
});
