// Caption templates (a complete look for spoken captions: style, caption highlight, enter and exit
// switched off), the caption group a caption belongs to, and putting a template on captions. The
// system ships no templates; the group is what the style library's 同組 target uses.
import type { Clip } from '../../../project/ui/model/clip.ts';
import { isRecord } from '../../../project/ui/model/records.ts';
import { normalizeEnterAnimation, normalizeExitAnimation } from '../../../project/ui/model/text/textAnimation.ts';
import { clipRangeText } from '../../../project/ui/model/text/textRuns.ts';
import { normalizeTextStyle, type TextStyle } from '../../../project/ui/model/text/textStyle.ts';
import { normalizeDynamicCaption } from '../dynamicCaptions/dynamicCaption.ts';
import type { CanvasSize } from '../textLayout/index.ts';
import { scaleStyleToCanvas } from '../textPaint/scaleStyle.ts';

export type CaptionTemplateCategory = 'trending' | 'glow' | 'monoline' | 'word';

export interface CaptionTemplate {
  readonly id: string;
  readonly name: string;
  readonly category: CaptionTemplateCategory | string;
  readonly designCanvas: CanvasSize;
  readonly sampleText: string;
  readonly style: TextStyle;
  readonly dynamicCaption?: unknown;
  readonly enterAnimation: unknown;
  readonly exitAnimation: unknown;
  readonly summary: readonly string[];
}

/** The caption templates of this system: none. */
export const CAPTION_TEMPLATES: readonly CaptionTemplate[] = [];

const CATEGORY_LABELS: Readonly<Record<CaptionTemplateCategory, string>> = { trending: '熱門', glow: '發光', monoline: '單線', word: '逐字' };

/** The label of a template category; empty for a category this system does not name. */
export function captionCategoryLabel(category: unknown): string {
  return typeof category === 'string' && Object.hasOwn(CATEGORY_LABELS, category) ? CATEGORY_LABELS[category as CaptionTemplateCategory] : '';
}

/** The parts of a project the caption group reads. */
export interface CaptionGroupProject {
  readonly clips: readonly Clip[];
  readonly assets: readonly { readonly id: string; readonly type?: unknown }[];
}

/**
 * The captions made with a clip: every clip of the same subtitle asset that carries text, by start.
 * Empty without an id, for an unknown clip, or when its asset is not a subtitle asset.
 */
export function captionGroupClipIds(project: CaptionGroupProject, clipId: string | null | undefined): readonly string[] {
  if (!clipId) return [];
  const clip = project.clips.find((entry) => entry.id === clipId);
  if (!clip) return [];
  const asset = project.assets.find((entry) => entry.id === clip.assetId);
  if (asset?.type !== 'subtitle') return [];
  return project.clips
    .filter((entry) => entry.assetId === asset.id && typeof entry.text === 'string')
    .map((entry, order) => ({ entry, order }))
    .sort((a, b) => a.entry.timelineStartFrame - b.entry.timelineStartFrame || a.order - b.order)
    .map(({ entry }) => entry.id);
}

/** One caption with the template's look: style for the canvas, its caption highlight, its enter and exit. */
export function applyCaptionTemplateToClip<C extends Clip>(clip: C, template: CaptionTemplate, canvasSize?: CanvasSize): C {
  const text = clipRangeText(clip);
  const next: Record<string, unknown> = { ...clip };
  delete next.textRuns;
  next.textStyle = canvasSize ? scaleStyleToCanvas(template.designCanvas, template.style, canvasSize) : normalizeTextStyle(template.style);
  if (template.dynamicCaption !== undefined && template.dynamicCaption !== null) {
    const own = isRecord(clip.dynamicCaption) ? clip.dynamicCaption : undefined;
    const settings = isRecord(template.dynamicCaption) ? template.dynamicCaption : {};
    next.dynamicCaption = normalizeDynamicCaption(text, {
      ...settings,
      keywords: own ? own.keywords : settings.keywords,
      timings: own?.timings,
      timedText: own?.timedText,
      timingSource: own?.timingSource,
    });
  } else delete next.dynamicCaption;
  next.enterAnimation = normalizeEnterAnimation(template.enterAnimation);
  next.exitAnimation = normalizeExitAnimation(template.exitAnimation);
  return next as C;
}

/** The clip list with every target caption given the template's look; other clips are returned as they are. */
export function applyCaptionTemplate<C extends Clip>(
  clips: readonly C[],
  targetIds: readonly string[],
  template: CaptionTemplate,
  options?: { readonly canvasSize?: CanvasSize },
): C[] {
  const targets = new Set(targetIds);
  return clips.map((clip) => (targets.has(clip.id) ? applyCaptionTemplateToClip(clip, template, options?.canvasSize) : clip));
}
