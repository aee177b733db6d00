// What a clip block says about what was done to the clip: keyframe marks and reframe cut lines, the
// link and sync state of linked picture and sound, and the row of small badges.
import type { Asset } from '../../../../../project/ui/model/assets.ts';
import { normalizeClipSpeed } from '../../../../../project/ui/model/clipTiming.ts';
import { isFiniteNumber, isRecord } from '../../../../../project/ui/model/records.ts';
import { LinkIndex } from '../../ops/common.ts';
import type { Clip } from '../../ops/types.ts';

const MINUS = '\u2212';

function keyframesOf(clip: Clip): readonly Record<string, unknown>[] {
  return Array.isArray(clip.motion) ? (clip.motion.filter(isRecord) as readonly Record<string, unknown>[]) : [];
}

function offsetOf(keyframe: Record<string, unknown>): number | undefined {
  return isFiniteNumber(keyframe.frameOffset) ? keyframe.frameOffset : undefined;
}

/** The distinct offsets of the motion keyframes that move the picture, ascending. */
export function keyframeOffsets(clip: Clip): readonly number[] {
  const offsets = new Set<number>();
  for (const keyframe of keyframesOf(clip)) {
    const offset = offsetOf(keyframe);
    if (offset !== undefined && isRecord(keyframe.transform) && Object.keys(keyframe.transform).length > 0) offsets.add(offset);
  }
  return [...offsets].sort((a, b) => a - b);
}

/** The clip's reframe mode, when it has a reframe setting. */
export function reframeMode(clip: Clip): string | undefined {
  if (!isRecord(clip.reframe)) return undefined;
  return typeof clip.reframe.mode === 'string' ? clip.reframe.mode : '';
}

/**
 * Cut lines of a following reframe: a held position keyframe whose next position keyframe comes
 * within two frames is a jump cut, drawn at the next keyframe.
 */
export function reframeCutOffsets(clip: Clip): readonly number[] {
  if (reframeMode(clip) !== 'follow') return [];
  const positioned = keyframesOf(clip)
    .filter(
      (keyframe) =>
        offsetOf(keyframe) !== undefined && isRecord(keyframe.transform) && (isFiniteNumber(keyframe.transform.xPercent) || isFiniteNumber(keyframe.transform.yPercent)),
    )
    .sort((a, b) => (offsetOf(a) ?? 0) - (offsetOf(b) ?? 0));
  const cuts: number[] = [];
  for (let index = 0; index + 1 < positioned.length; index += 1) {
    const here = offsetOf(positioned[index]!)!;
    const next = offsetOf(positioned[index + 1]!)!;
    if (positioned[index]!.easing === 'hold' && next - here <= 2) cuts.push(next);
  }
  return cuts;
}

/** Where a mark at a clip offset sits on the block, in percent. */
export function markPercent(offset: number, clipLength: number): number {
  return Math.min(100, Math.max(0, (offset / Math.max(1, clipLength)) * 100));
}

function anchorOf(clip: Clip): number {
  return clip.timelineStartFrame - clip.sourceInFrame / normalizeClipSpeed(clip.speed);
}

/**
 * How many frames each linked clip's media runs off its group's picture: grouped by link group,
 * the reference is the first clip on a video track (else the first clip); a member of the same asset
 * whose anchor differs gets the rounded difference, the reference its negative.
 */
export function linkSyncOffsets(clips: readonly Clip[]): ReadonlyMap<string, number> {
  const groups = new Map<string, Clip[]>();
  for (const clip of clips) {
    if (typeof clip.linkGroupId !== 'string' || clip.linkGroupId === '') continue;
    const group = groups.get(clip.linkGroupId);
    if (group) group.push(clip);
    else groups.set(clip.linkGroupId, [clip]);
  }
  const offsets = new Map<string, number>();
  for (const group of groups.values()) {
    const reference = group.find((clip) => clip.trackId.startsWith('v')) ?? group[0]!;
    const referenceAnchor = anchorOf(reference);
    for (const member of group) {
      if (member === reference || member.assetId !== reference.assetId) continue;
      const offset = Math.round(anchorOf(member) - referenceAnchor);
      if (offset === 0) continue;
      offsets.set(member.id, offset);
      offsets.set(reference.id, -offset);
    }
  }
  return offsets;
}

export interface LinkInfo {
  readonly linked: boolean;
  /** A partner lies on a sound track, so the picture's own waveform is not drawn. */
  readonly hasLinkedAudio: boolean;
  readonly syncOffset: number;
}

