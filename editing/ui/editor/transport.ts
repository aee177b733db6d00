// Transport and view operations: moving the playhead, playing, pausing, shuttling, the In/Out and
// play-around playback, snapping, follow and the zoom and fit requests.
import type { TimelineEditCommands } from '../timeline/commands/index.ts';
import { clearsPlayAroundStop, clearsPlaybackRange, makeTimelineMarks, markedRange } from '../timeline/marks/timelineMarks.ts';
import { clipEnd } from '../timeline/ops/common.ts';
import type { AudioMeter, EditorViewState, PlaybackAction } from './editorView.ts';

export interface TransportHost {
  readonly timeline: TimelineEditCommands;
  readonly view: EditorViewState;
  /** Runs `task` after `ms` milliseconds (0: in the next task). */
  later(task: () => void, ms: number): void;
  /** Called after every change of the view state. */
  changed(): void;
}

export interface PlaybackOptions {
  readonly preserveTimelineRange?: boolean;
  readonly preservePlayAroundStop?: boolean;
}

export interface TransportOperations {
  handleTimelinePlayheadChange(frame: number): void;
  requestPlayback(action: PlaybackAction, frameDelta?: number, playbackRate?: number, options?: PlaybackOptions): void;
  setLocalPlaybackIntent(isPlaying: boolean, playbackRate: number): void;
  handlePausePlayback(): void;
  handleSetPlaybackRate(rate: unknown): { readonly playbackRate: number };
  handleStepTimelinePlayhead(delta: number): void;
  handleShuttle(direction: 'reverse' | 'forward', repeat?: boolean): void;
  handleShuttleStop(): void;
  handleTogglePlayback(): void;
  handlePlayTimelineRange(
    loop?: boolean,
    inFrame?: number,
    outFrame?: number,
  ): { readonly inFrame: number; readonly outFrame: number; readonly loop: boolean } | undefined;
  handlePlayAroundCut(
    frame?: number,
    preRoll?: number,
    postRoll?: number,
  ): { readonly frame: number; readonly startFrame: number; readonly stopFrame: number } | undefined;
  handleSourceEditModeChange(mode: 'insert' | 'overwrite'): void;
  handleTimelineSnapEnabledChange(on: boolean): void;
  handleTimelineFollowPlayheadEnabledChange(on: boolean): void;
  requestTimelineZoom(delta: number): void;
  requestTimelineZoomStep(direction: 'in' | 'out'): void;
  requestTimelineFit(mode?: 'all' | 'selection'): { readonly mode: 'all' | 'selection'; readonly clipIds?: readonly string[] };
  /** Zooms and scrolls the timeline so that [startFrame, endFrame] fills its view. */
  requestTimelineFitRange(startFrame: number, endFrame: number): void;
  handleTimelineZoomChange(pixelsPerSecond: number): void;
  /** Keeps a meter reading only when a level or peak moved by 0.01 or more, or clipping flipped. */
  handleAudioMeterChange(meter: AudioMeter): void;
  /** The largest clip end (0 for an empty timeline). */
  timelineEnd(): number;
}

const MAX_SHUTTLE = 4;

const METER_VALUES = ['level', 'peak', 'leftLevel', 'rightLevel', 'leftPeak', 'rightPeak'] as const;

