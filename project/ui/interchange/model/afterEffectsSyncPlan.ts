// The composition plan the "⇄ 同步 AE" button sends to After Effects: media and text layers in
// track order (sound first), with their static position, scale, rotation and opacity, the text's
// font, colour and outline, and what could not go along. Pure.
import { videoAssetHasAudio } from '../../model/assets.ts';
import type { Clip } from '../../model/clip.ts';
import { clipEndFrame, normalizeClipSpeed } from '../../model/clipTiming.ts';
import { clamp, isRecord, nonBlankText, type JsonRecord } from '../../model/records.ts';
import {
  assetOf,
  clipLabel,
  clipVolume,
  compareText,
  hasTransitions,
  hasVideoEffects,
  isEnabledClip,
  isNestedSequenceAsset,
  isTextClip,
  mediaFilePath,
  numberOr,
  planCanvas,
  planFps,
  planMediaKind,
  PRODUCT_NAME,
  trackPlace,
  trackSkipReason,
  UNTITLED_NAME,
  type PlanMediaKind,
  type SkippedEntry,
  type SyncDocument,
  type TrackPlace,
} from './planParts.ts';

export interface LayerTransform {
  readonly scale: number;
  readonly xPercent: number;
  readonly yPercent: number;
  readonly rotation: number;
  readonly opacity: number;
}

export interface LayerStroke {
  readonly color: string;
  readonly width: number;
  readonly opacity: number;
}

interface LayerBase {
  readonly id: string;
  readonly labelColor?: number;
  readonly label: string;
  readonly startFrame: number;
  readonly endFrame: number;
  readonly transform: LayerTransform;
}

export interface MediaLayer extends LayerBase {
  readonly kind: 'media';
  readonly path: string;
  readonly mediaKind: PlanMediaKind;
  readonly sourceInFrame: number;
  readonly speed: number;
  readonly audioEnabled: boolean;
  readonly volume: number;
}

export interface TextLayer extends LayerBase {
  readonly kind: 'text';
  readonly text: string;
  readonly fontFamilies: readonly string[];
  readonly fontWeight: number;
  readonly italic: boolean;
  readonly fontSize: number;
  readonly color: string;
  readonly align: string;
  readonly anchorX: 'left' | 'center' | 'right';
  readonly xPercent: number;
  readonly yPercent: number;
  readonly widthPercent: number;
  readonly letterSpacing: number;
  readonly lineHeight: number;
  readonly stroke: LayerStroke | null;
}

export type AfterEffectsLayer = MediaLayer | TextLayer;

export interface AfterEffectsSyncPlan {
  readonly schema: 1;
  readonly projectId: string;
  readonly compBaseName: string;
  readonly fps: number;
  readonly width: number;
  readonly height: number;
  readonly durationFrames: number;
  readonly layers: readonly AfterEffectsLayer[];
  readonly skipped: readonly SkippedEntry[];
}

export const AFTER_EFFECTS_SKIP = {
  missingAsset: '找不到素材',
  nested: '巢狀序列：先略過',
  notMedia: '不是實際的影音檔（純色或生成畫面）',
  motion: '特效、轉場、文字動畫、關鍵影格動態沒有帶過去（只帶靜態的位置縮放旋轉透明度）',
} as const;

/** After Effects' label colour numbers of the timeline's colour labels. */
const LABEL_COLORS: Readonly<Record<string, number>> = { red: 1, yellow: 2, blue: 8, green: 9, purple: 10, orange: 11 };

const GENERIC_FAMILIES = new Set([
  'serif',
  'sans-serif',
  'monospace',
  'cursive',
  'fantasy',
  'system-ui',
  '-apple-system',
  'blinkmacsystemfont',
  'emoji',
  'math',
  'fangsong',
]);
export const DEFAULT_FONT_FAMILY = 'Inter, system-ui, sans-serif';

