// Replacing the medium behind a timeline clip: which assets may stand in for which, and the new clip
// list when one does. Position, length, effects, colour, transitions and keyframes stay; the clip's
// linked sound follows when the new medium has sound, and notes say what needs redoing.
import { isRecord } from '../../../../../project/ui/model/records.ts';
import { isStickerAsset, type Asset } from '../../../../../project/ui/model/assets.ts';
import { isTitleClip } from '../../../../../project/ui/model/clip.ts';
import { linkedClipIds } from '../../ops/index.ts';
import type { Clip } from '../../ops/types.ts';

export type ReplaceKind = 'visual' | 'sticker' | 'audio' | 'none';
export type ReplaceTiming = 'fromStart' | 'matchSource';

export interface ClipReplaceRequest {
  readonly clipId: string;
  readonly assetId: string;
  readonly timing: ReplaceTiming;
  /** The In to use from the start: the source monitor's In when set, else 0. */
  readonly sourceInFrame: number;
  readonly allowShorten?: boolean;
}

export type ClipReplaceResult =
  | {
      readonly ok: true;
      readonly clips: readonly Clip[];
      readonly affectedClipIds: readonly string[];
      readonly selectedClipId: string;
      readonly notes: readonly string[];
    }
  | { readonly ok: false; readonly kind: 'invalid'; readonly message: string }
  | { readonly ok: false; readonly kind: 'shortfall'; readonly message: string; readonly neededFrames: number; readonly availableFrames: number };

export type ReplaceCheck = { readonly ok: true } | { readonly ok: false; readonly message: string };

interface ReplaceDocument {
  readonly fps?: unknown;
  readonly clips: readonly Clip[];
  readonly assets: readonly Asset[];
}

export const REPLACE_LOCKED = '這條軌道鎖住了。';
const KIND_NAMES: Readonly<Record<Exclude<ReplaceKind, 'none'>, string>> = { visual: '影片／圖片', sticker: '貼紙', audio: '聲音' };

function libraryType(asset: Asset): unknown {
  return isRecord(asset.objectLibrary) ? asset.objectLibrary.type : undefined;
}

export function replaceKind(asset: Asset | undefined): ReplaceKind {
  if (!asset) return 'none';
  if (isStickerAsset(asset)) return asset.type === 'image' || asset.type === 'video' ? 'sticker' : 'none';
  if (libraryType(asset) === 'sound' || asset.type === 'audio' || (asset.type === 'generated' && asset.generatedKind === 'music')) return 'audio';
  if (asset.type === 'video' || asset.type === 'image' || (asset.type === 'generated' && asset.generatedKind === 'image')) return 'visual';
  return 'none';
}

/** Audio, a library sound, anything with an audio stream, or generated music. */
export function assetHasSound(asset: Asset): boolean {
  const streams = asset.audioStreams;
  const hasStream = Array.isArray(streams) ? streams.length > 0 : typeof streams === 'number' && streams > 0;
  return asset.type === 'audio' || libraryType(asset) === 'sound' || hasStream || (asset.type === 'generated' && asset.generatedKind === 'music');
}

/** An image, or a generated image: it has no length of its own. */
export function isStillAsset(asset: Asset): boolean {
  return asset.type === 'image' || (asset.type === 'generated' && asset.generatedKind === 'image');
}

function isTextAsset(asset: Asset | undefined): boolean {
  return asset?.type === 'subtitle' || (asset?.type === 'generated' && asset.generatedKind === 'text');
}

/** Whether `newAsset` may replace the medium of `clip` (whose own asset is `asset`), and why not. */
export function checkClipReplace(clip: Clip | undefined, asset: Asset | undefined, newAsset: Asset | undefined): ReplaceCheck {
  if (!clip || !newAsset) return { ok: false, message: '找不到要取代的片段或素材。' };
  if (isTitleClip(clip) || isTextAsset(asset)) return { ok: false, message: '字卡、字幕不能用素材取代。' };
  if (newAsset.id === clip.assetId) return { ok: false, message: '已經是這個素材了。' };
  if (clip.trackId.startsWith('a')) {
    return assetHasSound(newAsset) && replaceKind(newAsset) !== 'sticker' ? { ok: true } : { ok: false, message: '聲音只能用有聲音的素材取代。' };
  }
  const oldKind = replaceKind(asset);
  const newKind = replaceKind(newAsset);
  if (oldKind === 'none' || newKind === 'none') return { ok: false, message: '這種片段不能取代。' };
  if (oldKind !== newKind) return { ok: false, message: `${KIND_NAMES[oldKind]}只能用${KIND_NAMES[oldKind]}取代。` };
  return { ok: true };
}

const seconds = (frames: number, fps: number): string => (frames / fps).toFixed(2);

function positiveNumber(value: unknown): number | undefined {
  return typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : undefined;
}

/** A sticker keeps its size on screen: scales grow by old height ÷ new height, to four decimals. */
function rescaleSticker(clip: Clip, ratio: number | undefined): Clip {
  if (ratio === undefined || Math.abs(ratio - 1) <= 0.000001) return clip;
  const scaled = (scale: unknown) => (typeof scale === 'number' ? Math.round(scale * ratio * 10000) / 10000 : scale);
  const transform = clip.transform ? { ...clip.transform, scale: scaled(clip.transform.scale) as number } : clip.transform;
  const motion = clip.motion?.map((keyframe) =>
    keyframe.transform && typeof keyframe.transform.scale === 'number'
      ? { ...keyframe, transform: { ...keyframe.transform, scale: scaled(keyframe.transform.scale) as number } }
      : keyframe,
  );
  return { ...clip, ...(transform ? { transform } : {}), ...(motion ? { motion } : {}) };
}

