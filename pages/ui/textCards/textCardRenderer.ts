// The text card renderer: one text clip at one frame as a stack of layers lying exactly on top of
// each other (glow, shadows, extrusion, strokes, fill) inside its box and placement, built as plain
// element descriptions. The preview, Text Studio and the text-render page all draw with it, so an
// exported card is the picture the editor shows. Everything is derived from the properties; the
// markup of a card is therefore also its signature.
import type { Asset } from '../../../project/ui/model/assets.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { mediaFillAsset } from '../../../project/ui/model/text/mediaFill.ts';
import { clipTimelineFrames } from '../../../project/ui/model/clipTiming.ts';
import { dynamicCaptionRuns, karaokeCharStyle, type KaraokeCharStyle } from '../dynamicCaptions/index.ts';
import { isRecord } from '../../../project/ui/model/records.ts';
import { normalizeTextRuns, type TextRun, type TextRunStyle } from '../../../project/ui/model/text/textRuns.ts';
import { normalizeTextStyle, type TextStroke, type TextStyle } from '../../../project/ui/model/text/textStyle.ts';
import { withRendererDefaults } from '../clipState/rendererDefaults.ts';
import { anchoredPlacementStyle, layoutCaption, measureTextBox, type LayoutStyle } from '../textLayout/index.ts';
import { textMotionAt, type TextMotionState } from '../textMotion/textMotionAt.ts';
import { curvePlacement, normalizeAdvancedText, obliqueExtrusionShadow, perspectiveCopies, tiltTransform, type AdvancedText } from '../textPaint/advancedText.ts';
import { CalloutFrame, CalloutTail } from '../textPaint/callouts.ts';
import { castGroups } from '../textPaint/bevelLayers.ts';
import { GlowFilters, glowFilterId, glowFilterSpec } from '../textPaint/glow.ts';
import { DecorationLayer } from '../textPaint/decorations.ts';
import { goldDustParticles, goldDustSeed } from '../textPaint/goldDust.ts';
import { hashedId, fixed } from '../textPaint/hash.ts';
import { borderLightingParams, faceLightingParams, isLightingActive, LightingFilters, lightingFilterId, sidesLightingParams } from '../textPaint/lighting.ts';
import { hiddenSvg, LightWipeFilters, lightWipeFilterUrl, type LightWipeState } from '../textPaint/lightWipe.ts';
import { el, type CssProperties, type PaintChild, type PaintElement } from '../textPaint/markup.ts';
import { matteMaskFor } from '../textPaint/matteMasks.ts';
import {
  drawsFillTexture,
  fillLayerOpacity,
  gradientCss,
  isGradientUsable,
  isPlainPaint,
  paintImage,
  orderedStrokeLayers,
  strokeCssWidth,
  strokePaintSource,
  textClipStyle,
} from '../textPaint/paint.ts';
import { buildPaintOrderMap } from '../textPaint/paintOrder.ts';
import { scaleCssPixels, scaleStyleForPreview } from '../textPaint/scaleStyle.ts';
import { ShadowFilters, shadowFilterId, shadowLayerSpec, visibleShadowLayers, type ShadowMetrics } from '../textPaint/shadows.ts';
import { KnockoutStrokeLayer, knockoutMaskCss, PaintedStrokeLayer } from '../textPaint/strokeLayers.ts';
import { textureLayerStyle } from '../textPaint/textureLayer.ts';
import { innerShadowSurfaceSpec, SurfaceFilters, surfaceFilterId, SurfaceGroups, surfaceTarget } from '../textPaint/surfaces.ts';
import { isGpuExtrusionSupported } from '../textPaint/gpuExtrusion.ts';
import { isProfileBevelSupported } from '../textPaint/profileBevel.ts';
import type { TextSelection } from './textSelection.ts';
import { backgroundBoxCss, colorTextWithOpacity, isVisibleBackground } from './cardPaint.ts';
import { bevelLayers, gpuExtrusionSpec, layer } from './cardLayers.ts';
import { perspectiveMatrixCss } from '../../../project/ui/tracking/model/trackingPlan.ts';
import type { CornerQuad } from '../../../project/ui/tracking/model/trackedPath.ts';

export interface CanvasSize {
  readonly width: number;
  readonly height: number;
}

/** How a chunk pass moves its own chunk. */
export interface ChunkPassMotion {
  readonly transform?: string;
  readonly opacity?: number;
  readonly filter?: string;
}

export type ChunkPass =
  { readonly kind: 'base'; readonly hiddenChunkIds: ReadonlySet<string> } | { readonly kind: 'chunk'; readonly chunkId: string; readonly motion: ChunkPassMotion };

export interface TextOverlayProps {
  readonly canvasSize: CanvasSize;
  readonly clip: Clip;
  readonly fps: number;
  readonly playheadFrame: number;
  readonly previewScale: number;
  /** The text style at the frame. */
  readonly style: unknown;
  readonly text: string;
  /** The clip transform at the frame. */
  readonly transform?: { readonly xPercent?: number; readonly yPercent?: number; readonly rotation?: number; readonly scale?: number; readonly opacity?: number };
  /** A corner pin the whole text plane is warped by (source and destination corners in canvas percent). */
  readonly perspectiveTransform?: { readonly source: CornerQuad; readonly destination: CornerQuad };
  readonly chunkPass?: ChunkPass;
  /** The project's assets, where a media fill finds its picture (the fill is drawn over the text by the host). */
  readonly projectAssets?: readonly Asset[];
  /**
   * The fill media's picture at this frame (an image data URL). With it the fill is drawn inside the
   * text stack through its matte, as cards for export need; without it the host draws the fill.
   */
  readonly mediaFillUrl?: string;
  /** The text stack's size as the page measured it, in display pixels. */
  readonly measuredSize?: { readonly width: number; readonly height: number };
  /** Which GPU drawings the page offers (found out from the page when not given). */
  readonly gpu?: GpuPaths;
  /** The selected range of the text, shown on the fill's characters. */
  readonly selection?: { readonly startOffset: number; readonly endOffset: number } | null;
  /** Editing hooks of the preview (the text-render page passes none): a title with them is drawn character by character. */
  readonly onEditText?: () => void;
  readonly onTextSelectionChange?: (selection: TextSelection | null) => void;
}

/** The GPU drawings a page can make: the profile bevel (WebGL 2 with float colour buffers) and the perspective extrusion (WebGL 2). */
export interface GpuPaths {
  readonly profileBevel: boolean;
  readonly extrusion: boolean;
}

