// The render status marks of a clip block: whether the cached text card of a title clip and the
// pre-rendered preview of a clip's effect plug-ins are ready, and how far along they are.
import { isFiniteNumber } from '../../../../../project/ui/model/records.ts';

export type TextCardStatus = 'queued' | 'rendering' | 'ready' | 'failed';

export interface TextCardStatusEntry {
  readonly status: TextCardStatus;
  readonly progress?: number;
  readonly exportReady?: boolean;
  readonly key?: string;
  readonly path?: string;
}

export type PluginPreviewStatus = 'queued' | 'running' | 'ready' | 'error' | 'cancelled';

export interface PluginPreviewStatusEntry {
  readonly status: PluginPreviewStatus;
  readonly progress?: number;
  readonly error?: string;
}

export interface StatusMark {
  /** The state the mark is drawn in. */
  readonly state: string;
  readonly label: string;
  readonly title: string;
  /** Percent done, shown as the mark's fill while rendering. */
  readonly fill?: number;
}

export const TEXT_CARD_LABELS: Readonly<Record<TextCardStatus, string>> = {
  queued: '字卡待算圖',
  rendering: '字卡算圖中',
  ready: '字卡已算好（播放直接用算好的畫面）',
  failed: '字卡算圖失敗，播放時用即時畫面',
};

/** Progress as a whole percent, 0..100. */
export function progressPercent(progress: unknown): number {
  return Math.round(Math.min(1, Math.max(0, isFiniteNumber(progress) ? progress : 0)) * 100);
}

export function textCardMark(entry: TextCardStatusEntry): StatusMark {
  const label = TEXT_CARD_LABELS[entry.status] ?? TEXT_CARD_LABELS.queued;
  const p = progressPercent(entry.progress);
  if (entry.status === 'rendering') return { state: 'rendering', label, title: `字卡算圖中 ${p}%`, fill: p };
  if (entry.status === 'ready') {
    return { state: 'ready', label, title: entry.exportReady ? '字卡已算好（播放、輸出都直接用算好的畫面）' : '預覽已算好；輸出用的全解析度檔排隊中' };
  }
  return { state: entry.status, label, title: label };
}

/** The mark of an effect plug-in preview; none for a cancelled one. */
export function pluginPreviewMark(entry: PluginPreviewStatusEntry): StatusMark | undefined {
  if (entry.status === 'cancelled') return undefined;
  const p = progressPercent(entry.progress);
  if (entry.status === 'ready') return { state: 'ready', label: '外掛效果已算好', title: '外掛效果已算好（播放直接用算好的畫面）' };
  if (entry.status === 'error') return { state: 'failed', label: '外掛效果算圖失敗', title: `外掛效果算圖失敗：${entry.error ?? ''}` };
  return { state: 'rendering', label: '外掛效果算圖中', title: entry.status === 'queued' ? '外掛效果排隊算圖中' : `外掛效果算圖中 ${p}%`, fill: p };
}
