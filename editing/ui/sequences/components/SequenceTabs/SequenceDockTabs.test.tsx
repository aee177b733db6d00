// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { mount, type Mounted } from '../../../../../app/ui/root/testing/mount';
import { createNewProject } from '../../../../../project/ui/model/document';
import { newTrack } from '../../../../../project/ui/model/tracks';
import { ActionDispatcherProvider, createActionDispatcher, createActionRegistry } from '../../../actions';
import { createEditorSession } from '../../../editor/editorSession';
import { sequenceActions } from '../../sequenceActions';
import { SequenceDockTabs, SequenceDockTitle } from './SequenceDockTabs';

let mounted: Mounted | undefined;
afterEach(async () => {
  await mounted?.unmount();
  mounted = undefined;
});

async function dockTabs() {
  const session = createEditorSession({ ...createNewProject(new Date(0)), tracks: ['v1', 'a1'].map(newTrack) }, { now: () => 1_700_000_000_000 });
  const dispatcher = createActionDispatcher(createActionRegistry(sequenceActions), () => ({ editor: session }));
  mounted = await mount(
    <ActionDispatcherProvider dispatcher={dispatcher}>
      <div role="tab" className="timeline-dock-tab">
        <SequenceDockTitle session={session} />
      </div>
      <SequenceDockTabs session={session} />
    </ActionDispatcherProvider>,
  );
  const container = mounted.container;
  const title = () => container.querySelector('.sequence-dock-title')!;
  const extras = () => [...container.querySelectorAll<HTMLButtonElement>('.sequence-dock-tabs .sequence-tab')];
  const menuItem = (text: string) => [...document.querySelectorAll<HTMLButtonElement>('.sequence-tab-menu button')].find((button) => button.textContent === text);
  const rightClick = (element: Element) => act(async () => void element.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, clientX: 20, clientY: 20 })));
  const field = () => container.querySelector<HTMLInputElement>('input[aria-label="序列名稱"]');
  return { container, title, extras, menuItem, rightClick, field };
}

describe('the sequences as dock tabs', () => {
  it('names the timeline tab after the active sequence and adds a blank one from its menu', async () => {
    const { title, extras, menuItem, rightClick } = await dockTabs();
    expect([title().textContent, extras().length]).toEqual(['序列 1', 0]);
    await rightClick(title());
    expect([menuItem('刪除這條序列')?.disabled, menuItem('刪除這條序列')?.title]).toEqual([true, '至少要留一條序列']);
    await act(async () => menuItem('新增空白序列')?.click());
    expect(menuItem('改名')).toBeUndefined();
    expect(title().textContent).toBe('序列 2');
    expect(extras().map((tab) => [tab.textContent, tab.title])).toEqual([['序列 1', '序列 1：0 段（點一下切換，雙擊改名，右鍵更多）']]);
  });

  it('switches on a click of an extra tab and renames it on a double-click instead', async () => {
    const { container, title, extras, field } = await dockTabs();
    await act(async () => container.querySelector<HTMLButtonElement>('button[aria-label="新增序列"]')?.click());
    expect(title().textContent).toBe('序列 2');
    await act(async () => {
      extras()[0].click();
      extras()[0].dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
    });
    expect(field()?.value).toBe('序列 1');
    await act(async () => field()?.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })));
    await act(() => new Promise((resolve) => setTimeout(resolve, 300)));
    expect([title().textContent, extras().map((tab) => tab.textContent)]).toEqual(['序列 2', ['序列 1']]);
    await act(async () => extras()[0].click());
    await act(() => new Promise((resolve) => setTimeout(resolve, 300)));
    expect([title().textContent, extras().map((tab) => tab.textContent)]).toEqual(['序列 1', ['序列 2']]);
  });

  it('renames the active sequence from the timeline tab with a double-click', async () => {
    const { title, field } = await dockTabs();
    await act(async () => void title().dispatchEvent(new MouseEvent('dblclick', { bubbles: true })));
    await act(async () => {
      const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')?.set;
      setValue?.call(field(), '主線');
      field()?.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await act(async () => field()?.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })));
    expect(title().textContent).toBe('主線');
  });
});