function gpuPaths(props: TextOverlayProps): GpuPaths {
  return props.gpu ?? { profileBevel: isProfileBevelSupported(), extrusion: isGpuExtrusionSupported() };
}

interface TextChunk {
  readonly id: string;
  readonly startOffset: number;
  readonly endOffset: number;
  readonly x: number;
  readonly y: number;
  readonly scale: number;
  readonly rotation: number;
  readonly flow: 'gap' | 'close';
  readonly enterAnimation?: unknown;
  readonly exitAnimation?: unknown;
  readonly loopAnimation?: unknown;
}

const num = (value: unknown, fallback: number): number => (typeof value === 'number' && Number.isFinite(value) ? value : fallback);
const animated = (value: unknown): boolean => isRecord(value) && value.enabled === true;

/** The clip's character chunks with a range inside the text, read leniently. */
export function textChunksOf(clip: Clip, text: string): TextChunk[] {
  if (!Array.isArray(clip.textChunks)) return [];
  return clip.textChunks.filter(isRecord).flatMap((chunk, index): TextChunk[] => {
    const start = Math.max(0, Math.min(text.length, Math.round(num(chunk.startOffset, 0))));
    const end = Math.max(start, Math.min(text.length, Math.round(num(chunk.endOffset, start))));
    if (end <= start) return [];
    // A chunk's own animations live in its `motion`; chunks written before it had one carry them at the top.
    const motion = isRecord(chunk.motion) ? chunk.motion : chunk;
    return [
      {
        id: typeof chunk.id === 'string' && chunk.id !== '' ? chunk.id : `chunk_${index + 1}`,
        startOffset: start,
        endOffset: end,
        x: num(chunk.x, 0),
        y: num(chunk.y, 0),
        scale: num(chunk.scale, 1),
        rotation: num(chunk.rotation, 0),
        flow: chunk.flow === 'close' ? 'close' : 'gap',
        enterAnimation: motion.enterAnimation,
        exitAnimation: motion.exitAnimation,
        loopAnimation: motion.loopAnimation,
      },
    ];
  });
}

function hasOwnMotion(chunk: TextChunk): boolean {
  return animated(chunk.enterAnimation) || animated(chunk.exitAnimation) || animated(chunk.loopAnimation);
}

interface Derived {
  readonly s: number;
  readonly style: TextStyle;
  /** The style in design pixels, before the preview scale. */
  readonly designStyle: TextStyle;
  readonly placed: LayoutStyle;
  readonly breaks: readonly number[];
  readonly motion: TextMotionState;
  readonly reveal?: number;
  readonly advanced: AdvancedText;
  readonly outside: number;
  readonly anchorWidthPercent?: number;
  /** The design size of a callout frame's box, when the callout draws a frame. */
  readonly calloutBox?: { readonly width: number; readonly height: number };
  /** The clip's styled runs inside the text, with the dynamic caption's runs at the frame after them. */
  readonly runs: readonly TextRun[];
  /** Names the pass's light-wipe filters. */
  readonly wipePrefix: string;
  /** The karaoke or reveal look of each character at the frame, with and without the colour sweep. */
  readonly karaoke?: { readonly fill: KaraokeCharStyle; readonly other: KaraokeCharStyle };
  /** The bevel drawn on the GPU from the glyph mask, and the perspective side ray-marched there. */
  readonly gpuBevel: boolean;
  readonly gpuExtrusion: boolean;
  /** The title can be selected and edited: its characters are hit-tested one by one. */
  readonly editable: boolean;
  /** A picture or video fills the text (no gradient or texture fill), and whether it is seen only through the letters. */
  readonly mediaFill: boolean;
  readonly textMatte: boolean;
}

/** Whether a text style's media fill shows: switched on, with its picture among the assets. */
export function hasMediaFill(style: Pick<TextStyle, 'mediaFill'>, assets: readonly Asset[] | undefined): boolean {
  return style.mediaFill?.enabled === true && mediaFillAsset(style.mediaFill, assets ?? []) !== undefined;
}

function derive(props: TextOverlayProps): Derived {
  const s = props.previewScale > 0 && Number.isFinite(props.previewScale) ? props.previewScale : 1;
  const design = normalizeTextStyle(withRendererDefaults(props.style));
  const caption = layoutCaption({ canvasSize: props.canvasSize, style: design, text: props.text });
  const placedStyle: TextStyle = { ...design, xPercent: caption.xPercent, yPercent: caption.yPercent, widthPercent: caption.widthPercent };
  const placed = placedStyle as unknown as LayoutStyle;
  let breaks = caption.breakOffsets;
  let anchorWidthPercent: number | undefined;
  const anchored = typeof design.anchorX === 'string' && design.anchorX !== 'center';
  const orphans = isRecord(design.captionLayout) && design.captionLayout.enabled === true && design.captionLayout.avoidOrphans === true;
  const framed = design.callout.enabled && design.callout.frame !== undefined && design.backgroundBox.enabled;
  let calloutBox: { width: number; height: number } | undefined;
  if (framed || anchored || orphans) {
    const layout = measureTextBox(placed, { canvas: props.canvasSize, text: props.text, textRuns: props.clip.textRuns });
    breaks = layout.breakOffsets;
    if (framed) calloutBox = { width: layout.width, height: layout.height };
    else if (anchored) anchorWidthPercent = (layout.width / Math.max(1, props.canvasSize.width)) * 100;
  }
  const motion = textMotionAt(props.clip, props.playheadFrame, props.text, props.fps, breaks);
  const shownCount = Array.from(motion.text).length;
  const reveal = shownCount < Array.from(props.text).length ? shownCount : undefined;
  const style = scaleStyleForPreview(placedStyle, s);
  const outside = Math.max(0, ...orderedStrokeLayers(style.strokes).map(({ stroke }) => (stroke.position === 'inside' ? 0 : stroke.width)));
  const advanced = normalizeAdvancedText(props.clip.advancedText);
  const gpu = gpuPaths(props);
  const lit = isLightingActive(style.lighting) && style.lighting.onBevel;
  const bevelShown = style.bevel?.enabled === true && !(lit && style.bevel.opacity > 0);
  const mediaFill = hasMediaFill(design, props.projectAssets);
  return {
    mediaFill,
    textMatte: mediaFill && design.mediaFill?.matte.kind === 'text',
    editable: props.onEditText !== undefined || props.onTextSelectionChange !== undefined || Boolean(props.selection),
    gpuBevel: bevelShown && style.bevel?.engine === 'profile' && gpu.profileBevel,
    gpuExtrusion: advanced.extrusionEnabled && advanced.extrusionMode === 'perspective' && gpu.extrusion,
    s,
    style,
    designStyle: placedStyle,
    placed,
    breaks,
    motion,
    reveal,
    advanced,
    outside,
    anchorWidthPercent,
    calloutBox,
    ...dynamicCaptionParts(props, design.fontSize),
    wipePrefix: hashedId('wipe', `${props.clip.id}|${props.chunkPass?.kind === 'chunk' ? props.chunkPass.chunkId : ''}`),
  };
}

