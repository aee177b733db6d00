// The effect stack ("文字樣式樹"): every paint layer and effect of a style as one list in drawing
// order (top = front), and the edits its rows make: add, show or hide, remove and duplicate. Each
// edit answers the changed style keys (and the clip's advanced text for the extrusion), which the
// inspector commits like any other style change.
import { asRecord, isRecord } from '../../../../project/ui/model/records.ts';
import { defaultTextGoldDust, defaultTextLighting } from '../../../../project/ui/model/text/paintLayers.ts';
import { defaultShadowLayer, shadowLayers, type TextShadow, type TextStroke, type TextStyle } from '../../../../project/ui/model/text/textStyle.ts';
import { normalizeAdvancedText, type AdvancedText } from '../../../../pages/ui/textPaint/advancedText.ts';
import { BEVEL_PROFILES, BEVEL_STYLES, bevelSettings } from '../../../../pages/ui/textPaint/bevelLayers.ts';
import { orderedPaintKeys } from '../../../../pages/ui/textPaint/paintOrder.ts';
import { surfaceTarget } from '../../../../pages/ui/textPaint/surfaces.ts';
import { INSPECTOR_START_VALUES, startBackgroundBox } from './filledTextStyle.ts';

export const STACK_KINDS = ['fill', 'lighting', 'innerShadow', 'bevel', 'stroke', 'extrusion', 'glow', 'shadow', 'backgroundBox', 'goldDust'] as const;
export type StackKind = (typeof STACK_KINDS)[number];

export const STACK_LABELS: Readonly<Record<StackKind, string>> = {
  fill: '本體顏色',
  lighting: '光照',
  innerShadow: '內陰影',
  bevel: '浮雕',
  stroke: '字邊',
  extrusion: '立體邊',
  glow: '字暈光',
  shadow: '字陰影',
  backgroundBox: '底框',
  goldDust: '金粉飄浮',
};

export const ADD_MENU_GROUPS: readonly { readonly id: string; readonly label: string; readonly hint: string; readonly kinds: readonly StackKind[] }[] = [
  { id: 'shape', label: '形狀層', hint: '自己就是一層，會蓋住下面的東西', kinds: ['stroke', 'extrusion'] },
  { id: 'outer', label: '外圍效果', hint: '畫在字的外面，照上面所有層的輪廓投出去', kinds: ['shadow', 'glow'] },
  { id: 'surface', label: '表面效果', hint: '掛在某一層上，只畫在那一層的形狀裡面', kinds: ['bevel', 'innerShadow', 'lighting'] },
  { id: 'decor', label: '動態裝飾', hint: '會動的裝飾', kinds: ['goldDust'] },
  { id: 'frame', label: '底框', hint: '字後面的底', kinds: ['backgroundBox'] },
];

/** At most this many strokes and this many shadows. */
export const MAX_STACK_LAYERS = 8;

export interface StyleStackEntry {
  readonly key: string;
  readonly kind: StackKind;
  readonly id?: string;
  readonly label: string;
  readonly summary: string;
  readonly swatch: string;
  readonly visible: boolean;
  readonly canHide: boolean;
  readonly canDuplicate: boolean;
  readonly canRemove: boolean;
  readonly parentKey?: string;
}

/** What the stack reads besides the style: the clip's advanced text and the host's limits. */
export interface StackSubject {
  readonly style: TextStyle;
  readonly advancedText?: unknown;
  readonly allowExtrusion?: boolean;
  readonly hideFrame?: boolean;
}

/** The changed keys of an edit: style keys to merge, and the clip's advanced text when it changed. */
export interface StackChange {
  readonly style: { readonly [key: string]: unknown };
  readonly advancedText?: AdvancedText;
  /** The entry to open after an add. */
  readonly openKey?: string;
}

const SURFACE_KINDS = ['bevel', 'innerShadow', 'lighting'] as const;
type SurfaceKind = (typeof SURFACE_KINDS)[number];
type RecordKind = 'lighting' | 'innerShadow' | 'bevel' | 'glow' | 'backgroundBox' | 'goldDust';

const one = (value: number) => String(Math.round(value * 10) / 10);
const percent = (value: number) => `${Math.round(value * 100)}%`;

function hiddenList(style: TextStyle): readonly string[] {
  return style.hiddenEffects ?? [];
}

function kindOf(key: string): StackKind | undefined {
  const kind = key.split(':', 1)[0];
  return (STACK_KINDS as readonly string[]).includes(kind) ? (kind as StackKind) : undefined;
}

function extrusionOn(subject: StackSubject): boolean {
  return subject.allowExtrusion !== false && normalizeAdvancedText(subject.advancedText).extrusionEnabled;
}

