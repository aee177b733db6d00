// @vitest-environment happy-dom
import { act, useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { mount, type Mounted } from '../../root/testing/mount';
import { PANEL_IDS, panelTitle, type PanelId, type PanelVisibility } from '../panels';
import { DockedWorkspace, type DockedWorkspaceProps } from './DockedWorkspace';
import { DOCKED_LAYOUT_KEY } from './dockPresets';
import { useDockedLayout, type DockedLayoutApi } from './useDockedLayout';

const ALL_VISIBLE = Object.fromEntries(PANEL_IDS.map((id) => [id, true])) as PanelVisibility;

function Counter() {
  const [count, setCount] = useState(0);
  return (
    <button type="button" className="counter" onClick={() => setCount((n) => n + 1)}>
      {count}
    </button>
  );
}

let api: DockedLayoutApi;
let mounted: Mounted | undefined;
const onClose = vi.fn();
const onReset = vi.fn();

function Harness(props: { visibility?: PanelVisibility; overrides?: Partial<DockedWorkspaceProps> }) {
  api = useDockedLayout();
  return (
    <DockedWorkspace
      tree={api.tree}
      visibility={props.visibility ?? ALL_VISIBLE}
      renderPanel={(id: PanelId) => (id === 'export-panel' ? <Counter /> : <p className="placeholder">{panelTitle(id)}</p>)}
      onActivate={api.activatePanel}
      onClose={onClose}
      onMove={api.movePanel}
      onCommitSizes={api.commitSplitSizes}
      onReset={onReset}
      titleBarOverlay={false}
      projectLabel=" "
      {...props.overrides}
    />
  );
}

beforeEach(() => {
  localStorage.clear();
  onClose.mockClear();
  onReset.mockClear();
});

afterEach(async () => {
  await mounted?.unmount();
  mounted = undefined;
});

const $ = (selector: string) => mounted!.container.querySelector<HTMLElement>(selector)!;
const tab = (panel: PanelId) => $(`.docked-tab[data-panel-id="${panel}"]`);
const host = (panel: PanelId) => document.querySelector<HTMLElement>(`.docked-panel-host[data-panel-id="${panel}"]`)!;

// Waits until the window has drawn the frame after the mount (and the tasks queued from it ran).
async function firstFramePainted() {
  await act(async () => {
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  });
}

async function press(target: Element, type: 'pointerdown' | 'pointerup', x = 10, y = 10) {
  await act(async () => {
    target.dispatchEvent(new PointerEvent(type, { bubbles: true, button: 0, pointerId: 1, clientX: x, clientY: y }));
  });
}

async function click(target: HTMLElement) {
  await act(async () => target.click());
}

describe('docked workspace view', () => {
  it('keeps a panel’s state when it changes tab and moves to another stack', async () => {
    mounted = await mount(<Harness />);
    expect(host('export-panel').style.display).toBe('none');

    // A press and release without moving is a click on the tab.
    await press(tab('export-panel'), 'pointerdown');
    await press(window.document.body, 'pointerup');
    expect(tab('export-panel').classList).toContain('docked-tab-active');
    expect(host('export-panel').style.display).toBe('flex');
    expect(host('inspector-panel').style.display).toBe('none');
    for (let i = 0; i < 3; i += 1) await click(host('export-panel').querySelector('.counter')!);
    expect(host('export-panel').textContent).toBe('3');

    const counter = host('export-panel').querySelector('.counter');
    await act(async () => api.movePanel('export-panel', 'monitor', 'left'));
    const stack = tab('export-panel').closest<HTMLElement>('.docked-stack')!;
    expect(stack.dataset.stackId).toMatch(/^stack_/);
    expect(stack.querySelectorAll('.docked-tab')).toHaveLength(1);
    expect(host('export-panel').parentElement).toBe(stack.querySelector('.docked-stack-body'));
    expect(host('export-panel').querySelector('.counter')).toBe(counter);
    expect(host('export-panel').textContent).toBe('3');

    await act(async () => api.movePanel('export-panel', 'left', 'center'));
    await act(async () => api.activatePanel('media-bin'));
    expect(host('export-panel').style.display).toBe('none');
    await act(async () => api.activatePanel('export-panel'));
    expect(host('export-panel').textContent).toBe('3');

    const stored = JSON.parse(localStorage.getItem(DOCKED_LAYOUT_KEY)!);
    expect(stored.activePresetId).toBe('horizontal');
    expect(JSON.stringify(stored.tree)).toContain('"active":"export-panel"');
  });

  it('draws tabs with their tooltips, extras, the project label on the top-left stack and the close buttons', async () => {
    mounted = await mount(<Harness overrides={{ tabExtras: { 'timeline-panel': { label: '序列 1', content: <span className="sequence-tabs">tabs</span> } } }} />);
    expect(tab('media-bin').title).toBe('素材庫（點擊切換，拖曳到其他區塊可停靠）');
    expect(tab('timeline-panel').querySelector('.docked-tab-label')!.textContent).toBe('序列 1');
    expect(tab('timeline-panel').nextElementSibling!.className).toBe('docked-tab-extra');
    expect($('.docked-tab-extra .sequence-tabs')).not.toBeNull();

    const labels = [...mounted.container.querySelectorAll<HTMLElement>('.docked-project-label')];
    expect(labels.map((l) => [l.closest<HTMLElement>('.docked-stack')!.dataset.stackId, l.textContent, l.title])).toEqual([['left', '未命名專案', '未命名專案']]);
    expect([...mounted.container.querySelectorAll<HTMLElement>('.docked-stack-top')].map((s) => s.dataset.stackId)).toEqual(['left', 'monitor', 'props']);
    expect($('.docked-stack-top-left').dataset.stackId).toBe('left');
    expect($('.docked-splitter').title).toBe('拖曳調整大小');
    expect($('.docked-splitter').getAttribute('role')).toBe('separator');

    // Pressing the close button arms no drag and activates nothing.
    const close = tab('side-workspace').querySelector<HTMLElement>('.docked-tab-close')!;
    expect(close.title).toBe('關閉API（Window 選單可再開啟）');
    await press(close, 'pointerdown');
    await press(close, 'pointerup');
    await click(close);
    expect(onClose).toHaveBeenCalledWith('side-workspace');
    expect(tab('media-bin').classList).toContain('docked-tab-active');
    await click($('.docked-reset'));
    expect(onReset).toHaveBeenCalledTimes(1);
  });

  it('draws the active tab of each stack at once and the tabs behind them after the first painted frame', async () => {
    const renders: PanelId[] = [];
    const renderPanel = (id: PanelId) => {
      renders.push(id);
      return <p className="placeholder">{panelTitle(id)}</p>;
    };
    mounted = await mount(<Harness overrides={{ renderPanel }} />);
    const active = [...mounted.container.querySelectorAll<HTMLElement>('.docked-tab-active')].map((element) => element.dataset.panelId);
    expect(new Set(renders)).toEqual(new Set(active));
    expect(host('export-panel').textContent).toBe('');
    await firstFramePainted();
    expect(new Set(renders)).toEqual(new Set(PANEL_IDS));
    expect(host('export-panel').textContent).toBe(panelTitle('export-panel'));
    expect(host('export-panel').style.display).toBe('none');
    // Each is drawn once: the active ones are not drawn again when the others join them.
    expect(renders.filter((id) => id === 'media-bin')).toHaveLength(1);
  });

  it('draws panel contents once while a tab is dragged across the stacks', async () => {
    const renders: PanelId[] = [];
    const renderPanel = (id: PanelId) => {
      renders.push(id);
      return <p className="placeholder">{panelTitle(id)}</p>;
    };
    mounted = await mount(<Harness overrides={{ renderPanel }} />);
    await firstFramePainted();
    const before = renders.length;
    expect(before).toBeGreaterThan(0);
    await press(tab('media-bin'), 'pointerdown', 10, 10);
    for (const x of [30, 60, 90]) {
      await act(async () => {
        window.dispatchEvent(new PointerEvent('pointermove', { bubbles: true, pointerId: 1, clientX: x, clientY: 40 }));
      });
    }
    expect($('.docked-ghost').textContent).toBe('素材庫');
    expect(renders.length).toBe(before);
    await act(async () => {
      window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    });
    expect(mounted.container.querySelector('.docked-ghost')).toBeNull();
  });

  it('shows a reset button when every panel is hidden', async () => {
    const none = Object.fromEntries(PANEL_IDS.map((id) => [id, false])) as PanelVisibility;
    mounted = await mount(<Harness visibility={none} />);
    expect($('.docked-empty').textContent).toContain('所有面板都已關閉。');
    expect(document.querySelector('.docked-panel-host')).toBeNull();
    await click($('.docked-empty button'));
    expect(onReset).toHaveBeenCalledTimes(1);
  });
});