/** The dynamic caption's runs and character looks at the frame. */
function dynamicCaptionParts(props: TextOverlayProps, fontSize: number): Pick<Derived, 'runs' | 'karaoke'> {
  const offset = props.playheadFrame - props.clip.timelineStartFrame;
  const length = Math.max(1, clipTimelineFrames(props.clip));
  const caption = props.clip.dynamicCaption;
  const stored = Array.isArray(props.clip.textRuns) ? props.clip.textRuns : [];
  const captionRuns = caption === undefined ? [] : dynamicCaptionRuns(props.text, caption, Math.max(0, Math.round(offset)), length, fontSize);
  const runs = normalizeTextRuns(props.text, [...stored, ...captionRuns]) ?? [];
  const fill = caption === undefined ? undefined : karaokeCharStyle(props.text, caption, offset, length, true, props.fps);
  const other = caption === undefined ? undefined : karaokeCharStyle(props.text, caption, offset, length, false, props.fps);
  return { runs, ...(fill && other ? { karaoke: { fill, other } } : {}) };
}

const cssName = (key: string): string => key.replace(/[A-Z]/g, (letter) => `-${letter.toLowerCase()}`);

/** A character look written for a component (camel-case keys) as CSS declarations. */
function cssDeclarations(css: { readonly [key: string]: string | number | undefined }): CssProperties {
  return Object.fromEntries(Object.entries(css).map(([key, value]) => [cssName(key), value]));
}

function fontCss(style: TextStyle, boxed: boolean): CssProperties {
  return {
    'font-family': style.fontFamily,
    'font-size': `${fixed(style.fontSize, 3)}px`,
    'font-style': style.fontStyle,
    'font-weight': style.fontWeight,
    'letter-spacing': `${fixed(style.letterSpacing, 3)}px`,
    'line-height': style.lineHeight,
    'text-align': style.align,
    'white-space': boxed ? 'pre' : 'pre-wrap',
  };
}

/** A hollow stroke cut per character: how far its ink reaches past the glyph, and the ink's own paint. */
interface HollowInk {
  readonly bleed: number;
  readonly ink: CssProperties;
}

/**
 * The characters of a text, one span each (after a line break where one falls), placed on the arc and
 * styled by the motion. With hollow ink, every visible character holds its ink in a span of its own
 * and has its own glyph cut out of it, so the hole follows the character wherever it moves.
 */
function charSpans(
  text: string,
  d: Derived,
  charStyle?: (offset: number, char: string) => CssProperties | undefined,
  hollow?: HollowInk,
  selected?: { readonly startOffset: number; readonly endOffset: number } | null,
): { offset: number; nodes: PaintChild[] }[] {
  const chars = Array.from(text);
  const count = chars.length;
  const out: { offset: number; nodes: PaintChild[] }[] = [];
  let offset = 0;
  chars.forEach((char, index) => {
    const nodes: PaintChild[] = offset > 0 && d.breaks.includes(offset) ? [el('br')] : [];
    const placement = curvePlacement(index, count, d.advanced.curve);
    const moved = placement.rotateDeg !== 0 || placement.translateYEm !== 0;
    const state = d.motion.charState?.(index);
    const blank = char.trim() === '';
    const style: Record<string, string | number | undefined> = {};
    const transforms: string[] = [];
    if (moved) transforms.push(`translateY(${fixed(placement.translateYEm, 4)}em) rotate(${fixed(placement.rotateDeg, 3)}deg)`);
    if (d.reveal !== undefined && index >= d.reveal) style.visibility = 'hidden';
    if (state && !blank) {
      style.display = 'inline-block';
      if (state.hidden) style.visibility = 'hidden';
      if (state.opacity < 1) style.opacity = fixed(state.opacity, 4);
      if (state.transform) transforms.push(scaleCssPixels(state.transform, d.s));
      const wipe = state.wipe && lightWipeFilterUrl(d.wipePrefix, state.wipe);
      const filters = [state.filter ? scaleCssPixels(state.filter, d.s) : undefined, wipe].filter((part): part is string => Boolean(part));
      if (filters.length > 0) style.filter = filters.join(' ');
    }
    if (moved) style.display = 'inline-block';
    if (transforms.length > 0) style.transform = transforms.join(' ');
    Object.assign(style, charStyle?.(offset, char));
    const inSelection = selected && offset >= selected.startOffset && offset < selected.endOffset;
    const classes = `selectable-subtitle-char${inSelection ? ' selected' : ''}${moved ? ' curved-text-char' : ''}`;
    if (hollow && !blank) {
      const b = Math.ceil(hollow.bleed);
      const ink = el('span', { class: 'subtitle-hollow-ink', 'aria-hidden': 'true' }, [char], { position: 'absolute', inset: `${b}px`, ...hollow.ink });
      Object.assign(style, knockoutMaskCss(b), { display: 'inline-block', position: 'relative', '-webkit-text-stroke': '0px transparent' });
      nodes.push(el('span', { class: classes, 'data-text-offset': offset }, [char, ink], style));
    } else nodes.push(el('span', { class: classes, 'data-text-offset': offset }, [char], Object.keys(style).length > 0 ? style : undefined));
    out.push({ offset, nodes });
    offset += char.length;
  });
  return out;
}

function needsCharSpans(d: Derived): boolean {
  // The GPU passes read the glyphs from the character pieces.
  if (d.gpuBevel || d.gpuExtrusion || d.editable) return true;
  return Math.abs(d.advanced.curve) > 0.01 || d.karaoke !== undefined || d.reveal !== undefined || d.motion.charState !== undefined || d.breaks.length > 0;
}

/** Which layer a text is drawn for: runs paint the fill, strokes and texture differently. */
export type LayerKind = { readonly kind: 'fill' | 'texture' | 'shape' } | { readonly kind: 'stroke'; readonly stroke: TextStroke };

