// The studio's structure tree: one node per thing of the card the user can select (the main text,
// each text layer with its font, look, frame, position and motion, the matte, decorations,
// stickers and the save entries), each named by a section id; and how a section id is found in it.
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { CALLOUT_SHAPES, DECORATION_KINDS, normalizeTextDecorations, type TextDecoration } from '../../../../../project/ui/model/text/callout.ts';
import { animationLabel, LOOP_TYPES } from '../../../../../project/ui/model/text/textAnimation.ts';
import { isRecord } from '../../../../../project/ui/model/records.ts';
import { stickersOf, type CardSticker } from '../../../../../project/ui/objectLibrary/index.ts';
import { DYNAMIC_CAPTION_MODES } from '../../../../../pages/ui/dynamicCaptions/index.ts';
import { effectVisibility, type EffectKind } from '../../../../../pages/ui/textPaint/effectVisibility.ts';
import { textSoundLabel } from '../../../../../pages/ui/textSound/textSound.ts';
import { buildStyleStack, type StyleStackEntry } from '../../../inspector/model/styleStack.ts';
import { filledTextStyle } from '../../../inspector/model/filledTextStyle.ts';
import { cardLayers, layerStudioClip, layerText } from './layerView.ts';

export type StudioNodeKind =
  | 'batch'
  | 'object'
  | 'font'
  | 'look'
  | 'look-item'
  | 'look-add'
  | 'frame'
  | 'position'
  | 'caption-follow'
  | 'motion'
  | 'layer-motion'
  | 'enter'
  | 'hold'
  | 'exit'
  | 'motion-library'
  | 'motion-more'
  | 'sound'
  | 'matte'
  | 'decorations'
  | 'decoration-item'
  | 'stickers'
  | 'sticker-item'
  | 'save-style'
  | 'save-object';

export type StudioTarget = { readonly kind: 'main' } | { readonly kind: 'layer'; readonly layerId: string };
export type StudioEye = 'part' | 'sticker' | 'decoration' | 'matte';
export type StudioPart = 'frame' | 'enter' | 'hold' | 'exit' | 'sound';

export interface StudioNode {
  readonly id: string;
  readonly kind: StudioNodeKind;
  readonly label: string;
  readonly detail?: string;
  readonly icon?: string;
  readonly children?: readonly StudioNode[];
  readonly target?: StudioTarget;
  readonly used?: boolean;
  readonly eye?: StudioEye;
  readonly part?: StudioPart;
  readonly visible?: boolean;
  readonly styleKey?: string;
  readonly swatch?: string;
  readonly canHide?: boolean;
  readonly canRemove?: boolean;
  readonly stickerId?: string;
  readonly decorationId?: string;
  readonly layerEnabled?: boolean;
}

/** The section a studio opens on, and the one any unknown section falls back to. */
export const DEFAULT_STUDIO_SECTION = 'main/font';
export const BATCH_SECTION = 'batch';

const MAIN: StudioTarget = { kind: 'main' };

const text = (value: unknown): string => (typeof value === 'string' ? value : '');

function partState(clip: Clip, part: EffectKind): { used: boolean; visible: boolean } {
  // The frame part is the background box of the style the renderer draws.
  return part === 'frame' ? effectVisibility({ ...clip, textStyle: filledTextStyle(clip.textStyle) }, 'frame') : effectVisibility(clip, part);
}

const UNIT_WORDS: Readonly<Record<string, string>> = { char: '字', word: '詞', line: '行' };

/** "無" when the animation is off and not kept hidden; else its unit, type label and length. */
export function motionDetail(animation: unknown, used: boolean): string {
  if (!used || !isRecord(animation)) return '無';
  const unit = typeof animation.unit === 'string' ? UNIT_WORDS[animation.unit] : undefined;
  const duration = typeof animation.duration === 'number' && Number.isFinite(animation.duration) ? animation.duration : 0;
  return `${unit ? `逐${unit} ` : ''}${animationLabel(true, animation.type)} · ${duration.toFixed(2)}s`;
}