/** The shadow list the stack edits: the stored list, else the single shadow when it is in use. */
function shadowList(style: TextStyle): readonly TextShadow[] {
  if (Array.isArray(style.shadows)) return shadowLayers(style);
  const legacy = shadowLayers(style)[0];
  return legacy && (legacy.enabled || hiddenList(style).includes(`shadow:${legacy.id}`)) ? [legacy] : [];
}

function recordOf(style: TextStyle, kind: RecordKind): { readonly enabled?: boolean } | undefined {
  return style[kind] as { readonly enabled?: boolean } | undefined;
}

function isListed(subject: StackSubject, key: string): boolean {
  const { style } = subject;
  const hidden = hiddenList(style).includes(key);
  const kind = kindOf(key);
  if (kind === undefined) return false;
  if (kind === 'fill') return true;
  if (kind === 'stroke') return style.strokes.some((stroke) => `stroke:${stroke.id}` === key && (stroke.enabled || hidden));
  if (kind === 'shadow') return shadowList(style).some((layer) => `shadow:${layer.id}` === key && (layer.enabled || hidden));
  if (kind === 'extrusion') return subject.allowExtrusion !== false && (extrusionOn(subject) || hidden);
  if (kind === 'backgroundBox' && subject.hideFrame) return false;
  return recordOf(style, kind)?.enabled === true || hidden;
}

function gradientCss(colors: readonly string[], angle: number): string {
  return `linear-gradient(${one(angle)}deg, ${colors.join(', ')})`;
}

function isWhite(color: string): boolean {
  const value = color.trim().toLowerCase();
  return value === '#ffffff' || value === '#fff' || value === 'white';
}

function strokeSummary(stroke: TextStroke): string {
  const parts = [`粗細 ${one(stroke.width)}`, stroke.position === 'inside' ? '內側' : stroke.position === 'outside' ? '外側' : '中間'];
  if ((stroke.offsetX ?? 0) !== 0 || (stroke.offsetY ?? 0) !== 0) parts.push(`位移 ${one(stroke.offsetX ?? 0)}, ${one(stroke.offsetY ?? 0)}`);
  if ((stroke.scale ?? 1) !== 1) parts.push(`縮放 ${Math.round((stroke.scale ?? 1) * 100)}%`);
  if (stroke.followFill) parts.push('跟本體一樣');
  const gradient = stroke.gradient?.enabled === true;
  const texture = stroke.texture?.enabled === true;
  if (gradient || texture) parts.push(`${gradient ? '漸層色' : `單色 ${stroke.color}`}${texture ? '＋材質' : ''}`);
  if (stroke.hollow) parts.push('鏤空');
  return parts.join(' · ');
}

function bevelSummary(style: TextStyle): string {
  const bevel = bevelSettings(style.bevel);
  const parts: string[] = [];
  if (bevel.engine === 'profile') parts.push(`3D 斷面・${BEVEL_PROFILES.find((profile) => profile.id === bevel.profile)?.label ?? ''}`);
  else parts.push(BEVEL_STYLES.find((entry) => entry.id === bevel.style)?.label ?? '');
  if (bevel.direction === 'down') parts.push('凹下');
  parts.push(`大小 ${one(bevel.width)}`);
  parts.push(bevel.useGlobalLight ? '跟光照' : `${one(bevel.angle)}°`);
  return parts.join(' · ');
}

function fillEntry(style: TextStyle): StyleStackEntry {
  const gradient = style.gradient?.enabled && style.gradient.colors.length >= 2 ? style.gradient : undefined;
  const summary = style.mediaFill?.enabled ? '影像填字' : gradient ? '漸層色' : `單色 ${style.color}`;
  return {
    key: 'fill',
    kind: 'fill',
    label: STACK_LABELS.fill,
    summary,
    swatch: gradient ? gradientCss(gradient.colors, gradient.angle) : style.color,
    visible: !hiddenList(style).includes('fill'),
    canHide: true,
    canDuplicate: false,
    canRemove: false,
  };
}