/** How one run's own stroke changes a stroke layer: hidden, repainted, or left as the style draws it. */
function runStrokeCss(stroke: TextStroke, run: TextRunStyle, s: number): CssProperties {
  if (!run.strokes) return {};
  const own = run.strokes.find((entry) => entry.id === stroke.id);
  if (!own || !own.enabled || own.width <= 0 || own.opacity <= 0)
    return { color: 'transparent', '-webkit-text-stroke-color': 'transparent', '-webkit-text-fill-color': 'transparent' };
  if (own.color === stroke.color && own.width * s === stroke.width && own.opacity === stroke.opacity) return {};
  const color = colorTextWithOpacity(own.color, own.opacity / Math.max(0.001, stroke.opacity));
  const width = own.width * s;
  return stroke.position === 'inside'
    ? { '-webkit-text-stroke': `${fixed(width, 3)}px ${color}` }
    : { color, '-webkit-text-fill-color': color, '-webkit-text-stroke': `${fixed(width * 2, 3)}px ${color}` };
}

/** The look of a styled run's span in one layer: its font, place and background, and its own paint for the layer's kind. */
export function runSpanCss(run: TextRunStyle, style: TextStyle, s: number, layerKind: LayerKind): CssProperties {
  const css: Record<string, string | number> = {};
  if (run.fontFamily !== undefined) css['font-family'] = run.fontFamily;
  if (run.fontSize !== undefined) css['font-size'] = `${fixed(run.fontSize * s, 3)}px`;
  if (run.fontStyle !== undefined) css['font-style'] = run.fontStyle;
  if (run.fontWeight !== undefined) css['font-weight'] = run.fontWeight;
  if (run.letterSpacing !== undefined) css['letter-spacing'] = `${fixed(run.letterSpacing * s, 3)}px`;
  if (run.lineHeight !== undefined) css['line-height'] = run.lineHeight;
  if (run.baselineOffset !== undefined && run.baselineOffset !== 0) {
    css.position = 'relative';
    css.top = `${fixed(-run.baselineOffset * s, 3)}px`;
  }
  const background = isVisibleBackground(run.backgroundColor);
  if (background) {
    css.padding = '0 0.12em';
    css['border-radius'] = '0.18em';
    css['box-decoration-break'] = 'clone';
    css['-webkit-box-decoration-break'] = 'clone';
  }
  if (run.opacity !== undefined && Math.abs(run.opacity - style.opacity) > 0.001) {
    css.opacity = fixed(style.opacity === 0 ? run.opacity : run.opacity / style.opacity, 4);
  }
  if (layerKind.kind === 'fill') {
    if (background && run.backgroundColor) css['background-color'] = run.backgroundColor;
    if (run.color !== undefined && run.color !== style.color) {
      css.color = run.color;
      css['-webkit-text-fill-color'] = run.color;
      css['background-image'] = 'none';
    }
  } else if (layerKind.kind === 'stroke') {
    Object.assign(css, runStrokeCss(layerKind.stroke, run, s));
  }
  return css;
}

interface StyledRun {
  readonly start: number;
  readonly end: number;
  readonly ids: readonly string[];
  readonly style: TextRunStyle;
}

/** The text cut where the set of covering runs changes; later runs win key by key. */
export function styledRuns(text: string, runs: readonly TextRun[]): StyledRun[] {
  if (runs.length === 0) return [];
  const cuts = [...new Set([0, text.length, ...runs.flatMap((run) => [run.startOffset, run.endOffset])])]
    .filter((cut) => cut >= 0 && cut <= text.length)
    .sort((a, b) => a - b);
  const out: StyledRun[] = [];
  for (let index = 1; index < cuts.length; index += 1) {
    const [start, end] = [cuts[index - 1], cuts[index]];
    const covering = runs.filter((run) => run.startOffset <= start && end <= run.endOffset);
    out.push({ start, end, ids: covering.map((run) => run.id), style: Object.assign({}, ...covering.map((run) => run.style)) as TextRunStyle });
  }
  return out;
}

/** The text of one layer: spans per character where anything differs per character, one span per styled run, grouped by chunks. */
function layerText(
  props: TextOverlayProps,
  d: Derived,
  chunks: readonly TextChunk[],
  layerKind: LayerKind = { kind: 'shape' },
  charPaint?: (char: string, style: CssProperties) => CssProperties | undefined,
  hollow?: HollowInk,
): PaintChild[] {
  const karaoke = d.karaoke && (layerKind.kind === 'fill' ? d.karaoke.fill : d.karaoke.other);
  const charStyle =
    karaoke || charPaint
      ? (offset: number, char: string): CssProperties => {
          const base = karaoke ? cssDeclarations(karaoke(offset, char, {})) : {};
          return charPaint?.(char, base) ?? base;
        }
      : undefined;
  const selected = layerKind.kind === 'fill' ? props.selection : undefined;
  const spans = needsCharSpans(d) || charPaint || hollow ? charSpans(props.text, d, charStyle, hollow, selected) : undefined;
  const plain = (start: number, end: number): PaintChild[] =>
    spans ? spans.filter((span) => span.offset >= start && span.offset < end).flatMap((span) => span.nodes) : [props.text.slice(start, end)];
  const runs = styledRuns(props.text, d.runs);
  const piece = (start: number, end: number): PaintChild[] =>
    runs.length === 0
      ? plain(start, end)
      : runs.flatMap((run) => {
          const [a, b] = [Math.max(start, run.start), Math.min(end, run.end)];
          if (b <= a) return [];
          if (run.ids.length === 0) return plain(a, b);
          return [el('span', { 'data-text-run-ids': run.ids.join(' ') }, plain(a, b), runSpanCss(run.style, d.style, d.s, layerKind))];
        });
  if (chunks.length === 0) return piece(0, props.text.length);
  const cuts = [...new Set([0, props.text.length, ...chunks.flatMap((chunk) => [chunk.startOffset, chunk.endOffset])])].sort((a, b) => a - b);
  const out: PaintChild[] = [];
  const pass = props.chunkPass;
  for (let index = 1; index < cuts.length; index += 1) {
    const start = cuts[index - 1];
    const end = cuts[index];
    if (end <= start) continue;
    const chunk = chunks.find((entry) => entry.startOffset <= start && end <= entry.endOffset);
    const inner = piece(start, end);
    if (!chunk) {
      out.push(...(pass?.kind === 'chunk' ? [el('span', {}, inner, { visibility: 'hidden' })] : inner));
      continue;
    }
    const parts: string[] = [];
    if (chunk.x !== 0 || chunk.y !== 0) parts.push(`translate(${fixed(chunk.x * d.s, 3)}px, ${fixed(chunk.y * d.s, 3)}px)`);
    if (chunk.rotation !== 0) parts.push(`rotate(${fixed(chunk.rotation, 3)}deg)`);
    if (chunk.scale !== 1) parts.push(`scale(${fixed(chunk.scale, 4)})`);
    const style: Record<string, string | number> = { display: 'inline-block', 'white-space': 'pre', 'transform-origin': '50% 50%' };
    if (chunk.flow === 'close') style.position = 'absolute';
    if (pass?.kind === 'chunk' && pass.chunkId === chunk.id) {
      if (pass.motion.transform) parts.push(pass.motion.transform);
      if (pass.motion.opacity !== undefined && pass.motion.opacity < 1) style.opacity = fixed(pass.motion.opacity, 4);
      if (pass.motion.filter) style.filter = pass.motion.filter;
    } else if (pass?.kind === 'chunk' || (pass?.kind === 'base' && pass.hiddenChunkIds.has(chunk.id))) {
      style.visibility = 'hidden';
    }
    if (parts.length > 0) style.transform = parts.join(' ');
    out.push(el('span', { 'data-text-chunk-id': chunk.id }, inner, style));
  }
  return out;
}

