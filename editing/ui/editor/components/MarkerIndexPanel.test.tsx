// @vitest-environment happy-dom
import { act } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { mount } from '../../../../app/ui/root/testing/mount.tsx';
import type { Marker } from '../../../../project/ui/model/markers.ts';
import { MarkerIndexPanel } from './MarkerIndexPanel.tsx';

const marker = (id: string, frame: number, color: Marker['color']): Marker => ({ id, frame, label: id, color, source: 'user', createdAt: '2026-01-01T00:00:00.000Z' });

describe('the marker index', () => {
  it('ticks only the shown markers with the result box, and keeps hidden chosen ones counted', async () => {
    const onPreviewDelete = vi.fn();
    const markers = [marker('red1', 10, 'red'), marker('blue1', 20, 'blue'), marker('red2', 30, 'red')];
    const mounted = await mount(<MarkerIndexPanel fps={30} markers={markers} playheadFrame={20} onJump={() => undefined} onPreviewDelete={onPreviewDelete} />);
    const root = mounted.container;
    const button = (text: string) => [...root.querySelectorAll('button')].find((b) => b.textContent?.includes(text)) as HTMLButtonElement;

    await act(async () => (root.querySelector('input[aria-label="選取 blue1 00:00:00:20"]') as HTMLInputElement).click());
    await act(async () => button('紅色').click());
    expect(root.textContent).toContain('2/3 個');
    expect(root.textContent).toContain('顯示 1 種顏色');
    await act(async () => (root.querySelector('.marker-index__select-bar input') as HTMLInputElement).click());
    expect(root.textContent).toContain('已選 3 個');
    await act(async () => button('預覽刪除').click());
    expect(onPreviewDelete.mock.calls[0][0].sort()).toEqual(['blue1', 'red1', 'red2']);

    // Unticking the result box drops only the shown (red) markers.
    await act(async () => (root.querySelector('.marker-index__select-bar input') as HTMLInputElement).click());
    expect(root.textContent).toContain('已選 1 個');
    await mounted.unmount();
  });
});
