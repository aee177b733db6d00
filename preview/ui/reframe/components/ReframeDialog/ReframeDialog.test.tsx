// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { mount, type Mounted } from '../../../../../app/ui/root/testing/mount';
import { ReframeProgressToast } from '../ReframeProgressToast/ReframeProgressToast';
import { ReframeDialog } from './ReframeDialog';

const mounted: Mounted[] = [];
afterEach(async () => {
  for (const entry of mounted.splice(0)) await entry.unmount();
});

const buttonNamed = (text: string) => [...document.querySelectorAll('button')].find((button) => button.textContent === text)!;

describe('reframe dialog', () => {
  it('opens on all clips with the selected-only choice disabled when nothing is selected', async () => {
    const onRun = vi.fn();
    mounted.push(await mount(<ReframeDialog clipCount={3} selectedCount={0} formatLabel="直式 9:16" onRun={onRun} onClose={vi.fn()} />));
    expect(document.querySelector('.reframe-dialog h2')?.textContent).toBe('已改成 直式 9:16');
    const scopes = [...document.querySelectorAll<HTMLInputElement>('.reframe-scope input')];
    expect(scopes.map((input) => [input.checked, input.disabled])).toEqual([
      [true, false],
      [false, true],
    ]);
    expect([...document.querySelectorAll('.reframe-mode-title')].map((title) => title.textContent)).toEqual(['自動跟拍（推薦）', '模糊背景', '放大填滿', '先不處理']);
    act(() => buttonNamed('開始分析').click());
    expect(onRun).toHaveBeenCalledWith('all', { mode: 'follow', subject: 'auto', composition: 'center', smoothing: 0.6, detectShotChanges: true });
  });

  it('with a selection starts on it; leaving the clips as they are closes without running', async () => {
    const onRun = vi.fn();
    const onClose = vi.fn();
    mounted.push(await mount(<ReframeDialog clipCount={3} selectedCount={1} onRun={onRun} onClose={onClose} />));
    expect(document.querySelector('.reframe-dialog h2')?.textContent).toBe('重新構圖');
    expect(document.querySelectorAll<HTMLInputElement>('.reframe-scope input')[1].checked).toBe(true);
    act(() => document.querySelector<HTMLInputElement>('input[value="none"]')!.click());
    expect(document.querySelector('.reframe-scope')).toBeNull();
    act(() => buttonNamed('保持原樣').click());
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(onRun).not.toHaveBeenCalled();
  });
});

describe('reframe progress toast', () => {
  it.each([
    [-0.5, 'subjects', '段 1 · 找主體 0%'],
    [0.426, 'subjects', '段 1 · 找主體 43%'],
    [1.7, 'done', '段 1 · 計算構圖 100%'],
  ])('progress %s at stage %s', async (progress, stage, want) => {
    mounted.push(await mount(<ReframeProgressToast index={1} total={3} progress={progress} stage={stage} clipLabel="段 1" onCancel={vi.fn()} />));
    expect(document.querySelector('.reframe-progress-toast strong')?.textContent).toBe('重新構圖 2/3');
    expect(document.querySelector('.reframe-progress-toast > span')?.textContent).toBe(want);
  });
});
