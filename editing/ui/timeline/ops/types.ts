// Records shared by every timeline edit operation: the edit result, move requests, frame ranges,
// gaps, the clip clipboard and the id makers callers may pass.
import type { Asset } from '../../../../project/ui/model/assets.ts';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import type { Track } from '../../../../project/ui/model/tracks.ts';

export type { Asset, Clip, Track };

/**
 * The answer of every clip edit operation. On refusal `clips` is the input list itself, `changed` is
 * false and `reason` says why in English (the hint bar translates it with `editReasonMessage`).
 */
export interface EditResult {
  readonly clips: readonly Clip[];
  readonly changed: boolean;
  readonly selectedClipId?: string;
  readonly selectedClipIds?: readonly string[];
  readonly reason?: string;
}

/** A rolling edit also tells how far the cut moved and which clips it changed. */
export interface RollEditResult extends EditResult {
  readonly appliedDeltaFrames: number;
  readonly editedClipIds: readonly string[];
}

export interface ClipMoveRequest {
  readonly clipId: string;
  /** Rounded and raised to 0. */
  readonly toFrame?: number;
  readonly toTrackId?: string;
}

/** Half-open: `startFrame` included, `endFrame` excluded. */
export interface FrameRange {
  readonly startFrame: number;
  readonly endFrame: number;
}

/** An empty stretch of one track. */
export interface TrackGap extends FrameRange {
  readonly trackId: string;
}

/** Copied clips, by start then track order, and the earliest start among them. */
export interface ClipClipboard {
  readonly clips: readonly Clip[];
  readonly originFrame: number;
}

export interface PasteResult {
  readonly ok: boolean;
  readonly message: string;
  readonly clips?: readonly Clip[];
  readonly selectedClipId?: string;
  readonly selectedClipIds?: readonly string[];
}

/** Id of a right-hand piece cut from `clip` at `frame`. */
export type MakeClipId = (clip: Clip, frame: number) => string;
/** Id of the right-hand piece of a split, given the clip and its position in the clip list. */
export type SplitClipId = (clip: Clip, position: number) => string;
/** Id of a right-hand piece cut at `frame` while deleting the range at `rangeIndex` (merged order). */
export type RangeClipId = (clip: Clip, frame: number, rangeIndex: number) => string;

/** Source length in frames per clip id; a missing entry means unlimited. */
export type AssetLengths = { readonly [clipId: string]: number | undefined };

export type TrimSide = 'start' | 'end';

/** What the document forms of the operations read. */
export interface TimelineProject {
  readonly clips: readonly Clip[];
  readonly tracks: readonly Track[];
  readonly assets: readonly Asset[];
}

export interface TrackMovePlan {
  readonly ok: boolean;
  readonly reason?: string;
  /** Clip id → its new track id; empty when the offset is 0. */
  readonly trackByClipId: { readonly [clipId: string]: string };
}

export interface RollPair {
  readonly left: Clip;
  readonly right: Clip;
}

export interface RollPairs {
  readonly pairs: readonly RollPair[];
  readonly editedClipIds: readonly string[];
  /** The selection after the roll: the linked selection when it touched a pair, else the rolled clips. */
  readonly selectionIds: readonly string[];
  /** True when the selection touched an anchored pair. */
  readonly selectionTouched: boolean;
}

export interface RollEditInput {
  readonly clips: readonly Clip[];
  readonly tracks?: readonly Track[];
  readonly frame: number;
  readonly deltaFrames: number;
  readonly anchorTrackIds?: readonly string[];
  readonly selectedClipIds?: readonly string[];
  readonly primaryClipId?: string;
  readonly assetDurationFramesByClipId?: AssetLengths;
  readonly flexibleClipIds?: readonly string[];
}

export interface MatchFrame {
  readonly clip: Clip;
  readonly asset: Asset;
  readonly sourceFrame: number;
}

export interface ClipGroup {
  readonly ids: readonly string[];
  readonly startFrame: number;
  readonly trackOrder: number;
}
