// What the timeline's right-click menus offer: the clip menu's groups of items for a clip (each item
// names the action it runs and its arguments), the gap and track menus, the menu frame and where a
// menu opens. Pure: the menu component draws these and runs the actions through the registry.
import { videoAssetHasAudio, type Asset } from '../../../../../project/ui/model/assets.ts';
import { clipEndFrame } from '../../../../../project/ui/model/clipTiming.ts';
import { clipAudioIsSeparate } from '../../../../../project/ui/model/linkedAudio.ts';
import type { Clip, TrackGap } from '../../ops/types.ts';
import type { Track } from '../../../../../project/ui/model/tracks.ts';
import { acceptsBeatDetection, acceptsVideoEnhance } from '../../../../../project/ui/clipTools/clipToolRules.ts';
import {
  hasTextAnimation,
  pasteGroupChoices,
  pasteKindOf,
  pasteTargetCount,
  type EffectClipboard,
  type PasteKind,
} from '../../../../../preview/ui/plugins/model/pasteEffects.ts';

export const SPEED_PRESETS = [0.5, 1, 1.5, 2] as const;

export const COLOR_LABELS = [
  { value: 'red', name: '紅' },
  { value: 'orange', name: '橘' },
  { value: 'yellow', name: '黃' },
  { value: 'green', name: '綠' },
  { value: 'blue', name: '藍' },
  { value: 'purple', name: '紫' },
] as const;

/** The link item a clip offers: unlink its group, or link the selection when it pairs picture and sound. */
export interface MenuLinkAction {
  readonly type: 'link' | 'unlink';
  readonly clipIds: readonly string[];
  readonly enabled: boolean;
}

/** One item: a title, a hint, and the action it runs with its arguments. */
export interface MenuItem {
  readonly kind: 'item';
  readonly key: string;
  readonly title: string;
  readonly hint?: string;
  readonly actionId: string;
  readonly args: Readonly<Record<string, unknown>>;
  readonly disabled?: boolean;
}

/** The paste groups the clip menu offers as toggles under 貼上效果, and where the copied look came from. */
export interface PasteGroupsEntry {
  readonly kind: 'pasteGroups';
  readonly pasteKind: PasteKind;
  readonly groups: readonly { readonly id: string; readonly label: string; readonly hint: string; readonly on: boolean }[];
  readonly source: string;
}

export type ClipMenuEntry =
  | MenuItem
  | { readonly kind: 'speed'; readonly clipId: string; readonly active: number | undefined }
  | { readonly kind: 'ramp'; readonly clipId: string }
  | { readonly kind: 'colors'; readonly clipId: string; readonly active: string | undefined }
  | { readonly kind: 'reveal'; readonly clipId: string; readonly path: string }
  | PasteGroupsEntry;

/** The operations the host offers the clip menu; items of operations it lacks are not shown. */
export interface ClipMenuOffers {
  readonly detachAudio?: boolean;
  readonly openInSource?: boolean;
  readonly freezeFrame?: boolean;
  /** 套用文字樣式…: a clip with text opens the apply-text-style dialog on it. */
  readonly applyTextStyle?: boolean;
  readonly reveal?: boolean;
  /** Screenshots of the frame under the menu, through the local service's still render. */
  readonly screenshot?: boolean;
  /** The beat detection and video enhance dialogs. */
  readonly beatDetection?: boolean;
  readonly videoEnhance?: boolean;
  /** The ready speed ramps row. */
  readonly speedRamp?: boolean;
  /** Nesting, person cutout, sound alignment, multicam and opening a nested clip's sequence. */
  readonly nest?: boolean;
  readonly personMatte?: boolean;
  readonly syncByAudio?: boolean;
  readonly multicam?: boolean;
  readonly openSequence?: boolean;
  /** Reversing a clip through the local service, and copying and pasting a clip's look. */
  readonly reverse?: boolean;
  readonly clipEffects?: boolean;
}

export interface ClipMenuInput {
  readonly project: { readonly clips: readonly Clip[]; readonly tracks: readonly Track[]; readonly assets: readonly Asset[] };
  readonly clip: Clip;
  /** The frame under the pointer when the menu opened; none when opened otherwise. */
  readonly pointerFrame: number | undefined;
  readonly playheadFrame: number;
  readonly linkAction: MenuLinkAction;
  readonly offers: ClipMenuOffers;
  /** The clips the menu's group items act on: the selection when it holds the clip, else the clip. */
  readonly targets?: readonly string[];
  /** The copied look and the chosen paste groups, for 貼上效果. */
  readonly effectClipboard?: EffectClipboard;
  readonly pasteGroups?: readonly string[];
}