function holdDetail(loop: unknown, used: boolean): string {
  if (!used || !isRecord(loop)) return '無';
  return LOOP_TYPES.find(([type]) => type === loop.type)?.[1] ?? '循環';
}

function frameNode(prefix: string, clip: Clip, target: StudioTarget): StudioNode {
  const { used, visible } = partState(clip, 'frame');
  const callout = filledTextStyle(clip.textStyle).callout;
  let detail = '沒用（六種形狀）';
  if (used) {
    if (callout.enabled) {
      const shape = CALLOUT_SHAPES.find(([id]) => id === callout.shape)?.[1] ?? '對話';
      detail = `${shape} · ${callout.frame?.fit === 'manual' ? '固定尺寸' : '連結文字'}`;
    } else detail = '底框';
  }
  return { id: `${prefix}/frame`, kind: 'frame', label: '框', icon: '▱', detail, target, used, eye: 'part', part: 'frame', visible };
}

function lookEntryNode(prefix: string, entry: StyleStackEntry, children: readonly StyleStackEntry[], target: StudioTarget): StudioNode {
  return {
    id: `${prefix}/look/${entry.key}`,
    kind: 'look-item',
    label: entry.label,
    detail: entry.summary,
    target,
    styleKey: entry.key,
    swatch: entry.swatch,
    visible: entry.visible,
    canHide: entry.canHide,
    canRemove: entry.canRemove,
    ...(children.length > 0 ? { children: children.map((child) => lookEntryNode(prefix, child, [], target)) } : {}),
  };
}

function lookNode(prefix: string, clip: Clip, target: StudioTarget): StudioNode {
  const entries = buildStyleStack({
    style: filledTextStyle(clip.textStyle),
    advancedText: clip.advancedText,
    allowExtrusion: target.kind === 'main',
  });
  const top = entries.filter((entry) => entry.parentKey === undefined);
  const counted = top.filter((entry) => entry.kind !== 'backgroundBox').length;
  return {
    id: `${prefix}/look`,
    kind: 'look',
    label: '外觀',
    detail: `${counted} 項`,
    icon: '◐',
    target,
    children: [
      ...top.map((entry) =>
        lookEntryNode(
          prefix,
          entry,
          entries.filter((child) => child.parentKey === entry.key),
          target,
        ),
      ),
      { id: `${prefix}/look/+add`, kind: 'look-add', label: '＋ 新增效果', detail: '字邊、光暈、金粉…', target },
    ],
  };
}

function slotNode(prefix: string, clip: Clip, slot: 'enter' | 'hold' | 'exit', target: StudioTarget): StudioNode {
  const { used, visible } = partState(clip, slot);
  const label = { enter: '入場', hold: '停留', exit: '出場' }[slot];
  const detail = slot === 'hold' ? holdDetail(clip.loopAnimation, used) : motionDetail(slot === 'enter' ? clip.enterAnimation : clip.exitAnimation, used);
  return { id: `${prefix}/motion/${slot}`, kind: slot, label, detail, target, used, eye: 'part', part: slot, visible };
}

type ObjectMode = 'main' | 'independent' | 'follow';

