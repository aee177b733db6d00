// The protection of text clips bound to a text pack: a bound clip may change only in the domains
// its pack opened. Every clip commit runs this check unless it applies or detaches a pack.
import type { TextPackDomain } from './clipParts.ts';
import { normalizeTextPackBinding } from './clipParts.ts';

export interface TextPackDomainInfo {
  readonly id: TextPackDomain;
  readonly label: string;
  readonly description: string;
}

export const textPackDomainCatalog: readonly TextPackDomainInfo[] = [
  { id: 'content', label: '文字內容', description: '可改實際文字，不改 Pack 外觀。' },
  { id: 'typography', label: '字型排版', description: '字型、大小、字重、字距與行距。' },
  { id: 'colors', label: '顏色效果', description: '文字色、漸層、外框、底框、陰影與發光。' },
  { id: 'layout', label: '位置版面', description: '文字位置、寬度與字幕安全區。' },
  { id: 'motion', label: '進退場／Keyframe', description: '文字進退場與文字樣式 keyframe。' },
  { id: 'dynamicCaption', label: '字幕節奏', description: '逐字、逐句與關鍵詞高亮。' },
  { id: 'loopAnimation', label: '循環動作', description: '呼吸、漂浮、霓虹等 Loop。' },
  { id: 'advancedText', label: '立體排版', description: '曲線、立體、傾斜與透視。' },
  { id: 'tracking', label: '文字追蹤', description: 'Transform／像素／透視追蹤。' },
];

export function textPackDomainLabel(id: string): string {
  return textPackDomainCatalog.find((domain) => domain.id === id)?.label ?? id;
}

/** The domains a pack leaves open, named and joined; a pack that opens none says it is fully protected. */
export function textPackOpenDomainsText(domains: readonly string[]): string {
  return domains.length > 0 ? domains.map(textPackDomainLabel).join('、') : '無（完整保護）';
}

export interface TextPackLockEntry {
  readonly clipId: string;
  readonly packName: string;
  readonly lockedDomains: readonly TextPackDomain[];
  readonly bindingChanged: boolean;
}

/** The parts of a clip the guard reads; clips of any shape are accepted. */
interface GuardedClip {
  readonly id: string;
  readonly [key: string]: unknown;
}

type Rec = { readonly [key: string]: unknown };

const TYPOGRAPHY = ['fontFamily', 'fontSize', 'fontWeight', 'fontStyle', 'align', 'letterSpacing', 'lineHeight', 'baselineOffset'];
const COLORS = [
  'color',
  'backgroundColor',
  'opacity',
  'strokes',
  'glow',
  'shadows',
  'shadow',
  'backgroundBox',
  'callout',
  'gradient',
  'mediaFill',
  'bevel',
  'innerShadow',
  'lighting',
  'goldDust',
  'texture',
  'glyphShape',
  'paintOrder',
];

function rec(value: unknown): Rec {
  return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Rec) : {};
}

function list(value: unknown): readonly unknown[] {
  return Array.isArray(value) ? value : [];
}

function json(value: unknown): string {
  return JSON.stringify(value) ?? 'undefined';
}

function pick(style: unknown, keys: readonly string[]): Rec {
  const source = rec(style);
  const picked: Record<string, unknown> = {};
  for (const key of keys) picked[key] = source[key];
  return picked;
}

function layoutGroup(style: unknown): Rec {
  const source = rec(style);
  const group: Record<string, unknown> = pick(source, ['xPercent', 'yPercent', 'widthPercent', 'captionLayout']);
  if (source.anchorX !== undefined) group.anchorX = source.anchorX;
  return group;
}

function runsGroup(runs: unknown, keys: readonly string[]): string {
  return json(list(runs).map((run) => ({ startOffset: rec(run).startOffset, endOffset: rec(run).endOffset, style: pick(rec(run).style, keys) })));
}

function textStyleKeyframes(motion: unknown): string {
  return json(
    list(motion)
      .filter((keyframe) => rec(keyframe).textStyle !== undefined)
      .map((keyframe) => {
        const k = rec(keyframe);
        return { id: k.id, frameOffset: k.frameOffset, easing: k.easing, textStyle: k.textStyle };
      }),
  );
}

function differs(a: unknown, b: unknown): boolean {
  return json(a) !== json(b);
}

