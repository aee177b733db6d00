// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { mount, type Mounted } from '../../../../../app/ui/root/testing/mount.tsx';
import { useStudioKeys, type StudioKeyHandle } from './useStudioKeys.ts';

let mounted: Mounted | undefined;
afterEach(async () => {
  await mounted?.unmount();
  mounted = undefined;
});

async function keysWith(inlineEditing = false) {
  const onLeave = vi.fn();
  const onTogglePlay = vi.fn();
  let handle: StudioKeyHandle | undefined;
  function Probe() {
    handle = useStudioKeys({ embedded: true, inlineEditing, onLeave, onTogglePlay, root: () => null });
    return null;
  }
  mounted = await mount(<Probe />);
  const press = (key: string) => act(async () => void document.body.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true })));
  return { onLeave, onTogglePlay, handle: handle!, press };
}

describe('studio keys', () => {
  it('asks the Escape claims newest first and leaves only when none uses the key', async () => {
    const { handle, press, onLeave } = await keysWith();
    const asked: string[] = [];
    const releaseOld = handle.claimEscape(() => (asked.push('old'), true));
    const releaseNew = handle.claimEscape(() => (asked.push('new'), false));
    await press('Escape');
    expect(asked).toEqual(['new', 'old']);
    expect(onLeave).not.toHaveBeenCalled();
    releaseOld();
    releaseNew();
    await press('Escape');
    expect(onLeave).toHaveBeenCalledTimes(1);
  });

  it('does nothing with Escape during a preview drag, nor with any key while text is edited in place', async () => {
    const dragging = await keysWith();
    dragging.handle.setDragging(true);
    await dragging.press('Escape');
    expect(dragging.onLeave).not.toHaveBeenCalled();
    await mounted?.unmount();
    const editing = await keysWith(true);
    await editing.press(' ');
    await editing.press('Escape');
    expect(editing.onTogglePlay).not.toHaveBeenCalled();
    expect(editing.onLeave).not.toHaveBeenCalled();
  });
});