/** The pointer frame, else the playhead kept on the clip (start .. end − 1). */
export function clipMenuFrame(clip: Clip, pointerFrame: number | undefined, playheadFrame: number): number {
  if (pointerFrame !== undefined) return pointerFrame;
  const last = Math.max(clip.timelineStartFrame, clipEndFrame(clip) - 1);
  return Math.min(last, Math.max(clip.timelineStartFrame, playheadFrame));
}

/** An absolute file path of the asset (its source path first), or none. */
export function assetFilePath(asset: Asset | undefined): string | undefined {
  for (const value of [asset?.sourcePath, asset?.path]) if (typeof value === 'string' && value.startsWith('/')) return value;
  return undefined;
}

/** The speed as the menu shows it: 1 when the clip has none. */
function clipSpeed(clip: Clip): number {
  return typeof clip.speed === 'number' && clip.speed > 0 ? clip.speed : 1;
}

/** The clip menu in groups, in display order; empty groups are left out. */
export function clipMenuGroups({
  project,
  clip,
  pointerFrame,
  playheadFrame,
  linkAction,
  offers,
  targets = [clip.id],
  effectClipboard,
  pasteGroups = [],
}: ClipMenuInput): readonly (readonly ClipMenuEntry[])[] {
  const asset = project.assets.find((entry) => entry.id === clip.assetId);
  const type = asset?.type;
  const frame = clipMenuFrame(clip, pointerFrame, playheadFrame);
  const onVideoTrack = project.tracks.some((track) => track.id === clip.trackId && track.type === 'video');
  const item = (key: string, title: string, hint: string | undefined, actionId: string, args: Record<string, unknown>): MenuItem => ({
    kind: 'item',
    key,
    title,
    hint,
    actionId,
    args,
  });

  const first: ClipMenuEntry[] = [];
  if (offers.detachAudio && onVideoTrack && videoAssetHasAudio(asset) && !clipAudioIsSeparate(project, clip)) {
    first.push(item('detach', '影音分離', '聲音拆到聲音軌，可單獨剪', 'detach_clip_audio', {}));
  }
  if (linkAction.type === 'unlink') first.push(item('unlink', '取消影音連結', '分開移動 ⇧⌘L', 'unlink_clips', {}));
  else if (linkAction.enabled) first.push(item('link', '連結畫面和聲音', '一起移動 ⌘L', 'link_clips', {}));

  const clipGroup: ClipMenuEntry[] = [];
  const many = targets.length;
  if (offers.nest) clipGroup.push(item('nest', many > 1 ? `包成巢狀片段（${many} 段）` : '包成巢狀片段', '包成一段，雙擊可打開', 'nest_clips', { clipIds: targets }));
  if (offers.personMatte && type === 'video' && clip.trackMatte?.enabled !== true) {
    clipGroup.push(item('person-matte', '人物去背', '只留下人（背景算圖）', 'person_matte', { clipId: clip.id }));
  }
  if (offers.syncByAudio && many >= 2)
    clipGroup.push(item('sync-audio', `用聲音對齊（${many} 段）`, '以這段為準', 'sync_clips_by_audio', { clipIds: targets, referenceId: clip.id }));
  if (offers.multicam && many >= 2) clipGroup.push(item('multicam', '建立多機組', '按 1～9 切機位', 'create_multicam', { clipIds: targets }));
  const nestedSequenceId = asset?.nestedSequenceId;
  if (offers.openSequence && typeof nestedSequenceId === 'string' && nestedSequenceId !== '') {
    clipGroup.push(item('open-sequence', '打開巢狀片段', '雙擊也可以', 'open_nested_sequence', { sequenceId: nestedSequenceId }));
  }
  if (type === 'video' || type === 'audio') clipGroup.push({ kind: 'speed', clipId: clip.id, active: clipSpeed(clip) });
  if (offers.speedRamp && (type === 'video' || type === 'audio')) clipGroup.push({ kind: 'ramp', clipId: clip.id });
  clipGroup.push(item('disable', clip.disabled === true ? '啟用片段' : '停用片段', '預覽與輸出跳過', 'clip_menu_toggle_disabled', { clipId: clip.id }));
  if (offers.openInSource && (type === 'video' || type === 'image' || type === 'audio')) {
    clipGroup.push(item('source', '在 Source 打開', 'In／Out＝這段', 'open_clip_in_source', { clipId: clip.id, frame }));
  }
  if (offers.freezeFrame && pointerFrame !== undefined && clip.trackId.startsWith('v') && type === 'video') {
    clipGroup.push(item('freeze', '在這裡建立靜止畫格', '⇧F 播放頭', 'insert_freeze_frame_at', { clipId: clip.id, frame: pointerFrame }));
  }
  if (offers.applyTextStyle && typeof clip.text === 'string')
    clipGroup.push(item('apply-text-style', '套用文字樣式…', '勾選屬性', 'text_style_apply', { clipId: clip.id }));
  if (offers.reverse && (type === 'video' || type === 'audio')) clipGroup.push(item('reverse', '倒放', '做一個倒著播的檔，⌘Z 換回', 'reverse_clip', { clipId: clip.id }));
  const pasteKind = offers.clipEffects ? pasteKindOf(project, clip) : undefined;
  if (pasteKind) {
    clipGroup.push(item('copy-effects', '複製效果', '⌥⌘C', 'copy_effects', { clipId: clip.id, fromMenu: true }));
    // Pasting is offered only while the copied look is of this clip's kind.
    if (effectClipboard?.kind === pasteKind) {
      const count = pasteTargetCount(project, effectClipboard, targets);
      const groups = pasteGroupChoices(pasteKind, pasteGroups);
      clipGroup.push({
        ...item('paste-effects', count > 1 ? `貼上效果到 ${count} 段` : '貼上效果', '⌥⌘V', 'paste_effects', { clipIds: targets }),
        disabled: count === 0 || !groups.some((group) => group.on),
      });
      clipGroup.push({ kind: 'pasteGroups', pasteKind, groups, source: effectClipboard.label });
    }
  }
  const animated = offers.clipEffects
    ? targets.filter((id) => {
        const target = project.clips.find((candidate) => candidate.id === id);
        return target !== undefined && hasTextAnimation(target);
      })
    : [];
  if (animated.length > 0) {
    clipGroup.push(
      item('remove-animations', animated.length > 1 ? `移除動畫（${animated.length} 段）` : '移除動畫', '入場、停留、出場', 'remove_clip_animations', {
        clipIds: targets,
      }),
    );
  }

  const tools: ClipMenuEntry[] = [];
  if (offers.videoEnhance && acceptsVideoEnhance(project, clip)) {
    tools.push(item('enhance', '畫質增強…', 'AI 放大並修清楚，存成新素材', 'video_enhance_open', { clipId: clip.id }));
  }
  if (offers.beatDetection && acceptsBeatDetection(project, clip)) {
    tools.push(item('beats', '節拍偵測…', '找出音樂的拍點，放成標記', 'beat_detection_open', { clipId: clip.id }));
  }

  const labels: ClipMenuEntry[] = [{ kind: 'colors', clipId: clip.id, active: typeof clip.colorLabel === 'string' ? clip.colorLabel : undefined }];
  const path = assetFilePath(asset);
  if (offers.reveal && path !== undefined) labels.push({ kind: 'reveal', clipId: clip.id, path });

  const shots: ClipMenuEntry[] = [];
  if (offers.screenshot) {
    shots.push(item('shot-program', '截圖（含字卡和效果）', '存成 PNG', 'clip_menu_screenshot', { clipId: clip.id, frame, mode: 'program' }));
    if (type === 'video' || type === 'image')
      shots.push(item('shot-source', '截圖（只有原始素材）', '存成 PNG', 'clip_menu_screenshot', { clipId: clip.id, frame, mode: 'source' }));
  }

  return [first, clipGroup, tools, labels, shots].filter((group) => group.length > 0);
}

