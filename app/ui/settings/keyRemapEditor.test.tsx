// @vitest-environment happy-dom
import { act } from 'react';
import { describe, expect, it } from 'vitest';
import { createKeyRemapStore } from '../keys/keyRemap.ts';
import { mount } from '../root/testing/mount.tsx';
import { KeyRemapEditor } from './components/KeyRemapEditor.tsx';

const press = (code: string, key: string, mods: KeyboardEventInit = {}) =>
  act(async () => void window.dispatchEvent(new KeyboardEvent('keydown', { code, key, bubbles: true, cancelable: true, ...mods })));

describe('the key remap editor', () => {
  it('captures a new key, refuses menu chords and taken keys while capturing goes on, and resets', async () => {
    const store = createKeyRemapStore();
    const mounted = await mount(<KeyRemapEditor store={store} language="zh" />);
    const row = (id: string) => mounted.container.querySelector(`[data-action="${id}"]`) as HTMLElement;
    const change = (id: string) => act(async () => (row(id).querySelectorAll('button')[0] as HTMLButtonElement).click());

    await change('markOut');
    expect(store.capturing).toBe(true);
    expect(row('markOut').textContent).toContain('請按新的按鍵…（Esc 取消）');
    await press('KeyK', 'k', { ctrlKey: true });
    expect(mounted.container.textContent).toContain('開頭的組合是選單在用，這裡不能指定。');
    // The modifier named alone is read out without the plus that joins it to a key.
    expect(mounted.container.textContent).toContain('Ctrl 開頭的組合是選單在用，這裡不能指定。');
    expect(mounted.container.textContent).toContain('Ctrl 開頭的快捷鍵（存檔、復原、拷貝…）由 App 選單處理，這裡不能改。');
    expect(mounted.container.textContent).not.toContain('Ctrl+ 開頭');
    await press('KeyI', 'i');
    expect(mounted.container.textContent).toContain('I：這個按鍵已經是「設入點」');
    expect(store.capturing).toBe(true);
    await press('KeyR', 'r');
    expect(store.get()).toEqual({ markOut: 'r' });
    expect(store.capturing).toBe(false);
    expect(row('markOut').className).toContain('changed');
    expect(mounted.container.textContent).toContain('全部還原成原廠（1）');

    await change('play');
    await press('Escape', 'Escape');
    expect(store.capturing).toBe(false);
    expect(store.get()).toEqual({ markOut: 'r' });
    await act(async () => (row('markOut').querySelectorAll('button')[1] as HTMLButtonElement).click());
    expect(store.get()).toEqual({});
    await mounted.unmount();
  });
});
