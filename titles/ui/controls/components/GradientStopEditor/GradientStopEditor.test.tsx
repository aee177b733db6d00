// @vitest-environment happy-dom
import { act, useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { mount } from '../../../../../app/ui/root/testing/mount.tsx';
import type { GradientStopsChange } from '../../model/gradientStops.ts';
import { button, click, find, pointer, setValue } from '../../testing/events.ts';
import { GradientStopEditor } from './GradientStopEditor.tsx';

afterEach(() => {
  document.body.innerHTML = '';
  vi.restoreAllMocks();
});

interface Stops {
  readonly colors: readonly string[];
  readonly stops?: readonly number[];
}

async function editor(start: Stops) {
  const changes: GradientStopsChange[] = [];
  vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockReturnValue({ left: 100, top: 0, width: 200, height: 18 } as DOMRect);
  function Host() {
    const [value, setValue] = useState(start);
    return (
      <GradientStopEditor
        colors={value.colors}
        stops={value.stops}
        onChange={(change) => {
          changes.push(change);
          setValue(change);
        }}
      />
    );
  }
  const mounted = await mount(<Host />);
  const root = mounted.container;
  const bar = find(root, '.gradient-stop-bar');
  const handles = () => [...root.querySelectorAll('.gradient-stop-handle')].map((handle) => handle.getAttribute('aria-label'));
  const counter = () => find(root, '.gradient-stop-count').textContent;
  return { root, bar, changes, handles, counter };
}

const eightColors = ['#000000', '#111111', '#222222', '#333333', '#444444', '#555555', '#666666', '#777777'];

describe('GradientStopEditor', () => {
  it('adds a stop where the empty bar is pressed, with the colour before it, and selects it', async () => {
    const { bar, changes, handles, counter } = await editor({ colors: ['#ff0000', '#0000ff'] });
    expect(bar.title).toBe('點空白處新增色標，拖曳色標調整位置');
    expect(handles()).toEqual(['色標 1（0%）', '色標 2（100%）']);
    await pointer(bar, 'pointerdown', 170);
    expect(changes.at(-1)).toEqual({ colors: ['#ff0000', '#ff0000', '#0000ff'], stops: [0, 35, 100], enabled: true });
    expect(handles()).toEqual(['色標 1（0%）', '色標 2（35%）', '色標 3（100%）']);
    expect(counter()).toBe('色標 2/3');
  });

  it('adds "＋" at 50 between 0 and 100, and keeps 2 stops', async () => {
    const { root, changes } = await editor({ colors: ['#ff0000', '#0000ff'], stops: [0, 100] });
    expect(button(root, '刪除').disabled).toBe(true);
    await click(button(root, '＋'));
    expect(changes.at(-1)?.stops).toEqual([0, 50, 100]);
    expect(button(root, '刪除').disabled).toBe(false);
    await click(button(root, '刪除'));
    expect(changes.at(-1)).toEqual({ colors: ['#ff0000', '#0000ff'], stops: [0, 100], enabled: true });
  });

  it('at 8 stops disables "＋" and ignores presses on the bar', async () => {
    const { root, bar, changes } = await editor({ colors: eightColors });
    expect(button(root, '＋').disabled).toBe(true);
    await pointer(bar, 'pointerdown', 150);
    expect(changes).toEqual([]);
  });

  it('drags a handle only past 3 pixels, re-sorting and following it', async () => {
    const { root, changes, counter } = await editor({ colors: ['#aa0000', '#00aa00', '#0000aa'], stops: [0, 50, 100] });
    const first = find(root, '[aria-label="色標 1（0%）"]');
    await pointer(first, 'pointerdown', 100);
    await pointer(first, 'pointermove', 103);
    expect(changes).toEqual([]);
    await pointer(first, 'pointermove', 260);
    expect(changes.at(-1)).toEqual({ colors: ['#00aa00', '#aa0000', '#0000aa'], stops: [50, 80, 100], enabled: true });
    expect(counter()).toBe('色標 2/3');
    // Onto the last stop: a tie keeps the dragged stop where it was in the list.
    await pointer(first, 'pointermove', 320);
    expect(changes.at(-1)).toEqual({ colors: ['#00aa00', '#aa0000', '#0000aa'], stops: [50, 100, 100], enabled: true });
    await pointer(first, 'pointermove', 120);
    expect(changes.at(-1)).toEqual({ colors: ['#aa0000', '#00aa00', '#0000aa'], stops: [10, 50, 100], enabled: true });
    await pointer(first, 'pointerup', 120);
    expect(counter()).toBe('色標 1/3');
  });

  it('opens the colour picker of a handle pressed without dragging', async () => {
    const { root } = await editor({ colors: ['#aa0000', '#00aa00'] });
    const opened = vi.spyOn(HTMLInputElement.prototype, 'click');
    const second = find(root, '[aria-label="色標 2（100%）"]');
    await pointer(second, 'pointerdown', 300);
    await pointer(second, 'pointermove', 302);
    await pointer(second, 'pointerup', 302);
    expect(find(root, '.gradient-stop-count').textContent).toBe('色標 2/2');
    const picker = find<HTMLInputElement>(root, 'input[aria-label="色標顏色"]');
    expect(opened.mock.contexts).toEqual([picker]);
    expect(picker.value).toBe('#00aa00');
  });

  it('recolours and repositions the selected stop from its row', async () => {
    const { root, changes } = await editor({ colors: ['#aa0000', '#00aa00'], stops: [0, 100] });
    await setValue(find<HTMLInputElement>(root, 'input[aria-label="色標顏色"]'), '#123456');
    expect(changes.at(-1)?.colors).toEqual(['#123456', '#00aa00']);
    const position = find<HTMLInputElement>(root, 'input[aria-label="位置"]');
    position.focus();
    await setValue(position, '4');
    await setValue(position, '140');
    expect(changes.at(-1)?.stops).toEqual([0, 100]);
    await act(async () => position.blur());
    expect(changes.at(-1)?.stops).toEqual([100, 100]);
    position.focus();
    await setValue(position, '40.26');
    await act(async () => position.blur());
    expect(changes.at(-1)?.stops).toEqual([40.3, 100]);
  });
});
