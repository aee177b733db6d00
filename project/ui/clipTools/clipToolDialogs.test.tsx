// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, expect, it, vi } from 'vitest';
import { mount, settle } from '../../../app/ui/root/testing/mount';
import type { Clip } from '../model/clip.ts';
import type { ProjectDocument } from '../model/document.ts';
import { BeatDetectionDialog } from './BeatDetectionDialog.tsx';
import type { BeatReply } from './clipToolService.ts';
import { VideoEnhanceDialog, type EnhanceService } from './VideoEnhanceDialog.tsx';

let installed = true;
vi.mock('../audio/audioJobs.ts', async (importOriginal) => ({
  ...(await importOriginal<object>()),
  listResources: () =>
    Promise.resolve(
      ['beat-this-model', 'beat-this-filterbank', 'realesrgan-general-x4v3'].map((id) => ({
        id,
        status: installed ? 'installed' : 'missing',
        bytes: 4_900_000,
        receivedBytes: 0,
      })),
    ),
}));

afterEach(() => {
  installed = true;
  document.body.innerHTML = '';
});

const clip: Clip = { id: 'song', assetId: 'music', trackId: 'a1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 300, label: '配樂', source: 'user' };
const otherMarker = { id: 'm1', frame: 5, label: '檢查點', color: 'yellow', source: 'user' };
const project = (markers: readonly unknown[]) =>
  ({
    id: 'p',
    fps: 30,
    projectRootPath: '/media',
    tracks: [{ id: 'a1', type: 'audio', name: 'A1' }],
    assets: [{ id: 'music', type: 'audio', name: 'music', path: '/media/music.wav', durationFrames: 300 }],
    clips: [clip],
    markers,
  }) as unknown as ProjectDocument;

// Twelve beats half a second apart, the bar starting on the third.
const reply: BeatReply = {
  beats: Array.from({ length: 12 }, (_, index) => ({ time: index * 0.5, confidence: 0.9, downbeat: index % 4 === 2 })),
  bpm: 120,
  tracker: 'aubio',
};
const buttonOf = (text: string) => [...document.querySelectorAll('button')].find((button) => button.textContent === text);
const memoryStorage = (values: Record<string, string> = {}) => ({
  getItem: (key: string) => values[key] ?? null,
  setItem: (key: string, value: string) => void (values[key] = value),
});

it('turns every fourth beat from the first downbeat into markers, replacing the clip’s earlier beat markers only', async () => {
  const commits: { markers: readonly unknown[]; message: string }[] = [];
  let markers: readonly unknown[] = [otherMarker];
  const storage = memoryStorage({ 'korvel.beatDetection.options.v1': JSON.stringify({ mode: 'every4' }) });
  const open = () =>
    mount(
      <BeatDetectionDialog
        project={project(markers)}
        clip={clip}
        storage={storage}
        detect={() => Promise.resolve(reply)}
        onClose={() => undefined}
        onSetMarkers={(next, message) => {
          markers = next;
          commits.push({ markers: next, message });
        }}
      />,
    );
  await open();
  await settle();
  await act(async () => buttonOf('偵測節拍')!.click());
  await settle();
  expect(document.body.textContent).toContain('速度約 120 BPM · 整支素材 12 拍、3 個小節');
  expect(document.body.textContent).toContain('節拍來源：aubio');
  expect(document.body.textContent).toContain('這個片段會放 3 個標記（其中 3 個是小節第一拍，紅色）。');
  await act(async () => buttonOf('加到時間軸')!.click());
  expect((commits[0]!.markers as { frame: number }[]).map((marker) => marker.frame)).toEqual([5, 30, 90, 150]);
  expect(commits[0]!.message).toMatch(/^節拍偵測：放了 3 個標記（約 120 BPM）；不滿意按 (Ctrl\+Z|⌘Z)。$/);

  document.body.innerHTML = '';
  await open();
  await settle();
  await act(async () => buttonOf('偵測節拍')!.click());
  await settle();
  await act(async () => buttonOf('加到時間軸')!.click());
  expect(commits[1]!.markers).toHaveLength(4);
  expect(commits[1]!.markers).toContainEqual(otherMarker);
  await act(async () => buttonOf('拿掉節拍標記（3）')!.click());
  expect(commits[2]!.markers).toEqual([otherMarker]);
});

it('asks for the missing model before detecting', async () => {
  installed = false;
  await mount(
    <BeatDetectionDialog
      project={project([])}
      clip={clip}
      storage={memoryStorage()}
      detect={() => Promise.resolve(reply)}
      onClose={() => undefined}
      onSetMarkers={() => undefined}
    />,
  );
  await settle();
  expect(document.body.textContent).toContain('要先下載節拍模型（9.3 MB）。');
  expect(buttonOf('偵測節拍')!.disabled).toBe(true);
});

it('cancels its running enhance job on the service when the dialog goes away', async () => {
  const cancelled: string[] = [];
  const service: EnhanceService = {
    probe: () => Promise.resolve({ width: 640, height: 360, outputWidth: 1280, outputHeight: 720, isImage: false, frames: 90, seconds: 120, tooLarge: false }),
    start: () => Promise.resolve({ id: 'job1', status: 'running', percent: 0, output: '/media/out.mp4' }),
    job: (id, output) => Promise.resolve({ id, status: 'running', percent: 10, output }),
    cancel: (id, output) => {
      cancelled.push(id);
      return Promise.resolve({ id, status: 'cancelled', percent: 10, output });
    },
  };
  const view = await mount(
    <VideoEnhanceDialog
      project={project([])}
      clip={clip}
      service={service}
      storage={memoryStorage({ 'korvel.videoEnhance.scale.v1': '3' })}
      onImport={() => Promise.resolve()}
      onClose={() => undefined}
    />,
  );
  await settle();
  expect(document.body.textContent).toContain('640×360 → 1280×720（90 張畫面） · 預估約 2 分鐘（依電腦快慢而定）');
  expect((document.querySelectorAll('input[type="radio"]')[0] as HTMLInputElement).checked).toBe(true);
  await act(async () => buttonOf('開始處理')!.click());
  expect(buttonOf('關閉')).toBeUndefined();
  await view.unmount();
  expect(cancelled).toEqual(['job1']);
});
