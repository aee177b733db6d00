// Copying the look of one clip and pasting chosen parts of it onto other clips of the same kind: a
// caption's style, font, animation, sound and position, or a video clip's effects and transform; and
// removing the animations of captions. Pure: the keyboard layer and the clip menu commit the clips.
import type { Clip } from '../../../../project/ui/model/clip.ts';
import type { MotionKeyframe } from '../../../../project/ui/model/clipTransform.ts';
import { isRecord } from '../../../../project/ui/model/records.ts';
import { normalizeTextStyle, type TextStyle } from '../../../../project/ui/model/text/textStyle.ts';
import { scaleStyle } from '../../../../pages/ui/textPaint/scaleStyle.ts';

export type PasteKind = 'text' | 'visual';

export const PASTE_GROUPS: readonly { readonly kind: PasteKind; readonly id: string; readonly label: string; readonly hint: string }[] = [
  { kind: 'text', id: 'look', label: '樣式', hint: '顏色、字邊、陰影、發光、底框、立體' },
  { kind: 'text', id: 'font', label: '字型大小', hint: '字型、大小、粗細、字距、對齊' },
  { kind: 'text', id: 'motion', label: '動畫', hint: '入場、停留、出場' },
  { kind: 'text', id: 'sound', label: '音效', hint: '字卡自帶的音效' },
  { kind: 'text', id: 'position', label: '位置', hint: '在畫面上的位置、寬度' },
  { kind: 'visual', id: 'videoEffects', label: '畫面效果', hint: '調色、模糊…等效果' },
  { kind: 'visual', id: 'transform', label: '位置大小', hint: '位置、縮放、旋轉、透明度、關鍵點' },
];

export const PASTE_GROUPS_KEY = 'korvel-paste-effect-groups-v1';
export const DEFAULT_PASTE_GROUPS: readonly string[] = ['look', 'font', 'motion', 'sound', 'videoEffects', 'transform'];

/** The stored groups, unknown ids dropped; the defaults when nothing readable is stored. */
export function readPasteGroups(stored: string | null | undefined): readonly string[] {
  try {
    const value: unknown = JSON.parse(stored ?? 'null');
    if (!Array.isArray(value)) return DEFAULT_PASTE_GROUPS;
    return value.filter((id): id is string => typeof id === 'string' && PASTE_GROUPS.some((group) => group.id === id));
  } catch {
    return DEFAULT_PASTE_GROUPS;
  }
}

export interface EffectClipboard {
  readonly kind: PasteKind;
  readonly label: string;
  readonly clip: Clip;
}

interface PasteProject {
  readonly clips: readonly Clip[];
  readonly tracks: readonly { readonly id: string; readonly type?: string; readonly locked?: boolean }[];
  readonly assets: readonly { readonly id: string; readonly type: string }[];
}

/** none for sound, text for captions and titles, visual for video, image and generated pictures. */
export function pasteKindOf(project: PasteProject, clip: Clip): PasteKind | undefined {
  const track = project.tracks.find((candidate) => candidate.id === clip.trackId);
  const asset = project.assets.find((candidate) => candidate.id === clip.assetId);
  if (track?.type === 'audio' || asset?.type === 'audio') return undefined;
  if (asset?.type === 'subtitle' || track?.type === 'text' || clip.textStyle !== undefined) return 'text';
  if (asset?.type === 'video' || asset?.type === 'image' || asset?.type === 'generated') return 'visual';
  return typeof clip.text === 'string' ? 'text' : undefined;
}

const labelOf = (clip: Clip): string => {
  const text = (typeof clip.text === 'string' && clip.text.trim() !== '' ? clip.text : clip.label).trim();
  return text === '' ? clip.label : text.slice(0, 12);
};

export function copyClipEffects(project: PasteProject, clip: Clip): EffectClipboard | undefined {
  const kind = pasteKindOf(project, clip);
  return kind ? { kind, label: labelOf(clip), clip: structuredClone(clip) } : undefined;
}

