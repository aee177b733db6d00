// The workbench's one-click tools that run without an AI: the silence analysis and cut, the shot-change
// markers and the highlight short. Each reports its messages through `say` and changes the project
// only through the agent command bus (one undoable agent edit) or a render job.
import type { Clip } from '../../../../project/ui/model/clip.ts';
import type { ProjectDocument } from '../../../../project/ui/model/document.ts';
import { sequenceEndFrame } from '../../../../project/ui/model/clipTiming.ts';
import type { AudioAnalysis } from '../../../../project/ui/audio/audioLeveling.ts';
import { buildHighlightProject, highlightRangesFromMarkers, totalRangeFrames } from '../../../../project/ui/export/formats/highlights.ts';
import {
  candidatesFromShotResult,
  mergeCandidatesByFrame,
  planShotMarkers,
  type ShotBoundaryAnalysisResult,
  type ShotBoundaryCandidate,
  type ShotReviewSpan,
} from '../../../../preview/ui/shots/model/shotReview.ts';
import { shortcutText } from '../../../../pages/ground/keys/keyTable.ts';
import { wholeTimelinePieces } from '../../shots/shotMarkerRun.ts';
import { findSilenceRanges, formatFramesAsDuration, silenceCutCommand, speechClipsForSilence, type SilencePreset, type SilencePreview } from '../model/silenceCut.ts';

export const QUICK_COMMAND_TIMEOUT_MS = 60000;

export interface QuickActionServices {
  analyzeClipAudio(project: ProjectDocument, clip: Clip): Promise<AudioAnalysis>;
  analyzeShotRange(span: ShotReviewSpan): Promise<ShotBoundaryAnalysisResult>;
  runAgentCommand(command: unknown, timeoutMs: number): Promise<unknown>;
  requestFullRender(project: ProjectDocument, format: 'mp4', options: Readonly<Record<string, unknown>>): Promise<unknown>;
}

const failureText = (error: unknown, fallback: string) => (error instanceof Error && error.message !== '' ? error.message : fallback);

/** Analyses the heard clips one after another; answers the preview, or nothing with the message said. */
export async function analyseSilences(
  project: ProjectDocument,
  selectedIds: readonly string[],
  preset: SilencePreset,
  services: QuickActionServices,
  say: (text: string) => void,
): Promise<SilencePreview | null> {
  const clips = speechClipsForSilence(project, selectedIds);
  if (clips.length === 0) {
    say('找不到有聲音的片段：請先把有人講話的影片或聲音放到 V1／A1，或選取要處理的片段。');
    return null;
  }
  say(`正在聽 ${clips.length} 段聲音找停頓……`);
  try {
    const analysed = [];
    for (const clip of clips) analysed.push({ clip, analysis: await services.analyzeClipAudio(project, clip) });
    const ranges = findSilenceRanges(analysed, project.fps, preset);
    if (ranges.length === 0) {
      say(`沒有找到超過 ${preset.minSilenceSeconds} 秒的停頓。`);
      return null;
    }
    say(shortcutText('確認後才會剪；剪完可以用 ⌘Z 一步復原。'));
    return { ranges, frames: ranges.reduce((sum, [a, b]) => sum + (b - a), 0), clipCount: clips.length, preset: preset.id };
  } catch (error) {
    say(failureText(error, '分析聲音失敗。'));
    return null;
  }
}

/** Cuts the preview's ranges from every track; the command id stays the preview's for retries. */
export async function cutSilences(
  project: ProjectDocument,
  preview: SilencePreview,
  commandId: string,
  services: QuickActionServices,
  say: (text: string) => void,
): Promise<boolean> {
  try {
    await services.runAgentCommand(silenceCutCommand(project, preview, commandId), QUICK_COMMAND_TIMEOUT_MS);
    say(shortcutText(`已剪掉 ${preview.ranges.length} 段停頓，共 ${formatFramesAsDuration(preview.frames, project.fps)}。請播放檢查；不滿意按 ⌘Z 復原。`));
    return true;
  } catch (error) {
    say(failureText(error, '去停頓失敗。'));
    return false;
  }
}

/** Marks the shot changes not yet marked, as one agent edit; answers how many it added. */
export async function markShotChangesByCommand(
  project: ProjectDocument,
  commandId: string,
  services: QuickActionServices,
  say: (text: string) => void,
  current: () => ProjectDocument = () => project,
): Promise<number> {
  if (sequenceEndFrame(project.clips) === 0) {
    say('時間軸上還沒有影片。');
    return 0;
  }
  const pieces = wholeTimelinePieces(project);
  if (pieces.length === 0) {
    say('找不到可以分析的本機影片。');
    return 0;
  }
  try {
    const found: ShotBoundaryCandidate[] = [];
    for (const [index, piece] of pieces.entries()) {
      say(`正在找換鏡頭的地方……（${index + 1}／${pieces.length}）`);
      found.push(...candidatesFromShotResult(piece, await services.analyzeShotRange(piece)));
    }
    const kept = mergeCandidatesByFrame(found).map((candidate) => ({ ...candidate, reviewDecision: 'kept' as const }));
    const plan = planShotMarkers(kept, current().markers);
    if (plan.additions.length === 0) {
      say(kept.length > 0 ? '換鏡頭的地方都已經有標記了。' : '沒有找到換鏡頭的地方（每段影片內畫面都很連續）。');
      return 0;
    }
    const operations = plan.additions.map((addition) => ({ op: 'add_marker', frame: addition.frame, label: '換鏡頭', color: 'yellow', note: addition.note }));
    await services.runAgentCommand({ id: commandId, type: 'apply_operations', prompt: '一鍵：標出換鏡頭', operations }, QUICK_COMMAND_TIMEOUT_MS);
    say(shortcutText(`已在 ${operations.length} 個換鏡頭的地方加上黃色標記；不要的話按 ⌘Z 一次全部拿掉。`));
    return operations.length;
  } catch (error) {
    say(failureText(error, '找換鏡頭失敗。'));
    return 0;
  }
}

/** The highlight ranges of the project's markers and their total length. */
export function highlightSummary(project: ProjectDocument) {
  const ranges = highlightRangesFromMarkers(project.markers);
  return { ranges, frames: totalRangeFrames(ranges) };
}

/** Sends the highlight short (the ranges joined, 9:16) as a full render; answers the job or nothing. */
export async function exportHighlightShort(project: ProjectDocument, services: QuickActionServices, say: (text: string) => void): Promise<unknown> {
  const { ranges, frames } = highlightSummary(project);
  try {
    const job = await services.requestFullRender(buildHighlightProject(project, ranges, '9:16'), 'mp4', {
      quality: 'high',
      codec: 'h264',
      matchPreview: true,
      useGpu: true,
      loudnorm: true,
      fileName: `${project.name.trim() || '影片'}_精華短片`,
    });
    say(`正在輸出精華短片（${ranges.length} 段、${formatFramesAsDuration(frames, project.fps)}、直式 9:16），到「輸出」看進度。`);
    return job;
  } catch (error) {
    say(failureText(error, '精華短片輸出失敗。'));
    return null;
  }
}
