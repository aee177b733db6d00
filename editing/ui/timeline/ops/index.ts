// The timeline edit engine: pure operations on the clip list of the active sequence. Each answers an
// `EditResult` (or a query value) and never touches the document, the selection or the history;
// callers commit `clips` when `changed` is true and show `editReasonMessage(reason)` otherwise.
export type {
  AssetLengths,
  ClipClipboard,
  ClipGroup,
  ClipMoveRequest,
  EditResult,
  FrameRange,
  MakeClipId,
  MatchFrame,
  PasteResult,
  RangeClipId,
  RollEditInput,
  RollEditResult,
  RollPair,
  RollPairs,
  SplitClipId,
  TimelineProject,
  TrackGap,
  TrackMovePlan,
  TrimSide,
} from './types.ts';
export { rightLinkGroupId, toSourceFrames, toTimelineFrames } from './common.ts';
export {
  canMoveBetween,
  clipMoveKind,
  compatibleTracks,
  duplicateClips,
  insertMoveClips,
  moveClips,
  moveClipsByTrackOffset,
  moveClipsToTrack,
  planClipsTrackMove,
  shiftClips,
  type MoveKind,
} from './moves.ts';
export { rippleTrimToFrame, slideClips, slipClips, trimClipEnd, trimClipStart, trimClipsToFrame, trimProjectClipsToFrame } from './trims.ts';
export { findRollPairs, rollEditAtFrame } from './roll.ts';
export {
  closeGapAtFrame,
  deleteClips,
  findTrackGapAt,
  insertGap,
  isRangeClearOnTracks,
  liftRange,
  listTrackGaps,
  mergeFrameRanges,
  overwriteRange,
  rippleDeleteClips,
  rippleDeleteRange,
  rippleDeleteRanges,
  splitClipsAtFrame,
} from './ranges.ts';
export { copyClips, pasteClips } from './clipboard.ts';
export { changesLockedTracks, lockedTrackMessage, touchesLockedTrack } from './locks.ts';
export { changeClipsSpeed } from './speed.ts';
export { defaultTextTrack } from './textTrack.ts';
export {
  assetLengthsFor,
  bladeableClipIds,
  clipGroupsInOrder,
  clipsAtFrame,
  clipsFromFrame,
  clipsFromFrameOnUnlockedTracks,
  clipsInRange,
  earliestStart,
  existingClipIds,
  expandWithLinkedClips,
  isDefaultTrack,
  isKnownTrackId,
  isUnboundedSourceClip,
  linkedClipIds,
  linkedClipIdsOfMany,
  matchFrameAt,
  nextCutFrame,
  previousCutFrame,
  resolveTrackIds,
  rippleTracksForClips,
  selectAfterEdit,
  sourceFrameAt,
  textLikeClipIds,
} from './queries.ts';
export { editReasonMessage, selectAllInFocusedField } from './messages.ts';
export {
  applyCameraEffect,
  cameraEffects,
  fillScaleForAsset,
  visualClipAtFrame,
  type CameraEffect,
  type CameraEffectResult,
  type CameraEffectType,
  type CameraSample,
} from './cameraEffects.ts';