/** The children of the main text or of a layer, built from its (layer) clip. */
function objectChildren(prefix: string, clip: Clip, mode: ObjectMode, target: StudioTarget, assets: readonly { id: string; name: string }[]): StudioNode[] {
  const style = filledTextStyle(clip.textStyle);
  const nodes: StudioNode[] = [
    { id: `${prefix}/font`, kind: 'font', label: '字型與文字', detail: `${Math.round(style.fontSize)}px`, icon: 'Aa', target },
    lookNode(prefix, clip, target),
    frameNode(prefix, clip, target),
    { id: `${prefix}/position`, kind: 'position', label: '位置', icon: '✥', target },
  ];
  if (mode === 'main') {
    const caption = isRecord(clip.dynamicCaption) ? clip.dynamicCaption.mode : undefined;
    const captionLabel = DYNAMIC_CAPTION_MODES.find(([id]) => id === caption)?.[1] ?? DYNAMIC_CAPTION_MODES[0][1];
    nodes.push({ id: `${prefix}/caption-follow`, kind: 'caption-follow', label: '語音跟讀', icon: '♫', detail: captionLabel, target });
  }
  if (mode === 'follow') {
    nodes.push({ id: `${prefix}/motion`, kind: 'layer-motion', label: '動畫', detail: '跟隨主文字', icon: '▶', target });
  } else {
    const slots = (['enter', 'hold', 'exit'] as const).map((slot) => slotNode(prefix, clip, slot, target));
    const extra: StudioNode[] =
      mode === 'main'
        ? [
            { id: 'library/motion', kind: 'motion-library', label: '動作庫', detail: '一鍵組合、我的動作', icon: '◆', target },
            { id: `${prefix}/motion/more`, kind: 'motion-more', label: '進階', detail: '追蹤、關鍵影格', target },
          ]
        : [];
    nodes.push({ id: `${prefix}/motion`, kind: 'motion', label: '動畫', icon: '▶', target, children: [...slots, ...extra] });
  }
  if (mode === 'main') {
    const { used, visible } = partState(clip, 'sound');
    const soundClip = used && !visible && isRecord(clip.textSound) ? { ...clip.textSound, enabled: true } : clip.textSound;
    nodes.push({
      id: `${prefix}/sound`,
      kind: 'sound',
      label: '音效',
      icon: '♪',
      detail: textSoundLabel(soundClip, assets),
      target,
      used,
      eye: 'part',
      part: 'sound',
      visible,
    });
  }
  return nodes;
}

/** A decoration's name: a speaker's own label when it has one, else the name of its kind. */
export function decorationLabel(decoration: TextDecoration): string {
  if (decoration.kind === 'speaker' && decoration.label.trim() !== '') return decoration.label;
  return DECORATION_KINDS.find(([kind]) => kind === decoration.kind)?.[1] ?? decoration.kind;
}

function decorationNode(decoration: TextDecoration): StudioNode {
  return {
    id: `decoration:${decoration.id}`,
    kind: 'decoration-item',
    label: decorationLabel(decoration),
    detail: decoration.start.target === 'frame' ? '連結文字／框' : '固定畫面',
    target: MAIN,
    decorationId: decoration.id,
    eye: 'decoration',
    used: true,
    visible: decoration.enabled,
  };
}

function stickerDetail(sticker: CardSticker): string {
  if (sticker.positionLink?.target === 'frame') return '連結 → 框錨點';
  if (sticker.positionLink?.target === 'text') return '連結 → 主文字';
  return '位置獨立';
}

export interface StudioTreeOptions {
  /** How many text clips are selected; two or more add the batch node. */
  readonly batchCount?: number;
  /** The project's assets, for the names of sounds from the project. */
  readonly assets?: readonly { readonly id: string; readonly name: string }[];
}