/** One pass of a card: every layer of the text inside its box and placement. */
/**
 * The fill media as a layer of the stack, just above the fill: the picture covers the stack's box
 * and is cut by the matte's mask built for that box (the measured size once the page has it). Being
 * a surface layer, it is also what the shadows and glow below it are cast by.
 */
function mediaFillStackLayer(props: TextOverlayProps, d: Derived, index: number): PaintElement | undefined {
  const fill = d.style.mediaFill;
  if (!fill || !props.mediaFillUrl) return undefined;
  const { style, s } = d;
  const count = Math.max(1, Array.from(props.text).length);
  const lineHeight = typeof style.lineHeight === 'number' ? style.lineHeight : 1.18;
  const box = props.measuredSize ?? { width: style.fontSize * count * 0.7, height: style.fontSize * Math.max(0.8, lineHeight) };
  const mask = matteMaskFor(fill.matte, box, s, props.text, d.breaks, {
    fontSize: style.fontSize,
    lineHeight,
    align: style.align,
    fontFamily: style.fontFamily,
    fontStyle: style.fontStyle,
    fontWeight: style.fontWeight,
    letterSpacing: style.letterSpacing ?? 0,
  });
  if (!mask) return undefined;
  const shape = fill.matte.kind === 'shape' ? fill.matte.shape : fill.matte.kind;
  return layer(
    'media-fill',
    index,
    [],
    {
      position: 'absolute',
      inset: 0,
      display: 'block',
      'pointer-events': 'none',
      'background-image': `url("${props.mediaFillUrl}")`,
      'background-repeat': 'no-repeat',
      'background-position': `${fixed(50 + fill.offsetXPercent / 2, 3)}% ${fixed(50 + fill.offsetYPercent / 2, 3)}%`,
      'background-size': fill.fit,
      'mask-image': `url("${mask}")`,
      'mask-position': 'center',
      'mask-repeat': 'no-repeat',
      'mask-size': '100% 100%',
      '-webkit-mask-image': `url("${mask}")`,
      '-webkit-mask-position': 'center',
      '-webkit-mask-repeat': 'no-repeat',
      '-webkit-mask-size': '100% 100%',
    },
    { class: 'subtitle-text-stroke text-media-matte-layer', 'aria-hidden': 'true', 'data-media-matte': `alpha-${shape}-${fill.matte.inverted ? 'inverted' : 'normal'}` },
  );
}

