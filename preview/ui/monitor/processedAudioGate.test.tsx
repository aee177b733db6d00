// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, expect, it, vi } from 'vitest';
import { mount, settle } from '../../../app/ui/root/testing/mount';
import { makeAudioPlugin } from '../../../project/ui/audio/audioPlugins';
import { PreviewMonitor, type PreviewMonitorProps } from './PreviewMonitor';

// The render service's jobs, answered by the test one at a time.
const jobs: { body: unknown; resolve: (value: { path: string }) => void; reject: (error: Error) => void }[] = [];
vi.mock('../../../project/ui/audio/audioJobs.ts', async (importOriginal) => ({
  ...(await importOriginal<object>()),
  runAudioStudioJob: (_name: string, body: unknown) => new Promise((resolve, reject) => jobs.push({ body, resolve, reject })),
}));

afterEach(() => {
  jobs.length = 0;
  document.body.innerHTML = '';
});

const tone = makeAudioPlugin('korvel.audio.tone', { tone: { low: 3, mid: 0, high: 0, compress: 0 } });
const echo = makeAudioPlugin('korvel.audio.fx', { fx: { kind: 'echo', params: {} } });
const clip = (id: string, start: number, plugin: unknown) => ({
  id,
  assetId: 'talk',
  trackId: 'a1',
  timelineStartFrame: start,
  sourceInFrame: 0,
  sourceOutFrame: 30,
  label: id,
  source: 'user',
  audio: { volume: 1, pan: 0, plugins: [plugin] },
});
// Two clips of one file with the same tone (one job) and a third with an echo (a second job).
const project = {
  id: 'p',
  fps: 30,
  tracks: [{ id: 'a1', type: 'audio', name: 'A1' }],
  assets: [{ id: 'talk', type: 'audio', name: 'talk', path: '/media/talk.wav', durationFrames: 30 }],
  clips: [clip('c1', 0, tone), clip('c2', 30, tone), clip('c3', 60, echo)],
};

type Props = PreviewMonitorProps<typeof project>;
async function monitor(settings: Props['playbackSettings'] = {}) {
  const props: Props = {
    monitorMode: 'timeline',
    project,
    canvasWidth: 640,
    canvasHeight: 360,
    playheadFrame: 0,
    durationFrames: 90,
    sourceFrame: 0,
    sourceInFrame: 0,
    sourceOutFrame: 0,
    playbackSettings: settings,
    onTransportAction: () => undefined,
    onPlayheadChange: () => undefined,
    onSourceFrameChange: () => undefined,
    onSourceRangeChange: () => undefined,
  };
  const view = await mount(<PreviewMonitor {...props} />);
  const text = () => view.container.textContent ?? '';
  const play = (id: number) => view.rerender(<PreviewMonitor {...props} playbackRequest={{ id, action: 'play' }} />);
  const playing = () => view.container.querySelector<HTMLElement>('section.program-monitor')!.dataset.playing;
  return { view, text, play, playing };
}

it('makes each distinct processed sound once, refuses to play until all are made, and retries after a failure', async () => {
  const { view, text, play, playing } = await monitor();
  await settle();
  expect(jobs).toHaveLength(1);
  expect(text()).toContain('正在準備聲音處理（剩 2 段），完成後即可播放。');
  await play(1);
  expect(playing()).toBe('false');
  expect(text()).toContain('聲音處理尚未完成，請等候完成或切換原音。');

  await act(async () => jobs[0]!.resolve({ path: '/cache/tone.wav' }));
  await settle();
  expect(jobs).toHaveLength(2);
  expect(text()).toContain('剩 1 段');
  await act(async () => jobs[1]!.reject(new Error('找不到濾鏡')));
  await settle();
  expect(text()).toContain('聲音處理失敗：找不到濾鏡');

  const retry = [...view.container.querySelectorAll('button')].find((button) => button.textContent === '重試')!;
  await act(async () => retry.click());
  await settle();
  // Only the failed job is made again.
  expect(jobs).toHaveLength(3);
  expect(jobs[2]!.body).toEqual(jobs[1]!.body);
  await act(async () => jobs[2]!.resolve({ path: '/cache/echo.wav' }));
  await settle();
  expect(text()).not.toMatch(/正在準備聲音處理|聲音處理失敗/);
  await play(2);
  expect(playing()).toBe('true');
  expect(text()).not.toContain('聲音處理尚未完成');
  await view.unmount();
});

it('asks for no processed sound while the original sound is monitored', async () => {
  const { text, view } = await monitor({ monitoringMode: 'source' });
  await settle();
  expect(jobs).toHaveLength(0);
  expect(text()).not.toContain('聲音處理');
  await view.unmount();
});
