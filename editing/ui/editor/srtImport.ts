// Subtitles imported from an SRT file or a transcript: the cues (converted to Traditional Chinese
// when the transcription settings ask and a converter is given, moved from the source's time to
// where its clip sits when anchored to an asset, passed through the caption rule set when it has a
// rule turned on) become title clips on the first visual track where none of them meets a clip (or,
// for a transcript to compare, a track of their own), styled as plain captions or in the user's
// default caption style, with word timings from aligned tokens, and with a subtitle asset for the
// file that keeps the transcription record; one undo step, the first caption selected, and one
// status message.
import type { Asset } from '../../../project/ui/model/assets.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { clipEndFrame } from '../../../project/ui/model/clipTiming.ts';
import { canvasSizeForStyleGuide } from '../../../project/ui/model/canvas.ts';
import type { ProjectDocument } from '../../../project/ui/model/document.ts';
import { cleanCues, readSrt, type SrtCue } from '../../../project/ui/model/srt.ts';
import { defaultTextBackground } from '../../../project/ui/model/text/defaultTextBackground.ts';
import { normalizeTextStyle } from '../../../project/ui/model/text/textStyle.ts';
import { addTrack, sortTracks } from '../../../project/ui/model/tracks.ts';
import {
  hasEnabledRule,
  makeTranscriptionApplicationRecord,
  type TranscriptionApplicationRecord,
  type TranscriptionSnapshot,
  type TranscriptRuleSet,
} from '../../../project/ui/transcription/transcriptionRecord.ts';
import { projectStyleLibraryItems } from '../../../pages/ui/styleLibrary/projectStyleLibrary.ts';
import { srtImportCaptionStyle, srtImportMessage } from '../../../pages/ui/styleLibrary/srtImportCaptionStyle.ts';
import { styleLibraryPrefs } from '../../../pages/ui/styleLibrary/styleLibraryPrefs.ts';
import { anchorClipForAsset, applyTranscriptTimings, placeSourceSegmentsOnTimeline, type AlignedToken } from '../../../preview/ui/captions/model/captionTiming.ts';
import type { EditorSession } from './editorSession.ts';

export const SRT_NO_CUES = '這個 SRT 沒有可用字幕段落。';
export const SRT_NO_TRACK = '沒有可放文字的空影片軌，請先從 Timeline 選單新增 Video Track。';
export const SRT_NO_COMPARE_TRACK = '沒有可新增的聽打比較字幕軌，請先從 Timeline 選單新增 Video Track 或整理舊字幕軌。';

/** Title clips of the cues on a track, one a cue, in the plain caption style for the canvas height. */
export function cuesToTitleClips(
  cues: readonly SrtCue[],
  assetId: string,
  makeId: (cue: SrtCue, position: number) => string,
  trackId = 'v1',
  canvasHeight = 1080,
): readonly Clip[] {
  return cues.map((cue, position) => ({
    id: makeId(cue, position),
    assetId,
    trackId,
    timelineStartFrame: cue.startFrame,
    sourceInFrame: 0,
    sourceOutFrame: Math.max(1, cue.endFrame - cue.startFrame),
    label: cue.text,
    text: cue.text,
    source: 'user',
    textStyle: normalizeTextStyle({
      fontFamily: 'Inter, system-ui, sans-serif',
      fontSize: Math.max(8, Math.round((64 * canvasHeight) / 1080)),
      fontWeight: '800',
      color: '#ffffff',
      ...defaultTextBackground(),
      align: 'center',
      xPercent: 50,
      yPercent: 82,
      widthPercent: 82,
    }),
  }));
}

/**
 * The track the cues go on: the targeted visual track (else V1, else the first visual one), then
 * every other visual track, the first where no cue meets a clip; else a new video track. With
 * `forceNewTrack` (a transcript to compare with what is there): the lowest-numbered empty visual
 * track other than V1, else a new video track.
 */
