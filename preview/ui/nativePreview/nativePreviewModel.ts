// Pure rules of the native preview hook: the page colour around the picture, the rectangle key,
// the player's state and the clock predicted from it, the record of frames the clock pushed, and
// what a plan holds. No React here.

import type { MediaElementState } from '../../../pages/ui/operationLog/playbackTrace.ts';

/** The colour the hole shows when no ancestor of the picture has one. */
export const DEFAULT_NATIVE_BACKGROUND: readonly [number, number, number] = [0.06, 0.07, 0.08];

/** How long, and how many, pushed frames are remembered. */
export const RECENT_PUSH_MS = 3000;
export const RECENT_PUSH_LIMIT = 400;

/** Milliseconds of quiet before a changed plan is sent. */
export const PLAN_SEND_DELAY_MS = 120;
/** The watchdog's period, and the gap between two ticks that means the machine slept. */
export const WAKE_WATCH_MS = 2000;
export const WAKE_GAP_MS = 6000;
/** A polled position this far (seconds) from the predicted one is traced as drift. */
export const DRIFT_TRACE_SECONDS = 0.3;

/** `native_preview_state` as the page keeps it. `sound` says where the sound goes. */
export interface NativePreviewState {
  readonly seconds: number;
  readonly rate: number;
  readonly status: number;
  readonly control: number;
  readonly sound?: 'server' | 'none' | 'pending';
  /** The time of the frame on screen; missing while none of the position's own is shown yet. */
  readonly shownSeconds?: number;
}

/**
 * The native player's line in a playback trace sample, beside the page's media elements: paused
 * unless its control is 2 (playing), its polled time to the millisecond, its status as the ready
 * state; always shown and audible. None without a polled state.
 */
export function nativeTraceEntries(state: NativePreviewState | null | undefined): MediaElementState[] {
  if (!state) return [];
  return [{ k: 'native', p: state.control !== 2, t: Math.round(state.seconds * 1000) / 1000, r: state.status, v: true, s: '', a: true }];
}

/** A state with the time (milliseconds, the page's clock) its answer arrived. */
export interface TimedNativeState {
  readonly state: NativePreviewState;
  readonly at: number;
}

function finiteOr(value: unknown, fallback: number): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : fallback;
}

/** Reads an answer of `native_preview_state`; keys that are missing or not numbers read as 0. */
export function readNativePreviewState(answer: unknown): NativePreviewState {
  const record = (answer !== null && typeof answer === 'object' ? answer : {}) as Record<string, unknown>;
  const sound = record.sound === 'server' || record.sound === 'none' || record.sound === 'pending' ? record.sound : undefined;
  return {
    seconds: finiteOr(record.seconds, 0),
    rate: finiteOr(record.rate, 0),
    status: finiteOr(record.status, 0),
    control: finiteOr(record.control, 0),
    ...(sound ? { sound } : {}),
    ...(typeof record.shownSeconds === 'number' && Number.isFinite(record.shownSeconds) ? { shownSeconds: record.shownSeconds } : {}),
  };
}

/** The position (seconds) a playing state predicts at `now`. */
export function predictedSeconds(timed: TimedNativeState, now: number): number {
  return timed.state.seconds + ((now - timed.at) / 1000) * timed.state.rate;
}

/** The background of a page element whose colour stays everywhere but over the native picture. */
export interface HoledBackground {
  readonly 'background-image': string;
  readonly 'background-position': string;
  readonly 'background-size': string;
  readonly 'background-repeat': string;
  readonly 'background-origin': string;
}

/**
 * The background of an element of colour `colour` with its border box at `box`, painted everywhere
 * but in `hole` (both in the page's coordinates): four bands around the hole, each open-ended toward
 * the box's edges so a box that grows stays filled. No hole: the colour everywhere.
 */
