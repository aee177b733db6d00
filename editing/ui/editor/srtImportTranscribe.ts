// Transcription into the project: the local service transcribes an audio or video asset, and its
// SRT is imported like a file, as a transcript to compare on a track of its own, anchored to the
// asset's clip, with its word timings, its rule set and the record of the settings it ran with.
// While the job runs, the project and the source asset are checked before and after every poll: a
// switched project or a removed or changed source stops the job's import (its result stays with
// the service).
import { APP_VERSION } from '../../../pages/ground/app/appVersion.ts';
import type { Asset } from '../../../project/ui/model/assets.ts';
import type { ProjectDocument } from '../../../project/ui/model/document.ts';
import { assetFilePath } from '../../../project/ui/model/mediaPaths.ts';
import type { SrtCue } from '../../../project/ui/model/srt.ts';
import { createProjectSwitchGuard, guardHolds, ProjectChangedError } from '../../../project/ui/actions/projectSwitchGuard.ts';
import type { TranscriptionClient, TranscriptionJob } from '../../../project/ui/transcription/transcriptionClient.ts';
import {
  describeTranscriptionSnapshot,
  makeTranscriptionSnapshot,
  type TranscriptionSnapshot,
  type TranscriptRuleSet,
} from '../../../project/ui/transcription/transcriptionRecord.ts';
import type { TranscriptionStatusStore } from '../../../project/ui/transcription/transcriptionStatus.ts';
import { timelineMenuServices } from '../timeline/menus/menuServices.ts';
import type { EditorSession } from './editorSession.ts';
import { importSrtText, traditionalChineseFor, type ConvertToTraditional, type SrtImportResult } from './srtImport.ts';

export const TRANSCRIPTION_NO_FILE = '聽打來源缺少檔案路徑。';
export const TRANSCRIPTION_SOURCE_CHANGED = '聽打來源素材已刪除或更換，字幕未自動匯入；可從聽打工作取回結果。';
export const TRANSCRIPTION_NO_SRT = '聽打沒有產生 SRT。';
export const TRANSCRIPTION_RECORD_WARNING = ' 套用紀錄未寫入輸出資料夾，請儲存專案保留紀錄。';
export const TRANSCRIPTION_NEEDS_MEDIA = '請先選取 video 或 audio 素材。';
export const TRANSCRIPTION_FAILED = '聽打失敗。';

/** How long a running job waits between polls. */
export const TRANSCRIPTION_POLL_MS = 1000;

/** What transcription uses: the service's client and the caption tools (identity steps without them). */
export interface TranscriptionServices {
  readonly client: TranscriptionClient;
  /** The rule set chosen in the transcript-rules settings (none: the cues stay as they are). */
  readonly activeTranscriptRuleSet?: () => TranscriptRuleSet | null | Promise<TranscriptRuleSet | null>;
  readonly applyTranscriptRules?: (cues: readonly SrtCue[], ruleSet: TranscriptRuleSet, fps: number) => readonly SrtCue[];
  readonly toTraditionalChinese?: (text: string) => string;
  /** Simplified to Traditional Chinese of the SRT and the tokens' words at once (before the import, when the settings ask). */
  readonly convertToTraditional?: ConvertToTraditional;
  /** A value renewed whenever a whole project is installed (another project id also counts as a switch). */
  readonly projectSession?: () => unknown;
  readonly wait?: (ms: number) => Promise<void>;
}

export interface TranscriptionOutcome {
  readonly job: TranscriptionJob;
  readonly importResult: Extract<SrtImportResult, { ok: true }>;
  readonly snapshot: TranscriptionSnapshot;
  readonly recordWarning: string;
  /** Why the captions kept their original text, when a conversion they asked for could not run. */
  readonly notice?: string;
}

