// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { mount } from '../../../../../app/ui/root/testing/mount';
import type { Clip } from '../../../../../project/ui/model/clip';
import { NativeEffectsList } from './NativeEffectsList';

afterEach(() => {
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
    const toggle = root.querySelector<HTMLButtonElement>('[role="switch"]')!;
    expect(toggle.getAttribute('aria-label')).toBe('負片：開著');
    expect(button(root, '加入「負片」')).toBeUndefined();
    await act(async () => toggle.click());
    await act(async () => button(root, '移除')!.click());
    expect(updates.map((clip) => clip.video?.effects)).toEqual([[{ ...applied, enabled: false }, curves], [curves]]);
  });

  it('removing the last effect drops the video record, and a locked track changes nothing', async () => {
    const applied = { type: 'effect', id: 'invert', enabled: false, params: {} };
    const { updates, root } = await listWith({ ...base, video: { effects: [applied] } } as unknown as Clip);
    await act(async () => button(root, '移除')!.click());
    expect(updates[0].video).toBeUndefined();
    const locked = await listWith({ ...base, video: { effects: [applied] } } as unknown as Clip, true);
    expect([...locked.root.querySelectorAll('button')].every((candidate) => candidate.disabled)).toBe(true);
  });
});