export function createTransportOperations(host: TransportHost): TransportOperations {
  const { timeline, view } = host;
  const context = timeline.context;
  let requestId = 0;
  let zoomId = 0;

  const timelineEnd = (): number => context.state.document.clips.reduce((end, clip) => Math.max(end, clipEnd(clip)), 0);
  const fps = (): number => {
    const value = context.state.document.fps;
    return typeof value === 'number' && value > 0 ? value : 30;
  };

  function requestPlayback(action: PlaybackAction, frameDelta = 0, playbackRate = 1, options: PlaybackOptions = {}): void {
    if (clearsPlaybackRange(action, options.preserveTimelineRange)) view.playbackRange = undefined;
    if (clearsPlayAroundStop(action, options.preservePlayAroundStop)) view.playAroundStop = undefined;
    requestId += 1;
    view.playbackRequest = { id: requestId, action, frameDelta, playbackRate };
    host.changed();
  }

  function setLocalPlaybackIntent(isPlaying: boolean, playbackRate: number): void {
    view.isPlaying = isPlaying;
    view.playbackRate = playbackRate;
    host.changed();
  }

  function handlePausePlayback(): void {
    view.shuttleRate = 0;
    view.playbackRange = undefined;
    setLocalPlaybackIntent(false, 0);
    requestPlayback('pause', 0, 0);
  }

  function handleTimelinePlayheadChange(input: number): void {
    let frame = Math.max(0, Math.round(Number.isFinite(input) ? input : 0));
    const range = view.playbackRange;
    let pause = false;
    if (range && frame >= range.outFrame) {
      if (range.loop) frame = range.inFrame;
      else {
        frame = range.outFrame;
        view.playbackRange = undefined;
        pause = true;
      }
    }
    context.setPlayhead(frame);
    view.monitorMode = 'timeline';
    if (view.playAroundStop !== undefined && frame >= view.playAroundStop) {
      view.playAroundStop = undefined;
      pause = true;
    }
    host.changed();
    if (pause) requestPlayback('pause', 0, 0);
  }

  function play(rate: number): void {
    view.shuttleRate = rate;
    setLocalPlaybackIntent(true, rate);
    requestPlayback(rate > 0 ? 'play' : 'reverse', 0, Math.abs(rate));
  }

  function handleSetPlaybackRate(input: unknown): { readonly playbackRate: number } {
    const number = typeof input === 'number' && Number.isFinite(input) ? input : 0;
    const rate = Math.max(-MAX_SHUTTLE, Math.min(MAX_SHUTTLE, number));
    if (rate === 0) {
      handlePausePlayback();
      return { playbackRate: 0 };
    }
    play(rate);
    context.report('success', `播放速度：${rate}x。`);
    return { playbackRate: rate };
  }

  function handleShuttle(direction: 'reverse' | 'forward', repeat = false): void {
    const sign = direction === 'reverse' ? -1 : 1;
    const current = Math.abs(view.shuttleRate);
    let speed: number;
    if (repeat) speed = current === 0 ? 1 : current;
    else speed = Math.sign(view.shuttleRate) === sign ? (current >= MAX_SHUTTLE ? 1 : current + 1) : 1;
    play(sign * speed);
    context.report('success', `${sign < 0 ? '倒播速度：' : '播放速度：'}${speed}x。`);
  }

  function handleShuttleStop(): void {
    if (view.isPlaying) {
      const rate = view.shuttleRate;
      handlePausePlayback();
      // Pausing keeps the last direction and speed for the next resume.
      view.shuttleRate = rate;
      return;
    }
    const speed = Math.abs(view.shuttleRate) || 1;
    play((view.shuttleRate < 0 ? -1 : 1) * speed);
    context.report('success', `恢復播放：${speed}x。`);
  }

  function handleStepTimelinePlayhead(delta: number): void {
    if (view.isPlaying) handlePausePlayback();
    const target = Math.max(0, Math.min(timelineEnd(), Math.round(context.state.playheadFrame) + Math.round(delta)));
    handleTimelinePlayheadChange(target);
    context.report('success', `播放頭移動到 frame ${target}。`);
  }

  function handlePlayTimelineRange(loop = false, inFrame?: number, outFrame?: number) {
    const given = inFrame !== undefined && outFrame !== undefined && Number.isFinite(inFrame) && Number.isFinite(outFrame);
    const marks = given ? makeTimelineMarks(inFrame, outFrame) : view.marks;
    const range = markedRange(marks);
    if (!range) {
      context.refuse('沒有有效的 Timeline In/Out 可播放。');
      return undefined;
    }
    view.playAroundStop = undefined;
    view.playbackRange = { ...range, loop };
    view.shuttleRate = 1;
    view.marks = makeTimelineMarks(range.inFrame, range.outFrame);
    handleTimelinePlayheadChange(range.inFrame);
    setLocalPlaybackIntent(true, 1);
    host.later(() => requestPlayback('play', 0, 1, { preserveTimelineRange: true }), 80);
    context.report('success', `${loop ? '循環播放' : '播放'} Timeline In/Out：${range.inFrame} - ${range.outFrame}。`);
    return { ...range, loop };
  }

  function handlePlayAroundCut(frame = context.state.playheadFrame, preRoll = fps(), postRoll = fps()) {
    const centre = Math.max(0, Math.round(frame));
    const startFrame = Math.max(0, centre - Math.max(0, Math.round(preRoll)));
    const stopFrame = Math.min(timelineEnd(), centre + Math.max(1, Math.round(postRoll)));
    if (stopFrame <= startFrame) {
      context.refuse('沒有可播放的剪點預覽範圍。');
      return undefined;
    }
    view.playAroundStop = stopFrame;
    view.playbackRange = undefined;
    handleTimelinePlayheadChange(startFrame);
    setLocalPlaybackIntent(true, 1);
    host.later(() => requestPlayback('play', 0, 1, { preservePlayAroundStop: true }), 0);
    context.report('success', `播放剪點周圍：frame ${startFrame} - ${stopFrame}。`);
    return { frame: centre, startFrame, stopFrame };
  }

  function publishZoom(
    request:
      | { readonly type: 'delta'; readonly delta: number }
      | { readonly type: 'step'; readonly direction: 'in' | 'out' }
      | { readonly type: 'fit'; readonly startFrame: number; readonly endFrame: number },
  ): void {
    zoomId += 1;
    view.zoomRequest = { id: zoomId, ...request };
    host.changed();
  }

  return {
    handleTimelinePlayheadChange,
    requestPlayback,
    setLocalPlaybackIntent,
    handlePausePlayback,
    handleSetPlaybackRate,
    handleStepTimelinePlayhead,
    handleShuttle,
    handleShuttleStop,
    handleTogglePlayback() {
      if (view.isPlaying) handlePausePlayback();
      else {
        view.shuttleRate = 1;
        setLocalPlaybackIntent(true, 1);
        requestPlayback('toggle', 0, 1);
      }
    },
    handlePlayTimelineRange,
    handlePlayAroundCut,
    handleSourceEditModeChange(mode) {
      view.sourceEditMode = mode;
      host.changed();
      context.report('success', `Source edit mode：${mode === 'insert' ? 'Insert' : 'Overwrite'}`);
    },
    handleTimelineSnapEnabledChange(on) {
      view.snapEnabled = on;
      context.report('success', on ? '時間軸吸附已開啟。' : '時間軸吸附已關閉。');
    },
    handleTimelineFollowPlayheadEnabledChange(on) {
      view.followPlayhead = on;
      context.report('success', on ? '播放頭跟隨已開啟。' : '播放頭跟隨已關閉。');
    },
    requestTimelineZoom: (delta) => publishZoom({ type: 'delta', delta }),
    requestTimelineZoomStep: (direction) => publishZoom({ type: 'step', direction }),
    requestTimelineFitRange(startFrame, endFrame) {
      const start = Math.max(0, Math.round(startFrame));
      publishZoom({ type: 'fit', startFrame: start, endFrame: Math.max(start + 1, Math.round(endFrame)) });
    },
    requestTimelineFit(mode = 'all') {
      const clips = context.state.document.clips;
      const selected = new Set(context.state.selectedClipIds);
      const chosen = clips.filter((clip) => selected.has(clip.id));
      if (mode === 'selection' && chosen.length > 0) {
        const startFrame = Math.min(...chosen.map((clip) => clip.timelineStartFrame));
        const endFrame = Math.max(...chosen.map((clip) => clipEnd(clip)));
        publishZoom({ type: 'fit', startFrame, endFrame });
        return { mode: 'selection', clipIds: chosen.map((clip) => clip.id) };
      }
      publishZoom({ type: 'fit', startFrame: 0, endFrame: Math.max(1, timelineEnd()) });
      return { mode: 'all' };
    },
    handleAudioMeterChange(meter) {
      const stored = view.audioMeter;
      const moved = !stored || stored.clipping !== meter.clipping || METER_VALUES.some((key) => !(Math.abs(stored[key] - meter[key]) < 0.01));
      if (!moved) return;
      view.audioMeter = meter;
      host.changed();
    },
    handleTimelineZoomChange(pixelsPerSecond) {
      view.pixelsPerSecond = pixelsPerSecond;
      host.changed();
    },
    timelineEnd,
  };
}
