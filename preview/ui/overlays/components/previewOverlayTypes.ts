// The props of the monitor's overlay layer: what the monitor hands in and the callbacks it offers.
import type { Asset } from '../../../../project/ui/model/assets.ts';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import type { ClipTransform } from '../../../../project/ui/model/clipTransform.ts';
import type { ProjectDocument } from '../../../../project/ui/model/document.ts';
import type { EffectRegion, RegionLimits, RegionTrackPoints } from '../model/regionBox.ts';
import type { TrackedPatchChoice } from '../model/transformCommit.ts';
import type { TransformPatch } from '../model/transformGesture.ts';

export interface PreviewGuides {
  readonly thirdGrid: boolean;
  readonly crosshair: boolean;
  readonly centerPoint: boolean;
}

/** The effect whose region the effect controls made the target, with what the box needs of it. */
export interface EffectRegionTarget {
  readonly clipId: string;
  readonly effectId: string;
  readonly effectName: string;
  /** The label of the region's centre parameter. */
  readonly paramLabel: string;
  readonly region: EffectRegion;
  readonly limits: RegionLimits;
  /** "rect" draws a rectangle; anything else an ellipse. */
  readonly shape: string;
  /** A region track bound to the centre: the box then shows the tracked centre and a move shifts the track. */
  readonly regionTrack?: RegionTrackPoints;
  /** The clip's source time at the playhead, in seconds, where the track is read. */
  readonly trackSeconds?: number;
  /** The clip's source time at a timeline frame, from which the monitor takes `trackSeconds`. */
  readonly secondsAt?: (frame: number) => number;
  /** Writes a dragged region (and the shifted track) into the effect; the controls that registered the target supply it. */
  readonly write?: (region: EffectRegion, regionTrack?: RegionTrackPoints) => void;
}

export interface UpdateClipOptions {
  /** For a sticker that follows pixel tracking: how the user chose to take the change. */
  readonly trackingChoice?: TrackedPatchChoice;
}

export interface PreviewOverlaysProps {
  readonly mode: 'timeline' | 'source';
  readonly project: ProjectDocument;
  /** The playhead frame. */
  readonly frame: number;
  readonly playing: boolean;
  readonly selectedClip?: Clip;
  readonly guides?: PreviewGuides;
  readonly guidesHidden: boolean;
  /** The editor's magnetic snap setting. */
  readonly magneticSnap: boolean;
  /** The monitor's object adjustment switch. */
  readonly objectAdjustment: boolean;
  readonly annotating?: boolean;
  readonly inlineEditing?: boolean;
  readonly sceneOnly?: boolean;
  /** A text-tracking destination control is shown for the selected clip (the box then stands aside). */
  readonly trackingDestinationShown?: boolean;
  /** Design size of the project canvas. */
  readonly canvasWidth: number;
  readonly canvasHeight: number;
  /** The preview quality's largest picture side (the track-matte work canvas follows it). */
  readonly maximumDimension?: number;
  /** Signed playback rate while playing. */
  readonly playbackRate?: number;
  /** The native preview draws the active track matte itself: the page's composite stands aside. */
  readonly nativeDrawsMatte?: boolean;
  /** A playable address for an asset's media, for the track-matte composite. */
  readonly mediaUrl?: (asset: Asset) => string | undefined;
  /** The region box's effect, while the effect controls mark one. */
  readonly effectRegion?: EffectRegionTarget;
  /** The clip's transform at a timeline frame; the stored transform and keyframes when not given. */
  readonly transformAt?: (clip: Clip, frame: number) => ClipTransform;
  readonly onSelectClip: (clipId: string) => void;
  /** Commits a patch into the clip at the frame: one undo step. */
  readonly onUpdateClip: (clipId: string, patch: TransformPatch, frame: number, options?: UpdateClipOptions) => void;
  /** A live patch while dragging (nothing when the drag ends or is aborted), for clips not tagged for live dragging. */
  readonly onPreviewPatch?: (clipId: string, patch: TransformPatch | undefined) => void;
  /** Opens the inline text editor of a text clip. */
  readonly onOpenTextEditor?: (clipId: string) => void;
  /** Asks how a change to a sticker that follows pixel tracking is taken; nothing cancels. */
  readonly chooseTrackedPatch?: (clip: Clip) => Promise<TrackedPatchChoice | undefined>;
  /**
   * Writes the region box's region into the effect's parameters; with a region track the stored
   * centre stays and the shifted track comes along.
   */
  readonly onUpdateEffectRegion?: (clipId: string, effectId: string, region: EffectRegion, regionTrack?: RegionTrackPoints) => void;
}

/** The attribute that tags the monitor's elements of a clip for live dragging: its value is the clip id. */
export const LIVE_DRAG_ATTRIBUTE = 'data-preview-live-clip';
