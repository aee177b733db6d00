// The copy of the project that goes to the render service. The service renders what the editor
// shows, so before a request leaves the page the copy gets what the service cannot work out on
// its own: the card keys of titles it may take from its text-card cache, the mixable records of
// text sounds, title stickers turned into ordinary clips with their motion sampled, and stickers
// that follow a tracked clip baked into keyframes. The editor's own document is never changed:
// every step copies what it changes and hands back the same document when it changes nothing.
import type { Clip } from '../../../project/ui/model/clip.ts';
import { isRecord } from '../../../project/ui/model/records.ts';
import { bakeFollowedStickers, expandTextCardStickers, type TitleMotion } from '../../../project/ui/objectLibrary/index.ts';
import { trackedClipTransformAt } from '../../../project/ui/tracking/index.ts';
import { clipTransformAt, textStyleAt } from '../clipState/index.ts';
import { scaleRotationOf, textMotionAt } from '../textMotion/index.ts';
import { textCardEligibility, textCardKey, textCardSize, type TextCardKey, type TextCardProject } from '../textCards/index.ts';
import { prepareTextSoundExports, type TextSoundProject } from '../textSound/index.ts';

/** The card reference a title of the prepared copy carries: its key and the canvas size. */
export interface TextCardCacheRef {
  readonly key: TextCardKey;
  readonly width: number;
  readonly height: number;
}

/** The project fields render preparation reads. */
export interface RenderProject extends TextCardProject, TextSoundProject {
  readonly softwareSettings?: { readonly playback?: unknown };
}

/** A value with the lists render preparation walks. */
export function isRenderProject(value: unknown): value is RenderProject {
  return isRecord(value) && Array.isArray(value.clips) && Array.isArray(value.tracks) && Array.isArray(value.assets);
}

function backgroundRenderEnabled(project: RenderProject): boolean {
  const playback = project.softwareSettings?.playback;
  return !(isRecord(playback) && playback.textBackgroundRender === false);
}

/**
 * Tags every title that may use a cached card with `textCardCache` (its key, and the canvas size
 * it covers). Nothing is tagged when background rendering of titles is switched off.
 */
export function tagTextCardCache<D extends RenderProject>(project: D): D {
  if (!backgroundRenderEnabled(project)) return project;
  const { canvas } = textCardSize(project);
  let tagged = false;
  const clips = project.clips.map((clip): Clip => {
    if (textCardEligibility(project, clip) !== undefined) return clip;
    tagged = true;
    const textCardCache: TextCardCacheRef = { key: textCardKey(project, clip), width: canvas.width, height: canvas.height };
    return { ...clip, textCardCache };
  });
  return tagged ? { ...project, clips } : project;
}

/**
 * The title's own scale-rotation and opacity at a frame, which stickers linked to the title follow:
 * its enter, exit and loop animations on the whole text (per-character motion moves no sticker).
 */
export function titleMotionAt(clip: Clip, frame: number, fps = 30): TitleMotion {
  const text = typeof clip.text === 'string' ? clip.text : '';
  const motion = textMotionAt(clip, frame, text, fps);
  return { ...scaleRotationOf(motion.transform), opacity: motion.opacity };
}

const evaluateTransform = (clip: Clip, frame: number) => clipTransformAt(clip, frame);

/**
 * The project as the render service gets it, in this order: card keys, text sound records, title
 * stickers expanded into clips (sampled with the title's tracked transform, drawn style and motion
 * at every frame), then followed stickers baked.
 */
export function prepareRenderProject<D extends RenderProject>(project: D): D {
  const withCards = tagTextCardCache(project);
  const withSounds = prepareTextSoundExports(withCards);
  const expanded = expandTextCardStickers(withSounds, {
    transformAt: (clip, frame) => trackedClipTransformAt(clip, withSounds, frame, evaluateTransform),
    textStyleAt: (clip, frame) => textStyleAt(clip, frame),
    motionAt: (clip, frame) => titleMotionAt(clip, frame, typeof withSounds.fps === 'number' ? withSounds.fps : 30),
  });
  return bakeFollowedStickers(expanded, evaluateTransform);
}
