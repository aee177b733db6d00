// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell } from '../../../pages/ground/bridge/testing/fakeShell';
import { mount, settle } from '../../../app/ui/root/testing/mount';
import { normalizeProjectDocument } from '../../../project/ui/model/document.ts';
import { armPlaybackTrace, playbackTraceReport } from '../../../pages/ui/operationLog/playbackTrace.ts';
import { PageMediaStage, type PageMediaProject, type PageMediaStageHandle, type PageMediaStageProps } from './PageMediaStage.tsx';

afterEach(() => {
  vi.unstubAllGlobals();
  document.body.innerHTML = '';
});

const project = normalizeProjectDocument({
  id: 'project_stage',
  fps: 30,
  projectRootPath: '/proj',
  tracks: [{ id: 'v1' }, { id: 'v2' }, { id: 'v3' }, { id: 'a1', type: 'audio' }],
  assets: [
    { id: 'cam', type: 'video', path: '/m/cam.mp4', durationFrames: 600, audioStreams: [{}] },
    { id: 'walk', type: 'video', path: '/m/walk.mp4', durationFrames: 600 },
    { id: 'music', type: 'audio', path: '/m/music.wav', durationFrames: 900 },
    { id: 'voice', type: 'audio', path: '/m/voice.wav', durationFrames: 900 },
    { id: 'wave', type: 'video', path: '/m/wave.mov', width: 100, height: 100, durationFrames: 90, objectLibrary: { type: 'sticker' } },
    { id: 'text_1', type: 'generated', generatedKind: 'text', path: 'generated://text/t', durationFrames: 90 },
  ],
  clips: [
    { id: 'cam_v', assetId: 'cam', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 60 },
    { id: 'walk_v', assetId: 'walk', trackId: 'v1', timelineStartFrame: 60, sourceInFrame: 0, sourceOutFrame: 60 },
    { id: 'title', assetId: 'text_1', trackId: 'v2', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 90, text: '開場' },
    { id: 'wave_s', assetId: 'wave', trackId: 'v3', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 90 },
    { id: 'music', assetId: 'music', trackId: 'a1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 30 },
    { id: 'voice', assetId: 'voice', trackId: 'a1', timelineStartFrame: 40, sourceInFrame: 12, sourceOutFrame: 80 },
  ],
}) as PageMediaProject;

const props: PageMediaStageProps = {
  mode: 'timeline',
  project,
  frame: 10,
  playing: false,
  playbackRate: 1,
  previewQuality: 'good',
  volume: 1,
  muted: false,
  nativePreviewReady: false,
  environment: { localFileUrl: (path) => `http://media.test${path}` },
};

const srcs = (container: HTMLElement, selector: string) => Array.from(container.querySelectorAll(selector), (element) => element.getAttribute('src'));

describe('page media stage', () => {
  it('shows the clip in the active slot, preloads the adjacent next video and hears the other clips', async () => {
    const { container } = await mount(<PageMediaStage {...props} />);
    const active = container.querySelector('video.timeline-video-active');
    const preload = container.querySelector('video.timeline-video-preload');
    expect(active?.getAttribute('src')).toBe('http://media.test/m/cam.mp4');
    expect(preload?.getAttribute('src')).toBe('http://media.test/m/walk.mp4');
    // The video carries its own sound; the music plays beside it and the next sound clip waits parked.
    expect(srcs(container, 'audio.page-media-secondary')).toEqual(['http://media.test/m/music.wav']);
    expect(srcs(container, 'audio.page-media-next-audio')).toEqual(['http://media.test/m/voice.wav']);
    expect(container.querySelector('.page-title-card .subtitle-text-fill')?.textContent).toBe('開場');
    expect(srcs(container, 'video.page-sticker-video')).toEqual(['http://media.test/m/wave.mov']);
  });

  it.each([
    ['a dissolve', 'dissolve', 1],
    ['a dip to black', 'dipToBlack', 0.5],
  ])('draws %s into the next clip in the frames before the cut, the incoming picture fading in', async (_name, type, outgoing) => {
    const walk = project.clips.find((clip) => clip.id === 'walk_v')!;
    const withTransition = {
      ...project,
      clips: project.clips.map((clip) => (clip === walk ? { ...clip, transition: { type, durationFrames: 20, alignment: 'center' } } : clip)),
    } as PageMediaProject;
    const mounted = await mount(<PageMediaStage {...props} project={withTransition} frame={55} />);
    const layer = mounted.container.querySelector<HTMLElement>('.transition-preview-layer');
    expect(layer?.dataset.transitionType).toBe(type);
    expect(Number(layer?.style.opacity)).toBeCloseTo(0.5, 5);
    expect(layer?.querySelector('video.transition-preview-video')?.getAttribute('src')).toBe('http://media.test/m/walk.mp4');
    expect(Number(mounted.container.querySelector<HTMLElement>('video.timeline-video-active')?.style.opacity || 1)).toBeCloseTo(outgoing, 5);
    // Outside the transition's frames, and at the cut, nothing is drawn.
    await mounted.rerender(<PageMediaStage {...props} project={withTransition} frame={40} />);
    expect(mounted.container.querySelector('.transition-preview-layer')).toBeNull();
    await mounted.rerender(<PageMediaStage {...props} project={withTransition} frame={61} />);
    expect(mounted.container.querySelector('.transition-preview-layer')).toBeNull();
  });

  it('swaps slots at the cut instead of loading the next file again', async () => {
    const mounted = await mount(<PageMediaStage {...props} />);
    const before = mounted.container.querySelector('video.timeline-video-preload');
    await mounted.rerender(<PageMediaStage {...props} frame={61} />);
    expect(mounted.container.querySelector('video.timeline-video-active')).toBe(before);
    expect(before?.getAttribute('src')).toBe('http://media.test/m/walk.mp4');
  });

  it('plays no picture or sound under the native preview, but still draws titles and stickers from their files', async () => {
    const { container } = await mount(<PageMediaStage {...props} nativePreviewReady />);
    expect(srcs(container, 'video.page-media-video')).toEqual([null, null]);
    expect(container.querySelectorAll('audio')).toHaveLength(0);
    expect(container.querySelector('.page-title-card .subtitle-text-fill')?.textContent).toBe('開場');
    expect(srcs(container, 'video.page-sticker-video')).toEqual(['http://media.test/m/wave.mov']);
    expect((container.querySelector('.page-media-stage') as HTMLElement).dataset.pageMedia).toBe('off');
  });

  it('plays a source audio asset in its sound element and draws no titles', async () => {
    const music = project.assets.find((asset) => asset.id === 'music');
    const { container } = await mount(<PageMediaStage {...props} mode="source" sourceAsset={music} sourceFrame={0} />);
    expect(srcs(container, 'audio.page-media-sound')).toEqual(['http://media.test/m/music.wav']);
    expect(srcs(container, 'video.page-media-video')).toEqual([null, null]);
    expect(container.querySelector('.page-title-card .subtitle-text-fill')).toBeNull();
  });

  it('prepares the next clip first frame decoded by the core and covers the cut with it while playing', async () => {
    const shell = installFakeShell((call) => ({
      outputPath: `/proj/cache/native-video-frames/${(call.args as { sourceSeconds: number }).sourceSeconds}.jpg`,
      width: 1280,
      height: 720,
    }));
    const mounted = await mount(<PageMediaStage {...props} nativeFramesEnabled previewQuality="medium" />);
    await settle();
    // The stage also asks for the plug-in list once; only the frame requests matter here.
    expect(shell.calls.filter((call) => call.command !== 'list_effect_plugins')).toEqual([
      { command: 'prepare_native_video_frame', args: { sourcePath: '/m/walk.mp4', projectRootPath: '/proj', assetId: 'walk', sourceSeconds: 0, maxEdge: 1280 } },
    ]);
    await mounted.rerender(<PageMediaStage {...props} nativeFramesEnabled previewQuality="medium" playing frame={59} />);
    await mounted.rerender(<PageMediaStage {...props} nativeFramesEnabled previewQuality="medium" playing frame={60} />);
    const cover = mounted.container.querySelector<HTMLImageElement>('img.video-frame-hold-decoded');
    expect(cover?.hidden).toBe(false);
    expect(cover?.getAttribute('src')).toBe('http://media.test/proj/cache/native-video-frames/0.jpg');
    await mounted.unmount();
  });

  it('moves the paused picture by a single frame: a one-frame step seeks the element', async () => {
    const mounted = await mount(<PageMediaStage {...props} frame={10} />);
    const video = mounted.container.querySelector('video.timeline-video-active') as HTMLVideoElement;
    let time = 10 / 30;
    const seeks: number[] = [];
    Object.defineProperty(video, 'readyState', { configurable: true, get: () => 4 });
    Object.defineProperty(video, 'currentTime', {
      configurable: true,
      get: () => time,
      set: (value: number) => {
        seeks.push(value);
        time = value;
        setTimeout(() => video.dispatchEvent(new Event('seeked')), 0);
      },
    });
    await mounted.rerender(<PageMediaStage {...props} frame={11} />);
    // The file's metadata arrives: the waiting seek lands, then the one-frame step is sought too.
    video.dispatchEvent(new Event('loadedmetadata'));
    await settle();
    await settle();
    expect(seeks.at(-1)).toBe(11 / 30);
    await mounted.unmount();
  });
});

describe('decode plan of the video on show', () => {
  const planEvents = () =>
    playbackTraceReport()
      .events.filter((event) => event.name === 'decodePlan')
      .map((event) => event.detail);

  it('decodes with the media element where WebCodecs is missing, and says why in the trace and to the monitor', async () => {
    // A web view like this one: workers and off-screen canvases, no video decoder.
    vi.stubGlobal('VideoDecoder', undefined);
    vi.stubGlobal('Worker', function Worker() {});
    vi.stubGlobal('OffscreenCanvas', function OffscreenCanvas() {});
    const shown = 'native_media_element + worker：此 WebView 不支援 WebCodecs，仍使用 Worker 處理預覽 frame。';
    armPlaybackTrace(60000);
    // Stages of earlier cases may still be mounted and note their own plans: only what follows counts.
    const before = planEvents().length;
    let handle: PageMediaStageHandle | null = null;
    const view = await mount(<PageMediaStage ref={(value) => void (handle = value)} {...props} videoDecodeStrategy="webcodecs_worker" />);
    expect(handle!.decodePlan()).toMatchObject({ engine: 'native_media_element', workerEnabled: true, webCodecsEnabled: false });
    expect(planEvents().slice(before)).toEqual([shown]);

    // Arming a new trace clears its events; the plan on show is noted again.
    armPlaybackTrace(60000);
    expect(planEvents()).toContain(shown);

    // The setting that asks for the media element drops the worker.
    await view.rerender(<PageMediaStage ref={(value) => void (handle = value)} {...props} videoDecodeStrategy="native_media_element" />);
    expect(handle!.decodePlan().workerEnabled).toBe(false);
    expect(planEvents().at(-1)).toBe('native_media_element：播放設定指定使用 native media element。');
    await view.unmount();
  });

  it('has no video to decode over a still picture', async () => {
    armPlaybackTrace(60000);
    let handle: PageMediaStageHandle | null = null;
    const still = normalizeProjectDocument({ ...project, clips: [], assets: [] }) as PageMediaProject;
    const view = await mount(<PageMediaStage ref={(value) => void (handle = value)} {...props} project={still} />);
    expect(handle!.decodePlan().reason).toBe('沒有可解碼的影片素材。');
    await view.unmount();
  });
});
