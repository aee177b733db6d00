// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { mount, type Mounted } from '../../../../../app/ui/root/testing/mount';
import { createNewProject } from '../../../../../project/ui/model/document';
import { newTrack } from '../../../../../project/ui/model/tracks';
import { ActionDispatcherProvider, createActionDispatcher, createActionRegistry } from '../../../actions';
import { createEditorSession } from '../../../editor/editorSession';
import { sequenceActions } from '../../sequenceActions';
import { SequenceTabs } from './SequenceTabs';

let mounted: Mounted | undefined;
afterEach(async () => {
  await mounted?.unmount();
  mounted = undefined;
});

async function tabs(docked = false, multicam?: { trackIds: string[] }) {
  const session = createEditorSession({ ...createNewProject(new Date(0)), tracks: ['v1', 'v2', 'a1'].map(newTrack), multicam }, { now: () => 1_700_000_000_000 });
  const dispatcher = createActionDispatcher(createActionRegistry(sequenceActions), () => ({ editor: session }));
  mounted = await mount(
    <ActionDispatcherProvider dispatcher={dispatcher}>
      <SequenceTabs session={session} docked={docked} />
    </ActionDispatcherProvider>,
  );
  const container = mounted.container;
  const names = () => [...container.querySelectorAll('[role="tab"]')].map((tab) => `${tab.getAttribute('aria-selected') === 'true' ? '*' : ''}${tab.textContent}`);
  const menuItem = (text: string) => [...document.querySelectorAll<HTMLButtonElement>('.sequence-tab-menu button')].find((button) => button.textContent === text);
  const openMenu = (index: number) =>
    act(async () => void container.querySelectorAll('[role="tab"]')[index].dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, clientX: 20, clientY: 20 })));
  return { session, container, names, menuItem, openMenu };
}

describe('the sequence tab row', () => {
  it('shows a document without sequences as one tab whose delete entry is disabled', async () => {
    const { names, menuItem, openMenu } = await tabs();
    expect(names()).toEqual(['*序列 1']);
    await openMenu(0);
    const remove = menuItem('刪除這條序列');
    expect([remove?.disabled, remove?.title]).toEqual([true, '至少要留一條序列']);
  });

  it('keeps the old name when the rename field is emptied, and adds a sequence with ＋', async () => {
    const { container, names, menuItem, openMenu } = await tabs();
    await openMenu(0);
    await act(async () => menuItem('改名')?.click());
    const field = container.querySelector<HTMLInputElement>('input[aria-label="序列名稱"]');
    expect(field?.value).toBe('序列 1');
    await act(async () => {
      const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')?.set;
      setValue?.call(field, '   ');
      field?.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await act(async () => field?.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })));
    expect(names()).toEqual(['*序列 1']);
    await act(async () => container.querySelector<HTMLButtonElement>('button[aria-label="新增序列"]')?.click());
    expect(names()).toEqual(['序列 1', '*序列 2']);
    expect(container.querySelector('[role="tab"][aria-selected="true"]')?.getAttribute('title')).toBe('序列 2：0 段 · 長度 0:00（雙擊改名，右鍵更多）');
    await openMenu(1);
    expect(menuItem('刪除這條序列')?.disabled).toBe(false);
  });

  it('in the docked layout leaves the sequences to the dock tabs and keeps only the multicam bar', async () => {
    for (const [multicam, shown] of [
      [undefined, []],
      [{ trackIds: ['v1', 'v2'] }, ['多機']],
    ] as const) {
      const { container } = await tabs(true, multicam && { trackIds: [...multicam.trackIds] });
      expect(container.querySelector('[role="tablist"]')).toBeNull();
      expect(container.querySelector('button[aria-label="新增序列"]')).toBeNull();
      expect([...container.querySelectorAll('[role="group"]')].map((group) => group.getAttribute('aria-label'))).toEqual(shown);
      await mounted?.unmount();
      mounted = undefined;
    }
  });
});