export function textCardPass(props: TextOverlayProps): PaintElement {
  const d = derive(props);
  const { style, s } = d;
  const boxed = d.anchorWidthPercent !== undefined;
  const font = fontCss(style, boxed);
  const order = buildPaintOrderMap(style);
  const chunks = textChunksOf(props.clip, props.text);
  const text = (layerKind?: LayerKind, charPaint?: (char: string, style: CssProperties) => CssProperties | undefined, hollow?: HollowInk) =>
    layerText(props, d, chunks, layerKind, charPaint, hollow);
  const defs: PaintElement[] = [];
  const layers: PaintElement[] = [];
  const metrics: ShadowMetrics = {
    fontSize: style.fontSize,
    lineHeight: style.lineHeight,
    charCount: Array.from(props.text).length,
    outsideStrokeWidth: d.outside,
    ...(props.measuredSize ? { box: props.measuredSize } : {}),
  };
  const shape = { ...font, color: '#000000', '-webkit-text-stroke': `${fixed(d.outside * 2, 3)}px #000000` };

  const lighting = isLightingActive(style.lighting) ? style.lighting : undefined;
  const faceLight = lighting?.onFace ? faceLightingParams(lighting) : undefined;
  const sidesLight = lighting?.onSides && d.advanced.extrusionEnabled ? sidesLightingParams(lighting, d.advanced.extrusionDepth, s) : undefined;
  const borderLight = (stroke: TextStroke) => (lighting?.onBorder ? borderLightingParams(lighting, stroke.width) : undefined);
  const lightFilter = (params: ReturnType<typeof faceLightingParams> | undefined): CssProperties => (params ? { filter: `url(#${lightingFilterId(params)})` } : {});
  defs.push(...LightingFilters([faceLight, sidesLight, ...orderedStrokeLayers(style.strokes).map(({ stroke }) => borderLight(stroke))]));
  if (style.glow.enabled && style.glow.opacity > 0 && style.glow.blur > 0) {
    const spec = glowFilterSpec(style.glow, metrics);
    defs.push(...GlowFilters([spec]));
    layers.push(layer('glow-gradient', order.get('glow') ?? -1, text(), { ...shape, filter: `url(#${glowFilterId(spec)})` }));
  }
  for (const shadow of visibleShadowLayers(style)) {
    const spec = shadowLayerSpec(shadow, metrics);
    if (!spec) continue;
    defs.push(...ShadowFilters([spec]));
    const key = `shadow:${shadow.id}`;
    layers.push(layer(`ordered-${key}`, order.get(key) ?? -1, text(), { ...shape, filter: `url(#${shadowFilterId(spec)})` }));
  }
  if (d.advanced.extrusionEnabled) {
    const color = d.advanced.extrusionColor;
    const sideFont = { ...font, color, '-webkit-text-stroke': `${fixed(d.outside * 2, 3)}px ${color}` };
    const index = order.get('extrusion') ?? -1;
    const gpuSide = d.gpuExtrusion ? gpuExtrusionSpec(d.advanced, props.canvasSize, s) : undefined;
    if (gpuSide) {
      // The side is ray-marched from the glyph mask of an invisible copy of the text after layout.
      layers.push(
        layer(
          'ordered-extrusion',
          index,
          [
            el('span', { 'data-extrusion-shape': '', 'aria-hidden': 'true' }, text(), { ...sideFont, opacity: 0 }),
            el('canvas', { class: 'subtitle-gpu-extrusion', 'data-mask-image': '', 'data-extrusion': JSON.stringify(gpuSide) }, [], {
              position: 'absolute',
              left: '0px',
              top: '0px',
              width: '0px',
              height: '0px',
              'pointer-events': 'none',
            }),
          ],
          { ...font, ...lightFilter(sidesLight) },
        ),
      );
    } else if (d.advanced.extrusionMode === 'perspective') {
      const vx = d.advanced.extrusionVanishX ?? 50;
      const vy = d.advanced.extrusionVanishY ?? 50;
      const copies = perspectiveCopies(d.advanced, { width: props.canvasSize.width * s, height: props.canvasSize.height * s }, 1).map((copy, at) =>
        layer(
          `perspective-copy-${at}`,
          index,
          text(),
          {
            ...sideFont,
            color: copy.color,
            '-webkit-text-stroke': `${fixed(d.outside * 2, 3)}px ${copy.color}`,
            transform: `scale(${fixed(copy.scale, 5)})`,
            'transform-origin': `${vx}% ${vy}%`,
          },
          { 'data-mask-transform': '1' },
        ),
      );
      layers.push({
        tag: 'span',
        key: 'ordered-extrusion',
        attrs: { 'data-layer': 'ordered-extrusion', 'data-vanish-x': vx, 'data-vanish-y': vy },
        style: { display: 'grid', 'grid-area': '1 / 1', 'z-index': index, position: 'relative', ...lightFilter(sidesLight) },
        children: copies,
      });
    } else {
      layers.push(layer('ordered-extrusion', index, text(), { ...sideFont, 'text-shadow': obliqueExtrusionShadow(d.advanced, s), ...lightFilter(sidesLight) }));
    }
  }
  for (const { stroke, layerStyle } of orderedStrokeLayers(style.strokes)) {
    const key = `stroke:${stroke.id}`;
    const index = order.get(key) ?? 0;
    const paint = strokePaintSource(stroke, style);
    const width = strokeCssWidth(stroke);
    const data = { 'data-text-stroke-id': stroke.id };
    // A hollow stroke keeps only its outline: on text whose characters move or bend, each character's
    // ink is cut out by its own glyph; otherwise the whole layer is cut out by the text at once.
    const hollow = stroke.hollow === true;
    const perCharHollow = hollow && (Math.abs(d.advanced.curve) > 0.01 || d.motion.charState !== undefined);
    const bleed = stroke.width * 2 + 8;
    if (isPlainPaint(paint)) {
      const color = colorTextWithOpacity(paint.color, 1);
      const inside = stroke.position === 'inside';
      const inkColor = inside ? 'transparent' : color;
      const ink: CssProperties = { color: inkColor, '-webkit-text-fill-color': inkColor, '-webkit-text-stroke': `${fixed(width, 3)}px ${color}` };
      const strokeLayer = layer(
        key,
        index,
        text({ kind: 'stroke', stroke }, undefined, perCharHollow ? { bleed, ink } : undefined),
        {
          ...font,
          ...layerStyle,
          // The stroke's own place in the paint order, not the base index of strokes.
          'z-index': index,
          color: inside ? 'transparent' : color,
          '-webkit-text-stroke': `${fixed(width, 3)}px ${color}`,
          'stroke-linejoin': 'round',
          opacity: stroke.opacity,
          ...lightFilter(borderLight(stroke)),
        },
        data,
      );
      layers.push(hollow && !perCharHollow ? knockout(strokeLayer, key, index, data, bleed) : strokeLayer);
    } else {
      // The painted stroke draws the layer's own characters, so it bends, moves and reveals with the fill;
      // hollow on such text, each character's painted ink is cut out by its own glyph.
      const moving = Math.abs(d.advanced.curve) > 0.01 || d.motion.charState !== undefined;
      const ink: CssProperties = {
        color: 'transparent',
        '-webkit-text-fill-color': 'transparent',
        '-webkit-text-stroke': `${fixed(width, 3)}px transparent`,
        'stroke-linejoin': 'round',
        ...textClipStyle(paintImage(paint)),
      };
      const painted: PaintElement = {
        ...PaintedStrokeLayer({
          paint,
          width,
          roundJoins: true,
          text: props.text,
          content: (charPaint) => text({ kind: 'stroke', stroke }, charPaint, perCharHollow ? { bleed, ink } : undefined),
          inlineBlockChars: moving,
          textStyle: font,
          fontSize: style.fontSize,
          lineHeight: style.lineHeight,
          wrapperStyle: { ...layerStyle, 'grid-area': '1 / 1', 'z-index': index, opacity: stroke.opacity, ...lightFilter(borderLight(stroke)) },
          data,
          hollow,
        }),
        key,
      };
      layers.push(hollow && !perCharHollow ? knockout(painted, key, index, data, bleed) : painted);
    }
  }
  /** A stroke layer inside a knock-out of the whole text, which takes the layer's place in the stack. */
  function knockout(strokeLayer: PaintElement, key: string, index: number, data: Record<string, string>, bleed: number): PaintElement {
    return {
      ...KnockoutStrokeLayer({
        bleed,
        holeWidth: 0,
        text: props.text,
        textStyle: font,
        strokeLayer: { ...strokeLayer, style: { ...strokeLayer.style, 'z-index': 'auto' } },
        wrapperStyle: { 'z-index': index },
      }),
      key,
      attrs: { class: 'subtitle-text-stroke subtitle-text-knockout', 'data-layer': key, ...data },
    };
  }
  // Under a text matte the media is seen through the letters alone, so the fill itself is clear.
  const fillPaint: CssProperties = d.textMatte
    ? { color: 'transparent', '-webkit-text-fill-color': 'transparent' }
    : !d.mediaFill && isGradientUsable(style.gradient)
      ? textClipStyle(gradientCss(style.gradient))
      : { color: style.color };
  layers.push(
    layer(
      'fill',
      order.get('fill') ?? 1,
      text({ kind: 'fill' }),
      { ...font, ...fillPaint, opacity: fillLayerOpacity(style, d.mediaFill) },
      { class: 'subtitle-text-fill selectable-subtitle-text' },
    ),
  );
  const media = d.mediaFill && props.mediaFillUrl ? mediaFillStackLayer(props, d, order.get('fill') ?? 1) : undefined;
  if (media) layers.push(media);
  if (!d.mediaFill && drawsFillTexture(style)) {
    const count = Math.max(1, Array.from(props.text).length);
    const lineHeight = typeof style.lineHeight === 'number' ? style.lineHeight : 1.18;
    const texture = textureLayerStyle(style.texture, {
      fontPx: style.fontSize,
      lineHeight,
      // Until the page measures the stack, the texture is sized to the text's likely extent.
      layerSize: props.measuredSize ?? { width: style.fontSize * count * 0.7, height: style.fontSize * Math.max(0.8, lineHeight) },
      inlineBlockChars: Math.abs(d.advanced.curve) > 0.01 || d.motion.charState !== undefined,
    });
    layers.push(
      layer(
        'texture',
        order.get('fill') ?? 1,
        text({ kind: 'texture' }, (char, charCss) => texture.charStyle(char, charCss)),
        { ...font, ...texture.layerStyle },
        {
          class: 'subtitle-text-stroke subtitle-text-texture',
          'aria-hidden': 'true',
        },
      ),
    );
  }
  if (faceLight)
    layers.push(
      layer(
        'light-face',
        (order.get('fill') ?? 1) + 1,
        text(),
        { ...font, color: '#000000', ...lightFilter(faceLight), opacity: 1 },
        { class: 'subtitle-text-stroke', 'aria-hidden': 'true' },
      ),
    );

  layers.push(
    ...bevelLayers(
      { designStyle: d.designStyle, style: d.style, extrusionEnabled: d.advanced.extrusionEnabled, s, gpu: d.gpuBevel },
      lighting,
      metrics,
      layers,
      () => text(),
      font,
      defs,
    ),
  );

  const inner = style.innerShadow?.enabled && style.innerShadow.opacity > 0 ? innerShadowSurfaceSpec(style.innerShadow, metrics) : undefined;
  if (inner) {
    defs.push(...SurfaceFilters([inner]));
    layers.push({
      tag: 'span',
      key: 'surface-innerShadow',
      attrs: { 'data-surface-target': surfaceTarget(style, 'innerShadow', d.advanced.extrusionEnabled) },
      style: { filter: `url(#${surfaceFilterId(inner)})` },
    });
  }

  const opacity = style.opacity * d.motion.opacity;
  const stack = el('div', { class: `subtitle-text-stack${Math.abs(d.advanced.curve) > 0.01 ? ' curved' : ''}` }, castGroups(SurfaceGroups(layers)), {
    display: 'inline-grid',
    position: 'relative',
    'text-align': style.align,
    ...(boxed ? { width: '100%' } : {}),
    ...(opacity < 0.999 ? { opacity: fixed(opacity, 4) } : {}),
    ...(d.motion.wipe && lightWipeFilterUrl(d.wipePrefix, d.motion.wipe) ? { filter: lightWipeFilterUrl(d.wipePrefix, d.motion.wipe) } : {}),
  });
  const tilt = tiltTransform(d.advanced);
  const motionTransform = d.motion.transform ? scaleCssPixels(d.motion.transform, s) : undefined;
  const boxTransform = [motionTransform, tilt].filter((part): part is string => Boolean(part)).join(' ');
  const frameBox = d.calloutBox ? { width: d.calloutBox.width * s, height: d.calloutBox.height * s } : undefined;
  const frame = d.calloutBox ? CalloutFrame(d.designStyle.callout, d.designStyle.backgroundBox, d.calloutBox, s) : undefined;
  const tail = !frameBox && style.callout.enabled && style.backgroundBox.enabled ? CalloutTail(style.callout, style.backgroundBox) : undefined;
  const boxChildren: PaintChild[] = [...(frame ? [frame] : []), ...(tail ? [tail] : []), stack];
  const box = el('div', { class: 'subtitle-preview-box' }, boxChildren, {
    display: 'inline-block',
    position: 'relative',
    ...(style.backgroundBox.enabled ? backgroundBoxCss(style.backgroundBox, style.callout) : {}),
    ...(frameBox
      ? {
          display: 'flex',
          'align-items': 'center',
          'justify-content': 'center',
          'flex-shrink': 0,
          // The frame is drawn at the measured size, padding and border included: the text centres inside it.
          'box-sizing': 'border-box',
          padding: `${fixed(style.backgroundBox.paddingY + style.backgroundBox.borderWidth, 3)}px ${fixed(style.backgroundBox.paddingX + style.backgroundBox.borderWidth, 3)}px`,
          width: `${fixed(frameBox.width, 3)}px`,
          height: `${fixed(frameBox.height, 3)}px`,
          background: 'transparent',
          border: 'none',
        }
      : {}),
    ...(d.motion.filter ? { filter: scaleCssPixels(d.motion.filter, s) } : {}),
    ...(boxTransform ? { transform: boxTransform } : {}),
    ...(d.advanced.extrusionEnabled && (Math.abs(d.advanced.tiltX) > 0.01 || Math.abs(d.advanced.tiltY) > 0.01) ? { 'transform-style': 'preserve-3d' } : {}),
  });
  const placedWithWidth = d.anchorWidthPercent !== undefined ? { ...d.placed, widthPercent: d.anchorWidthPercent } : d.placed;
  const placement = anchoredPlacementStyle(placedWithWidth, props.transform ?? {});
  const preview = el('div', { class: 'subtitle-preview' }, [box], {
    position: 'absolute',
    left: placement.left,
    top: placement.top,
    width: placement.width,
    transform: placement.transform,
    display: 'flex',
    'justify-content': placement.justifyContent ?? 'center',
    ...(props.transform?.opacity !== undefined && props.transform.opacity < 1 ? { opacity: props.transform.opacity } : {}),
  });
  const dust = goldDustLayer(props, d.designStyle, s);
  const wipeStates: LightWipeState[] = [
    ...(d.motion.wipe ? [d.motion.wipe] : []),
    ...Array.from(props.text).flatMap((_char, index) => {
      const wipe = d.motion.charState?.(index)?.wipe;
      return wipe ? [wipe] : [];
    }),
  ];
  const wipeDefs = LightWipeFilters(d.wipePrefix, wipeStates);
  const decorations = (d.designStyle.decorations ?? []).some((decoration) => decoration.enabled)
    ? DecorationLayer(
        d.designStyle.decorations ?? [],
        {
          canvas: props.canvasSize,
          style: d.designStyle as unknown as { readonly [key: string]: unknown },
          text: props.text,
          textRuns: props.clip.textRuns,
          transform: {
            xPercent: props.transform?.xPercent ?? 0,
            yPercent: props.transform?.yPercent ?? 0,
            scale: props.transform?.scale ?? 1,
            rotation: props.transform?.rotation ?? 0,
            opacity: props.transform?.opacity ?? 1,
          },
          motion: { transform: d.motion.transform, opacity: d.motion.opacity },
        },
        { playheadFrame: props.playheadFrame, clipStartFrame: props.clip.timelineStartFrame, fps: props.fps },
      )
    : undefined;
  const passAttrs: Record<string, string> =
    props.chunkPass?.kind === 'chunk' ? { 'data-text-chunk-pass': props.chunkPass.chunkId } : { 'data-text-clip-id': props.clip.id };
  return el(
    'div',
    { class: 'subtitle-perspective-plane', ...passAttrs },
    [
      ...(wipeDefs ? [wipeDefs] : []),
      ...(defs.length > 0 ? [hiddenSvg(uniqueFilters(defs))] : []),
      ...(decorations ? [decorations] : []),
      ...(dust ? [dust] : []),
      preview,
    ],
    {
      position: 'absolute',
      inset: '0',
      ...(props.chunkPass?.kind === 'chunk' ? { 'pointer-events': 'none' } : {}),
      ...planeWarp(props, s),
    },
  );
}