/** Whether a speed button shows the clip's speed (within 0.001). */
export function isActiveSpeed(active: number | undefined, value: number): boolean {
  return active !== undefined && Math.abs(active - value) < 0.001;
}

/** "{TRACK} · {start} - {end}" for the gap menu's header. */
export function gapMenuHeader(gap: TrackGap, formatTime: (frame: number) => string): string {
  return `${gap.trackId.toUpperCase()} · ${formatTime(gap.startFrame)} - ${formatTime(gap.endFrame)}`;
}

/** Where a menu of the given size (its clamp width and height) opens: 8 px inside the window. */
export function clampMenuPosition(
  x: number,
  y: number,
  reserve: { readonly width: number; readonly height: number },
  window: { readonly width: number; readonly height: number },
) {
  return {
    x: Math.max(8, Math.min(x, window.width - reserve.width)),
    y: Math.max(8, Math.min(y, window.height - reserve.height)),
  };
}

/** The room a menu drawn at the given size keeps from the right and bottom edges: its size and 8 px. */
export function measuredMenuReserve(box: { readonly width: number; readonly height: number }) {
  return { width: Math.ceil(box.width) + 8, height: Math.ceil(box.height) + 8 };
}

/** The reserves the three menus keep from the right and bottom edges before they are measured. */
export const MENU_RESERVE = {
  clip: { width: 250, height: 420 },
  gap: { width: 238, height: 92 },
  track: { width: 210, height: 112 },
} as const;