const NOT_LINKED: LinkInfo = { linked: false, hasLinkedAudio: false, syncOffset: 0 };

export interface LinkInfoSource {
  /** The link state of one clip; a clip that is not in the list is not linked. */
  infoFor(clipId: string): LinkInfo;
}

const linkSources = new WeakMap<readonly Clip[], LinkInfoSource>();

/**
 * Link state over the whole sequence, worked out once per clip list and per clip on first use, so
 * rows that draw a few blocks of a long list do not pay for the rest.
 */
export function linkInfoSource(clips: readonly Clip[]): LinkInfoSource {
  const known = linkSources.get(clips);
  if (known) return known;
  let index: LinkIndex | undefined;
  let offsets: ReadonlyMap<string, number> | undefined;
  let byId: Map<string, Clip> | undefined;
  const infos = new Map<string, LinkInfo>();
  const source: LinkInfoSource = {
    infoFor(clipId) {
      const cached = infos.get(clipId);
      if (cached) return cached;
      index ??= new LinkIndex(clips);
      offsets ??= linkSyncOffsets(clips);
      byId ??= new Map(clips.map((clip) => [clip.id, clip]));
      const partners = index.partners(clipId).filter((id) => id !== clipId);
      const info =
        partners.length === 0 && !offsets.has(clipId)
          ? NOT_LINKED
          : {
              linked: partners.length > 0,
              hasLinkedAudio: partners.some((id) => byId!.get(id)?.trackId.startsWith('a') === true),
              syncOffset: offsets.get(clipId) ?? 0,
            };
      infos.set(clipId, info);
      return info;
    },
  };
  linkSources.set(clips, source);
  return source;
}

/** A picture that the freeze-frame command made: an image stored in a "freeze-frames" folder. */
export function isFreezeFrameAsset(asset: Asset | undefined): boolean {
  if (asset?.type !== 'image') return false;
  return [asset.path, asset.sourcePath].some((path) => typeof path === 'string' && /(^|[\\/])freeze-frames[\\/]/.test(path));
}

function enabledEntries(list: unknown): readonly Record<string, unknown>[] {
  return Array.isArray(list) ? (list.filter((entry) => isRecord(entry) && entry.enabled === true) as Record<string, unknown>[]) : [];
}

/** Names of what changes the clip's picture or sound, in the order the fx badge lists them. */
export function appliedEffectNames(clip: Clip): readonly string[] {
  const names: string[] = [];
  const video = enabledEntries(clip.video?.effects);
  if (video.some((effect) => effect.type === 'curves')) names.push('曲線');
  if (video.some((effect) => effect.type === 'plugin' || effect.type === 'effect')) names.push('外掛');
  if (enabledEntries(isRecord(clip.audio) ? clip.audio.effects : undefined).length > 0) names.push('降噪');
  const mode = reframeMode(clip);
  if (mode !== undefined) names.push(mode === 'blur' ? '模糊背景' : mode === 'fill' ? '放大填滿' : '自動跟拍');
  if (clip.trackMatte !== undefined && clip.trackMatte !== null) names.push('遮罩');
  return names;
}

export type BadgeKind = 'sync' | 'linked' | 'speed' | 'freeze' | 'fx';

export interface Badge {
  readonly kind: BadgeKind;
  readonly text: string;
  readonly title: string;
}

/** A speed with at most two decimals, trailing zeros dropped. */
export function speedText(speed: number): string {
  return String(Math.round(speed * 100) / 100);
}

/** The badges of a block, in their fixed order. */
export function clipBadges(clip: Clip, asset: Asset | undefined, link: LinkInfo): readonly Badge[] {
  const badges: Badge[] = [];
  if (link.syncOffset !== 0) {
    const n = Math.abs(link.syncOffset);
    badges.push({ kind: 'sync', text: `${link.syncOffset > 0 ? '+' : MINUS}${n}`, title: `影音不同步：差 ${n} 格` });
  }
  if (link.linked) badges.push({ kind: 'linked', text: '', title: '影像和聲音連結在一起（一起移動）' });
  const speed = normalizeClipSpeed(clip.speed);
  if (speed !== 1) badges.push({ kind: 'speed', text: `${speedText(speed)}×`, title: `播放速度 ${speedText(speed)} 倍` });
  if (isFreezeFrameAsset(asset)) badges.push({ kind: 'freeze', text: '靜止', title: '靜止畫格' });
  const effects = appliedEffectNames(clip);
  if (effects.length > 0) badges.push({ kind: 'fx', text: 'fx', title: `已套用：${effects.join('、')}` });
  return badges;
}
