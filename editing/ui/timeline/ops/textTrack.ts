// The track a new title goes to when the caller names none: the document model's own rule, which
// skips locked tracks while a free one exists.
export { targetVideoTrackId as defaultTextTrack } from '../../../../project/ui/model/tracks.ts';
