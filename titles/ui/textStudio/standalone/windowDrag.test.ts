// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installWindowDragRegions } from './windowDrag.ts';

afterEach(() => {
  document.body.innerHTML = '';
});

describe('window drag regions', () => {
  it.each([
    { name: 'the header itself', selector: 'header', button: 0, detail: 1, drags: true },
    { name: 'a title inside the header', selector: 'strong', button: 0, detail: 1, drags: true },
    { name: 'a button inside the header', selector: 'button span', button: 0, detail: 1, drags: false },
    { name: 'a field inside the header', selector: 'input', button: 0, detail: 1, drags: false },
    { name: 'the secondary button', selector: 'header', button: 2, detail: 1, drags: false },
    { name: 'the second press of a double click', selector: 'header', button: 0, detail: 2, drags: false },
    { name: 'outside the region', selector: 'main', button: 0, detail: 1, drags: false },
  ])('a press on $name', ({ selector, button, detail, drags }) => {
    document.body.innerHTML =
      '<header data-window-drag-region=""><strong>字卡工作室</strong><button type="button"><span>回到剪輯</span></button><input /></header><main>stage</main>';
    const startDragging = vi.fn(async () => undefined);
    const stop = installWindowDragRegions(document, startDragging);
    document.querySelector(selector)!.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, cancelable: true, button, detail }));
    expect(startDragging).toHaveBeenCalledTimes(drags ? 1 : 0);
    stop();
    document.querySelector('header')!.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 0, detail: 1 }));
    expect(startDragging).toHaveBeenCalledTimes(drags ? 1 : 0);
  });
});
