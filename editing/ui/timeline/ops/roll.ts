// The rolling edit: the cut between two touching clips moves, the left clip gaining exactly what the
// right clip loses, on every track cut at that frame together (linked picture and sound roll as one).
import { LinkIndex, clipEnd, clipLength, hasText, isLocked, placementProblem, toSourceFrames, toTimelineFrames, withSourceRange } from './common.ts';
import { selectAfterEdit } from './queries.ts';
import type { Clip, RollEditInput, RollEditResult, RollPair, RollPairs } from './types.ts';

/** Every edit point at the frame: a clip ending there and the clip of its track starting there. */
function pairsAt(clips: readonly Clip[], frame: number): readonly RollPair[] {
  const startingHere = new Map<string, Clip>();
  for (const clip of clips) {
    if (clip.timelineStartFrame === frame && !startingHere.has(clip.trackId)) startingHere.set(clip.trackId, clip);
  }
  const pairs: RollPair[] = [];
  for (const left of clips) {
    if (clipEnd(left) !== frame) continue;
    const right = startingHere.get(left.trackId);
    if (right && right !== left) pairs.push({ left, right });
  }
  return pairs;
}

function linkedSet(links: LinkIndex, ids: Iterable<string>): Set<string> {
  const linked = new Set<string>();
  for (const id of ids) for (const partner of links.partners(id)) linked.add(partner);
  return linked;
}

const touches = (pair: RollPair, ids: ReadonlySet<string>) => ids.has(pair.left.id) || ids.has(pair.right.id);

function pairIds(pairs: readonly RollPair[]): readonly string[] {
  return [...new Set(pairs.flatMap((pair) => [pair.left.id, pair.right.id]))];
}

export function findRollPairs(clips: readonly Clip[], frame: number, anchorTrackIds: readonly string[] | undefined, selectedIds: readonly string[] = []): RollPairs {
  const all = pairsAt(clips, Math.round(frame));
  const links = new LinkIndex(clips);
  const selection = linkedSet(links, selectedIds);
  const anchors = anchorTrackIds && anchorTrackIds.length > 0 ? new Set(anchorTrackIds) : undefined;
  const anchored = anchors ? all.filter((pair) => anchors.has(pair.left.trackId)) : all;
  if (anchored.some((pair) => touches(pair, selection))) {
    const pairs = all.filter((pair) => touches(pair, selection));
    return { pairs, editedClipIds: pairIds(pairs), selectionIds: [...selection], selectionTouched: true };
  }
  if (!anchors && selectedIds.length > 0) return { pairs: [], editedClipIds: [], selectionIds: [], selectionTouched: false };
  const partners = linkedSet(links, pairIds(anchored));
  const pairs = all.filter((pair) => touches(pair, partners));
  const edited = pairIds(pairs);
  return { pairs, editedClipIds: edited, selectionIds: edited, selectionTouched: false };
}

function refuseRoll(clips: readonly Clip[], reason: string): RollEditResult {
  return { clips, changed: false, reason, appliedDeltaFrames: 0, editedClipIds: [] };
}

function mediaLength(input: RollEditInput, clipId: string): number {
  const length = input.assetDurationFramesByClipId?.[clipId];
  return typeof length === 'number' && Number.isFinite(length) ? length : Number.POSITIVE_INFINITY;
}

export function rollEditAtFrame(input: RollEditInput): RollEditResult {
  const { clips } = input;
  const frame = Math.round(input.frame);
  if (!Number.isFinite(input.deltaFrames) || Math.round(input.deltaFrames) === 0) return refuseRoll(clips, 'frameDelta is 0');
  const wanted = Math.round(input.deltaFrames);
  const found = findRollPairs(clips, frame, input.anchorTrackIds, input.selectedClipIds ?? []);
  if (found.pairs.length === 0) return refuseRoll(clips, 'no edit point at frame');
  if (found.pairs.some((pair) => isLocked(input.tracks, pair.left.trackId) || isLocked(input.tracks, pair.right.trackId))) {
    return refuseRoll(clips, 'target track is locked');
  }
  const flexible = new Set(input.flexibleClipIds ?? []);
  const isFlexible = (clip: Clip) => flexible.has(clip.id) || hasText(clip);
  let lower = Number.NEGATIVE_INFINITY;
  let upper = Number.POSITIVE_INFINITY;
  for (const { left, right } of found.pairs) {
    lower = Math.max(lower, 1 - clipLength(left), -right.timelineStartFrame);
    if (!isFlexible(right)) lower = Math.max(lower, -toTimelineFrames(right, right.sourceInFrame));
    upper = Math.min(upper, clipLength(right) - 1);
    if (!isFlexible(left)) upper = Math.min(upper, toTimelineFrames(left, mediaLength(input, left.id) - left.sourceOutFrame));
  }
  const limited = Math.min(upper, Math.max(lower, wanted));
  if (Math.sign(limited) !== Math.sign(wanted)) return refuseRoll(clips, 'rolling edit is at media boundary');
  // Speeds other than 1 round source frames; step towards 0 until every cut lands exactly.
  for (let delta = limited; delta !== 0; delta -= Math.sign(delta)) {
    const replaced = new Map<Clip, Clip>();
    let lands = true;
    for (const { left, right } of found.pairs) {
      const newLeft = withSourceRange(left, left.sourceInFrame, left.sourceOutFrame + toSourceFrames(left, delta));
      const newRight = {
        ...withSourceRange(right, right.sourceInFrame + toSourceFrames(right, delta), right.sourceOutFrame),
        timelineStartFrame: right.timelineStartFrame + delta,
      };
      if (clipEnd(newLeft) !== frame + delta || clipEnd(newRight) !== clipEnd(right)) {
        lands = false;
        break;
      }
      replaced.set(left, newLeft);
      replaced.set(right, newRight);
    }
    if (!lands) continue;
    const next = clips.map((clip) => replaced.get(clip) ?? clip);
    const problem = placementProblem([...replaced.values()], next);
    if (problem !== undefined) return refuseRoll(clips, problem || 'invalid placement');
    const rolled = { clips: next, changed: true, appliedDeltaFrames: delta, editedClipIds: found.editedClipIds };
    return { ...rolled, ...selectAfterEdit(rolled, found.selectionIds, input.primaryClipId) };
  }
  return refuseRoll(clips, 'rolling edit is at media boundary');
}