function changedDomains(before: Rec, after: Rec): TextPackDomain[] {
  const domains: TextPackDomain[] = [];
  const add = (domain: TextPackDomain, changed: boolean) => {
    if (changed && !domains.includes(domain)) domains.push(domain);
  };
  add('content', differs(before.text, after.text));
  add(
    'typography',
    differs(pick(before.textStyle, TYPOGRAPHY), pick(after.textStyle, TYPOGRAPHY)) || runsGroup(before.textRuns, TYPOGRAPHY) !== runsGroup(after.textRuns, TYPOGRAPHY),
  );
  add('colors', differs(pick(before.textStyle, COLORS), pick(after.textStyle, COLORS)) || runsGroup(before.textRuns, COLORS) !== runsGroup(after.textRuns, COLORS));
  add('layout', differs(layoutGroup(before.textStyle), layoutGroup(after.textStyle)));
  add(
    'motion',
    differs(before.enterAnimation, after.enterAnimation) ||
      differs(before.exitAnimation, after.exitAnimation) ||
      textStyleKeyframes(before.motion) !== textStyleKeyframes(after.motion),
  );
  add('dynamicCaption', differs(before.dynamicCaption, after.dynamicCaption));
  add('loopAnimation', differs(before.loopAnimation, after.loopAnimation));
  add('advancedText', differs(before.advancedText, after.advancedText));
  add('tracking', differs(before.textTracking, after.textTracking));
  const identity = (layers: unknown) =>
    json(
      list(layers).map((layer) => {
        const l = rec(layer);
        return { id: l.id, name: l.name, enabled: l.enabled, contentSource: l.contentSource, editableDomains: l.editableDomains };
      }),
    );
  const layerPart = (layers: unknown, part: (layer: Rec) => unknown) => json(list(layers).map((layer) => part(rec(layer))));
  add('advancedText', identity(before.textGraphicLayers) !== identity(after.textGraphicLayers));
  add('content', layerPart(before.textGraphicLayers, (l) => l.text) !== layerPart(after.textGraphicLayers, (l) => l.text));
  add('typography', layerPart(before.textGraphicLayers, (l) => pick(l.style, TYPOGRAPHY)) !== layerPart(after.textGraphicLayers, (l) => pick(l.style, TYPOGRAPHY)));
  add('colors', layerPart(before.textGraphicLayers, (l) => pick(l.style, COLORS)) !== layerPart(after.textGraphicLayers, (l) => pick(l.style, COLORS)));
  add('layout', layerPart(before.textGraphicLayers, (l) => layoutGroup(l.style)) !== layerPart(after.textGraphicLayers, (l) => layoutGroup(l.style)));
  return domains;
}

/** The domains changed layer by layer that the layer itself keeps closed. */
function lockedLayerDomains(before: Rec, after: Rec): TextPackDomain[] {
  const domains: TextPackDomain[] = [];
  const add = (domain: TextPackDomain) => {
    if (!domains.includes(domain)) domains.push(domain);
  };
  const nextLayers = list(after.textGraphicLayers).map(rec);
  for (const layer of list(before.textGraphicLayers).map(rec)) {
    const next = nextLayers.find((candidate) => candidate.id === layer.id);
    if (!next) {
      add('advancedText');
      continue;
    }
    const open = list(layer.editableDomains);
    const check = (domain: TextPackDomain, changed: boolean) => {
      if (changed && !open.includes(domain)) add(domain);
    };
    check('content', differs(layer.text, next.text));
    check('typography', differs(pick(layer.style, TYPOGRAPHY), pick(next.style, TYPOGRAPHY)));
    check('colors', differs(pick(layer.style, COLORS), pick(next.style, COLORS)));
    check('layout', differs(layoutGroup(layer.style), layoutGroup(next.style)));
  }
  return domains;
}

export function lockedTextPackEdits(current: readonly GuardedClip[], next: readonly GuardedClip[], allowReplacement = false): TextPackLockEntry[] {
  if (allowReplacement) return [];
  const nextById = new Map(next.map((clip) => [clip.id, clip]));
  const entries: TextPackLockEntry[] = [];
  for (const clip of current) {
    const after = nextById.get(clip.id);
    // A clip the edit did not touch is the same object in both lists.
    if (!after || after === clip) continue;
    const binding = normalizeTextPackBinding(clip.textPackBinding);
    if (!binding) continue;
    if (differs(clip.textPackBinding, after.textPackBinding)) {
      entries.push({ clipId: clip.id, packName: binding.packName, lockedDomains: [], bindingChanged: true });
      continue;
    }
    const open = binding.editableDomains;
    const locked = changedDomains(clip, after).filter((domain) => !open.includes(domain));
    for (const domain of lockedLayerDomains(clip, after)) if (!locked.includes(domain)) locked.push(domain);
    if (locked.length > 0) entries.push({ clipId: clip.id, packName: binding.packName, lockedDomains: locked, bindingChanged: false });
  }
  return entries;
}

export function textPackLockMessage(entries: readonly TextPackLockEntry[]): string {
  const [first] = entries;
  if (!first) return '';
  if (first.bindingChanged) return `「${first.packName}」仍受 Pack 保護；請先按「解除 Pack 保護」，或套用另一個 Pack。`;
  const labels: string[] = [];
  for (const entry of entries) {
    for (const domain of entry.lockedDomains) {
      const label = textPackDomainLabel(domain);
      if (!labels.includes(label)) labels.push(label);
    }
  }
  return `「${first.packName}」沒有開放修改：${labels.join('、')}。可改用作者開放的欄位，或先解除 Pack 保護。`;
}

/** The guard as the commit paths ask it: one refusal message for the whole edit, or none. */
export function textPackGuardViolations(before: readonly GuardedClip[], after: readonly GuardedClip[]): readonly { readonly message: string }[] {
  const entries = lockedTextPackEdits(before, after);
  return entries.length === 0 ? [] : [{ message: textPackLockMessage(entries) }];
}
