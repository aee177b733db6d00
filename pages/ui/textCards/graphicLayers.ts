// Extra text layers drawn with a title clip (at most seven), their edits, and how they become clips
// of their own for drawing; and the groups of a partial style apply with the keys each copies.
import type { Clip } from '../../../project/ui/model/clip.ts';
import { isRecord } from '../../../project/ui/model/records.ts';
import { normalizeEnterAnimation, normalizeExitAnimation, normalizeLoopAnimation } from '../../../project/ui/model/text/textAnimation.ts';
import { normalizeTextStyle, type TextStyle } from '../../../project/ui/model/text/textStyle.ts';
import { defaultBackgroundBox } from '../clipState/rendererDefaults.ts';

export const MAX_GRAPHIC_LAYERS = 7;
export const LAYER_DOMAINS = ['content', 'typography', 'colors', 'layout', 'motion', 'dynamicCaption', 'loopAnimation', 'advancedText', 'tracking'] as const;
export type LayerDomain = (typeof LAYER_DOMAINS)[number];

export interface TextGraphicLayer {
  readonly id: string;
  readonly name: string;
  readonly enabled: boolean;
  readonly contentSource: 'clip' | 'custom';
  readonly text?: string;
  readonly style: TextStyle;
  readonly editableDomains: readonly LayerDomain[];
  readonly rotation?: number;
  readonly motionMode?: 'independent';
  readonly enterAnimation?: unknown;
  readonly exitAnimation?: unknown;
  readonly loopAnimation?: unknown;
}

const DISABLED_BOX = { ...defaultBackgroundBox(), enabled: false };
const DISABLED_SHADOW = { enabled: false, color: '#000000', blur: 6, opacity: 0.45, x: 0, y: 3 };

/** A stored layer id made safe: letters, digits, "_" and "-", at most 80 characters. */
function cleanId(value: unknown): string {
  if (typeof value !== 'string') return '';
  return value
    .trim()
    .replace(/[^A-Za-z0-9_-]+/g, '-')
    .replace(/^-+|-+$/g, '')
    .slice(0, 80);
}

function uniqueId(wanted: string, taken: ReadonlySet<string>): string {
  if (!taken.has(wanted)) return wanted;
  for (let n = 2; ; n += 1) if (!taken.has(`${wanted}_${n}`)) return `${wanted}_${n}`;
}

/** Degrees wrapped into −180..180 and rounded to 0.1. */
export function wrapRotation(value: number): number {
  const wrapped = ((((value + 180) % 360) + 360) % 360) - 180;
  const rounded = Math.round(wrapped * 10) / 10;
  return Object.is(rounded, -0) ? 0 : rounded;
}

function layerStyle(stored: unknown, clipStyle: unknown): TextStyle {
  const overrides = isRecord(stored) ? stored : {};
  const base = isRecord(clipStyle) ? clipStyle : {};
  return normalizeTextStyle({
    ...base,
    ...overrides,
    backgroundColor: overrides.backgroundColor ?? 'transparent',
    backgroundBox: overrides.backgroundBox ?? DISABLED_BOX,
    shadow: overrides.shadow ?? DISABLED_SHADOW,
  });
}

function normalizeLayer(stored: Record<string, unknown>, place: number, taken: Set<string>, clipStyle: unknown): TextGraphicLayer {
  const id = uniqueId(cleanId(stored.id) || `layer_${place + 1}`, taken);
  taken.add(id);
  const name = typeof stored.name === 'string' && stored.name.trim() !== '' ? stored.name.trim().slice(0, 48) : `文字層 ${place + 2}`;
  const contentSource = stored.contentSource === 'clip' ? 'clip' : 'custom';
  const text = typeof stored.text === 'string' && stored.text.trim() !== '' ? stored.text.trim().slice(0, 1000) : name;
  const domains = Array.isArray(stored.editableDomains) ? LAYER_DOMAINS.filter((domain) => (stored.editableDomains as unknown[]).includes(domain)) : [...LAYER_DOMAINS];
  const rotation = typeof stored.rotation === 'number' && Number.isFinite(stored.rotation) ? wrapRotation(stored.rotation) : 0;
  const independent = stored.motionMode === 'independent';
  return {
    id,
    name,
    enabled: stored.enabled !== false,
    contentSource,
    ...(contentSource === 'custom' ? { text } : {}),
    style: layerStyle(stored.style, clipStyle),
    editableDomains: domains,
    ...(rotation !== 0 ? { rotation } : {}),
    ...(independent
      ? {
          motionMode: 'independent' as const,
          enterAnimation: normalizeEnterAnimation(stored.enterAnimation),
          exitAnimation: normalizeExitAnimation(stored.exitAnimation),
          loopAnimation: normalizeLoopAnimation(stored.loopAnimation),
        }
      : {}),
  };
}