/** The named fonts of a CSS font family list, without generic and user-interface names. */
export function fontFamilyNames(list: string): readonly string[] {
  return list
    .split(',')
    .map((name) =>
      name
        .trim()
        .replace(/^(["'])(.*)\1$/u, '$2')
        .trim(),
    )
    .filter((name) => name !== '' && !GENERIC_FAMILIES.has(name.toLowerCase()) && !name.toLowerCase().startsWith('ui-'));
}

/** Audio tracks come before every video track; within a kind, by number. */
function trackOrder(place: TrackPlace): number {
  return place.kind === 'video' ? place.number : place.number - 100;
}

function labelColorOf(clip: Clip): { readonly labelColor?: number } {
  const color = typeof clip.colorLabel === 'string' ? LABEL_COLORS[clip.colorLabel] : undefined;
  return color === undefined ? {} : { labelColor: color };
}

function layerTransform(clip: Clip, styleOpacity: number): LayerTransform {
  const transform: Partial<Record<keyof LayerTransform, unknown>> = clip.transform ?? {};
  return {
    scale: numberOr(transform.scale, 1),
    xPercent: numberOr(transform.xPercent, 0),
    yPercent: numberOr(transform.yPercent, 0),
    rotation: numberOr(transform.rotation, 0),
    opacity: clamp(numberOr(transform.opacity, 1) * styleOpacity, 0, 1),
  };
}

/** The widest outline that shows, ties by order; the default outline for a style without a list. */
function layerStroke(style: JsonRecord): LayerStroke | null {
  if (!Array.isArray(style.strokes)) return { color: '#000000', width: 4, opacity: 0.78 };
  const hidden = new Set(Array.isArray(style.hiddenEffects) ? style.hiddenEffects : []);
  const shown = style.strokes
    .filter(isRecord)
    .map((stroke, position) => ({ stroke, width: numberOr(stroke.width, 0), opacity: numberOr(stroke.opacity, 1), order: numberOr(stroke.order, position) }))
    .filter(({ stroke, width, opacity }) => stroke.enabled !== false && width > 0 && opacity > 0 && !hidden.has(`stroke:${String(stroke.id)}`))
    .sort((a, b) => b.width - a.width || a.order - b.order);
  const widest = shown[0];
  return widest ? { color: typeof widest.stroke.color === 'string' ? widest.stroke.color : '#000000', width: widest.width, opacity: widest.opacity } : null;
}

function fillColor(style: JsonRecord): string {
  const gradient = style.gradient;
  if (isRecord(gradient) && gradient.enabled === true && Array.isArray(gradient.colors) && typeof gradient.colors[0] === 'string') return gradient.colors[0];
  return typeof style.color === 'string' ? style.color : '#ffffff';
}

/**
 * A style's font weight as a number: 800 when it has none, 400 for one that is not a number. A blank
 * text or a flag is not a weight, though `Number` would read it as 0 or 1.
 */
function fontWeightNumber(value: unknown): number {
  if (value === undefined || value === null) return 800;
  const weight = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : Number.NaN;
  return Number.isFinite(weight) ? weight : 400;
}

function textLayer(clip: Clip & { readonly text: string }): TextLayer {
  const style: JsonRecord = isRecord(clip.textStyle) ? clip.textStyle : {};
  return {
    kind: 'text',
    id: clip.id,
    ...labelColorOf(clip),
    label: nonBlankText(clip.label) ?? Array.from(clip.text).slice(0, 20).join(''),
    text: clip.text,
    startFrame: clip.timelineStartFrame,
    endFrame: Math.max(clip.timelineStartFrame + 1, clipEndFrame(clip)),
    fontFamilies: fontFamilyNames(typeof style.fontFamily === 'string' ? style.fontFamily : DEFAULT_FONT_FAMILY),
    fontWeight: fontWeightNumber(style.fontWeight),
    italic: style.fontStyle === 'italic',
    fontSize: numberOr(style.fontSize, 200),
    color: fillColor(style),
    align: typeof style.align === 'string' ? style.align : 'center',
    anchorX: style.anchorX === 'left' || style.anchorX === 'right' ? style.anchorX : 'center',
    xPercent: numberOr(style.xPercent, 50),
    yPercent: numberOr(style.yPercent, 82),
    widthPercent: numberOr(style.widthPercent, 82),
    letterSpacing: numberOr(style.letterSpacing, 0),
    lineHeight: numberOr(style.lineHeight, 1.18),
    stroke: layerStroke(style),
    transform: layerTransform(clip, numberOr(style.opacity, 1)),
  };
}

const nonEmptyList = (value: unknown) => Array.isArray(value) && value.length > 0;
const present = (value: unknown) => value !== undefined && value !== null;

/** Whether the clip moves or changes in ways a static layer cannot carry. */
function hasMotion(clip: Clip): boolean {
  const animation = clip.clipAnimation;
  return (
    hasVideoEffects(clip) ||
    hasTransitions(clip) ||
    nonEmptyList(clip.motion) ||
    present(animation?.enter) ||
    present(animation?.exit) ||
    present(animation?.loop) ||
    present(clip.enterAnimation) ||
    present(clip.exitAnimation) ||
    present(clip.loopAnimation) ||
    nonEmptyList(clip.textChunks) ||
    nonEmptyList(clip.textGraphicLayers)
  );
}

export function buildAfterEffectsSyncPlan(document: SyncDocument): AfterEffectsSyncPlan {
  const fps = planFps(document.fps);
  const { width, height } = planCanvas(document);
  const clips = document.clips.filter(isEnabledClip);
  const linkedSound = new Set(
    clips.filter((clip) => trackPlace(clip.trackId)?.kind === 'audio' && present(clip.linkGroupId)).map((clip) => JSON.stringify([clip.linkGroupId, clip.assetId])),
  );
  const placed: { readonly layer: AfterEffectsLayer; readonly order: number }[] = [];
  const skipped: SkippedEntry[] = [];
  let moving = 0;
  for (const clip of clips) {
    const place = trackPlace(clip.trackId);
    if (!place) {
      skipped.push({ label: clipLabel(clip, assetOf(document, clip)), reason: trackSkipReason(clip.trackId) });
      continue;
    }
    if (isTextClip(clip)) {
      if (clip.text.trim() === '') continue;
      placed.push({ layer: textLayer(clip), order: trackOrder(place) });
      if (hasMotion(clip)) moving += 1;
      continue;
    }
    const asset = assetOf(document, clip);
    const label = clipLabel(clip, asset);
    if (!asset || isNestedSequenceAsset(asset)) {
      skipped.push({ label, reason: asset ? AFTER_EFFECTS_SKIP.nested : AFTER_EFFECTS_SKIP.missingAsset });
      continue;
    }
    const kind = planMediaKind(asset);
    const path = mediaFilePath(asset, document.projectRootPath);
    if (!kind || path === undefined) {
      skipped.push({ label, reason: AFTER_EFFECTS_SKIP.notMedia });
      continue;
    }
    const onSound = place.kind === 'audio';
    const ownSound =
      videoAssetHasAudio(asset) && clip.audioDetached !== true && !(present(clip.linkGroupId) && linkedSound.has(JSON.stringify([clip.linkGroupId, clip.assetId])));
    placed.push({
      layer: {
        kind: 'media',
        id: clip.id,
        ...labelColorOf(clip),
        label,
        path,
        mediaKind: onSound ? 'audio' : kind,
        startFrame: clip.timelineStartFrame,
        endFrame: Math.max(clip.timelineStartFrame + 1, clipEndFrame(clip)),
        sourceInFrame: clip.sourceInFrame,
        speed: normalizeClipSpeed(clip.speed),
        audioEnabled: onSound || ownSound,
        volume: Math.max(0, clipVolume(clip)),
        transform: layerTransform(clip, 1),
      },
      order: trackOrder(place),
    });
    if (hasMotion(clip)) moving += 1;
  }
  if (moving > 0) skipped.push({ label: `${moving} 個片段`, reason: AFTER_EFFECTS_SKIP.motion });
  const layers = placed.sort((a, b) => a.order - b.order || a.layer.startFrame - b.layer.startFrame || compareText(a.layer.id, b.layer.id)).map(({ layer }) => layer);
  // eslint-disable-next-line no-control-regex
  const name = document.name.replace(/[\u0000-\u001f\u007f]/gu, ' ').trim();
  return {
    schema: 1,
    projectId: document.id,
    compBaseName: `${PRODUCT_NAME}｜${name === '' ? UNTITLED_NAME : name}`,
    fps,
    width,
    height,
    durationFrames: Math.max(1, ...layers.map((layer) => layer.endFrame)),
    layers,
    skipped,
  };
}
