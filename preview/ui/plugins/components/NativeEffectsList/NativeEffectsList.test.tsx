// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { mount, settle } from '../../../../../app/ui/root/testing/mount';
import type { Clip } from '../../../../../project/ui/model/clip';
import { NativeEffectsList } from './NativeEffectsList';

afterEach(() => {
  vi.restoreAllMocks();
  document.body.innerHTML = '';
});

const listed = {
  plugins: [
    { id: 'invert', name: '負片', version: 2, ok: true },
    { id: 'broken', name: '壞掉', ok: false, error: '編譯失敗' },
  ],
};
const base = { id: 'c1', assetId: 'a', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 30, label: 'c1' } as unknown as Clip;
const curves = { type: 'curves', id: 'curves', enabled: true, channels: {} };

async function listWith(clip: Clip, locked = false) {
  const updates: Clip[] = [];
  const mounted = await mount(<NativeEffectsList clip={clip} locked={locked} load={() => Promise.resolve(listed)} onUpdateClip={(next) => updates.push(next)} />);
  await act(async () => {
    await Promise.resolve();
  });
  return { updates, root: mounted.container };
}

const button = (root: HTMLElement, text: string) => [...root.querySelectorAll('button')].find((candidate) => candidate.textContent === text);

// A clip's applied rows start closed: opens each with a click on its title.
async function openRows(root: HTMLElement) {
  const titles = [...root.querySelectorAll<HTMLButtonElement>('.applied-effect-title[aria-expanded="false"]')];
  expect(titles.length).toBeGreaterThan(0);
  for (const title of titles) await act(async () => title.click());
  expect(root.querySelector('.applied-effect-title[aria-expanded="false"]')).toBeNull();
}

