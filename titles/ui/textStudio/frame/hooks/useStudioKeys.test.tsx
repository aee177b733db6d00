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
  const press = (key: string, composing: { isComposing?: boolean; keyCode?: number } = {}) =>
    act(async () => {
      const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, isComposing: composing.isComposing ?? false });
      if (composing.keyCode !== undefined) Object.defineProperty(event, 'keyCode', { value: composing.keyCode });
      document.body.dispatchEvent(event);
    });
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

  // As a GTK input method delivers them: the first key of a composition comes as keyCode 229 before
  // the composition starts (isComposing false), the later ones marked composing as well.
  it.each([
    ['keyCode 229 before the composition starts', { keyCode: 229 }],
    ['isComposing', { isComposing: true }],
    ['both', { isComposing: true, keyCode: 229 }],
  ])('leaves Space and Escape to an input method that composes (%s)', async (_name, composing) => {
    const { press, onLeave, onTogglePlay } = await keysWith();
    await press(' ', composing);
    await press('Escape', composing);
    expect(onTogglePlay).not.toHaveBeenCalled();
    expect(onLeave).not.toHaveBeenCalled();
    // The same keys once the composition is over still play and leave.
    await press(' ');
    await press('Escape');
    expect(onTogglePlay).toHaveBeenCalledTimes(1);
    expect(onLeave).toHaveBeenCalledTimes(1);
  });
});