function entryFor(subject: StackSubject, key: string): StyleStackEntry | undefined {
  const { style } = subject;
  const kind = kindOf(key);
  if (!kind) return undefined;
  if (kind === 'fill') return fillEntry(style);
  const base = { key, kind, label: STACK_LABELS[kind], canHide: true, canDuplicate: false, canRemove: true };
  switch (kind) {
    case 'stroke': {
      const stroke = style.strokes.find((candidate) => `stroke:${candidate.id}` === key);
      if (!stroke) return undefined;
      const gradient = stroke.gradient?.enabled ? stroke.gradient : undefined;
      return {
        ...base,
        id: stroke.id,
        summary: strokeSummary(stroke),
        swatch: gradient ? gradientCss(gradient.colors, gradient.angle) : stroke.color,
        visible: stroke.enabled,
        canDuplicate: style.strokes.length < MAX_STACK_LAYERS,
      };
    }
    case 'shadow': {
      const list = shadowList(style);
      const layer = list.find((candidate) => `shadow:${candidate.id}` === key);
      if (!layer) return undefined;
      const intensity = layer.intensity ?? 1;
      return {
        ...base,
        id: layer.id,
        summary: `偏移 ${one(layer.x)}, ${one(layer.y)} · 模糊 ${one(layer.blur)}${intensity !== 1 ? ` · 濃度 ${percent(intensity)}` : ''}`,
        swatch: layer.color,
        visible: layer.enabled,
        canDuplicate: list.length < MAX_STACK_LAYERS,
      };
    }
    case 'extrusion': {
      const advanced = normalizeAdvancedText(subject.advancedText);
      const summary =
        advanced.extrusionMode === 'perspective'
          ? `往中間收 · 深度 ${one(advanced.extrusionPerspectiveDepth ?? 400)}`
          : `深度 ${one(advanced.extrusionDepth)} · ${one(advanced.extrusionAngle)}°`;
      const swatch = advanced.extrusionColors ? gradientCss(advanced.extrusionColors, 180) : advanced.extrusionColor;
      return { ...base, summary, swatch, visible: advanced.extrusionEnabled };
    }
    case 'glow': {
      const glow = style.glow;
      const swatch = glow.colors && glow.colors.length >= 2 ? gradientCss(glow.colors, 90) : glow.color;
      return { ...base, summary: `範圍 ${one(glow.blur)} · 濃度 ${one(glow.intensity)}`, swatch, visible: glow.enabled };
    }
    case 'backgroundBox': {
      const box = style.backgroundBox;
      const framed = style.callout.enabled && style.callout.frame !== undefined;
      return {
        ...base,
        summary: `${framed ? '形狀框' : `圓角 ${one(box.borderRadius)}`} · 透明度 ${percent(box.opacity)}`,
        swatch: box.color,
        visible: box.enabled,
      };
    }
    case 'goldDust': {
      const dust = style.goldDust ?? defaultTextGoldDust();
      return { ...base, summary: `多寡 ${one(dust.amount)} · 大小 ${one(dust.size)}`, swatch: dust.color, visible: dust.enabled };
    }
    case 'lighting': {
      const lighting = style.lighting ?? defaultTextLighting();
      return { ...base, summary: `方向 ${one(lighting.angle)}° · 高度 ${one(lighting.height)}°`, swatch: lighting.highlightColor, visible: lighting.enabled };
    }
    case 'innerShadow': {
      const inner = style.innerShadow ?? INSPECTOR_START_VALUES.innerShadow;
      return { ...base, summary: `模糊 ${one(inner.blur)}`, swatch: inner.color, visible: inner.enabled };
    }
    case 'bevel':
      return { ...base, summary: bevelSummary(style), swatch: style.bevel?.highlightColor ?? '#ffffff', visible: style.bevel?.enabled === true };
  }
}

/** The layer a surface effect hangs under, by the rules of the drawing. */
function surfaceParent(subject: StackSubject, kind: SurfaceKind, listed: ReadonlySet<string>): string {
  const { style } = subject;
  const extrusion = extrusionOn(subject);
  let parent: string;
  if (kind === 'lighting') {
    const lighting = style.lighting ?? defaultTextLighting();
    const lit = [
      ...(lighting.onFace ? ['fill'] : []),
      ...(lighting.onBorder ? style.strokes.filter((stroke) => stroke.enabled).map((stroke) => `stroke:${stroke.id}`) : []),
      ...(lighting.onSides && extrusion ? ['extrusion'] : []),
    ];
    parent = lighting.anchor && lit.includes(lighting.anchor) ? lighting.anchor : (lit[0] ?? 'fill');
  } else {
    parent = surfaceTarget(style, kind, extrusion);
  }
  return listed.has(parent) ? parent : 'fill';
}

