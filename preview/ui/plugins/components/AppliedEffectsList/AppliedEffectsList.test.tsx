// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { mount } from '../../../../../app/ui/root/testing/mount';
import { AppliedEffectsList, type AppliedEffectItem } from './AppliedEffectsList';

afterEach(() => {
  document.body.innerHTML = '';
});

const items: AppliedEffectItem[] = ['統一', '光暈', '反相'].map((name, index) => ({
  id: `e${index}`,
  focusKey: `e${index}`,
  name,
  enabled: index !== 1,
  body: <p className="body">{name}的控制</p>,
}));

// Rows 40 px tall, one under the other from the top of the page.
async function list(locked = false) {
  const moves: [string, number][] = [];
  const switched: [string, boolean][] = [];
  const toggled: string[] = [];
  const mounted = await mount(
    <AppliedEffectsList
      items={items}
      expanded={new Set(['e0'])}
      locked={locked}
      onToggleExpanded={(id) => toggled.push(id)}
      onSetEnabled={(id, on) => switched.push([id, on])}
      onMove={(id, index) => moves.push([id, index])}
    />,
  );
  const rows = [...mounted.container.querySelectorAll<HTMLLIElement>('li')];
  rows.forEach((row, index) => {
    row.getBoundingClientRect = () => ({ top: index * 40, height: 40, bottom: index * 40 + 40, left: 0, right: 200, width: 200, x: 0, y: index * 40 }) as DOMRect;
  });
  const handles = rows.map((row) => row.querySelector<HTMLButtonElement>('.applied-effect-handle')!);
  return { root: mounted.container, rows, handles, moves, switched, toggled };
}

const pointer = (target: Element, type: string, clientY: number) =>
  act(async () => {
    target.dispatchEvent(new PointerEvent(type, { bubbles: true, pointerId: 1, button: 0, clientY }));
  });

describe('AppliedEffectsList', () => {
  it.each([
    ['the second of three below the third moves to index 2', 1, 110, [['e1', 2]]],
    ['the third above the first moves to index 0', 2, 5, [['e2', 0]]],
    ['the first just past its own middle stays', 0, 30, []],
  ])('drag: %s', async (_name, start, dropY, want) => {
    const view = await list();
    await pointer(view.handles[start], 'pointerdown', start * 40 + 20);
    await pointer(view.handles[start], 'pointermove', dropY);
    await pointer(view.handles[start], 'pointerup', dropY);
    expect(view.moves).toEqual(want);
  });

  it('marks the drop point while dragging, none beside the dragged row, and Escape cancels', async () => {
    const view = await list();
    await pointer(view.handles[0], 'pointerdown', 20);
    await pointer(view.handles[0], 'pointermove', 50);
    expect(view.root.querySelector('.drop-before, .drop-after')).toBeNull();
    await pointer(view.handles[0], 'pointermove', 110);
    expect(view.rows[2].className).toContain('drop-after');
    await act(async () => {
      window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    });
    expect(view.root.querySelector('.drop-before, .drop-after')).toBeNull();
    await pointer(view.handles[0], 'pointerup', 110);
    expect(view.moves).toEqual([]);
  });

  it('moves with the arrow keys within the list, switches, opens rows and names the controls', async () => {
    const view = await list();
    const key = (handle: HTMLElement, name: string) => act(async () => void handle.dispatchEvent(new KeyboardEvent('keydown', { key: name, bubbles: true })));
    await key(view.handles[0], 'ArrowUp');
    await key(view.handles[0], 'ArrowDown');
    await key(view.handles[2], 'ArrowDown');
    await key(view.handles[2], 'ArrowUp');
    expect(view.moves).toEqual([
      ['e0', 1],
      ['e2', 1],
    ]);
    expect(view.handles[1].getAttribute('aria-label')).toBe('拖曳換「光暈」的順序（或按上下鍵）');
    const switches = view.rows.map((row) => row.querySelector<HTMLButtonElement>('[role="switch"]')!);
    expect(switches.map((button) => [button.getAttribute('aria-label'), button.title])).toEqual([
      ['統一：開著', '按一下關掉（可以用來比較前後）'],
      ['光暈：關著', '按一下打開'],
      ['反相：開著', '按一下關掉（可以用來比較前後）'],
    ]);
    await act(async () => switches[1].click());
    expect(view.switched).toEqual([['e1', true]]);
    expect(view.root.querySelectorAll('.body')).toHaveLength(1);
    await act(async () => view.rows[1].querySelector<HTMLButtonElement>('.applied-effect-title')!.click());
    expect(view.toggled).toEqual(['e1']);
  });

  it('a locked track moves and switches nothing, and a single row has no handle to drag', async () => {
    const locked = await list(true);
    expect([...locked.root.querySelectorAll('button')].every((button) => button.disabled)).toBe(true);
    expect(locked.root.querySelectorAll('.body')).toHaveLength(0);
    const single = await mount(
      <AppliedEffectsList items={items.slice(0, 1)} expanded={new Set()} locked={false} onToggleExpanded={() => {}} onSetEnabled={() => {}} onMove={() => {}} />,
    );
    expect(single.container.querySelector<HTMLButtonElement>('.applied-effect-handle')!.disabled).toBe(true);
  });
});