/** The layers of a stored list (the first seven records), or nothing when none are left. */
export function normalizeGraphicLayers(list: unknown, clipStyle: unknown): readonly TextGraphicLayer[] | undefined {
  if (!Array.isArray(list)) return undefined;
  const taken = new Set<string>();
  const layers = list
    .filter(isRecord)
    .slice(0, MAX_GRAPHIC_LAYERS)
    .map((stored, place) => normalizeLayer(stored, place, taken, clipStyle));
  return layers.length > 0 ? layers : undefined;
}

function layersOf(clip: Clip): readonly TextGraphicLayer[] {
  return normalizeGraphicLayers(clip.textGraphicLayers, clip.textStyle) ?? [];
}

function withLayers(clip: Clip, layers: readonly TextGraphicLayer[]): Clip {
  const next: Record<string, unknown> = { ...clip };
  if (layers.length > 0) next.textGraphicLayers = layers;
  else delete next.textGraphicLayers;
  return next as Clip;
}

const clampNumber = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));

/** A new layer under the clip's text; unchanged at seven layers. */
export function addGraphicLayer(clip: Clip): Clip {
  const layers = layersOf(clip);
  if (layers.length >= MAX_GRAPHIC_LAYERS) return clip;
  const n = layers.length + 1;
  const id = uniqueId(`layer_${n}`, new Set(layers.map((layer) => layer.id)));
  const base = normalizeTextStyle(clip.textStyle);
  const style: TextStyle = normalizeTextStyle({
    ...base,
    decorations: [],
    fontSize: Math.max(18, Math.round(base.fontSize * 0.42)),
    color: '#8FE8D5',
    backgroundColor: 'transparent',
    backgroundBox: DISABLED_BOX,
    strokes: [],
    shadows: [],
    shadow: DISABLED_SHADOW,
    glow: { ...base.glow, enabled: false },
    gradient: undefined,
    callout: { ...base.callout, enabled: false },
    mediaFill: undefined,
    bevel: undefined,
    innerShadow: undefined,
    lighting: undefined,
    yPercent: clampNumber(base.yPercent - 13, 0, 100),
    widthPercent: clampNumber(base.widthPercent * 0.72, 20, 100),
  });
  const layer: TextGraphicLayer = {
    id,
    name: `文字層 ${n + 1}`,
    enabled: true,
    contentSource: 'custom',
    text: n === 1 ? '補充文字' : `補充文字 ${n}`,
    style,
    editableDomains: [...LAYER_DOMAINS],
  };
  return withLayers(clip, [...layers, layer]);
}

/** The layer with the patch merged (its id kept); unknown ids leave the clip as it is. */
export function updateGraphicLayer(clip: Clip, id: string, patch: Partial<TextGraphicLayer>): Clip {
  const layers = layersOf(clip);
  const place = layers.findIndex((layer) => layer.id === id);
  if (place < 0) return clip;
  const merged = { ...layers[place], ...patch, id };
  const taken = new Set(layers.filter((layer) => layer.id !== id).map((layer) => layer.id));
  const next = normalizeLayer(merged as unknown as Record<string, unknown>, place, taken, clip.textStyle);
  return withLayers(
    clip,
    layers.map((layer, index) => (index === place ? next : layer)),
  );
}

export function removeGraphicLayer(clip: Clip, id: string): Clip {
  const layers = layersOf(clip);
  if (!layers.some((layer) => layer.id === id)) return clip;
  return withLayers(
    clip,
    layers.filter((layer) => layer.id !== id),
  );
}

