// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, expect, it, vi } from 'vitest';
import { mount, settle } from '../../../../../app/ui/root/testing/mount';
import type { ProjectDocument } from '../../../../../project/ui/model/document.ts';
import { MixLoudnessCheck, peakNote } from './MixLoudnessCheck.tsx';

const replies: unknown[] = [];
vi.mock('../../../../../project/ui/audio/audioJobs.ts', () => ({ runAudioStudioJob: () => Promise.resolve(replies.shift()) }));

afterEach(() => {
  document.body.innerHTML = '';
});

const project = (fps: number) => ({ id: 'p', fps, assets: [], tracks: [], clips: [] }) as unknown as ProjectDocument;

it('reports a silent mix as nothing to measure, and an older result after the project changed', async () => {
  replies.push({ integratedLufs: null, truePeakDbtp: null, loudnessRangeLu: null, clipCount: 1, durationSeconds: 1 });
  const mounted = await mount(<MixLoudnessCheck project={project(30)} />);
  await act(async () => {
    [...mounted.container.querySelectorAll('button')].find((b) => b.textContent === '檢查整體混音')?.click();
  });
  await settle();
  const text = mounted.container.textContent ?? '';
  expect(text).toContain('檢查完成');
  expect(text).toContain('整體響度 無可量測聲音');
  expect(text).toContain('沒有可量測的訊號。');
  expect(text).toContain('1 段聲音 · 1.0 秒');
  await mounted.rerender(<MixLoudnessCheck project={project(25)} />);
  expect(mounted.container.textContent).toContain('專案已變更，以下為上次結果，請重新檢查。');
});

it.each([
  [0.4, '混音峰值超過 0 dBTP，有削波風險，請降低片段音量後重測。'],
  [-0.5, '峰值接近上限，建議保留至少 1 dB 的輸出餘裕。'],
  [-3, '峰值保留了至少 1 dB 的餘裕。'],
])('notes the headroom of a %d dBTP peak', (peak, note) => {
  expect(peakNote(peak)).toBe(note);
});
