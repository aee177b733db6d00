// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { mount, type Mounted } from '../../root/testing/mount';
import { PANEL_IDS, type PanelId, type PanelVisibility } from '../panels';
import { FloatingWorkspace } from './FloatingWorkspace';
import { useFloatingLayout, type FloatingLayoutApi } from './useFloatingLayout';

const ALL_VISIBLE = Object.fromEntries(PANEL_IDS.map((id) => [id, true])) as PanelVisibility;
const SIZE = { w: 1600, h: 900 };

let api: FloatingLayoutApi;
let mounted: Mounted | undefined;

function Harness({ drawn = true, visibility = ALL_VISIBLE }: { drawn?: boolean; visibility?: PanelVisibility }) {
  api = useFloatingLayout(SIZE, { visibility });
  if (!drawn) return null;
  return (
    <FloatingWorkspace
      api={api}
      visibility={visibility}
      renderPanel={(id) => <p>{id}</p>}
      onHidePanel={() => undefined}
      onShowPanel={() => undefined}
      onResetAll={() => undefined}
      panelShadow={false}
      workspaceSize={SIZE}
    />
  );
}

beforeEach(() => localStorage.clear());
afterEach(async () => {
  await mounted?.unmount();
  mounted = undefined;
});

const frame = (id: PanelId) => mounted!.container.querySelector<HTMLElement>(`.floating-panel[data-panel-id="${id}"]`)!;
const storedZ = (id: PanelId) => JSON.parse(localStorage.getItem('floating-workspace-layout-v4') ?? '{}')[id]?.z;

async function pointer(target: Element, type: 'pointerdown' | 'pointermove' | 'pointerup', x = 100, y = 20) {
  await act(async () => {
    target.dispatchEvent(new PointerEvent(type, { bubbles: true, cancelable: true, button: 0, pointerId: 1, clientX: x, clientY: y }));
  });
}

describe('the floating workspace', () => {
  // A press and release without moving still ends the drag; the panel must stay where bringing it to
  // front put it.
  it.each([
    ['its title bar', '.floating-panel-titlebar'],
    ['a resize handle', '.floating-panel-resize-se'],
  ])('keeps a panel in front after a click on %s', async (_, selector) => {
    mounted = await mount(<Harness />);
    const highest = Math.max(...PANEL_IDS.map((id) => api.layout[id].z));
    const target = frame('media-bin').querySelector(selector)!;
    await pointer(target, 'pointerdown');
    await pointer(target, 'pointerup');
    expect(api.layout['media-bin'].z).toBe(highest + 10);
    expect(storedZ('media-bin')).toBe(highest + 10);
    expect(frame('media-bin').style.zIndex).toBe(String(highest + 10));
  });

  // A busy page may merge the last moves into the release: the edge ends where the pointer is let go.
  it('ends a resize at the release, past the last move it saw', async () => {
    mounted = await mount(<Harness />);
    const handle = frame('media-bin').querySelector('.floating-panel-resize-e')!;
    const start = api.layout['media-bin'];
    await pointer(handle, 'pointerdown', 356, 100);
    await pointer(handle, 'pointermove', 340, 100);
    await pointer(handle, 'pointerup', 300, 100);
    expect(api.layout['media-bin']).toMatchObject({ x: start.x, w: start.w - 56 });
    expect(JSON.parse(localStorage.getItem('floating-workspace-layout-v4')!)['media-bin']).toMatchObject({ w: start.w - 56 });
  });

  // The workspace switched to docked, or the panel hidden, while an edge is being dragged: the drag
  // ends as a cancelled one would, its rectangle stored and no guide line left behind.
  it.each([
    ['the workspace goes away', { drawn: false }],
    ['the panel is hidden', { visibility: { ...ALL_VISIBLE, 'media-bin': false } }],
  ])('ends a resize when %s', async (_, after) => {
    mounted = await mount(<Harness />);
    const handle = frame('media-bin').querySelector('.floating-panel-resize-e')!;
    await pointer(handle, 'pointerdown', 356, 100);
    // 8 px to the right: the edge snaps onto the monitor's left side at 368.
    await pointer(handle, 'pointermove', 364, 100);
    expect(api.snapLines).toEqual([{ axis: 'x', at: 368 }]);
    await mounted.rerender(<Harness {...after} />);
    expect(api.snapLines).toEqual([]);
    expect(JSON.parse(localStorage.getItem('floating-workspace-layout-v4')!)['media-bin']).toMatchObject({ x: 12, w: 356 });
    await mounted.rerender(<Harness />);
    expect(frame('media-bin').classList).not.toContain('floating-panel-dragging');
  });
});