/** The structure tree of a card, in the order the structure panel lists it. */
export function buildStudioTree(clip: Clip, options: StudioTreeOptions = {}): StudioNode[] {
  const assets = options.assets ?? [];
  const nodes: StudioNode[] = [];
  const batchCount = options.batchCount ?? 0;
  if (batchCount >= 2) nodes.push({ id: BATCH_SECTION, kind: 'batch', label: `批次調整 ${batchCount} 段`, detail: '只套用實際調整的屬性', icon: 'T' });
  nodes.push({
    id: 'main',
    kind: 'object',
    label: text(clip.text) || clip.label || '主文字',
    detail: '主文字',
    icon: 'T',
    target: MAIN,
    children: objectChildren('main', clip, 'main', MAIN, assets),
  });
  for (const layer of cardLayers(clip)) {
    const layerClip = layerStudioClip(clip, layer.id);
    if (!layerClip) continue;
    const custom = layer.contentSource === 'custom';
    const own = layerText(clip, layer);
    const target: StudioTarget = { kind: 'layer', layerId: layer.id };
    nodes.push({
      id: `layer:${layer.id}`,
      kind: 'object',
      label: layer.name,
      detail: custom ? own : '同主文字',
      icon: custom ? Array.from(own).slice(0, 2).join('') || 'T' : 'T',
      target,
      layerEnabled: layer.enabled,
      children: objectChildren(`layer:${layer.id}`, layerClip, layer.motionMode === 'independent' ? 'independent' : 'follow', target, assets),
    });
  }
  const matte = clip.trackMatte;
  nodes.push(
    matte && matte.sourceClipId !== ''
      ? { id: 'main/matte', kind: 'matte', label: '軌道遮罩', icon: '◧', detail: '用其他片段裁切字卡', target: MAIN, used: true, eye: 'matte', visible: matte.enabled }
      : { id: 'main/matte', kind: 'matte', label: '軌道遮罩', icon: '◧', detail: '沒用（用其他片段裁切字卡）', target: MAIN, used: false },
  );
  const decorations = normalizeTextDecorations(filledTextStyle(clip.textStyle).decorations) ?? [];
  nodes.push({
    id: 'decorations',
    kind: 'decorations',
    label: '指示與反應',
    detail: '箭頭、圈線、畫外音',
    icon: '↗',
    target: MAIN,
    children: decorations.map(decorationNode),
  });
  const stickers = stickersOf(clip);
  nodes.push({
    id: 'stickers',
    kind: 'stickers',
    label: '貼紙',
    detail: stickers.length > 0 ? `${stickers.length} 個` : '從物件資料庫加入',
    icon: '★',
    target: MAIN,
    children: stickers.map((sticker) => ({
      id: `sticker:${sticker.id}`,
      kind: 'sticker-item' as const,
      label: sticker.name,
      detail: stickerDetail(sticker),
      target: MAIN,
      stickerId: sticker.id,
      eye: 'sticker' as const,
      used: true,
      visible: sticker.hidden !== true,
    })),
  });
  nodes.push({ id: 'library/save-style', kind: 'save-style', label: '存成樣式', detail: '存進我的樣式，選字一鍵套用', icon: '☆' });
  nodes.push({ id: 'library/save', kind: 'save-object', label: '存成字卡', detail: '整張字卡存進物件資料庫（含動畫、貼紙）', icon: '⬇' });
  return nodes;
}

/** The node with the id, depth first; none when the tree has no such node. */
export function findStudioNode(nodes: readonly StudioNode[], id: string): StudioNode | undefined {
  for (const node of nodes) {
    if (node.id === id) return node;
    const found = node.children ? findStudioNode(node.children, id) : undefined;
    if (found) return found;
  }
  return undefined;
}

/** The node a section id selects: the id itself, else its parents by cutting "/" segments, else the main font. */
export function resolveStudioSection(nodes: readonly StudioNode[], sectionId: string): StudioNode | undefined {
  let id = sectionId;
  while (id !== '') {
    const found = findStudioNode(nodes, id);
    if (found) return found;
    const cut = id.lastIndexOf('/');
    id = cut < 0 ? '' : id.slice(0, cut);
  }
  return findStudioNode(nodes, DEFAULT_STUDIO_SECTION);
}

/** The object node (main text or a layer) a node belongs to, for the options heading. */
export function studioObjectOf(nodes: readonly StudioNode[], node: StudioNode): StudioNode | undefined {
  if (!node.target) return undefined;
  const id = node.target.kind === 'main' ? 'main' : `layer:${node.target.layerId}`;
  return nodes.find((entry) => entry.id === id);
}