/** The stack of a style, top (front) to bottom (back). */
export function buildStyleStack(subject: StackSubject): StyleStackEntry[] {
  const layerKeys = orderedPaintKeys(subject.style).filter((key) => isListed(subject, key));
  const listed = new Set(layerKeys);
  const children = new Map<string, StyleStackEntry[]>();
  for (const kind of SURFACE_KINDS) {
    if (!isListed(subject, kind)) continue;
    const entry = entryFor(subject, kind);
    if (!entry) continue;
    const parentKey = surfaceParent(subject, kind, listed);
    children.set(parentKey, [...(children.get(parentKey) ?? []), { ...entry, parentKey }]);
  }
  const result: StyleStackEntry[] = [];
  if (isListed(subject, 'goldDust')) result.push(entryFor(subject, 'goldDust')!);
  for (const key of layerKeys) {
    const entry = entryFor(subject, key);
    if (!entry) continue;
    result.push(entry, ...(children.get(key) ?? []));
  }
  if (isListed(subject, 'backgroundBox')) result.push(entryFor(subject, 'backgroundBox')!);
  return result;
}

/** Whether the add menu offers a kind: strokes and shadows below eight, any other kind once. */
export function canAddStackEntry(subject: StackSubject, kind: StackKind): boolean {
  const { style } = subject;
  switch (kind) {
    case 'fill':
      return false;
    case 'stroke':
      return style.strokes.length < MAX_STACK_LAYERS;
    case 'shadow':
      return shadowList(style).length < MAX_STACK_LAYERS;
    case 'extrusion':
      return subject.allowExtrusion !== false && !isListed(subject, 'extrusion');
    case 'backgroundBox':
      return !subject.hideFrame && !isListed(subject, 'backgroundBox');
    default:
      return !isListed(subject, kind);
  }
}

function freeNumberedId(prefix: string, used: readonly string[]): string {
  let number = used.length + 1;
  while (used.includes(`${prefix}_${number}`)) number += 1;
  return `${prefix}_${number}`;
}

function nextOrder(orders: readonly number[]): number {
  return orders.length === 0 ? 0 : Math.min(100, Math.max(...orders) + 1);
}

function withoutHidden(style: TextStyle, key: string): readonly string[] | undefined {
  const list = hiddenList(style).filter((entry) => entry !== key);
  return list.length === 0 ? undefined : list;
}

function withHidden(style: TextStyle, key: string, hide: boolean): readonly string[] | undefined {
  const list = hiddenList(style).filter((entry) => entry !== key);
  if (hide) list.push(key);
  return list.length === 0 ? undefined : list;
}

/** The record of an effect to switch on: the stored one, else its start values. */
function startRecord(style: TextStyle, kind: RecordKind, stored: unknown): Record<string, unknown> {
  if (kind === 'glow') return { ...(isRecord(asRecord(stored).glow) ? style.glow : INSPECTOR_START_VALUES.glow) };
  if (kind === 'backgroundBox') return { ...(isRecord(asRecord(stored).backgroundBox) ? style.backgroundBox : startBackgroundBox(style.backgroundColor)) };
  const current = style[kind];
  if (current) return { ...current };
  if (kind === 'lighting') return { ...defaultTextLighting() };
  if (kind === 'goldDust') return { ...defaultTextGoldDust() };
  return { ...INSPECTOR_START_VALUES[kind] };
}

function newStroke(style: TextStyle): TextStroke {
  const ordered = orderedPaintKeys(style).filter((key) => key.startsWith('stroke:'));
  const top = style.strokes.find((stroke) => `stroke:${stroke.id}` === ordered[0]);
  const widest = Math.max(0, ...style.strokes.filter((stroke) => stroke.enabled).map((stroke) => stroke.width));
  return {
    id: freeNumberedId(
      'stroke',
      style.strokes.map((stroke) => stroke.id),
    ),
    enabled: true,
    color: !top || isWhite(top.color) ? '#000000' : '#ffffff',
    width: style.strokes.length === 0 ? 6 : Math.min(300, widest + 6),
    opacity: 1,
    order: nextOrder(style.strokes.map((stroke) => stroke.order)),
  };
}

/**
 * The change that adds an entry of a kind (the stored style decides which records exist, so an
 * effect switched off keeps its values); none when the kind cannot be added.
 */
export function addStackEntry(subject: StackSubject, kind: StackKind, storedStyle?: unknown): StackChange | undefined {
  if (!canAddStackEntry(subject, kind)) return undefined;
  const { style } = subject;
  if (kind === 'stroke') {
    const stroke = newStroke(style);
    return { style: { strokes: [...style.strokes, stroke] }, openKey: `stroke:${stroke.id}` };
  }
  if (kind === 'shadow') {
    const list = shadowList(style);
    const id = freeNumberedId(
      'shadow',
      list.map((layer) => layer.id),
    );
    const layer: TextShadow = { ...defaultShadowLayer(list.length, id), enabled: true, order: nextOrder(list.map((entry) => entry.order)) };
    return { style: { shadows: [...list, layer], shadow: { ...style.shadow, enabled: false } }, openKey: `shadow:${id}` };
  }
  if (kind === 'extrusion') {
    return {
      style: { hiddenEffects: withoutHidden(style, 'extrusion') },
      advancedText: { ...normalizeAdvancedText(subject.advancedText), extrusionEnabled: true },
      openKey: 'extrusion',
    };
  }
  if (kind === 'fill') return undefined;
  const record: Record<string, unknown> = { ...startRecord(style, kind, storedStyle ?? style), enabled: true };
  if (kind === 'glow') {
    record.blur = Math.max(16, Number(record.blur) || 0);
    record.opacity = Math.max(0.8, Number(record.opacity) || 0);
  }
  return { style: { [kind]: record, hiddenEffects: withoutHidden(style, kind) }, openKey: kind };
}

