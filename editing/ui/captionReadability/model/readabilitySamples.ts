// The caption audit's sample frames and its summary: which frames of a caption tell most about how
// readable it stays (its start, middle and end, the picture cuts under it, detected shot changes),
// at most a handful of them, and the worst and average grade of the frames that could be sampled.
import type { ReadabilityGrade, ReadabilityReport } from '../../../../pages/ui/readability/readability.ts';

export type ReadabilitySampleKind = 'start' | 'middle' | 'end' | 'quarter' | 'three-quarter' | 'edit-before' | 'edit-after' | 'shot-before' | 'shot-after';

export interface ReadabilitySample {
  readonly id: string;
  readonly frame: number;
  readonly kind: ReadabilitySampleKind;
  readonly label: string;
}

/** A sample after the audit graded it, or could not. */
export type AuditedSample =
  | (ReadabilitySample & { readonly status: 'ready'; readonly analysis: ReadabilityReport; readonly sourceLabel: string })
  | (ReadabilitySample & { readonly status: 'unavailable'; readonly message: string });

export interface ReadabilityAuditSummary {
  readonly grade: ReadabilityGrade;
  readonly averageScore: number;
  readonly checkedCount: number;
  readonly unavailableCount: number;
  readonly riskyCount: number;
  readonly worstSample: AuditedSample & { readonly status: 'ready' };
  readonly samples: readonly AuditedSample[];
}

/** A clip's place on the timeline, as the plan reads it. */
export interface TimelineSpan {
  readonly timelineStartFrame: number;
  /** Frames on the timeline (at least 1 is used). */
  readonly length: number;
}

export interface DetectedBoundary {
  readonly frame: number;
  readonly score: number;
}

export interface SamplePlanInput {
  readonly captionClip: TimelineSpan;
  readonly visualClips: readonly TimelineSpan[];
  readonly fps: number;
  readonly maxSamples?: number;
  readonly detectedBoundaries?: readonly DetectedBoundary[];
}

const PRIORITY: Readonly<Record<ReadabilitySampleKind, number>> = {
  start: 100,
  middle: 100,
  end: 100,
  quarter: 55,
  'three-quarter': 55,
  'edit-before': 110,
  'edit-after': 110,
  'shot-before': 120,
  'shot-after': 120,
};

const finite = (value: number, fallback: number) => (Number.isFinite(value) ? value : fallback);

/** The audit's frames of a caption, in frame order. */
export function planReadabilitySamples({ captionClip, visualClips, fps, maxSamples = 9, detectedBoundaries = [] }: SamplePlanInput): readonly ReadabilitySample[] {
  const first = Math.max(0, Math.round(finite(captionClip.timelineStartFrame, 0)));
  const length = Math.max(1, Math.round(finite(captionClip.length, 1)));
  const end = first + length;
  const last = end - 1;
  const middle = Math.round((first + last) / 2);
  const candidates: { readonly kind: ReadabilitySampleKind; readonly frame: number; readonly label: string }[] = [
    { kind: 'start', frame: first, label: '字幕開始' },
    { kind: 'middle', frame: middle, label: '字幕中段' },
    { kind: 'end', frame: last, label: '字幕結束' },
  ];
  if (length >= Math.max(8, Math.round(Math.max(1, finite(fps, 30)) * 2))) {
    candidates.push({ kind: 'quarter', frame: first + Math.round((length - 1) * 0.25), label: '前段 1/4' });
    candidates.push({ kind: 'three-quarter', frame: first + Math.round((length - 1) * 0.75), label: '後段 3/4' });
  }
  const inside = (frame: number) => first < frame && frame < end;
  for (const clip of visualClips) {
    const start = finite(clip.timelineStartFrame, Number.NaN);
    if (!Number.isFinite(start)) continue;
    for (const point of [start, start + Math.max(1, finite(clip.length, 1))]) {
      if (!inside(point)) continue;
      candidates.push({ kind: 'edit-before', frame: point - 1, label: '剪接點前一格' }, { kind: 'edit-after', frame: point, label: '剪接點後一格' });
    }
  }
  for (const boundary of detectedBoundaries) {
    if (!Number.isFinite(boundary.frame) || !inside(boundary.frame)) continue;
    const score = Math.round(finite(boundary.score, 0));
    candidates.push(
      { kind: 'shot-before', frame: boundary.frame - 1, label: `偵測鏡頭前一格 · 變化 ${score} 分` },
      { kind: 'shot-after', frame: boundary.frame, label: `偵測鏡頭後一格 · 變化 ${score} 分` },
    );
  }
  // One candidate per frame: the highest priority, the first one on a tie.
  const byFrame = new Map<number, ReadabilitySample>();
  for (const candidate of candidates) {
    const frame = Math.min(last, Math.max(first, Math.round(candidate.frame)));
    const held = byFrame.get(frame);
    if (held && PRIORITY[held.kind] >= PRIORITY[candidate.kind]) continue;
    byFrame.set(frame, { id: `${candidate.kind}:${frame}`, frame, kind: candidate.kind, label: candidate.label });
  }
  const requiredFrames = new Set([first, middle, last]);
  const required = [...byFrame.values()].filter((sample) => requiredFrames.has(sample.frame));
  const others = [...byFrame.values()].filter((sample) => !requiredFrames.has(sample.frame)).sort((a, b) => PRIORITY[b.kind] - PRIORITY[a.kind] || a.frame - b.frame);
  const room = Math.max(0, Math.max(3, Math.round(finite(maxSamples, 9))) - required.length);
  return [...required, ...others.slice(0, room)].sort((a, b) => a.frame - b.frame);
}

/** The audit's summary over its graded samples; null when none could be graded. */
export function summarizeReadabilityAudit(samples: readonly AuditedSample[]): ReadabilityAuditSummary | null {
  const ready = samples.filter((sample): sample is AuditedSample & { readonly status: 'ready' } => sample.status === 'ready' && sample.analysis !== undefined);
  if (ready.length === 0) return null;
  const worst = ready.reduce((low, sample) =>
    sample.analysis.score < low.analysis.score || (sample.analysis.score === low.analysis.score && sample.frame < low.frame) ? sample : low,
  );
  return {
    grade: worst.analysis.grade,
    averageScore: Math.round(ready.reduce((sum, sample) => sum + sample.analysis.score, 0) / ready.length),
    checkedCount: ready.length,
    unavailableCount: samples.length - ready.length,
    riskyCount: ready.filter((sample) => sample.analysis.grade !== 'good').length,
    worstSample: worst,
    samples: [...samples].sort((a, b) => a.frame - b.frame),
  };
}
