// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { mount, type Mounted } from '../../../app/ui/root/testing/mount.tsx';
import { TopLayerModal } from './TopLayerModal.tsx';

type Place = 'backdrop' | 'content';

let open: Mounted | undefined;
afterEach(async () => {
  await open?.unmount();
  open = undefined;
});

const press = (type: 'pointerdown' | 'pointerup') => new PointerEvent(type, { bubbles: true, button: 0 });

async function modal() {
  const onDismiss = vi.fn();
  // The press is made before the modal opens, as one the page hands over late.
  const earlyPress = press('pointerdown');
  await new Promise((done) => setTimeout(done, 5));
  open = await mount(
    <TopLayerModal label="測試" onDismiss={onDismiss}>
      <div className="content">內容</div>
    </TopLayerModal>,
  );
  const element = (place: Place) => document.querySelector(place === 'backdrop' ? '.modal-backdrop' : '.content')!;
  const send = (place: Place, event: Event) => act(() => void element(place).dispatchEvent(event));
  return { onDismiss, earlyPress, send };
}

describe('the top-layer modal backdrop', () => {
  it.each<[string, Place | 'early', Place | null, number]>([
    ['a press and its release on the backdrop close it', 'backdrop', 'backdrop', 1],
    ['a press on the backdrop not yet released leaves it open', 'backdrop', null, 0],
    ['a press on the content let go over the backdrop leaves it open', 'content', 'backdrop', 0],
    ['a press on the backdrop let go over the content leaves it open', 'backdrop', 'content', 0],
    ['a press made before it opened, handed over late, leaves it open', 'early', 'backdrop', 0],
  ])('%s', async (_name, down, up, closes) => {
    const { onDismiss, earlyPress, send } = await modal();
    if (down === 'early') await send('backdrop', earlyPress);
    else await send(down, press('pointerdown'));
    if (up) await send(up, press('pointerup'));
    expect(onDismiss).toHaveBeenCalledTimes(closes);
  });

  it('closes on the next whole click after a press that did not', async () => {
    const { onDismiss, earlyPress, send } = await modal();
    await send('backdrop', earlyPress);
    await send('backdrop', press('pointerup'));
    await send('backdrop', press('pointerdown'));
    await send('backdrop', press('pointerup'));
    expect(onDismiss).toHaveBeenCalledTimes(1);
  });
});