/** The change that shows or hides an entry; the hidden mark keeps it listed while it is off. */
export function setStackEntryVisible(subject: StackSubject, key: string, visible: boolean, storedStyle?: unknown): StackChange | undefined {
  const { style } = subject;
  const kind = kindOf(key);
  if (!kind) return undefined;
  const hiddenEffects = withHidden(style, key, !visible);
  if (kind === 'fill') return { style: { hiddenEffects } };
  if (kind === 'stroke')
    return { style: { hiddenEffects, strokes: style.strokes.map((stroke) => (`stroke:${stroke.id}` === key ? { ...stroke, enabled: visible } : stroke)) } };
  if (kind === 'shadow') {
    if (!Array.isArray(style.shadows)) return { style: { hiddenEffects, shadow: { ...style.shadow, enabled: visible } } };
    return { style: { hiddenEffects, shadows: shadowList(style).map((layer) => (`shadow:${layer.id}` === key ? { ...layer, enabled: visible } : layer)) } };
  }
  if (kind === 'extrusion') return { style: { hiddenEffects }, advancedText: { ...normalizeAdvancedText(subject.advancedText), extrusionEnabled: visible } };
  return { style: { hiddenEffects, [kind]: { ...startRecord(style, kind, storedStyle ?? style), enabled: visible } } };
}

/** The change that removes an entry: strokes and shadows leave their list, other effects switch off. */
export function removeStackEntry(subject: StackSubject, key: string): StackChange | undefined {
  const { style } = subject;
  const kind = kindOf(key);
  if (!kind || kind === 'fill') return undefined;
  const hiddenEffects = withoutHidden(style, key);
  if (kind === 'stroke') return { style: { hiddenEffects, strokes: style.strokes.filter((stroke) => `stroke:${stroke.id}` !== key) } };
  if (kind === 'shadow') {
    if (!Array.isArray(style.shadows)) return { style: { hiddenEffects, shadow: { ...style.shadow, enabled: false } } };
    return { style: { hiddenEffects, shadows: shadowList(style).filter((layer) => `shadow:${layer.id}` !== key) } };
  }
  if (kind === 'extrusion') return { style: { hiddenEffects }, advancedText: { ...normalizeAdvancedText(subject.advancedText), extrusionEnabled: false } };
  const record = style[kind];
  return { style: { hiddenEffects, ...(record ? { [kind]: { ...record, enabled: false } } : {}) } };
}

/** The change that copies a stroke or a shadow (while its list has room); none otherwise. */
export function duplicateStackEntry(subject: StackSubject, key: string): StackChange | undefined {
  const { style } = subject;
  const kind = kindOf(key);
  if (kind === 'stroke') {
    const source = style.strokes.find((stroke) => `stroke:${stroke.id}` === key);
    if (!source || style.strokes.length >= MAX_STACK_LAYERS) return undefined;
    const id = freeNumberedId(
      'stroke',
      style.strokes.map((stroke) => stroke.id),
    );
    const copy: TextStroke = { ...source, id, enabled: true, order: nextOrder(style.strokes.map((stroke) => stroke.order)) };
    return { style: { strokes: [...style.strokes, copy] }, openKey: `stroke:${id}` };
  }
  if (kind === 'shadow') {
    const list = shadowList(style);
    const source = list.find((layer) => `shadow:${layer.id}` === key);
    if (!source || list.length >= MAX_STACK_LAYERS) return undefined;
    const id = freeNumberedId(
      'shadow',
      list.map((layer) => layer.id),
    );
    const copy: TextShadow = { ...source, id, enabled: true, order: nextOrder(list.map((layer) => layer.order)) };
    return { style: { shadows: [...list, copy], ...(Array.isArray(style.shadows) ? {} : { shadow: { ...style.shadow, enabled: false } }) }, openKey: `shadow:${id}` };
  }
  return undefined;
}

export type { AdvancedText };
