// Texts of the sequence tab row: a sequence's length in whole seconds, as m:ss or from an hour on
// h:mm:ss, and the tab's tooltip.
import type { SequenceSummary } from '../../../../project/ui/model/sequences.ts';

export function sequenceDurationText(frames: number, fps: number): string {
  const total = Math.max(0, Math.round(frames / (fps > 0 ? fps : 30)));
  const seconds = String(total % 60).padStart(2, '0');
  const minutes = Math.floor(total / 60);
  if (minutes < 60) return `${minutes}:${seconds}`;
  return `${Math.floor(minutes / 60)}:${String(minutes % 60).padStart(2, '0')}:${seconds}`;
}

export function sequenceTabTooltip(summary: SequenceSummary, fps: number): string {
  return `${summary.name}：${summary.clipCount} 段 · 長度 ${sequenceDurationText(summary.durationFrames, fps)}（雙擊改名，右鍵更多）`;
}
