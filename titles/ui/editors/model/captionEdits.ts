// Edits of a title's dynamic caption and of its word timings, as the caption editor and the timing
// lane make them.
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { isRecord } from '../../../../project/ui/model/records.ts';
import {
  editCaptionTiming,
  karaokeSegments,
  normalizeDynamicCaption,
  type CaptionTiming,
  type DynamicCaption,
} from '../../../../pages/ui/dynamicCaptions/dynamicCaption.ts';
import { withClipKey } from './motionEdits.ts';

export const CAPTION_MODE_CARDS: readonly { readonly mode: DynamicCaption['mode']; readonly title: string; readonly sample: string; readonly summary: string }[] = [
  { mode: 'off', title: '一般字幕', sample: '整句保持一致', summary: '不加入時間高亮' },
  { mode: 'karaoke', title: '卡拉 OK 掃色', sample: '唱到哪裡亮到哪裡', summary: '字內掃色，已讀保色' },
  { mode: 'reveal', title: '逐字出現', sample: '跟著旁白出現', summary: '讀到才顯示，保留樣式' },
  { mode: 'word', title: '逐字高亮', sample: '跟著聲音走', summary: '適合口播與教學' },
  { mode: 'phrase', title: '逐句節奏', sample: '一句一句抓重點', summary: '適合短影音節奏' },
];

export const ACTIVE_ANIMATION_CARDS: readonly {
  readonly animation: DynamicCaption['activeAnimation'];
  readonly mark: string;
  readonly hint: string;
  readonly name: string;
}[] = [
  { animation: 'highlight', mark: '字', hint: '只換跟讀色', name: '純高亮' },
  { animation: 'pop', mark: '大', hint: '快速放大回彈', name: '彈出縮放' },
  { animation: 'bounce', mark: '跳', hint: '依節拍向上跳', name: '節拍跳動' },
  { animation: 'slide', mark: '↑', hint: '從下方滑入', name: '向上滑入' },
];

export const FOLLOW_SCALE_MODES: readonly { readonly mode: DynamicCaption['followScaleMode']; readonly label: string }[] = [
  { mode: 'off', label: '不放大' },
  { mode: 'read', label: '唱到放大，保持到句尾' },
  { mode: 'active', label: '只有正在唱的字放大' },
];

/** The caption's text: the clip's text when it is one. */
export function captionText(clip: Clip): string {
  return typeof clip.text === 'string' ? clip.text : '';
}

/** The clip with an edit of its dynamic caption, normalised; a caption that is off and has no timings is removed. */
export function editDynamicCaption(clip: Clip, edit: Partial<Record<keyof DynamicCaption, unknown>>): Clip {
  const text = captionText(clip);
  const next = normalizeDynamicCaption(text, { ...(isRecord(clip.dynamicCaption) ? clip.dynamicCaption : {}), ...edit });
  return withClipKey(clip, 'dynamicCaption', next.mode === 'off' && next.timings === undefined ? undefined : next);
}

/** Keywords as typed: split at commas (either width) and enumeration commas, each trimmed, blanks dropped. */
export function parseKeywords(text: string): readonly string[] {
  return text
    .split(/[,，、]/u)
    .map((keyword) => keyword.trim())
    .filter((keyword) => keyword !== '');
}

/** The follow scale stored for a percentage typed into "放大倍率（%）": never below 100 %. */
export function followScaleFromPercent(text: string): number | undefined {
  const trimmed = text.trim();
  const percent = trimmed === '' ? Number.NaN : Number(trimmed);
  if (!Number.isFinite(percent)) return undefined;
  return Math.max(100, percent) / 100;
}

/** The follow amount stored for a typed "動作幅度（%）": at least 0, or nothing for an unreadable entry. */
export function followAmountFromText(text: string): number | undefined {
  const trimmed = text.trim();
  const amount = trimmed === '' ? Number.NaN : Number(trimmed);
  return Number.isFinite(amount) ? Math.max(0, amount) : undefined;
}

// ---- Word timings ------------------------------------------------------------------------------

/** The entries of the timing lane: the caption's timings, or the estimated words when it has none. */
export function timingEntries(text: string, caption: unknown, durationFrames: number): readonly CaptionTiming[] {
  return karaokeSegments(text, caption, durationFrames).map(({ id, startOffset, endOffset, startFrame, endFrame }) => ({
    id,
    startOffset,
    endOffset,
    startFrame,
    endFrame,
  }));
}

export type TimingHandle = 'move' | 'start' | 'end';

/** The entries after a drag of one handle by a number of frames (unchanged entries come back as they were). */
export function dragTiming(
  entries: readonly CaptionTiming[],
  index: number,
  handle: TimingHandle,
  deltaFrames: number,
  durationFrames: number,
): readonly CaptionTiming[] {
  return editCaptionTiming(entries, index, handle, Math.round(deltaFrames), durationFrames);
}

/** The caption record with hand-set timings for the current text. */
export function withManualTimings(text: string, caption: unknown, timings: readonly CaptionTiming[]): DynamicCaption {
  return normalizeDynamicCaption(text, { ...(isRecord(caption) ? caption : {}), timings, timedText: text, timingSource: 'manual' });
}

/** A typed frame number for an edge: the move of that edge by the difference, or nothing for an unreadable entry. */
export function typedEdgeDelta(text: string, current: number): number | undefined {
  const trimmed = text.trim();
  const value = trimmed === '' ? Number.NaN : Number(trimmed);
  return Number.isFinite(value) ? Math.round(value) - current : undefined;
}