/** A copy of the clip showing `span` source frames from `inFrame`, its stored placed length kept in step. */
function withRange(clip: Clip, inFrame: number, span: number, placedLength: number | undefined): Clip {
  const next: Clip = { ...clip, sourceInFrame: inFrame, sourceOutFrame: inFrame + span };
  return placedLength !== undefined && clip.timelineDurationFrames !== undefined ? { ...next, timelineDurationFrames: placedLength } : next;
}

/** Replaces the medium of the request's clip; the document is not changed, the result says how. */
export function replaceClipAsset(document: ReplaceDocument, request: ClipReplaceRequest): ClipReplaceResult {
  const assets = new Map(document.assets.map((asset) => [asset.id, asset]));
  const clip = document.clips.find((entry) => entry.id === request.clipId);
  const oldAsset = clip ? assets.get(clip.assetId) : undefined;
  const newAsset = assets.get(request.assetId);
  const check = checkClipReplace(clip, oldAsset, newAsset);
  if (!check.ok) return { ok: false, kind: 'invalid', message: check.message };
  if (!clip || !newAsset) return { ok: false, kind: 'invalid', message: '不能取代。' };

  const fps = positiveNumber(document.fps) ?? 30;
  const speed = positiveNumber(clip.speed) ?? 1;
  const span = Math.max(1, clip.sourceOutFrame - clip.sourceInFrame);
  const still = isStillAsset(newAsset);
  const assetLength = still ? Number.POSITIVE_INFINITY : Math.max(0, Math.round(newAsset.durationFrames));
  const requestedIn = Number.isFinite(request.sourceInFrame) ? Math.round(request.sourceInFrame) : 0;
  const inFrame = still ? 0 : request.timing === 'matchSource' ? clip.sourceInFrame : Math.max(0, requestedIn);

  if (!still && inFrame >= assetLength) {
    const message =
      request.timing === 'matchSource'
        ? `新素材沒有這段時間：舊片段從素材的 ${seconds(inFrame, fps)} 秒開始，新素材只有 ${seconds(assetLength, fps)} 秒。可以改用「從頭開始」。`
        : '新素材的入點超過素材長度。';
    return { ok: false, kind: 'invalid', message };
  }

  const notes: string[] = [];
  const available = assetLength - inFrame;
  let newSpan = span;
  let placedLength: number | undefined;
  if (available < span) {
    if (request.allowShorten !== true) {
      return {
        ok: false,
        kind: 'shortfall',
        neededFrames: Math.round(span / speed),
        availableFrames: Math.floor(available / speed),
        message: `新素材不夠長：這段需要 ${seconds(span / speed, fps)} 秒，新素材從這裡只剩 ${seconds(available / speed, fps)} 秒。`,
      };
    }
    newSpan = Math.max(1, Math.floor(available));
    placedLength = Math.max(1, Math.round(newSpan / speed));
    notes.push(`片段縮短成 ${seconds(newSpan / speed, fps)} 秒（新素材只有這麼長）。`);
  }

  const partners = clip.trackId.startsWith('a')
    ? []
    : linkedClipIds(document.clips, clip.id).filter((id) => {
        const partner = document.clips.find((entry) => entry.id === id);
        return id !== clip.id && partner !== undefined && partner.assetId === clip.assetId && partner.trackId.startsWith('a');
      });
  const soundFollows = assetHasSound(newAsset);
  const replaced = new Set([clip.id, ...(soundFollows ? partners : [])]);
  const keptSound = new Set(soundFollows ? [] : partners);
  if (keptSound.size > 0) notes.push('新素材沒有聲音：原本連結的聲音保留。');

  const oldHeight = positiveNumber(oldAsset?.height);
  const newHeight = positiveNumber(newAsset.height);
  const stickerRatio = isStickerAsset(oldAsset) && oldHeight !== undefined && newHeight !== undefined ? oldHeight / newHeight : undefined;
  const label = newAsset.name === '' ? undefined : newAsset.name;

  const clips = document.clips.map((entry) => {
    if (replaced.has(entry.id)) {
      const moved = withRange({ ...entry, assetId: newAsset.id, label: label ?? entry.label }, inFrame, newSpan, placedLength);
      return rescaleSticker(moved, stickerRatio);
    }
    if (keptSound.has(entry.id) && placedLength !== undefined) return withRange(entry, entry.sourceInFrame, newSpan, placedLength);
    return entry;
  });

  const trackers = document.clips.filter((entry) => entry.textTracking?.targetClipId === clip.id && (entry.textTracking.points?.length ?? 0) > 0);
  if (trackers.length > 0) notes.push(`有 ${trackers.length} 個物件跟著這段畫面追蹤（${trackers.map((entry) => entry.label).join('、')}）：畫面換了，請重新追蹤。`);
  const cutout = clip.video?.effects.some((effect) => effect.type === 'personCutout') ?? false;
  const matteSource = document.clips.some((entry) => entry.id !== clip.id && entry.trackMatte?.sourceClipId === clip.id);
  if (cutout || matteSource) notes.push('這段有人物去背／遮罩：畫面換了，請重新去背。');

  return { ok: true, clips, affectedClipIds: [...replaced], selectedClipId: clip.id, notes };
}
