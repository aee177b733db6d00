// The preview monitor's rules without React: which transport buttons each mode shows, one press of a
// button acting once, where playback starts, how steps and the source In/Out marks are bounded, which
// playback requests are new, the viewer's fit and zoom, and how a pointer gesture
// on the source range or the viewer turns into a drag towards the timeline.
import { PREVIEW_QUALITY_PROFILES, previewQualityProfile, type PreviewQuality } from '../../../pages/ui/playback/previewQuality';

export type MonitorMode = 'timeline' | 'source';

export type TransportAction =
  | 'jump-start'
  | 'step-back-15'
  | 'source-in'
  | 'step-back-1'
  | 'play-toggle'
  | 'step-forward-1'
  | 'step-forward-15'
  | 'source-out'
  | 'jump-end'
  | 'source-drag'
  | 'source-end';

export interface TransportButton {
  readonly action: TransportAction;
  readonly label: string;
  readonly title: string;
  readonly program: boolean;
  readonly source: boolean;
}

/** The transport buttons in bar order; the play button's label and title depend on the state. */
export const TRANSPORT_BUTTONS: readonly TransportButton[] = [
  { action: 'jump-start', label: '⏮', title: '跳到開頭', program: true, source: false },
  { action: 'step-back-15', label: '-15f', title: '倒退 15 frames', program: true, source: false },
  { action: 'source-in', label: 'In', title: 'Mark In (I)', program: false, source: true },
  { action: 'step-back-1', label: '-1f', title: '倒退 1 frame', program: true, source: true },
  { action: 'play-toggle', label: '▶', title: '播放（空白鍵）', program: true, source: true },
  { action: 'step-forward-1', label: '+1f', title: '前進 1 frame', program: true, source: true },
  { action: 'step-forward-15', label: '+15f', title: '前進 15 frames', program: true, source: false },
  { action: 'source-out', label: 'Out', title: 'Mark Out (O)', program: false, source: true },
  { action: 'jump-end', label: '⏭', title: '跳到結尾', program: true, source: false },
  { action: 'source-drag', label: 'Drag', title: '按一下拿起素材，再點時間軸放置', program: false, source: true },
  { action: 'source-end', label: 'End', title: 'Append to end', program: false, source: true },
];

export const PLAY_TITLE = '播放（空白鍵）';
export const PAUSE_TITLE = '暫停（空白鍵）';
export const SOURCE_DRAG_CANCEL_TITLE = '取消放置';

export function transportButtonsFor(mode: MonitorMode): readonly TransportButton[] {
  return TRANSPORT_BUTTONS.filter((button) => (mode === 'source' ? button.source : button.program));
}

/** The frame change of a step button; none for the other buttons. */
export function transportStep(action: TransportAction): number | undefined {
  return { 'step-back-15': -15, 'step-back-1': -1, 'step-forward-1': 1, 'step-forward-15': 15 }[action as string];
}

/** A click that follows the pointer-down of the same press within this time is the same press. */
export const PRESS_CLICK_WINDOW_MS = 700;

/**
 * One press of a transport button acts once: the action runs on the pointer-down of the left button,
 * and the click the browser sends afterwards is ignored when it comes within 700 ms. A click with no
 * pointer-down before it (the keyboard's Enter or Space on a focused button) acts.
 */
export class TransportPressGate {
  private lastPointerDown: number | null = null;

  /** Whether a pointer-down acts: only the left (main) button does. */
  pointerDown(now: number, button: number): boolean {
    if (button !== 0) return false;
    this.lastPointerDown = now;
    return true;
  }

  /** Whether a click acts: not when it closes a press that already acted. */
  click(now: number): boolean {
    const pressed = this.lastPointerDown;
    this.lastPointerDown = null;
    return pressed === null || now - pressed > PRESS_CLICK_WINDOW_MS || now < pressed;
  }
}

/** Where playback starts: nothing when there is nothing to play; from the end it starts again at 0. */
export function playStartFrame(current: number, duration: number): number | null {
  if (!(duration > 0)) return null;
  const frame = Number.isFinite(current) ? Math.max(0, Math.floor(current)) : 0;
  return frame >= duration ? 0 : frame;
}

/** A step of `delta` frames from `current`, kept inside 0..duration. */
export function steppedFrame(current: number, delta: number, duration: number): number {
  const end = Math.max(0, Number.isFinite(duration) ? Math.floor(duration) : 0);
  const frame = (Number.isFinite(current) ? Math.round(current) : 0) + (Number.isFinite(delta) ? Math.round(delta) : 0);
  return Math.min(end, Math.max(0, frame));
}

/** The last frame a jump to the end lands on. */
export function lastFrame(duration: number): number {
  return Math.max(0, Math.floor(duration) - 1);
}

/** Mark In at the current frame: never at or past Out, never before 0. */
export function markSourceIn(current: number, outFrame: number): number {
  return Math.max(0, Math.min(Math.round(current), Math.round(outFrame) - 1));
}