export function holedBackground(colour: string, box: PageRect, hole: PageRect | null): HoledBackground {
  const fill = `linear-gradient(${colour}, ${colour})`;
  const px = (value: number) => `${Math.round(Math.max(0, value) * 10) / 10}px`;
  if (!hole || hole.width <= 0 || hole.height <= 0) {
    return {
      'background-image': fill,
      'background-position': '0px 0px',
      'background-size': '100% 100%',
      'background-repeat': 'no-repeat',
      'background-origin': 'border-box',
    };
  }
  const x = hole.left - box.left;
  const y = hole.top - box.top;
  const right = x + hole.width;
  const bottom = y + hole.height;
  return {
    'background-image': [fill, fill, fill, fill].join(', '),
    // Above, below, left of and right of the hole.
    'background-position': `0px 0px, 0px ${px(bottom)}, 0px ${px(y)}, ${px(right)} ${px(y)}`,
    'background-size': `100% ${px(y)}, 100% 100%, ${px(x)} ${px(hole.height)}, 100% ${px(hole.height)}`,
    'background-repeat': 'no-repeat',
    'background-origin': 'border-box',
  };
}

/** The longest the page draws its layers ahead of the moment it computes them (milliseconds). */
export const MAX_PAINT_LEAD_MS = 400;

/**
 * The frame the native picture shows at `now`, for the page's layers over it: while the player
 * plays, the frame on screen when the state was read moved on by the time since (the picture, not
 * the clock, when composing fell behind; never past the clock); the clock alone while no frame of
 * the position is on screen yet. `leadMs` is how long the page takes to bring what it computes now
 * to the screen: its layers are computed for that moment. None unless the player plays.
 */
export function pictureFrame(timed: TimedNativeState | null, now: number, fps: number, leadMs = 0): number | null {
  if (!timed || timed.state.control !== 2 || !(timed.state.rate > 0)) return null;
  const at = now + Math.min(Math.max(leadMs, 0), MAX_PAINT_LEAD_MS);
  const clock = predictedSeconds(timed, at);
  const shown = timed.state.shownSeconds;
  if (shown === undefined) return clock * fps;
  return Math.min(clock, shown + ((at - timed.at) / 1000) * timed.state.rate) * fps;
}

/**
 * The page's paint lead: a running mean of the time between its animation frames (what it computes
 * in one reaches the screen about one frame later), from the last mean, the last frame's time and
 * now. A gap above a second (a hidden or stalled page) leaves the mean as it was.
 */
export function nextPaintLead(lead: number, lastFrameAt: number | null, now: number): number {
  if (lastFrameAt === null) return lead;
  const gap = now - lastFrameAt;
  if (!(gap > 0) || gap > 1000) return lead;
  return lead === 0 ? gap : lead * 0.8 + gap * 0.2;
}

/** The frame a player that stopped by itself (paused, control 0) rests on; none while it plays or waits. */
export function stoppedFrame(timed: TimedNativeState | null, fps: number): number | null {
  if (!timed || timed.state.control !== 0) return null;
  return timed.state.seconds * fps;
}

/** r, g, b, a of a computed CSS colour "rgb(r, g, b)" or "rgba(r, g, b, a)"; null for anything else. */
export function parseCssRgb(text: string): readonly [number, number, number, number] | null {
  const match = /^rgba?\(\s*([\d.]+)[\s,]+([\d.]+)[\s,]+([\d.]+)(?:\s*[,/]\s*([\d.]+%?))?\s*\)$/.exec(text.trim());
  if (!match) return null;
  let alpha = 1;
  if (match[4] !== undefined) alpha = match[4].endsWith('%') ? Number.parseFloat(match[4]) / 100 : Number.parseFloat(match[4]);
  return [Number(match[1]), Number(match[2]), Number(match[3]), alpha];
}

/**
 * The page colour around the picture: from `start` up through its ancestors, the first computed
 * background of the form rgb/rgba whose alpha is not 0, as [r, g, b] in 0..1; else the default.
 */