const SUCCEEDED = new Set(['succeeded', 'completed', 'done']);
const waitFor = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** Transcribes the asset and imports its SRT; `progress` sees every state of the job. */
export async function transcribeAssetIntoProject(
  session: EditorSession,
  asset: Asset,
  progress: ((job: TranscriptionJob) => void) | undefined,
  services: TranscriptionServices,
): Promise<TranscriptionOutcome> {
  const document = (): ProjectDocument => session.state.document;
  const guard = createProjectSwitchGuard(services.projectSession ?? (() => undefined), document);
  const started = document();
  const sourcePath = assetFilePath(asset, started.projectRootPath);
  if (sourcePath === undefined) throw new Error(TRANSCRIPTION_NO_FILE);
  const ruleSet = (await services.activeTranscriptRuleSet?.()) ?? null;
  const snapshot = makeTranscriptionSnapshot(ruleSet, started.softwareSettings.transcription, APP_VERSION, new Date(session.timeline.context.now()));
  guard.assertSession();
  let job = await services.client.startTranscription(started, asset.id, snapshot.settings, snapshot);
  // The project is the one the job started in and still has this source, unchanged.
  const check = () => {
    const current = document();
    const source = current.assets.find((entry) => entry.id === asset.id);
    const holds =
      guardHolds(() => guard.assertSession()) && source !== undefined && source.type === asset.type && assetFilePath(source, current.projectRootPath) === sourcePath;
    if (!holds) {
      throw new ProjectChangedError(TRANSCRIPTION_SOURCE_CHANGED, {
        projectId: started.id,
        transcriptionJob: { id: job.id, assetId: asset.id, status: job.status, outputPath: job.outputPath },
      });
    }
  };
  const wait = services.wait ?? waitFor;
  while (job.status === 'queued' || job.status === 'running') {
    await wait(TRANSCRIPTION_POLL_MS);
    check();
    job = await services.client.fetchTranscriptionJob(job.id);
    check();
    progress?.(job);
  }
  if (!SUCCEEDED.has(job.status) || !job.srtText) throw new Error(job.error ?? TRANSCRIPTION_NO_SRT);
  check();
  const transcription = { snapshot, jobId: job.id, asset, sourcePath, audioReviewMessage: job.audioReviewMessage };
  const conversion = services.convertToTraditional
    ? await traditionalChineseFor(document(), { transcription }, [job.srtText, ...(job.alignedTokens ?? []).map((token) => token.text)], services.convertToTraditional)
    : { toTraditionalChinese: services.toTraditionalChinese };
  check();
  const importResult = importSrtText(session, job.srtText, `${asset.name}.srt`, {
    forceNewTrack: true,
    anchorAssetId: asset.id,
    alignedTokens: job.alignedTokens,
    ruleSet: snapshot.ruleSet,
    transcription,
    ...conversion,
    applyTranscriptRules: services.applyTranscriptRules,
  });
  if (!importResult.ok) throw new Error(importResult.message);
  let recordWarning = '';
  if (importResult.record) {
    try {
      await services.client.postTranscriptionApplication(importResult.record);
    } catch {
      recordWarning = TRANSCRIPTION_RECORD_WARNING;
    }
  }
  return { job, importResult, snapshot, recordWarning, ...('notice' in conversion && conversion.notice ? { notice: conversion.notice } : {}) };
}

/** The first given of the media bin's, the source monitor's and the selected clip's asset, else the first audio or video asset. */
export function pickTranscriptionSource(
  project: ProjectDocument,
  binAsset: Asset | undefined,
  sourceMonitorAsset: Asset | undefined,
  selectedClipAsset: Asset | undefined,
): Asset | undefined {
  return binAsset ?? sourceMonitorAsset ?? selectedClipAsset ?? project.assets.find((asset) => asset.type === 'audio' || asset.type === 'video');
}

/** The file name of a path replaced by another. */
const besideFile = (path: string, name: string): string => `${path.slice(0, path.lastIndexOf('/') + 1)}${name}`;

/** The success message: what was applied, where the SRT and its record are, and the snapshot's summary. */
export function transcriptionSuccessMessage(asset: Asset, outcome: TranscriptionOutcome): string {
  const { job, snapshot } = outcome;
  const srt = job.outputPath ?? asset.name;
  const record = job.outputPath ? besideFile(job.outputPath, 'application.json') : '專案字幕素材紀錄';
  const head = `聽打完成，已新增字幕。套用「${snapshot.ruleSet?.name ?? ''}」。${job.audioReviewMessage ?? ''}${outcome.recordWarning}${outcome.notice ?? ''} SRT：${srt}`;
  return `${head}\n${describeTranscriptionSnapshot(snapshot)}\n套用紀錄：${record}`;
}

/** A job's progress as a whole percent (the service may answer 0..1 or 0..100; a finished job without one is done). */
function percentOf(job: TranscriptionJob): number {
  const progress = job.progress ?? (SUCCEEDED.has(job.status) ? 1 : 0);
  return Math.round(progress <= 1 ? progress * 100 : progress);
}

/**
 * 聽打選取的素材: transcribes the chosen asset into the project, reporting on the transcription
 * status (progress while it runs, the outcome after).
 */
export async function transcribeSelectedAsset(
  session: EditorSession,
  services: TranscriptionServices & { readonly status: TranscriptionStatusStore; readonly selectedAssetId?: () => string | null },
): Promise<void> {
  const project = session.state.document;
  const byId = (id: string | null | undefined) => (id ? project.assets.find((asset) => asset.id === id) : undefined);
  const selectedClip = project.clips.find((clip) => clip.id === session.state.selectedClipId);
  const asset = pickTranscriptionSource(
    project,
    byId(services.selectedAssetId?.()),
    byId(timelineMenuServices(session).source.state.sourceAssetId),
    byId(selectedClip?.assetId),
  );
  if (!asset || (asset.type !== 'audio' && asset.type !== 'video')) {
    services.status.set('error', TRANSCRIPTION_NEEDS_MEDIA);
    return;
  }
  services.status.set('loading', `正在聽打：${asset.name}`);
  try {
    const outcome = await transcribeAssetIntoProject(session, asset, (job) => services.status.set('loading', `正在聽打：${asset.name}（${percentOf(job)}%）`), services);
    const { firstClipId, trackId } = outcome.importResult;
    services.status.set('success', transcriptionSuccessMessage(asset, outcome), { firstClipId, trackId });
  } catch (failure) {
    const message = failure instanceof Error ? failure.message : '';
    services.status.set('error', message.trim() !== '' ? message : TRANSCRIPTION_FAILED);
  }
}
