// Track headers and the master meter: row heights, the hint-bar text of a state change, the kind
// label of a track and the lit segments of a meter column. Pure.
import type { Asset } from '../../../../../project/ui/model/assets.ts';
import type { Clip } from '../../ops/types.ts';

export const MIN_TRACK_HEIGHT = 32;
export const MAX_TRACK_HEIGHT = 220;

export type TrackStatePatch =
  { readonly targeted: boolean } | { readonly solo: boolean } | { readonly locked: boolean } | { readonly muted: boolean } | { readonly height?: number };

export function clampTrackHeight(pixels: number): number {
  return Math.min(MAX_TRACK_HEIGHT, Math.max(MIN_TRACK_HEIGHT, Math.round(pixels)));
}

const STATE_MESSAGES: readonly [key: 'targeted' | 'solo' | 'locked' | 'muted', on: string, off: string][] = [
  ['targeted', 'Target 已開啟；來源插入與目標操作會使用這條軌道。', 'Target 已關閉；來源插入與目標操作不會優先使用這條軌道。'],
  ['solo', 'Solo 已開啟；同類型的其他軌道暫時不播放。', 'Solo 已關閉；同類型軌道恢復正常播放。'],
  ['locked', '已鎖定；不能移動、裁切、切開或放入素材。', '已解除鎖定，可以繼續編輯。'],
  ['muted', '已靜音；這條軌道不會出現在預覽與輸出。', '已取消靜音；這條軌道恢復預覽與輸出。'],
];

export function trackStateMessage(track: { readonly id: string }, patch: TrackStatePatch): string {
  const id = track.id.toUpperCase();
  for (const [key, on, off] of STATE_MESSAGES) {
    if (key in patch) return `${id} ${(patch as Record<string, unknown>)[key] === true ? on : off}`;
  }
  return `${id} 狀態已更新。`;
}

function isTextClip(clip: Clip, assets: ReadonlyMap<string, Asset>): boolean {
  if (typeof clip.text === 'string') return true;
  const asset = assets.get(clip.assetId);
  return asset?.type === 'subtitle' || (asset?.type === 'generated' && asset.generatedKind === 'text');
}

export function trackKindLabel(track: { readonly type: string }, trackClips: readonly Clip[], assets: ReadonlyMap<string, Asset>): string {
  if (track.type === 'audio') return '聲音';
  if (track.type === 'text') return '文字';
  if (trackClips.length > 0 && trackClips.every((clip) => isTextClip(clip, assets))) return '字幕';
  return '影片';
}

export interface AudioMeterLevels {
  readonly leftLevel: number;
  readonly leftPeak: number;
  readonly rightLevel: number;
  readonly rightPeak: number;
  readonly clipping: boolean;
}

export const SILENT_METER: AudioMeterLevels = { leftLevel: 0, leftPeak: 0, rightLevel: 0, rightPeak: 0, clipping: false };
export const METER_SEGMENTS = 14;

/** How many of the 14 segments of a column are lit. */
export function litMeterSegments(level: number, peak: number): number {
  return Math.round(Math.max(level, 0.78 * peak) * METER_SEGMENTS);
}

export function meterSegmentZone(segment: number): 'hot' | 'warning' | 'normal' {
  if (segment > 11) return 'hot';
  return segment >= 9 ? 'warning' : 'normal';
}

export function meterReadout(meter: AudioMeterLevels): string {
  return meter.clipping ? 'CLIP' : `${Math.round(meter.leftPeak * 100)}/${Math.round(meter.rightPeak * 100)}`;
}