export function pageBackgroundColour(
  start: Element | null,
  backgroundOf: (element: Element) => string = (element) => getComputedStyle(element).backgroundColor,
): readonly [number, number, number] {
  for (let element = start; element; element = element.parentElement) {
    const colour = parseCssRgb(backgroundOf(element));
    if (colour && colour[3] !== 0) return [colour[0] / 255, colour[1] / 255, colour[2] / 255];
  }
  return DEFAULT_NATIVE_BACKGROUND;
}

export interface PageRect {
  readonly left: number;
  readonly top: number;
  readonly width: number;
  readonly height: number;
}

/** The key of one placement: the eight numbers with one decimal (a missing one counts as 0) and the flag. */
export function frameKey(canvas: PageRect | null, clip: PageRect | null, visible: boolean): string {
  const numbers = [canvas?.left, canvas?.top, canvas?.width, canvas?.height, clip?.left, clip?.top, clip?.width, clip?.height];
  return `${numbers.map((value) => (value ?? 0).toFixed(1)).join(',')},${visible}`;
}

/**
 * Page layers that lie over everything else: dialogs, menus and pop-up lists. The native picture
 * is under the page, so one of them over the picture hides it rather than let it show through.
 */
export const COVERING_LAYERS = 'dialog[open], [role="dialog"], [role="alertdialog"], [role="menu"], [role="listbox"]';

/** Whether any of the rectangles overlaps the picture's by at least a pixel each way. */
export function coveredBy(picture: PageRect, covers: readonly PageRect[]): boolean {
  return covers.some((cover) => {
    const width = Math.min(picture.left + picture.width, cover.left + cover.width) - Math.max(picture.left, cover.left);
    const height = Math.min(picture.top + picture.height, cover.top + cover.height) - Math.max(picture.top, cover.top);
    return width >= 1 && height >= 1;
  });
}

/** Frames the clock reported to the monitor in the last 3 s (at most 400, the oldest go first). */
export class RecentPushes {
  private entries: { frame: number; at: number }[] = [];

  note(frame: number, now: number): void {
    this.entries = this.entries.filter((entry) => now - entry.at <= RECENT_PUSH_MS);
    this.entries.push({ frame: Math.round(frame), at: now });
    if (this.entries.length > RECENT_PUSH_LIMIT) this.entries = this.entries.slice(-RECENT_PUSH_LIMIT);
  }

  has(frame: number, now: number): boolean {
    const wanted = Math.round(frame);
    return this.entries.some((entry) => entry.frame === wanted && now - entry.at < RECENT_PUSH_MS);
  }

  get size(): number {
    return this.entries.length;
  }
}

/** What the trace says of a plan, and whether the player has something to play in it. */
export interface PlanSummary {
  readonly mediaKeyTail: string;
  readonly lanes: number;
  readonly segments: number;
  readonly audio: number;
  readonly textLength: number;
  /** At least one audio entry or one lane with a segment. */
  readonly playable: boolean;
}

export function summarizePlan(plan: unknown, textLength: number): PlanSummary {
  const record = (plan !== null && typeof plan === 'object' ? plan : {}) as Record<string, unknown>;
  const lanes = Array.isArray(record.lanes) ? record.lanes : [];
  let segments = 0;
  let laneWithSegment = false;
  for (const lane of lanes) {
    const list = lane !== null && typeof lane === 'object' ? (lane as Record<string, unknown>).segments : undefined;
    const count = Array.isArray(list) ? list.length : 0;
    segments += count;
    if (count > 0) laneWithSegment = true;
  }
  const audio = Array.isArray(record.audio) ? record.audio.length : 0;
  const key = typeof record.mediaKey === 'string' ? record.mediaKey : '';
  return { mediaKeyTail: key.slice(-24), lanes: lanes.length, segments, audio, textLength, playable: audio > 0 || laneWithSegment };
}
