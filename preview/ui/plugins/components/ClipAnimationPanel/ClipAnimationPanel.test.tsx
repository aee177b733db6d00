// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { mount } from '../../../../../app/ui/root/testing/mount';
import type { Clip } from '../../../../../project/ui/model/clip';
import { acceptsClipAnimation, ClipAnimationPanel } from './ClipAnimationPanel';

afterEach(() => {
  document.body.innerHTML = '';
});

const clip = { id: 'c', assetId: 'v', trackId: 'v1', label: 'c', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 60 } as unknown as Clip;

async function panel(start: Clip) {
  const updates: Clip[] = [];
  const mounted = await mount(<ClipAnimationPanel clip={start} onUpdateClip={(next) => updates.push(next)} />);
  return { root: mounted.container, updates };
}

const type = async (input: HTMLInputElement, text: string) =>
  act(async () => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(input, text);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });

describe('clip animation panel', () => {
  it.each([
    ['8 stays 8', '8', 8],
    ['12 is held to 10', '12', 10],
  ])('a typed entrance length: %s', async (_name, typed, want) => {
    const { root, updates } = await panel({ ...clip, clipAnimation: { enter: { kind: 'fade', seconds: 0.5 } } } as Clip);
    await type(root.querySelector<HTMLInputElement>('input[type="number"]')!, typed);
    expect(updates.at(-1)?.clipAnimation?.enter).toEqual({ kind: 'fade', seconds: want });
  });

  it('starts a new entrance at half a second, a loop at one second and full amount, and removes the key when cleared', async () => {
    const { root, updates } = await panel(clip);
    expect(root.querySelector('summary')?.textContent).toContain('沒有');
    const [enter, , loop] = [...root.querySelectorAll('select')];
    await act(async () => {
      enter.value = 'pop';
      enter.dispatchEvent(new Event('change', { bubbles: true }));
      loop.value = 'spin';
      loop.dispatchEvent(new Event('change', { bubbles: true }));
    });
    expect(updates[0].clipAnimation).toEqual({ enter: { kind: 'pop', seconds: 0.5 } });
    expect(updates[1].clipAnimation).toEqual({ loop: { kind: 'spin', seconds: 1, amount: 1 } });
    document.body.innerHTML = '';
    const set = await panel(updates[1]);
    expect(set.root.querySelector('summary')?.textContent).toContain('循環：一直轉');
    await act(async () => [...set.root.querySelectorAll('button')].find((button) => button.textContent === '全部清掉')!.click());
    expect('clipAnimation' in set.updates[0]).toBe(false);
  });

  it('is offered for picture clips only', () => {
    expect(acceptsClipAnimation(clip, { id: 'v', type: 'video' } as never)).toBe(true);
    expect(acceptsClipAnimation({ ...clip, text: '字' } as Clip, { id: 'v', type: 'video' } as never)).toBe(false);
    expect(acceptsClipAnimation(clip, { id: 'g', type: 'generated', generatedKind: 'text' } as never)).toBe(false);
    expect(acceptsClipAnimation(clip, { id: 'a', type: 'audio' } as never)).toBe(false);
  });
});
