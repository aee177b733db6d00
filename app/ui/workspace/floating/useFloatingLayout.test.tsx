// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { PANEL_IDS, type PanelVisibility } from '../panels';
import { mount, type Mounted } from '../../root/testing/mount';
import { useFloatingLayout, type FloatingLayoutApi } from './useFloatingLayout';

const allVisible = Object.fromEntries(PANEL_IDS.map((id) => [id, true])) as PanelVisibility;
type Size = { w: number; h: number } | null;

let api: FloatingLayoutApi;
let mounted: Mounted | undefined;

function Probe({ size }: { size: Size }) {
  api = useFloatingLayout(size, { visibility: allVisible });
  return null;
}

const start = async (size: Size) => {
  mounted = await mount(<Probe size={size} />);
};
const resize = (size: Size) => mounted!.rerender(<Probe size={size} />);
const stored = (key: string) => JSON.parse(localStorage.getItem(key) ?? 'null');

beforeEach(() => localStorage.clear());
afterEach(async () => {
  await mounted?.unmount();
  mounted = undefined;
});

describe('the floating layout hook', () => {
  it("starts at 1600×900, keeps the first measured size's panels inside, scales on later changes, stores none of it", async () => {
    await start(null);
    expect(api.layout['inspector-panel']).toEqual({ x: 1212, y: 12, w: 376, h: 522, z: 30 });
    await resize({ w: 1200, h: 700 });
    // Clamped, not scaled: the inspector slides left to fit 1200 px.
    expect(api.layout['inspector-panel']).toEqual({ x: 824, y: 12, w: 376, h: 522, z: 30 });
    expect(api.layout['media-bin']).toEqual({ x: 12, y: 12, w: 344, h: 522, z: 10 });
    await resize({ w: 600, h: 350 });
    // Half the size: 172 × 261 for the media bin, its width held at the minimum 280.
    expect(api.layout['media-bin']).toEqual({ x: 6, y: 6, w: 280, h: 261, z: 10 });
    expect(localStorage.getItem('floating-workspace-layout-v4')).toBeNull();
    // Back at the earlier size, the panels are exactly where they were: a passing size leaves no
    // rounding or minimum-size trace.
    await resize({ w: 1183, h: 691 });
    await resize({ w: 1200, h: 700 });
    expect(api.layout['media-bin']).toEqual({ x: 12, y: 12, w: 344, h: 522, z: 10 });
    expect(api.layout['inspector-panel']).toEqual({ x: 824, y: 12, w: 376, h: 522, z: 30 });
  });

  it('reads a stored layout for at least 1600×900, keeping its valid rectangles', async () => {
    localStorage.setItem('floating-workspace-layout-v4', JSON.stringify({ 'media-bin': { x: 100, y: 40, w: 300, h: 300, z: 5 }, 'export-panel': 'x' }));
    await start({ w: 1200, h: 700 });
    expect(api.layout['media-bin']).toEqual({ x: 100, y: 40, w: 300, h: 300, z: 5 });
    // The default export rectangle of 1600 × 900 (1204, 740, 384, 148) pulled inside 1200 × 700.
    expect(api.layout['export-panel']).toEqual({ x: 816, y: 552, w: 384, h: 148, z: 60 });
  });

  it('merges into a tab group, draws it as one window, and extracts beside it', async () => {
    await start({ w: 1600, h: 900 });
    act(() => api.merge('media-bin', 'program-monitor'));
    expect(stored('floating-workspace-tab-groups-v1')).toEqual([{ id: expect.stringMatching(/^tg_/), panelIds: ['program-monitor', 'media-bin'] }]);
    expect(api.groupActivePanel('program-monitor')).toBe('media-bin');
    expect([api.panelShouldMount('media-bin'), api.panelShouldMount('program-monitor')]).toEqual([true, false]);
    // The monitor's rectangle (368, 12, 832, 428) at the group's z (20), the shown tab one higher.
    expect(api.renderRectFor('media-bin')).toEqual({ x: 368, y: 12, w: 832, h: 428, z: 21 });
    expect(api.renderRectFor('program-monitor')).toEqual({ x: 368, y: 12, w: 832, h: 428, z: 20 });

    act(() => api.raise('program-monitor'));
    expect(api.groupActivePanel('media-bin')).toBe('program-monitor');
    // Above every panel outside the group: the plug-in panel's 72 + 10.
    expect(api.layout['program-monitor'].z).toBe(82);

    let extracted = '';
    act(() => {
      extracted = api.extract('media-bin');
    });
    expect(extracted).toBe('media-bin');
    expect(stored('floating-workspace-tab-groups-v1')).toEqual([]);
    expect(api.layout['media-bin']).toEqual({ x: 392, y: 36, w: 832, h: 428, z: 142 });
    expect(stored('floating-workspace-layout-v4')['media-bin']).toEqual(api.layout['media-bin']);
  });

  it('applies presets, clearing groups, and forgets a deleted active custom preset', async () => {
    await start({ w: 1600, h: 900 });
    expect(api.activePresetId).toBe('horizontal');
    act(() => api.merge('media-bin', 'program-monitor'));
    let applied = false;
    act(() => {
      applied = api.applyPreset('vertical');
    });
    expect(applied).toBe(true);
    expect(api.tabGroups).toEqual([]);
    expect(stored('workspace-layout-active-preset-v1')).toBe('vertical');
    // Vertical media bin (994, 12, 594, 121) grows to its minimum height 200.
    expect(api.layout['media-bin']).toEqual({ x: 994, y: 12, w: 594, h: 200, z: 10 });
    act(() => {
      applied = api.applyPreset('no-such-preset');
    });
    expect(applied).toBe(false);
    expect(api.activePresetId).toBe('vertical');

    act(() => {
      api.saveCustomPreset('A');
      api.saveCustomPreset('A');
    });
    const custom = api.presetOptions.filter((option) => !option.builtIn);
    expect(custom.map((option) => option.label)).toEqual(['A', 'A 2']);
    act(() => {
      api.applyPreset(custom[0].id);
    });
    expect(api.activePresetId).toBe(custom[0].id);
    act(() => api.deleteCustomPreset(custom[0].id));
    expect(api.activePresetId).toBeNull();
    expect(localStorage.getItem('workspace-layout-active-preset-v1')).toBeNull();
    expect(api.presetOptions.map((option) => option.label)).toEqual(['橫式', '直式', '16:9', 'A 2']);
  });

  it('resets to no groups and the default layout for the current size, stored', async () => {
    await start({ w: 1200, h: 700 });
    act(() => {
      api.commitRect('media-bin', { x: 500, y: 300, w: 300, h: 300, z: 99 });
      api.merge('export-panel', 'timeline-panel');
    });
    act(() => api.reset());
    expect(api.tabGroups).toEqual([]);
    expect(api.layout['media-bin']).toEqual({ x: 12, y: 12, w: 280, h: 406, z: 10 });
    expect(stored('floating-workspace-layout-v4')['export-panel']).toEqual({ x: 888, y: 560, w: 300, h: 140, z: 60 });
  });
});
