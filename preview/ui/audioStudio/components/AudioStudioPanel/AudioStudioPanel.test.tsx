// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, expect, it, vi } from 'vitest';
import { mount, settle } from '../../../../../app/ui/root/testing/mount';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import type { ProjectDocument } from '../../../../../project/ui/model/document.ts';
import { AudioStudioPanel } from './AudioStudioPanel.tsx';

const loud = { windows: [{ start: 0, end: 0.1, rmsDb: -30 }], peakDb: -10, activeRmsDb: -30, duration: 0.1 };
const silent = { windows: [{ start: 0, end: 0.1, rmsDb: -120 }], peakDb: -120, activeRmsDb: null, duration: 0.1 };
vi.mock('../../../../../pages/ground/bridge/commands/previewCommands.ts', () => ({
  analyzeAudioPlugin: ({ path }: { path: string }) => Promise.resolve(path.includes('quiet') ? silent : loud),
}));
vi.mock('../../../../../project/ui/audio/audioJobs.ts', async (importOriginal) => ({
  ...(await importOriginal<object>()),
  listResources: () => Promise.resolve(['dfn3-enc', 'dfn3-erb-dec', 'dfn3-df-dec'].map((id) => ({ id, status: 'installed', bytes: 1, receivedBytes: 1 }))),
}));

afterEach(() => {
  document.body.innerHTML = '';
});

const clip = (id: string, assetId: string, start: number): Clip => ({
  id,
  assetId,
  trackId: 'a1',
  timelineStartFrame: start,
  sourceInFrame: 0,
  sourceOutFrame: 30,
  label: id,
  source: 'user',
});

function project(clips: readonly Clip[]): ProjectDocument {
  return {
    id: 'p',
    fps: 30,
    projectRootPath: '/media',
    tracks: [{ id: 'a1', type: 'audio', name: 'A1', solo: false }],
    assets: ['talk', 'quiet'].map((id) => ({ id, type: 'audio', name: id, path: `/media/${id}.wav`, fps: 30, durationFrames: 30 })),
    clips,
  } as unknown as ProjectDocument;
}

const button = (root: HTMLElement, text: string) => [...root.querySelectorAll('button')].find((candidate) => candidate.textContent === text);
const click = (element: Element | undefined) =>
  act(async () => {
    element?.dispatchEvent(new MouseEvent('click', { bubbles: true }));
  });

it('levels a track of three clips, one silent, and applies the result as one edit; a moved clip voids the result', async () => {
  let doc = project([clip('c1', 'talk', 0), clip('c2', 'quiet', 30), clip('c3', 'talk', 60)]);
  const updates: (readonly Clip[])[] = [];
  const props = {
    clipId: 'c1',
    selectedClipIds: ['c1'],
    getProject: () => doc,
    onUpdateClips: (clips: readonly Clip[], done: (applied: boolean) => void) => {
      updates.push(clips);
      done(true);
    },
  };
  const mounted = await mount(<AudioStudioPanel {...props} project={doc} />);
  const scope = mounted.container.querySelector('select')!;
  await act(async () => {
    scope.value = 'track';
    scope.dispatchEvent(new Event('change', { bubbles: true }));
  });
  await click(button(mounted.container, '分析聲音'));
  await settle();
  expect(mounted.container.querySelector('[role="status"]')?.textContent).toBe('分析完成，尚未套用。 1 段沒有可用的有聲內容。');
  expect(mounted.container.textContent).toContain('2 段調整預覽');
  // The −10 dBFS peak holds the gain to +9 dB (short of the +10 dB the target asks for).
  expect(mounted.container.textContent).toContain('c1：+9.0 dB');
  // The clip in focus gets an audition of its result, with the result on and the loop switched on.
  expect(button(mounted.container, '試聽片段')).toBeDefined();
  expect(button(mounted.container, '處理後')?.getAttribute('aria-pressed')).toBe('true');
  expect((mounted.container.querySelector('.audio-studio-player input[type="checkbox"]') as HTMLInputElement).checked).toBe(true);

  await click(button(mounted.container, '套用調整'));
  expect(updates).toHaveLength(1);
  expect(updates[0]!.map((entry) => entry.id)).toEqual(['c1', 'c3']);
  expect(mounted.container.querySelector('[role="status"]')?.textContent).toBe('已套用 2 段，可用復原一次還原。');

  await click(button(mounted.container, '分析聲音'));
  await settle();
  doc = project([clip('c1', 'talk', 5), clip('c2', 'quiet', 30), clip('c3', 'talk', 60)]);
  await mounted.rerender(<AudioStudioPanel {...props} project={doc} />);
  expect(mounted.container.textContent).toContain('素材或設定已改變，請重新分析。');
  expect(button(mounted.container, '套用調整')).toBeUndefined();
});

it('offers no audition for speech denoise at 0 %', async () => {
  const doc = project([clip('c1', 'talk', 0)]);
  const mounted = await mount(
    <AudioStudioPanel clipId="c1" selectedClipIds={[]} project={doc} getProject={() => doc} onUpdateClips={() => undefined} initialTool="denoise" />,
  );
  await settle();
  expect(button(mounted.container, '準備試聽')).toBeDefined();
  const slider = mounted.container.querySelector('input[type="range"]') as HTMLInputElement;
  await act(async () => {
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
    setter.call(slider, '0');
    slider.dispatchEvent(new Event('input', { bubbles: true }));
  });
  expect(button(mounted.container, '準備試聽')).toBeUndefined();
});

it('asks for a sound clip when none is in focus', async () => {
  const doc = project([]);
  const mounted = await mount(<AudioStudioPanel clipId={undefined} selectedClipIds={[]} project={doc} getProject={() => doc} onUpdateClips={() => undefined} />);
  expect(mounted.container.textContent).toContain('請選取音訊，或尚未分離聲音的影片片段。');
});