export function captionTrack(
  document: ProjectDocument,
  cues: readonly SrtCue[],
  now: Date,
  options: { readonly forceNewTrack?: boolean } = {},
): { readonly trackId: string; readonly document: ProjectDocument } | { readonly reason: string } {
  const visual = sortTracks(document.tracks).filter((track) => track.type !== 'audio' && track.locked !== true);
  if (options.forceNewTrack) {
    const trackNumber = (id: string) => Number(id.replace(/^\D+/u, '')) || 0;
    const empty = visual
      .filter((track) => track.id !== 'v1' && !document.clips.some((clip) => clip.trackId === track.id))
      .sort((a, b) => trackNumber(a.id) - trackNumber(b.id))[0];
    if (empty) return { trackId: empty.id, document };
    const added = addTrack(document, 'video', undefined, now);
    return added.ok ? { trackId: added.track.id, document: added.project } : { reason: SRT_NO_COMPARE_TRACK };
  }
  const first = visual.find((track) => track.targeted === true) ?? visual.find((track) => track.id === 'v1') ?? visual[0];
  const order = first ? [first, ...visual.filter((track) => track !== first)] : visual;
  const free = order.find((track) =>
    document.clips.every((clip) => clip.trackId !== track.id || cues.every((cue) => cue.endFrame <= clip.timelineStartFrame || cue.startFrame >= clipEndFrame(clip))),
  );
  if (free) return { trackId: free.id, document };
  const added = addTrack(document, 'video', undefined, now);
  return added.ok ? { trackId: added.track.id, document: added.project } : { reason: SRT_NO_TRACK };
}

/** What a transcript brings to its import: the job, its source asset and the settings it ran with. */
export interface SrtTranscriptionOptions {
  readonly snapshot: TranscriptionSnapshot;
  readonly jobId: string;
  readonly asset: Asset;
  readonly sourcePath: string;
  readonly audioReviewMessage?: string;
}

export interface SrtImportOptions {
  /** The file's path (the name when not given). */
  readonly path?: string;
  /** Put the captions on an empty track of their own (a transcript to compare with what is there). */
  readonly forceNewTrack?: boolean;
  /** The cues are timed in this asset's own frames: they move to where its earliest clip sits. */
  readonly anchorAssetId?: string;
  /** Word timings of a transcript, in the source's seconds. */
  readonly alignedTokens?: readonly AlignedToken[];
  readonly ruleSet?: TranscriptRuleSet | null;
  readonly transcription?: SrtTranscriptionOptions;
  /** The default caption style's library entry (the style library's when not given). */
  readonly defaultCaptionItemId?: string | null;
  /** Simplified to Traditional Chinese, used when the transcription settings ask for it. */
  readonly toTraditionalChinese?: (text: string) => string;
  /** The caption rules: the cues after a rule set's enabled rules (the cues as they are without it). */
  readonly applyTranscriptRules?: (cues: readonly SrtCue[], ruleSet: TranscriptRuleSet, fps: number) => readonly SrtCue[];
  /** Said after the import's message (a conversion that could not run, say). */
  readonly notice?: string;
}

/** Simplified to Traditional Chinese of several texts at once, in order; rejects, converting none, when it cannot run. */
export type ConvertToTraditional = (texts: readonly string[]) => Promise<readonly string[]>;

export const SRT_KEPT_ORIGINAL = '簡轉繁沒有完成（輸出服務沒有回應），字幕保留原文。';

export type SrtImportResult =
  | {
      readonly ok: true;
      readonly message: string;
      readonly record?: TranscriptionApplicationRecord;
      readonly cueCount: number;
      readonly subtitleAssetId: string;
      readonly firstClipId: string;
      readonly trackId: string;
    }
  | { readonly ok: false; readonly message: string };

