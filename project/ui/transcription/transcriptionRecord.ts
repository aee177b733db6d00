// What a transcription carries from start to import: the settings snapshot taken when the job
// starts (the caption rule set and the transcription settings, copied so later edits leave it
// alone), the record kept with the subtitle asset and sent back to the service, and the summary
// the success message shows. Pure.
import type { SrtCue } from '../model/srt.ts';
import { describeRule as describeCaptionRule, readCaptionRule } from './rules/transcriptRules.ts';

/** One caption rule of a rule set; the rules themselves are applied by the caption tools. */
export interface TranscriptRule {
  readonly id?: string;
  readonly enabled?: boolean;
  readonly [key: string]: unknown;
}

export interface TranscriptRuleSet {
  readonly id: string;
  readonly name: string;
  readonly description?: string;
  readonly builtIn?: boolean;
  readonly rules: readonly TranscriptRule[];
}

export interface TranscriptionSnapshot {
  readonly appVersion: string;
  readonly capturedAt: string;
  readonly ruleSet: TranscriptRuleSet | null;
  readonly settings: Readonly<Record<string, unknown>>;
}

export interface TranscriptionApplicationRecord extends TranscriptionSnapshot {
  readonly jobId: string;
  readonly sourceAssetId: string;
  readonly sourceName: string;
  readonly sourcePath: string;
  readonly fps: number;
  readonly cues: readonly SrtCue[];
  readonly audioReviewMessage: string;
  readonly appliedAt: string;
}

/** Whether a rule set would change anything: it has a rule that is turned on. */
export function hasEnabledRule(ruleSet: TranscriptRuleSet | null | undefined): ruleSet is TranscriptRuleSet {
  return ruleSet !== null && ruleSet !== undefined && ruleSet.rules.some((rule) => rule.enabled === true);
}

export function makeTranscriptionSnapshot(
  ruleSet: TranscriptRuleSet | null,
  settings: Readonly<Record<string, unknown>>,
  appVersion: string,
  now: Date,
): TranscriptionSnapshot {
  return structuredClone({ appVersion, capturedAt: now.toISOString(), ruleSet, settings });
}

export function makeTranscriptionApplicationRecord(
  snapshot: TranscriptionSnapshot,
  jobId: string,
  asset: { readonly id: string; readonly name: string },
  sourcePath: string,
  fps: number,
  cues: readonly SrtCue[],
  audioReviewMessage: string,
  now: Date,
): TranscriptionApplicationRecord {
  return structuredClone({
    ...snapshot,
    jobId,
    sourceAssetId: asset.id,
    sourceName: asset.name,
    sourcePath,
    fps,
    cues,
    audioReviewMessage,
    appliedAt: now.toISOString(),
  });
}

const onOff = (value: unknown): string => (value === true ? '開啟' : '關閉');
const text = (value: unknown): string => (typeof value === 'string' ? value : value === undefined || value === null ? '' : String(value));

/** A rule's explanation lines. */
export type DescribeRule = (rule: TranscriptRule) => readonly string[];

// The caption rules' own explanation lines; a rule of another kind shows its name or id.
const namedRule: DescribeRule = (rule) => {
  const known = readCaptionRule(rule);
  return known ? describeCaptionRule(known) : [text(rule.label ?? rule.name ?? rule.type ?? rule.id)];
};

/** The lines of what a snapshot (or record) fixed, empty lines left out. */
export function describeTranscriptionSnapshot(snapshot: TranscriptionSnapshot, describeRule: DescribeRule = namedRule): string {
  const { ruleSet, settings } = snapshot;
  const lines = [
    `指令集：${ruleSet?.name ?? ''}`,
    ruleSet?.description ?? '',
    ...(ruleSet?.rules ?? []).map((rule) => `${onOff(rule.enabled)}：${describeRule(rule).join(' ')}`),
    `辨識：${text(settings.providerId)}／${text(settings.model)}；語言：${text(settings.language)}；簡轉繁：${onOff(settings.convertSimplifiedToTraditional)}`,
    `固定設定時間：${snapshot.capturedAt}；App ${snapshot.appVersion}`,
  ];
  return lines.filter((line) => line.trim() !== '').join('\n');
}