/** "follow" drops the layer's own motion; "independent" copies the clip's current animations into it. */
export function setLayerMotionMode(clip: Clip, id: string, mode: 'follow' | 'independent'): Clip {
  const layers = layersOf(clip);
  const layer = layers.find((entry) => entry.id === id);
  if (!layer || (layer.motionMode === 'independent') === (mode === 'independent')) return clip;
  const next: TextGraphicLayer =
    mode === 'independent'
      ? {
          ...layer,
          motionMode: 'independent',
          enterAnimation: normalizeEnterAnimation(clip.enterAnimation),
          exitAnimation: normalizeExitAnimation(clip.exitAnimation),
          loopAnimation: normalizeLoopAnimation(clip.loopAnimation),
        }
      : (({ motionMode: _mode, enterAnimation: _enter, exitAnimation: _exit, loopAnimation: _loop, ...rest }) => rest)(layer);
  return withLayers(
    clip,
    layers.map((entry) => (entry.id === id ? next : entry)),
  );
}

/** The id of a layer's own clip: "<clip id>::text-layer::<layer id>". */
export function graphicLayerClipId(clipId: string, layerId: string): string {
  return `${clipId}::text-layer::${layerId}`;
}

/** The clip without its layers, then one clip per enabled layer, ready to be drawn like any title. */
export function expandGraphicLayers(clip: Clip): Clip[] {
  const layers = layersOf(clip);
  const { textGraphicLayers: _layers, ...base } = clip;
  const out: Clip[] = [base as Clip];
  const transform: Record<string, unknown> = isRecord(clip.transform) ? clip.transform : {};
  const motion = (clip.motion ?? [])
    .filter((key) => key.transform !== undefined || key.audio !== undefined || key.note !== undefined)
    .map(({ textStyle: _style, matte: _matte, ...key }) => key);
  for (const layer of layers) {
    if (!layer.enabled) continue;
    const ownText = typeof clip.text === 'string' && clip.text !== '' ? clip.text : clip.label;
    const { textRuns: _runs, textChunks, dynamicCaption: _caption, textPackBinding: _binding, ...rest } = base as Record<string, unknown>;
    const layered: Record<string, unknown> = {
      ...rest,
      id: graphicLayerClipId(clip.id, layer.id),
      label: `${clip.label} · ${layer.name}`,
      text: layer.contentSource === 'clip' ? ownText : (layer.text ?? layer.name),
      textStyle: layer.style,
      motion,
      textRenderParentId: clip.id,
    };
    if (layer.contentSource === 'clip' && textChunks !== undefined) layered.textChunks = textChunks;
    if (layer.motionMode === 'independent') {
      layered.enterAnimation = layer.enterAnimation;
      layered.exitAnimation = layer.exitAnimation;
      layered.loopAnimation = layer.loopAnimation;
    }
    if (layer.rotation) {
      const num = (value: unknown, fallback: number) => (typeof value === 'number' && Number.isFinite(value) ? value : fallback);
      layered.transform = {
        scale: num(transform.scale, 1),
        xPercent: num(transform.xPercent, 0),
        yPercent: num(transform.yPercent, 0),
        opacity: num(transform.opacity, 1),
        rotation: num(transform.rotation, 0) + layer.rotation,
      };
    }
    out.push(layered as Clip);
  }
  return out;
}

/** Layer x and y keep their distance from the main text, scaled; the font size scales too. */
export function repositionLayer(layer: TextGraphicLayer, fromStyle: TextStyle, toStyle: TextStyle, factor: number): TextGraphicLayer {
  const place = (value: number, from: number, to: number) => clampNumber(to + (value - from) * factor, -50, 150);
  return {
    ...layer,
    style: {
      ...layer.style,
      xPercent: place(layer.style.xPercent, fromStyle.xPercent, toStyle.xPercent),
      yPercent: place(layer.style.yPercent, fromStyle.yPercent, toStyle.yPercent),
      fontSize: Math.max(1, Math.round(layer.style.fontSize * factor)),
    },
  };
}