/** Mark Out at the current frame: after In, and not past the asset's length. */
export function markSourceOut(current: number, inFrame: number, length: number): number {
  return Math.max(Math.round(inFrame) + 1, Math.min(Math.round(current), Math.round(length)));
}

export type PlaybackAction = 'play' | 'pause' | 'reverse' | 'toggle' | 'step';

export interface PlaybackRequest {
  readonly id: number;
  readonly action: PlaybackAction;
  readonly playbackRate?: number;
  readonly frameDelta?: number;
}

/** What the monitor does for one playback request. */
export type PlaybackCommand = { readonly kind: 'play'; readonly rate: number } | { readonly kind: 'pause' } | { readonly kind: 'step'; readonly delta: number };

function positiveRate(rate: number | undefined): number {
  return typeof rate === 'number' && Number.isFinite(rate) && rate > 0 ? rate : 1;
}

/** The command of a request: "toggle" pauses while anything plays, else plays at rate 1. */
export function playbackCommandFor(request: PlaybackRequest, playing: boolean): PlaybackCommand {
  switch (request.action) {
    case 'play':
      return { kind: 'play', rate: positiveRate(request.playbackRate) };
    case 'reverse':
      return { kind: 'play', rate: -positiveRate(request.playbackRate) };
    case 'toggle':
      return playing ? { kind: 'pause' } : { kind: 'play', rate: 1 };
    case 'step': {
      const delta = request.frameDelta;
      return { kind: 'step', delta: typeof delta === 'number' && Number.isFinite(delta) && delta !== 0 ? Math.round(delta) : 1 };
    }
    default:
      return { kind: 'pause' };
  }
}

/**
 * Hands out each playback request once: a request whose id was already taken (the same record seen
 * again when the monitor draws again, or an older one) gives nothing.
 */
export class PlaybackRequestTracker {
  private lastId: number | null = null;

  /** Starts from the request the monitor found on mount, which was meant for an earlier monitor. */
  constructor(initial?: PlaybackRequest) {
    if (initial) this.lastId = initial.id;
  }

  take(request: PlaybackRequest | undefined): PlaybackRequest | undefined {
    if (!request || request.id === this.lastId) return undefined;
    this.lastId = request.id;
    return request;
  }
}

/** The rate readout: "1x" when stopped, else the signed rate with "x". */
export function rateReadout(rate: number): string {
  if (!rate) return '1x';
  const rounded = Math.round(rate * 100) / 100;
  return `${rounded}x`;
}

export const MAX_RATE = 4;
export const MIN_RATE = 0.25;

/** A forward or backward rate kept to 0.25..4 in size; 0 stays 0. */
export function clampRate(rate: number): number {
  if (!Number.isFinite(rate) || rate === 0) return 0;
  return Math.sign(rate) * Math.min(MAX_RATE, Math.max(MIN_RATE, Math.abs(rate)));
}

/** The active range's duration: the program's end, or the source asset's length (5 seconds without one). */
export function sourceDuration(durationFrames: unknown, fps: number): number {
  return typeof durationFrames === 'number' && Number.isFinite(durationFrames) && durationFrames > 0 ? Math.round(durationFrames) : Math.round(Math.max(1, fps) * 5);
}

// ---------- Viewer fit and zoom ----------

export const ZOOM_STEPS = [25, 50, 75, 100, 150, 200] as const;

/** How much of the canvas fits the viewer, in percent. */
export function fitPercent(viewerWidth: number, viewerHeight: number, canvasWidth: number, canvasHeight: number): number {
  if (!(canvasWidth > 0 && canvasHeight > 0 && viewerWidth > 0 && viewerHeight > 0)) return 100;
  return 100 * Math.min(viewerWidth / canvasWidth, viewerHeight / canvasHeight);
}

/** A zoom setting: nothing or "fit" is fit (null); a number is rounded and kept to 10..400. */
export function normalizeZoom(value: unknown, fallback: number | null = null): number | null {
  if (value === undefined || value === null || value === 'fit') return null;
  const number = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : NaN;
  return Number.isFinite(number) ? Math.min(400, Math.max(10, Math.round(number))) : fallback;
}

/** The canvas scale inside the fitted viewer: 1 at fit, else zoom over the fit percent. */
export function zoomFactor(zoom: number | null, fit: number): number {
  return zoom === null ? 1 : zoom / (fit > 0 ? fit : 100);
}

export function fitLabel(fit: number): string {
  return `適合（${Math.max(1, Math.round(fit))}%）`;
}

export function isPreviewQuality(value: unknown): value is PreviewQuality {
  return PREVIEW_QUALITY_PROFILES.some((profile) => profile.value === value);
}

/** The longest side the native player renders at for a preview quality (1920 at most). */
export function maxRenderDimension(quality: unknown): number {
  return Math.min(1920, previewQualityProfile(quality).maxDimension);
}

/** The monitor wants the native preview: allowed by the setting, the program, not the browser's full screen. */
export function nativePreviewWanted(options: {
  readonly nativePreviewEngine: unknown;
  readonly sceneOnly: boolean;
  readonly mode: MonitorMode;
  readonly documentFullscreen: boolean;
}): boolean {
  return options.nativePreviewEngine !== false && !options.sceneOnly && options.mode === 'timeline' && !options.documentFullscreen;
}

