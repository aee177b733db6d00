// Card stickers become ordinary clips before a render: each visible sticker of a title gets an asset
// and a clip on the title's track whose keyframes trace its placement over every frame of the title.
// Stickers that follow a tracked clip are baked the same way into plain keyframes.
import { tidyMotion } from '../../model/keyframes.ts';
import { isStickerAsset, type Asset } from '../../model/assets.ts';
import { canvasSizeForStyleGuide, type StyleGuideCanvas } from '../../model/canvas.ts';
import type { Clip } from '../../model/clip.ts';
import { clipPlacedFrames } from '../../model/clipTiming.ts';
import type { ClipTransform, MotionKeyframe, PartialTransform } from '../../model/clipTransform.ts';
import { hasKey, isFiniteNumber, omitKeys } from '../../model/records.ts';
import { trackedClipTransformAt } from '../../tracking/model/followedTransform.ts';
import { CARD_STICKERS_KEY, stickersOf, visibleStickers, type CardSticker } from './cardStickers.ts';
import { keyedSamples, type CurveSample } from './curve.ts';
import type { StickerTransform } from './libraryObjects.ts';
import { isLinkedToTitle, stickerPlacement, type StickerTitleStyle, type TitleMotion } from './stickerPlacement.ts';

/** What an expansion reads of a document and hands back changed. */
export interface StickerDocument {
  readonly fps?: unknown;
  readonly styleGuide?: StyleGuideCanvas;
  readonly assets: readonly Asset[];
  readonly clips: readonly Clip[];
}

/** The title's state at a timeline frame, as the render sees it. */
export interface TitleStateResolvers {
  transformAt(clip: Clip, frame: number): ClipTransform;
  textStyleAt(clip: Clip, frame: number): StickerTitleStyle;
  motionAt(clip: Clip, frame: number): TitleMotion;
}

type Property = 'xPercent' | 'yPercent' | 'scale' | 'rotation' | 'opacity';

/** How far a simplified property may stray from its sampled value. */
export const STICKER_TOLERANCES: { readonly [P in Property]: number } = { xPercent: 0.05, yPercent: 0.05, scale: 0.002, rotation: 0.2, opacity: 0.01 };

const round4 = (value: number): number => Math.round(value * 10000) / 10000 || 0;

function projectFps(document: StickerDocument): number {
  return isFiniteNumber(document.fps) && document.fps > 0 ? document.fps : 30;
}

/**
 * Linear keyframes through the simplified samples of each property, one keyframe per frame offset
 * carrying every property kept there, ids made by `idOf`.
 */
function keyframesFor(samples: readonly StickerTransform[], properties: readonly Property[], idOf: (frame: number) => string): MotionKeyframe[] {
  const byFrame = new Map<number, Record<string, number>>();
  for (const property of properties) {
    const curve: CurveSample[] = samples.map((sample, frame) => ({ frame, value: sample[property] }));
    for (const kept of keyedSamples(curve, STICKER_TOLERANCES[property])) {
      const entry = byFrame.get(kept.frame) ?? {};
      entry[property] = round4(kept.value);
      byFrame.set(kept.frame, entry);
    }
  }
  return [...byFrame.entries()]
    .sort(([a], [b]) => a - b)
    .map(([frame, transform]) => ({ id: idOf(frame), frameOffset: frame, easing: 'linear', transform: transform as PartialTransform }));
}

function stickerAsset(sticker: CardSticker, fps: number, titleFrames: number): Asset {
  const seconds = isFiniteNumber(sticker.durationSeconds) && sticker.durationSeconds > 0 ? sticker.durationSeconds : 3;
  let durationFrames = Math.max(1, Math.round(seconds * fps));
  // A looping movie shorter than the title is stretched to the title's length.
  const stretched = sticker.mediaType === 'video' && sticker.loop && durationFrames < titleFrames;
  if (stretched) durationFrames = titleFrames;
  return {
    id: `cardsticker:${sticker.id}`,
    type: sticker.mediaType,
    name: sticker.name,
    path: sticker.path,
    sourcePath: sticker.path,
    storage: 'referenced',
    fps,
    durationSeconds: stretched ? titleFrames / fps : seconds,
    durationFrames,
    width: sticker.width,
    height: sticker.height,
    objectLibrary: { key: sticker.objectKey, version: 1, type: 'sticker' },
  };
}

function placementTransform(placement: StickerTransform): ClipTransform {
  return {
    scale: round4(placement.scale),
    xPercent: round4(placement.xPercent),
    yPercent: round4(placement.yPercent),
    rotation: round4(placement.rotation),
    opacity: round4(placement.opacity),
  };
}

/** The id of the clip a title's sticker is drawn as. */
export function stickerClipId(titleId: string, stickerId: string): string {
  return `${titleId}__sticker_${stickerId}`;
}