/** Whether the transcription settings (the snapshot's, else the project's) ask for Traditional Chinese. */
export function wantsTraditionalChinese(document: ProjectDocument, options: Pick<SrtImportOptions, 'transcription'>): boolean {
  const settings = options.transcription?.snapshot.settings ?? document.softwareSettings.transcription;
  return settings.convertSimplifiedToTraditional === true;
}

/** The converter when the transcription settings ask for one. */
function traditionalConverter(document: ProjectDocument, options: SrtImportOptions): ((text: string) => string) | undefined {
  return wantsTraditionalChinese(document, options) ? options.toTraditionalChinese : undefined;
}

/**
 * The import options for the texts an import will convert (the SRT text, the tokens' words), when
 * the settings ask for it: all of them converted ahead in one go, or, when that fails, none of them
 * and a notice that the captions keep their original text.
 */
export async function traditionalChineseFor(
  document: ProjectDocument,
  options: Pick<SrtImportOptions, 'transcription'>,
  texts: readonly string[],
  convert: ConvertToTraditional | undefined,
): Promise<Pick<SrtImportOptions, 'toTraditionalChinese' | 'notice'>> {
  if (!convert || !wantsTraditionalChinese(document, options)) return {};
  const unique = [...new Set(texts)];
  try {
    const converted = await convert(unique);
    if (converted.length !== unique.length) return { notice: SRT_KEPT_ORIGINAL };
    const table = new Map(unique.map((text, i) => [text, converted[i]!]));
    return { toTraditionalChinese: (text) => table.get(text) ?? text };
  } catch {
    return { notice: SRT_KEPT_ORIGINAL };
  }
}

/**
 * Imports the SRT text under its file name as captions; answers what it made, or the refusal it
 * reported. Nothing changes on a refusal.
 */
export function importSrtText(session: EditorSession, text: string, name: string, options: SrtImportOptions = {}): SrtImportResult {
  const { context } = session.timeline;
  const refuse = (message: string): SrtImportResult => {
    context.refuse(message);
    return { ok: false, message };
  };
  const before = session.state.document;
  const fps = before.fps > 0 ? before.fps : 30;
  const convert = traditionalConverter(before, options);
  const read = cleanCues(readSrt(convert ? convert(text) : text, fps));
  const anchorClip = options.anchorAssetId === undefined ? undefined : anchorClipForAsset(before.clips, options.anchorAssetId);
  const anchored = anchorClip
    ? placeSourceSegmentsOnTimeline(
        read.map((cue) => ({ ...cue })),
        anchorClip,
      )
    : read;
  // The rules run (and the message names their set) only for a set with a rule turned on.
  const ruleSet = hasEnabledRule(options.ruleSet) && options.applyTranscriptRules ? options.ruleSet : undefined;
  const cues = ruleSet && options.applyTranscriptRules ? options.applyTranscriptRules(anchored, ruleSet, fps) : anchored;
  if (cues.length === 0) return refuse(SRT_NO_CUES);
  const now = context.now();
  const transcription = options.transcription;
  const record = transcription
    ? makeTranscriptionApplicationRecord(
        transcription.snapshot,
        transcription.jobId,
        transcription.asset,
        transcription.sourcePath,
        fps,
        cues,
        transcription.audioReviewMessage ?? '',
        new Date(now),
      )
    : undefined;
  const placed = captionTrack(before, cues, new Date(now), { forceNewTrack: options.forceNewTrack });
  if ('reason' in placed) return refuse(placed.reason);
  const assetId = `asset_srt_${now}`;
  const asset: Asset = {
    id: assetId,
    type: 'subtitle',
    name,
    path: options.path ?? name,
    durationFrames: cues.reduce((end, cue) => Math.max(end, cue.endFrame), 0),
    fps,
    storage: 'referenced',
    importedAt: new Date(now).toISOString(),
    ...(record ? { transcriptionRecord: record } : {}),
  };
  const canvasSize = canvasSizeForStyleGuide(before.styleGuide);
  const plain = cuesToTitleClips(cues, assetId, (cue) => `srt_${now}_${cue.index}_${cue.startFrame}`, placed.trackId, canvasSize.height);
  const defaultCaptionItemId = options.defaultCaptionItemId === undefined ? styleLibraryPrefs.snapshot().defaultCaptionItemId : options.defaultCaptionItemId;
  const styled = srtImportCaptionStyle(plain, projectStyleLibraryItems(before, []), defaultCaptionItemId, { canvasSize, fps });
  const clips =
    options.alignedTokens && options.alignedTokens.length > 0 ? applyTranscriptTimings(styled.clips, options.alignedTokens, fps, anchorClip, convert) : styled.clips;
  context.history.pushTimelineSnapshot(context.history.makeTimelineSnapshot(), { trim: true });
  context.replaceDocument({
    ...placed.document,
    assets: [...placed.document.assets, asset],
    clips: [...placed.document.clips, ...clips],
    updatedAt: new Date(now).toISOString(),
  });
  context.setSelection(clips[0]!.id, [clips[0]!.id]);
  const rules = ruleSet ? `（用指令集「${ruleSet.name}」整理，原本 ${anchored.length} 段）` : '';
  const message = `${srtImportMessage(`已導入 ${cues.length} 段字幕到 ${placed.trackId.toUpperCase()}${rules}`, styled)}${options.notice ?? ''}`;
  context.report('success', message);
  return { ok: true, message, record, cueCount: cues.length, subtitleAssetId: assetId, firstClipId: clips[0]!.id, trackId: placed.trackId };
}