/**
 * What a playhead moved from elsewhere does to the native player. While playing, the clock's own
 * pushes echo back (within a frame of the last push, or pushed in the last 3 s) and are ignored, and
 * a real jump of more than max(3, fps / 2) frames restarts play there. While paused, the picture
 * follows every frame but the one the player was last told: a one-frame step, or a step back to a
 * frame the clock passed a moment ago, is sought too, so the paused picture always shows the playhead.
 */
export function nativePlayheadFollow(options: {
  readonly frame: number;
  readonly pushedFrame: number | null;
  readonly recentlyPushed: boolean;
  readonly playing: boolean;
  readonly fps: number;
}): 'none' | 'seek' | 'restart' {
  const { frame, pushedFrame, recentlyPushed, playing, fps } = options;
  if (!playing) return pushedFrame !== null && Math.round(frame) === Math.round(pushedFrame) ? 'none' : 'seek';
  if ((pushedFrame !== null && Math.abs(frame - pushedFrame) <= 1) || recentlyPushed) return 'none';
  return pushedFrame === null || Math.abs(frame - pushedFrame) > Math.max(3, fps / 2) ? 'restart' : 'none';
}

// ---------- Source range gestures ----------

/** Pointer travel under this many pixels is a click. */
export const CLICK_SLOP_PX = 3;

/** The range fill turns into a drag to the timeline: more than 12 px down, and more down than sideways or more than 36 px. */
export function fillDragLeavesForTimeline(dx: number, dy: number): boolean {
  return dy > 12 && (dy > Math.abs(dx) || dy > 36);
}

/** A press on the viewer turns into a drag of the range: below the viewer, or more than 40 px down and more than 0.6 × sideways. */
export function viewerDragLeavesForTimeline(dx: number, dy: number, belowViewer: boolean): boolean {
  return belowViewer || (dy > 40 && dy > 0.6 * Math.abs(dx));
}

export function isClick(dx: number, dy: number): boolean {
  return Math.hypot(dx, dy) < CLICK_SLOP_PX;
}

export interface SourceRange {
  readonly inFrame: number;
  readonly outFrame: number;
}

/** The frame under a pointer at `x` over a strip of `width` pixels spanning 0..length. */
export function frameAtPosition(x: number, width: number, length: number): number {
  if (!(width > 0)) return 0;
  return Math.min(length, Math.max(0, Math.round((x / width) * length)));
}

/** The In handle moved to `frame`: kept within 0..Out − 1. */
export function dragInHandle(range: SourceRange, frame: number): SourceRange {
  return { inFrame: Math.max(0, Math.min(range.outFrame - 1, Math.round(frame))), outFrame: range.outFrame };
}

/** The Out handle moved to `frame`: kept within In + 1..length. */
export function dragOutHandle(range: SourceRange, frame: number, length: number): SourceRange {
  return { inFrame: range.inFrame, outFrame: Math.min(length, Math.max(range.inFrame + 1, Math.round(frame))) };
}

/** The whole range slid by `delta` frames, keeping its length inside 0..length. */
export function slideRange(range: SourceRange, delta: number, length: number): SourceRange {
  const size = range.outFrame - range.inFrame;
  const start = Math.min(Math.max(0, length - size), Math.max(0, range.inFrame + Math.round(delta)));
  return { inFrame: start, outFrame: start + size };
}

/** The readout while the range is dragged: In → Out and the length in seconds. */
export function rangeDragReadout(range: SourceRange, fps: number, timecode: (frame: number) => string): string {
  const seconds = (range.outFrame - range.inFrame) / Math.max(1, fps);
  return `${timecode(range.inFrame)} → ${timecode(range.outFrame)}\u3000(${seconds.toFixed(2)} 秒)`;
}

// ---------- Workspace layout popover ----------

/** The description and title of a built-in layout preset. */
export function builtinPresetNote(id: string): { readonly description: string; readonly title: string } {
  if (id === 'vertical') return { description: '預覽左·工具右', title: '預覽在左側全高，素材庫／時間軸／檢查器在右欄' };
  if (id === 'sixteen-nine') return { description: '大預覽·好剪接', title: '右側大預覽（16:9），左側工具欄，底部時間軸' };
  return { description: '標準剪接排列', title: '上排三欄＋底部時間軸' };
}

// ---------- Errors ----------

/** The text of a playback failure: "name: message" unless the name is the plain "Error". */
export function playbackErrorText(error: unknown): string {
  const name = typeof error === 'object' && error !== null && typeof (error as { name?: unknown }).name === 'string' ? (error as { name: string }).name : '';
  const message =
    typeof error === 'object' && error !== null && typeof (error as { message?: unknown }).message === 'string' ? (error as { message: string }).message : '';
  if (name && name !== 'Error' && message) return `${name}: ${message}`;
  return message || '媒體播放失敗。';
}