/** The plane's corner-pin warp over the shown canvas, from its top-left corner. */
function planeWarp(props: TextOverlayProps, s: number): CssProperties {
  const matrix = perspectiveMatrixCss(props.perspectiveTransform, props.canvasSize.width * s, props.canvasSize.height * s);
  return matrix ? { transform: matrix, 'transform-origin': '0 0' } : {};
}

/**
 * The gold dust around a title at a frame: a plane-sized picture of its particles, placed around the
 * text box. The seed is the clip's (or, for a layer of a title, its parent's) so equal clips sparkle alike.
 */
export function goldDustLayer(props: TextOverlayProps, placed: TextStyle, s: number): PaintElement | undefined {
  const goldDust = placed.goldDust;
  if (!goldDust?.enabled) return undefined;
  const box = measureTextBox(placed as unknown as LayoutStyle, { canvas: props.canvasSize, text: props.text, textRuns: props.clip.textRuns });
  const elapsed = (props.playheadFrame - props.clip.timelineStartFrame) / Math.max(1, props.fps);
  const parent = typeof props.clip.textRenderParentId === 'string' && props.clip.textRenderParentId !== '' ? props.clip.textRenderParentId : props.clip.id;
  const particles = goldDustParticles(goldDust, goldDustSeed(parent), box, placed.fontSize, elapsed);
  if (particles.length === 0) return undefined;
  const cx = (box.xPercent / 100) * props.canvasSize.width;
  const cy = (box.yPercent / 100) * props.canvasSize.height;
  const width = props.canvasSize.width * s;
  const height = props.canvasSize.height * s;
  return el(
    'svg',
    { class: 'subtitle-gold-dust', 'aria-hidden': 'true', width: fixed(width, 3), height: fixed(height, 3), viewBox: `0 0 ${fixed(width, 3)} ${fixed(height, 3)}` },
    particles.map((particle) =>
      el('circle', {
        cx: fixed((cx + particle.u * box.width) * s, 2),
        cy: fixed((cy + particle.v * box.height) * s, 2),
        r: fixed(Math.max(0.1, particle.r * s), 2),
        fill: goldDust.color,
        'fill-opacity': fixed(particle.opacity, 3),
        ...(particle.glint ? { 'data-glint': '1' } : {}),
      }),
    ),
    { position: 'absolute', inset: '0', overflow: 'visible', 'pointer-events': 'none' },
  );
}