/** The SRT file the user picks in the native dialog, or null when the dialog is cancelled. */
export type PickSrtFile = () => Promise<{ readonly name?: unknown; readonly path?: unknown; readonly text?: unknown } | null>;

/** What a file import uses beyond the file: Simplified to Traditional Chinese when the settings ask. */
export interface SrtFileImportServices {
  readonly convertToTraditional?: ConvertToTraditional;
}

/** A file's SRT text imported, converted first when the settings ask for it. */
async function importSrtFileText(session: EditorSession, text: string, name: string, path: string, services: SrtFileImportServices): Promise<void> {
  const conversion = await traditionalChineseFor(session.state.document, {}, [text], services.convertToTraditional);
  importSrtText(session, text, name, { path, ...conversion });
}

/** File › 匯入 SRT 字幕…: the native dialog, then the import; a cancelled dialog says nothing. */
export async function importSrtFromDialog(session: EditorSession, pick: PickSrtFile, services: SrtFileImportServices = {}): Promise<void> {
  const { context } = session.timeline;
  context.report('loading', '正在選擇 SRT 字幕…');
  try {
    const file = await pick();
    if (!file) {
      context.report('idle', '');
      return;
    }
    const path = typeof file.path === 'string' ? file.path : '';
    const name = typeof file.name === 'string' && file.name !== '' ? file.name : path.slice(path.lastIndexOf('/') + 1) || 'subtitle.srt';
    await importSrtFileText(session, typeof file.text === 'string' ? file.text : '', name, path || name, services);
  } catch (reason) {
    const message = reason instanceof Error ? reason.message : typeof reason === 'string' ? reason : '';
    context.report('error', message.trim() !== '' ? message : 'SRT 導入失敗。');
  }
}

/** A subtitle file the page was handed (the in-page menu's file chooser): read, then imported. */
export async function importSrtFileObject(
  session: EditorSession,
  file: { readonly name: string; text(): Promise<string> },
  services: SrtFileImportServices = {},
): Promise<void> {
  const { context } = session.timeline;
  context.report('loading', `正在導入 SRT：${file.name}`);
  try {
    await importSrtFileText(session, await file.text(), file.name, file.name, services);
  } catch (reason) {
    const message = reason instanceof Error ? reason.message : '';
    context.report('error', message.trim() !== '' ? message : 'SRT 導入失敗。');
  }
}