const GROUP_KEYS: { readonly [group: string]: readonly (keyof TextStyle)[] } = {
  look: ['color', 'mediaFill', 'backgroundColor', 'strokes', 'glow', 'shadow', 'shadows', 'backgroundBox'],
  font: ['fontFamily', 'fontSize', 'fontWeight', 'letterSpacing', 'lineHeight', 'align'],
  position: ['xPercent', 'yPercent', 'widthPercent'],
};

function withoutUndefined<T extends object>(record: T): T {
  return Object.fromEntries(Object.entries(record).filter(([, value]) => value !== undefined)) as T;
}

function pasteText(source: Clip, target: Clip, groups: ReadonlySet<string>): Clip {
  let next: Record<string, unknown> = { ...target };
  if (groups.has('look') || groups.has('font') || groups.has('position')) {
    const sourceStyle = normalizeTextStyle(source.textStyle);
    const targetStyle = normalizeTextStyle(target.textStyle);
    const k = !groups.has('font') && sourceStyle.fontSize > 0 && targetStyle.fontSize > 0 ? targetStyle.fontSize / sourceStyle.fontSize : 1;
    const scaled = Math.abs(k - 1) > 0.001 ? scaleStyle(sourceStyle, k) : sourceStyle;
    const style: Record<string, unknown> = { ...(isRecord(target.textStyle) ? target.textStyle : {}) };
    for (const group of ['look', 'font', 'position']) {
      if (!groups.has(group)) continue;
      for (const key of GROUP_KEYS[group]) style[key] = structuredClone(scaled[key]);
    }
    next.textStyle = withoutUndefined(style);
  }
  if (groups.has('position')) next.transform = structuredClone(source.transform);
  if (groups.has('motion')) {
    next.enterAnimation = structuredClone(source.enterAnimation);
    next.exitAnimation = structuredClone(source.exitAnimation);
    next.loopAnimation = structuredClone(source.loopAnimation);
  }
  if (groups.has('sound')) next.textSound = structuredClone(source.textSound);
  next = withoutUndefined(next);
  return next as Clip;
}

/** Transform keyframes of the source onto the target: the target's other keyframes stay, ids stay unique. */
function pastedMotion(source: Clip, target: Clip): readonly MotionKeyframe[] | undefined {
  const kept = (target.motion ?? []).filter((keyframe) => keyframe.transform === undefined);
  const taken = new Set(kept.map((keyframe) => keyframe.id));
  const copied = (source.motion ?? [])
    .filter((keyframe) => keyframe.transform !== undefined)
    .map((keyframe) => {
      const base = `${target.id}_paste_${keyframe.frameOffset}`;
      let id = base;
      for (let n = 2; taken.has(id); n += 1) id = `${base}_${n}`;
      taken.add(id);
      return { ...structuredClone(keyframe), id };
    });
  const all = [...kept, ...copied].sort((a, b) => a.frameOffset - b.frameOffset);
  return all.length > 0 ? all : undefined;
}

function pasteVisual(source: Clip, target: Clip, groups: ReadonlySet<string>): Clip {
  const next: Record<string, unknown> = { ...target };
  if (groups.has('videoEffects')) next.video = structuredClone(source.video);
  if (groups.has('transform')) {
    next.transform = structuredClone(source.transform);
    next.motion = pastedMotion(source, target);
  }
  return withoutUndefined(next) as Clip;
}

export interface PasteOutcome {
  readonly nextClips: readonly Clip[];
  readonly changedIds: readonly string[];
  readonly skippedLocked: number;
  readonly skippedKind: number;
}

const lockedTrack = (project: PasteProject, clip: Clip) => project.tracks.some((track) => track.id === clip.trackId && track.locked === true);