describe('NativeEffectsList', () => {
  it('adds a listed effect with its version after the existing effects, in one update', async () => {
    const { updates, root } = await listWith({ ...base, video: { effects: [curves] } } as unknown as Clip);
    expect(button(root, '加入「壞掉」')!.disabled).toBe(true);
    expect(button(root, '加入「壞掉」')!.title).toBe('編譯失敗');
    await act(async () => button(root, '加入「負片」')!.click());
    expect(updates).toHaveLength(1);
    expect(updates[0].video?.effects).toEqual([curves, { type: 'effect', id: 'invert', version: 2, enabled: true, params: {} }]);
  });

  it('switches and removes an applied effect, leaving the others in place', async () => {
    const applied = { type: 'effect', id: 'invert', enabled: true, params: { amount: 0.5 } };
    const { updates, root } = await listWith({ ...base, video: { effects: [applied, curves] } } as unknown as Clip);
    expect(button(root, '移除')).toBeUndefined();
    await openRows(root);
    const toggle = root.querySelector<HTMLButtonElement>('[role="switch"]')!;
    expect(toggle.getAttribute('aria-label')).toBe('負片：開著');
    expect(button(root, '加入「負片」')).toBeUndefined();
    await act(async () => toggle.click());
    await act(async () => button(root, '移除')!.click());
    expect(updates.map((clip) => clip.video?.effects)).toEqual([[{ ...applied, enabled: false }, curves], [curves]]);
  });

  it('opens only an effect that newly appears on the shown clip; another clip starts with its rows closed', async () => {
    const invert = { type: 'effect', id: 'invert', enabled: true, params: {} };
    const glow = { type: 'effect', id: 'glow', enabled: true, params: {} };
    const list = (clip: Clip) => <NativeEffectsList clip={clip} locked={false} load={() => Promise.resolve(listed)} onUpdateClip={() => undefined} />;
    const mounted = await mount(list({ ...base, video: { effects: [invert] } } as unknown as Clip));
    await settle();
    const open = () => [...mounted.container.querySelectorAll('.applied-effect-title')].map((title) => title.getAttribute('aria-expanded'));
    expect(open()).toEqual(['false']);
    await mounted.rerender(list({ ...base, video: { effects: [invert, glow] } } as unknown as Clip));
    expect(open()).toEqual(['false', 'true']);
    await mounted.rerender(list({ ...base, id: 'c2', video: { effects: [invert, glow] } } as unknown as Clip));
    expect(open()).toEqual(['false', 'false']);
  });

  it('removing the last effect drops the video record, and a locked track changes nothing', async () => {
    const applied = { type: 'effect', id: 'invert', enabled: false, params: {} };
    const { updates, root } = await listWith({ ...base, video: { effects: [applied] } } as unknown as Clip);
    await openRows(root);
    await act(async () => button(root, '移除')!.click());
    expect(updates[0].video).toBeUndefined();
    const locked = await listWith({ ...base, video: { effects: [applied] } } as unknown as Clip, true);
    expect([...locked.root.querySelectorAll('button')].every((candidate) => candidate.disabled)).toBe(true);
  });

  it('reads the list as the core sends it (ok as the number 1) and reorders the applied plug-ins around other effects', async () => {
    const exec = { type: 'plugin', id: 'plugin-test.invert-c1', pluginId: 'test.invert', enabled: true, params: {} };
    const glow = { type: 'effect', id: 'glow', enabled: true, params: {} };
    const clip = { ...base, video: { effects: [exec, curves, glow] } } as unknown as Clip;
    const updates: Clip[] = [];
    const core = {
      plugins: [
        { id: 'glow', name: '光暈', ok: 1 },
        { id: 'match', name: '統一', ok: 1 },
      ],
    };
    const mounted = await mount(<NativeEffectsList clip={clip} locked={false} load={() => Promise.resolve(core)} onUpdateClip={(next) => updates.push(next)} />);
    await act(async () => {
      await Promise.resolve();
    });
    expect(button(mounted.container, '加入「統一」')!.disabled).toBe(false);
    const handles = [...mounted.container.querySelectorAll<HTMLButtonElement>('.applied-effect-handle')];
    expect(handles.map((handle) => handle.getAttribute('aria-label'))).toEqual(['拖曳換「test.invert」的順序（或按上下鍵）', '拖曳換「光暈」的順序（或按上下鍵）']);
    await act(async () => void handles[1].dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowUp', bubbles: true })));
    expect(updates[0].video?.effects).toEqual([glow, curves, exec]);
  });

  it('offers 改用原生版 on an exec effect with a native twin and swaps it in place, values converted', async () => {
    const exec = { type: 'plugin', id: 'plugin-a.b-c1', pluginId: 'a.b', enabled: false, params: { mode: 1, tint: [255, 0, 16], amount: 0.5 } };
    const twin = {
      id: 'a.b',
      name: '原生版',
      version: 3,
      ok: 1,
      params: [
        { key: 'mode', type: 'select', default: 'soft', options: [{ value: 'soft' }, { value: 'hard' }] },
        { key: 'tint', type: 'color', default: '#000000' },
        { key: 'amount', type: 'number', default: 0.5, min: 0, max: 1 },
      ],
    };
    const updates: Clip[] = [];
    const mounted = await mount(
      <NativeEffectsList
        clip={{ ...base, video: { effects: [curves, exec] } } as unknown as Clip}
        locked={false}
        load={() => Promise.resolve({ plugins: [twin] })}
        onUpdateClip={(next) => updates.push(next)}
      />,
    );
    await act(async () => {
      await Promise.resolve();
    });
    await openRows(mounted.container);
    expect(mounted.container.textContent).toContain('這個外掛有原生版，預覽可以即時更新、不用等背景算圖。');
    await act(async () => button(mounted.container, '改用原生版')!.click());
    expect(updates[0].video?.effects).toEqual([curves, { type: 'effect', id: 'a.b', version: 3, enabled: false, params: { mode: 'hard', tint: '#ff0010' } }]);
  });
});

describe('NativeEffectsList asked for one effect', () => {
  it('opens, scrolls to and focuses the row, also one that closed or appears after the request', async () => {
    const scrolled: string[] = [];
    vi.spyOn(HTMLElement.prototype, 'scrollIntoView').mockImplementation(function (this: HTMLElement) {
      scrolled.push(this.dataset.effectKey ?? '');
    });
    const invert = { type: 'effect', id: 'invert', enabled: true, params: {} };
    const only = { ...base, video: { effects: [curves] } } as unknown as Clip;
    const both = { ...base, video: { effects: [curves, invert] } } as unknown as Clip;
    const list = (clip: Clip, nonce: number) => (
      <NativeEffectsList clip={clip} locked={false} load={() => Promise.resolve(listed)} onUpdateClip={() => undefined} focus={{ key: 'invert', nonce }} />
    );
    // The request comes before the effect is on the clip: nothing moves until it is.
    const mounted = await mount(list(only, 1));
    expect(scrolled).toEqual([]);
    await mounted.rerender(list(both, 1));
    expect(scrolled).toEqual(['invert']);
    const title = () => mounted.container.querySelector<HTMLButtonElement>('[data-effect-key="invert"] .applied-effect-title')!;
    expect(document.activeElement).toBe(title());
    // Closed by the user, the row opens again on the next request for it.
    await act(async () => title().click());
    expect(title().getAttribute('aria-expanded')).toBe('false');
    await mounted.rerender(list(both, 2));
    expect(title().getAttribute('aria-expanded')).toBe('true');
    expect(scrolled).toEqual(['invert', 'invert']);
    // Drawn anew (the panel shown again), the list leaves an answered request alone.
    await mounted.unmount();
    await mount(list(both, 2));
    expect(scrolled).toEqual(['invert', 'invert']);
  });
});