function uniqueFilters(defs: readonly PaintElement[]): PaintElement[] {
  const seen = new Set<string>();
  return defs.filter((def) => {
    const id = String(def.attrs?.id ?? '');
    if (seen.has(id)) return false;
    seen.add(id);
    return true;
  });
}

/**
 * A text clip at a frame: one pass, or, when chunks carry motion of their own, a base pass with
 * those chunks hidden and one pass per animated chunk showing only that chunk with its motion.
 */
export function textOverlayElement(props: TextOverlayProps): PaintElement {
  const moving = textChunksOf(props.clip, props.text).filter(hasOwnMotion);
  if (moving.length === 0)
    return el('div', { class: 'text-overlay', 'data-card': hashedId('card', props.clip.id) }, [textCardPass(props)], { position: 'absolute', inset: '0' });
  const passes: PaintElement[] = [textCardPass({ ...props, chunkPass: { kind: 'base', hiddenChunkIds: new Set(moving.map((chunk) => chunk.id)) } })];
  const style = isRecord(props.style) ? props.style : {};
  const quietStyle = {
    ...style,
    backgroundBox: { ...(isRecord(style.backgroundBox) ? style.backgroundBox : {}), enabled: false },
    callout: { ...(isRecord(style.callout) ? style.callout : {}), enabled: false },
    goldDust: { ...(isRecord(style.goldDust) ? style.goldDust : {}), enabled: false },
    decorations: [],
  };
  const { enterAnimation: _enter, exitAnimation: _exit, loopAnimation: _loop, ...still } = props.clip;
  for (const chunk of moving) {
    const view = {
      ...props.clip,
      id: `${props.clip.id}::chunk::${chunk.id}`,
      enterAnimation: chunk.enterAnimation,
      exitAnimation: chunk.exitAnimation,
      loopAnimation: chunk.loopAnimation,
    };
    const slice = props.text.slice(chunk.startOffset, chunk.endOffset);
    const motion = textMotionAt(view, props.playheadFrame, slice, props.fps);
    const s = props.previewScale > 0 ? props.previewScale : 1;
    passes.push({
      ...textCardPass({
        ...props,
        clip: still as Clip,
        style: quietStyle,
        chunkPass: {
          kind: 'chunk',
          chunkId: chunk.id,
          motion: {
            opacity: motion.opacity,
            ...(motion.transform ? { transform: scaleCssPixels(motion.transform, s) } : {}),
            ...(motion.filter ? { filter: scaleCssPixels(motion.filter, s) } : {}),
          },
        },
      }),
      key: `chunk-pass:${chunk.id}`,
    });
  }
  return el('div', { class: 'text-overlay', 'data-card': hashedId('card', props.clip.id) }, passes, { position: 'absolute', inset: '0' });
}