function expandSticker(title: Clip, sticker: CardSticker, document: StickerDocument, resolvers: TitleStateResolvers): { asset: Asset; clip: Clip } {
  const fps = projectFps(document);
  const canvas = canvasSizeForStyleGuide(document.styleGuide);
  const frames = clipPlacedFrames(title);
  // The words the title's animation splits: its text, else its label.
  const text = typeof title.text === 'string' ? title.text : typeof title.label === 'string' ? title.label : '';
  const samples: StickerTransform[] = [];
  for (let offset = 0; offset < frames; offset += 1) {
    const frame = title.timelineStartFrame + offset;
    samples.push(
      stickerPlacement(sticker, resolvers.textStyleAt(title, frame), resolvers.transformAt(title, frame), {
        canvas,
        motion: resolvers.motionAt(title, frame),
        text,
        textRuns: title.textRuns,
      }),
    );
  }
  const asset = stickerAsset(sticker, fps, frames);
  const motion = keyframesFor(samples, ['xPercent', 'yPercent', 'scale', 'rotation', 'opacity'], (frame) => `card_sticker_${sticker.id}_${frame}`);
  const clip: Clip = {
    id: stickerClipId(title.id, sticker.id),
    assetId: asset.id,
    trackId: title.trackId,
    timelineStartFrame: title.timelineStartFrame,
    sourceInFrame: 0,
    sourceOutFrame: frames,
    timelineDurationFrames: frames,
    label: sticker.name,
    source: 'user',
    transform: placementTransform(samples[0]),
    ...(motion.length > 0 ? { motion } : {}),
    ...(sticker.mediaType === 'video' && sticker.loop ? { loopMedia: true } : {}),
  };
  return { asset, clip };
}

/** Assets with the new ones added; one of the same id is replaced. */
function withAssets(assets: readonly Asset[], added: readonly Asset[]): readonly Asset[] {
  if (added.length === 0) return assets;
  const ids = new Set(added.map((asset) => asset.id));
  return [...assets.filter((asset) => !ids.has(asset.id)), ...added];
}

/**
 * Every visible card sticker as an asset and a clip of its own: unlinked stickers go before their
 * title in the clip list, linked ones after it; every clip loses its `textCardStickers`. The same
 * document comes back when no clip carries card stickers.
 */
export function expandTextCardStickers<D extends StickerDocument>(document: D, resolvers: TitleStateResolvers): D {
  if (!document.clips.some((clip) => hasKey(clip, CARD_STICKERS_KEY))) return document;
  const clips: Clip[] = [];
  const assets: Asset[] = [];
  for (const clip of document.clips) {
    if (!hasKey(clip, CARD_STICKERS_KEY)) {
      clips.push(clip);
      continue;
    }
    const title = omitKeys(clip, [CARD_STICKERS_KEY]);
    const before: Clip[] = [];
    const after: Clip[] = [];
    for (const sticker of visibleStickers(stickersOf(clip))) {
      const expanded = expandSticker(clip, sticker, document, resolvers);
      assets.push(expanded.asset);
      (isLinkedToTitle(sticker) ? after : before).push(expanded.clip);
    }
    clips.push(...before, title, ...after);
  }
  return { ...document, assets: withAssets(document.assets, assets), clips };
}

/** The properties a bake turns into keyframes; opacity stays the first frame's. */
const BAKE_PROPERTIES: readonly Property[] = ['xPercent', 'yPercent', 'scale', 'rotation'];

function followsTrack(clip: Clip, assets: ReadonlyMap<string, Asset>): boolean {
  const asset = assets.get(clip.assetId);
  return clip.textTracking?.enabled === true && isStickerAsset(asset) && (asset?.type === 'image' || asset?.type === 'video');
}

function withoutBakedProperties(keyframe: MotionKeyframe): MotionKeyframe {
  if (!keyframe.transform) return keyframe;
  const transform = omitKeys(keyframe.transform as { readonly [key: string]: unknown }, BAKE_PROPERTIES) as PartialTransform;
  return { ...keyframe, transform };
}

function bakeClip(clip: Clip, document: StickerDocument, transformAt: (clip: Clip, frame: number) => ClipTransform): Clip {
  const frames = clipPlacedFrames(clip);
  const samples: StickerTransform[] = [];
  for (let offset = 0; offset < frames; offset += 1) {
    const followed = trackedClipTransformAt(clip, document, clip.timelineStartFrame + offset, transformAt);
    samples.push({ xPercent: followed.xPercent, yPercent: followed.yPercent, scale: followed.scale, rotation: followed.rotation, opacity: followed.opacity });
  }
  const baked = keyframesFor(samples, BAKE_PROPERTIES, (frame) => `tracking_bake_${frame}`);
  const motion = tidyMotion([...(clip.motion ?? []).map(withoutBakedProperties), ...baked]);
  const first = samples[0];
  const { textTracking: _tracking, motion: _motion, ...rest } = clip;
  return {
    ...rest,
    transform: { ...(clip.transform ?? {}), ...placementTransform(first) },
    ...(motion ? { motion } : {}),
  };
}

/**
 * Every clip of a library sticker (picture or movie) that follows a tracked clip gets its followed
 * position, scale and rotation as linear keyframes and loses its tracking; its opacity is the first
 * frame's. The same document comes back when no such clip exists.
 */
export function bakeFollowedStickers<D extends StickerDocument>(document: D, transformAt: (clip: Clip, frame: number) => ClipTransform): D {
  const assets = new Map(document.assets.map((asset) => [asset.id, asset]));
  if (!document.clips.some((clip) => followsTrack(clip, assets))) return document;
  return { ...document, clips: document.clips.map((clip) => (followsTrack(clip, assets) ? bakeClip(clip, document, transformAt) : clip)) };
}