export type StyleApplyAttribute =
  | 'fontFamily'
  | 'fontSize'
  | 'fontWeight'
  | 'color'
  | 'mediaFill'
  | 'backgroundColor'
  | 'align'
  | 'spacing'
  | 'strokes'
  | 'glow'
  | 'shadow'
  | 'backgroundBox'
  | 'effects'
  | 'position'
  | 'layout'
  | 'textOpacity'
  | 'advancedLayout'
  | 'enterAnimation'
  | 'loopAnimation'
  | 'exitAnimation'
  | 'textSound'
  | 'dynamicCaption'
  | 'textRuns'
  | 'graphicLayers'
  | 'stickers';

const APPLY_GROUPS: readonly (readonly [StyleApplyAttribute, string])[] = [
  ['fontFamily', '字型'],
  ['fontSize', '字體大小'],
  ['fontWeight', '粗細'],
  ['color', '文字顏色'],
  ['mediaFill', '媒體遮罩'],
  ['backgroundColor', '底色'],
  ['align', '對齊'],
  ['spacing', '間距'],
  ['strokes', '描邊'],
  ['glow', '暈光'],
  ['shadow', '陰影'],
  ['backgroundBox', '底框'],
  ['effects', '立體、光照、漸層、裝飾'],
  ['position', '位置'],
  ['layout', '字幕排版與錨點'],
  ['textOpacity', '文字透明度'],
  ['advancedLayout', '彎曲與傾斜'],
  ['enterAnimation', '進場動畫'],
  ['loopAnimation', '停留動畫'],
  ['exitAnimation', '退場動畫'],
  ['textSound', '音效'],
  ['dynamicCaption', '動態高亮'],
  ['textRuns', '局部文字'],
  ['graphicLayers', '額外文字層'],
  ['stickers', '字卡貼圖'],
];

/** The groups that make up a style's look. */
export const LOOK_GROUPS: readonly StyleApplyAttribute[] = ['color', 'mediaFill', 'backgroundColor', 'strokes', 'glow', 'shadow', 'backgroundBox', 'effects'];

const GROUP_KEYS: Partial<Record<StyleApplyAttribute, readonly string[]>> = {
  fontFamily: ['fontFamily'],
  fontSize: ['fontSize'],
  fontWeight: ['fontWeight', 'fontStyle', 'glyphShape'],
  color: ['color'],
  mediaFill: ['mediaFill'],
  backgroundColor: ['backgroundColor'],
  align: ['align'],
  spacing: ['letterSpacing', 'lineHeight'],
  strokes: ['strokes'],
  glow: ['glow'],
  shadow: ['shadows', 'shadow'],
  backgroundBox: ['backgroundBox'],
  effects: ['gradient', 'bevel', 'innerShadow', 'lighting', 'goldDust', 'texture', 'paintOrder', 'decorations', 'callout', 'hiddenEffects'],
  position: ['xPercent', 'yPercent', 'widthPercent'],
  layout: ['captionLayout', 'anchorX', 'baselineOffset'],
  textOpacity: ['opacity'],
};

export function styleApplyGroups(): { key: StyleApplyAttribute; label: string }[] {
  return APPLY_GROUPS.map(([key, label]) => ({ key, label }));
}

/** The target style with the keys of the chosen groups copied from the source. */
export function applyStyleGroups<T extends object>(target: T, source: object, groups: readonly StyleApplyAttribute[]): T {
  const from = source as Record<string, unknown>;
  const out: Record<string, unknown> = { ...(target as Record<string, unknown>) };
  const keys = new Set(groups.flatMap((group) => GROUP_KEYS[group] ?? []));
  if (groups.includes('backgroundBox') && !groups.includes('backgroundColor')) keys.add('backgroundColor');
  for (const key of keys) {
    if (from[key] === undefined) delete out[key];
    else out[key] = structuredClone(from[key]);
  }
  return out as T;
}

/** A partial apply that replaces the text and finds layers takes the layers too. */
export function ensureLayerScope(scope: 'whole' | readonly StyleApplyAttribute[], layerCount: number): 'whole' | readonly StyleApplyAttribute[] {
  if (scope === 'whole' || layerCount <= 0 || !scope.includes('textRuns') || scope.includes('graphicLayers')) return scope;
  return [...scope, 'graphicLayers'];
}
