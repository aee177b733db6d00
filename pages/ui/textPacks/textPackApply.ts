// Applying a text pack to text clips: each target takes the pack's look and motion scaled to the
// project canvas and is bound to the pack; the plan says what will change before anything does.
import { normalizeEnterAnimation, normalizeExitAnimation, normalizeLoopAnimation } from '../../../project/ui/model/text/textAnimation.ts';
import { normalizeDynamicCaption } from '../dynamicCaptions/dynamicCaption.ts';
import { normalizeGraphicLayers } from '../textCards/graphicLayers.ts';
import { normalizeAdvancedText } from '../textPaint/advancedText.ts';
import { scaleStyleToCanvas } from '../textPaint/scaleStyle.ts';
import { isRec, type TextPack } from './textPack.ts';

type Clip = { readonly id: string; readonly [key: string]: unknown };
interface CanvasSize {
  readonly width: number;
  readonly height: number;
}

export function applyTextPackToClip<C extends Clip>(clip: C, pack: TextPack, options: { readonly canvasSize: CanvasSize }): C {
  const next: Record<string, unknown> = { ...clip };
  const { payload } = pack;
  delete next.textRuns;
  next.textStyle = scaleStyleToCanvas(pack.designCanvas, payload.style, options.canvasSize);
  const layers = payload.graphicLayers ? normalizeGraphicLayers(payload.graphicLayers, payload.style) : undefined;
  if (layers && layers.length > 0) {
    next.textGraphicLayers = layers.map((layer) => ({
      ...layer,
      editableDomains: [...layer.editableDomains],
      style: scaleStyleToCanvas(pack.designCanvas, layer.style, options.canvasSize),
    }));
  } else delete next.textGraphicLayers;
  next.enterAnimation = normalizeEnterAnimation(payload.enterAnimation);
  next.exitAnimation = normalizeExitAnimation(payload.exitAnimation);
  if (isRec(payload.dynamicCaption)) {
    const text = typeof clip.text === 'string' ? clip.text : typeof clip.label === 'string' ? clip.label : '';
    const current = isRec(clip.dynamicCaption) ? clip.dynamicCaption : {};
    const packKeywords = Array.isArray(payload.dynamicCaption.keywords) ? payload.dynamicCaption.keywords : [];
    next.dynamicCaption = normalizeDynamicCaption(text, {
      ...payload.dynamicCaption,
      keywords: packKeywords.length > 0 ? packKeywords : current.keywords,
      timings: current.timings,
    });
  } else delete next.dynamicCaption;
  if (isRec(payload.loopAnimation)) next.loopAnimation = normalizeLoopAnimation(payload.loopAnimation);
  else delete next.loopAnimation;
  if (isRec(payload.advancedText)) next.advancedText = normalizeAdvancedText(payload.advancedText);
  else delete next.advancedText;
  next.textPackBinding = { packId: pack.id, packName: pack.name, packVersion: pack.version, editableDomains: [...pack.editableDomains] };
  if (Array.isArray(clip.motion)) {
    const kept = clip.motion.flatMap((keyframe: unknown) => {
      if (!isRec(keyframe) || keyframe.textStyle === undefined) return [keyframe];
      const { textStyle: _style, ...rest } = keyframe;
      return rest.transform !== undefined || rest.audio !== undefined || rest.note !== undefined ? [rest] : [];
    });
    if (kept.length > 0) next.motion = kept;
    else delete next.motion;
  }
  return next as C;
}

export interface TextPackApplyPlan<C extends Clip> {
  readonly pack: TextPack;
  readonly requestedIds: readonly string[];
  readonly targetIds: readonly string[];
  readonly changedClipIds: readonly string[];
  readonly unchangedClipIds: readonly string[];
  readonly selected: readonly { readonly clipId: string; readonly label: string; readonly timelineStartFrame: number }[];
  readonly skipped: readonly { readonly clipId: string; readonly reason: 'missing' | 'not_text' }[];
  readonly clearedLocalStyleClipCount: number;
  readonly clearedTextStyleKeyframeCount: number;
  readonly nextClips: readonly C[];
}

export function planTextPackApply<C extends Clip>(
  clips: readonly C[],
  requested: readonly unknown[],
  pack: TextPack,
  options: { readonly canvasSize: CanvasSize },
): TextPackApplyPlan<C> {
  const requestedIds: string[] = [];
  for (const id of requested) if (typeof id === 'string' && id.trim() !== '' && !requestedIds.includes(id)) requestedIds.push(id);
  const byId = new Map(clips.map((clip) => [clip.id, clip]));
  const skipped: { clipId: string; reason: 'missing' | 'not_text' }[] = [];
  const targetIds: string[] = [];
  for (const id of requestedIds) {
    const clip = byId.get(id);
    if (!clip) skipped.push({ clipId: id, reason: 'missing' });
    else if (typeof clip.text !== 'string') skipped.push({ clipId: id, reason: 'not_text' });
    else targetIds.push(id);
  }
  const applied = new Map<string, C>();
  const changedClipIds: string[] = [];
  const unchangedClipIds: string[] = [];
  let clearedLocalStyleClipCount = 0;
  let clearedTextStyleKeyframeCount = 0;
  for (const id of targetIds) {
    const clip = byId.get(id) as C;
    const next = applyTextPackToClip(clip, pack, options);
    applied.set(id, next);
    (JSON.stringify(next) === JSON.stringify(clip) ? unchangedClipIds : changedClipIds).push(id);
    if (Array.isArray(clip.textRuns) && clip.textRuns.length > 0) clearedLocalStyleClipCount += 1;
    if (Array.isArray(clip.motion))
      clearedTextStyleKeyframeCount += clip.motion.filter((keyframe: unknown) => isRec(keyframe) && keyframe.textStyle !== undefined).length;
  }
  const selected = targetIds
    .map((id) => {
      const clip = byId.get(id) as C;
      const text = typeof clip.text === 'string' ? clip.text.trim() : '';
      return { clipId: id, label: text || (typeof clip.label === 'string' ? clip.label : ''), timelineStartFrame: Number(clip.timelineStartFrame) || 0 };
    })
    .sort((a, b) => a.timelineStartFrame - b.timelineStartFrame);
  return {
    pack,
    requestedIds,
    targetIds,
    changedClipIds,
    unchangedClipIds,
    selected,
    skipped,
    clearedLocalStyleClipCount,
    clearedTextStyleKeyframeCount,
    nextClips: clips.map((clip) => applied.get(clip.id) ?? clip),
  };
}