export function pasteClipEffects(project: PasteProject, clipboard: EffectClipboard, targetIds: readonly string[], groups: readonly string[]): PasteOutcome {
  const targets = new Set(targetIds);
  const chosen = new Set(groups.filter((id) => PASTE_GROUPS.some((group) => group.id === id && group.kind === clipboard.kind)));
  let skippedLocked = 0;
  let skippedKind = 0;
  const changedIds: string[] = [];
  const nextClips = project.clips.map((clip) => {
    if (!targets.has(clip.id)) return clip;
    if (lockedTrack(project, clip)) {
      skippedLocked += 1;
      return clip;
    }
    if (pasteKindOf(project, clip) !== clipboard.kind) {
      skippedKind += 1;
      return clip;
    }
    const next = clipboard.kind === 'text' ? pasteText(clipboard.clip, clip, chosen) : pasteVisual(clipboard.clip, clip, chosen);
    if (JSON.stringify(next) === JSON.stringify(clip)) return clip;
    changedIds.push(clip.id);
    return next;
  });
  return { nextClips, changedIds, skippedLocked, skippedKind };
}

/** The paste groups of one kind, each with whether it is chosen. */
export function pasteGroupChoices(kind: PasteKind, groups: readonly string[]): readonly ((typeof PASTE_GROUPS)[number] & { readonly on: boolean })[] {
  return PASTE_GROUPS.filter((group) => group.kind === kind).map((group) => ({ ...group, on: groups.includes(group.id) }));
}

/** How many of the targets a paste would reach: clips that exist, are not the copied clip and are of its kind. */
export function pasteTargetCount(project: PasteProject, clipboard: EffectClipboard, targetIds: readonly string[]): number {
  const targets = new Set(targetIds);
  return project.clips.filter((clip) => targets.has(clip.id) && clip.id !== clipboard.clip.id && pasteKindOf(project, clip) === clipboard.kind).length;
}

export function copyEffectsMessage(clipboard: EffectClipboard): string {
  return `已複製「${clipboard.label}」的效果；圈選其他${clipboard.kind === 'text' ? '字幕' : '片段'}後按右鍵「貼上效果」或 ⌥⌘V。`;
}

export function pasteEffectsMessage(kind: PasteKind, groups: readonly string[], outcome: PasteOutcome): string {
  const labels = PASTE_GROUPS.filter((group) => group.kind === kind && groups.includes(group.id)).map((group) => group.label);
  const skipped = [
    ...(outcome.skippedLocked > 0 ? [`${outcome.skippedLocked} 段在鎖定軌略過`] : []),
    ...(outcome.skippedKind > 0 ? [`${outcome.skippedKind} 段類型不同略過`] : []),
  ];
  return `已把${labels.length > 0 ? labels.join('、') : '效果'}貼到 ${outcome.changedIds.length} 段${skipped.length > 0 ? `（${skipped.join('，')}）` : ''}；不滿意按 ⌘Z。`;
}

const ANIMATION_KEYS = ['enterAnimation', 'exitAnimation', 'loopAnimation'] as const;

export const hasTextAnimation = (clip: Clip): boolean => ANIMATION_KEYS.some((key) => clip[key] !== undefined);

/** The targets lose their enter, exit and loop animations, except on locked tracks (counted). */
export function removeClipAnimations(project: PasteProject, ids: readonly string[]): PasteOutcome {
  const targets = new Set(ids);
  let skippedLocked = 0;
  const changedIds: string[] = [];
  const nextClips = project.clips.map((clip) => {
    if (!targets.has(clip.id) || !hasTextAnimation(clip)) return clip;
    if (lockedTrack(project, clip)) {
      skippedLocked += 1;
      return clip;
    }
    changedIds.push(clip.id);
    const next: Record<string, unknown> = { ...clip };
    for (const key of ANIMATION_KEYS) delete next[key];
    return next as Clip;
  });
  return { nextClips, changedIds, skippedLocked, skippedKind: 0 };
}

export function removeAnimationsMessage(outcome: PasteOutcome): string {
  if (outcome.changedIds.length === 0) return outcome.skippedLocked > 0 ? `${outcome.skippedLocked} 段在鎖定軌，沒有移除。` : '選取的片段沒有動畫。';
  return `已移除 ${outcome.changedIds.length} 段的動畫${outcome.skippedLocked > 0 ? `（${outcome.skippedLocked} 段在鎖定軌略過）` : ''}；不滿意按 ⌘Z。`;
}
