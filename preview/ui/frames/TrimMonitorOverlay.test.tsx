// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell } from '../../../pages/ground/bridge/testing/fakeShell';
import { mount, settle } from '../../../app/ui/root/testing/mount';
import { createTrimMonitorFeed, type TrimMonitorSide, type TrimMonitorState } from './model/trimMonitor';
import { TrimMonitorOverlay } from './TrimMonitorOverlay';

afterEach(() => {
  vi.unstubAllGlobals();
  document.body.innerHTML = '';
});

const assets = [
  { id: 'asset_v', type: 'video', name: 'a.mp4', path: '/media/a.mp4' },
  { id: 'asset_i', type: 'image', name: 'b.png', path: 'media/b.png' },
  { id: 'asset_s', type: 'audio', name: 'c.wav', path: '/media/c.wav' },
];

function side(assetId: string, sourceFrame: number, changing: boolean, label = 'Clip'): TrimMonitorSide {
  return { clipId: `clip_${assetId}`, assetId, label, sourceFrame, timelineFrame: 90, changing, caption: changing ? '出點（這段最後一格）' : '下一段第一格' };
}

function frameAnswer(call: { args: unknown }) {
  const args = call.args as { sourceSeconds: number };
  return {
    outputPath: `/project/cache/native-video-frames/${args.sourceSeconds}.jpg`,
    width: 640,
    height: 360,
    ptsSeconds: args.sourceSeconds,
    rotationDegrees: 0,
    decoder: 'FFmpeg',
    decodeMs: 3,
    reused: false,
  };
}

async function show(feed: ReturnType<typeof createTrimMonitorFeed>, state: TrimMonitorState | null) {
  await act(async () => feed.set(state));
  await settle();
  await settle();
}

describe('TrimMonitorOverlay', () => {
  it('asks the core for the video frame at the side source time and shows the image file as it is', async () => {
    const shell = installFakeShell(frameAnswer);
    const feed = createTrimMonitorFeed();
    const view = await mount(<TrimMonitorOverlay assets={assets} fps={30} projectRoot="/project" feed={feed} />);
    expect(view.container.querySelector<HTMLElement>('.trim-monitor')!.hidden).toBe(true);

    await show(feed, { headline: '修剪出點', left: side('asset_v', 45, true), right: side('asset_i', 0, false) });
    expect(shell.calls).toEqual([
      { command: 'prepare_native_video_frame', args: { sourcePath: '/media/a.mp4', projectRootPath: '/project', assetId: 'asset_v', sourceSeconds: 1.5, maxEdge: 640 } },
    ]);
    const images = [...view.container.querySelectorAll('img')].map((image) => decodeURIComponent(image.getAttribute('src') ?? ''));
    expect(images).toHaveLength(2);
    expect(images[0]).toContain('/project/cache/native-video-frames/1.5.jpg');
    expect(images[1]).toContain('/project/media/b.png');
    expect(view.container.querySelector('.trim-monitor-pane-changing')?.textContent).toContain('出點（這段最後一格）');
    expect(view.container.querySelector('.trim-monitor')!.getAttribute('aria-live')).toBe('polite');

    await show(feed, null);
    expect(view.container.querySelector<HTMLElement>('.trim-monitor')!.hidden).toBe(true);
    await view.unmount();
  });

  it('shows the failure, the label of a clip without a picture, and the missing side', async () => {
    installFakeShell(() => {
      throw '找不到影片檔案：/media/a.mp4';
    });
    const feed = createTrimMonitorFeed();
    const view = await mount(<TrimMonitorOverlay assets={assets} fps={30} projectRoot="/project" feed={feed} />);
    await show(feed, { headline: '修剪入點', left: side('asset_s', 0, false, '旁白'), right: side('asset_v', 0, true) });
    const panes = [...view.container.querySelectorAll('.trim-monitor-pane')].map((pane) => pane.textContent);
    expect(panes[0]).toContain('旁白');
    expect(panes[1]).toContain('抓不到畫面');

    await show(feed, { headline: '滑動', left: null, right: side('asset_s', 3, true) });
    expect(view.container.querySelector('.trim-monitor-pane-empty')?.textContent).toBe('（這邊沒有相接的片段）');
    await view.unmount();
  });

  it('shows labels instead of video frames outside the desktop shell', async () => {
    const feed = createTrimMonitorFeed();
    const view = await mount(<TrimMonitorOverlay assets={assets} fps={30} projectRoot="/project" feed={feed} />);
    await show(feed, { headline: '修剪出點', left: side('asset_v', 45, true, '開場'), right: null });
    expect(view.container.querySelector('img')).toBeNull();
    expect(view.container.querySelector('.trim-monitor-pane')?.textContent).toContain('開場');
    await view.unmount();
  });
});
