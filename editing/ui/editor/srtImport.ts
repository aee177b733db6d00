// Subtitles imported from an SRT file: the cues become title clips on the first visual track where
// none of them meets a clip (a new video track when there is none), styled as plain captions or in
// the user's default caption style, with a subtitle asset for the file; one undo step, the first
// caption selected, and one status message.
import type { Asset } from '../../../project/ui/model/assets.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { clipEndFrame } from '../../../project/ui/model/clipTiming.ts';
import { canvasSizeForStyleGuide } from '../../../project/ui/model/canvas.ts';
import type { ProjectDocument } from '../../../project/ui/model/document.ts';
import { cleanCues, readSrt, type SrtCue } from '../../../project/ui/model/srt.ts';
import { normalizeTextStyle } from '../../../project/ui/model/text/textStyle.ts';
import { addTrack, sortTracks } from '../../../project/ui/model/tracks.ts';
import { defaultBackgroundBox } from '../../../pages/ui/clipState/index.ts';
import { projectStyleLibraryItems } from '../../../pages/ui/styleLibrary/projectStyleLibrary.ts';
import { srtImportCaptionStyle, srtImportMessage } from '../../../pages/ui/styleLibrary/srtImportCaptionStyle.ts';
import { styleLibraryPrefs } from '../../../pages/ui/styleLibrary/styleLibraryPrefs.ts';
import type { EditorSession } from './editorSession.ts';

export const SRT_NO_CUES = '這個 SRT 沒有可用字幕段落。';
export const SRT_NO_TRACK = '沒有可放文字的空影片軌，請先從 Timeline 選單新增 Video Track。';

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
      backgroundBox: defaultBackgroundBox(),
      align: 'center',
      xPercent: 50,
      yPercent: 82,
      widthPercent: 82,
    }),
  }));
}

/**
 * The track the cues go on: the targeted visual track (else V1, else the first visual one), then
 * every other visual track, the first where no cue meets a clip; else a new video track.
 */
export function captionTrack(
  document: ProjectDocument,
  cues: readonly SrtCue[],
  now: Date,
): { readonly trackId: string; readonly document: ProjectDocument } | { readonly reason: string } {
  const visual = sortTracks(document.tracks).filter((track) => track.type !== 'audio' && track.locked !== true);
  const first = visual.find((track) => track.targeted === true) ?? visual.find((track) => track.id === 'v1') ?? visual[0];
  const order = first ? [first, ...visual.filter((track) => track !== first)] : visual;
  const free = order.find((track) =>
    document.clips.every((clip) => clip.trackId !== track.id || cues.every((cue) => cue.endFrame <= clip.timelineStartFrame || cue.startFrame >= clipEndFrame(clip))),
  );
  if (free) return { trackId: free.id, document };
  const added = addTrack(document, 'video', undefined, now);
  return added.ok ? { trackId: added.track.id, document: added.project } : { reason: SRT_NO_TRACK };
}

/**
 * Imports the SRT text under its file name as captions; answers the status it reports. The default
 * caption style is the style library's, unless the caller names one.
 */
export function importSrtText(
  session: EditorSession,
  text: string,
  name: string,
  path = name,
  defaultCaptionItemId: string | null = styleLibraryPrefs.snapshot().defaultCaptionItemId,
): { readonly ok: boolean; readonly message: string } {
  const { context } = session.timeline;
  const before = session.state.document;
  const fps = before.fps > 0 ? before.fps : 30;
  const cues = cleanCues(readSrt(text, fps));
  if (cues.length === 0) {
    context.refuse(SRT_NO_CUES);
    return { ok: false, message: SRT_NO_CUES };
  }
  const now = context.now();
  const placed = captionTrack(before, cues, new Date(now));
  if ('reason' in placed) {
    context.refuse(placed.reason);
    return { ok: false, message: placed.reason };
  }
  const assetId = `asset_srt_${now}`;
  const asset: Asset = {
    id: assetId,
    type: 'subtitle',
    name,
    path,
    durationFrames: cues[cues.length - 1]!.endFrame,
    fps,
    storage: 'referenced',
    importedAt: new Date(now).toISOString(),
  };
  const canvasSize = canvasSizeForStyleGuide(before.styleGuide);
  const plain = cuesToTitleClips(cues, assetId, (cue) => `srt_${now}_${cue.index}_${cue.startFrame}`, placed.trackId, canvasSize.height);
  const styled = srtImportCaptionStyle(plain, projectStyleLibraryItems(before, []), defaultCaptionItemId, { canvasSize, fps });
  const clips = styled.clips;
  context.history.pushTimelineSnapshot(context.history.makeTimelineSnapshot(), { trim: true });
  context.replaceDocument({
    ...placed.document,
    assets: [...placed.document.assets, asset],
    clips: [...placed.document.clips, ...clips],
    updatedAt: new Date(now).toISOString(),
  });
  context.setSelection(clips[0]!.id, [clips[0]!.id]);
  const message = srtImportMessage(`已導入 ${cues.length} 段字幕到 ${placed.trackId.toUpperCase()}`, styled);
  context.report('success', message);
  return { ok: true, message };
}

/** The SRT file the user picks in the native dialog, or null when the dialog is cancelled. */
export type PickSrtFile = () => Promise<{ readonly name?: unknown; readonly path?: unknown; readonly text?: unknown } | null>;

/** File › 匯入 SRT 字幕…: the native dialog, then the import; a cancelled dialog says nothing. */
export async function importSrtFromDialog(session: EditorSession, pick: PickSrtFile): Promise<void> {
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
    importSrtText(session, typeof file.text === 'string' ? file.text : '', name, path || name);
  } catch (reason) {
    const message = reason instanceof Error ? reason.message : typeof reason === 'string' ? reason : '';
    context.report('error', message.trim() !== '' ? message : 'SRT 導入失敗。');
  }
}

/** A subtitle file the page was handed (the in-page menu's file chooser): read, then imported. */
export async function importSrtFileObject(session: EditorSession, file: { readonly name: string; text(): Promise<string> }): Promise<void> {
  const { context } = session.timeline;
  context.report('loading', `正在導入 SRT：${file.name}`);
  try {
    importSrtText(session, await file.text(), file.name);
  } catch (reason) {
    const message = reason instanceof Error ? reason.message : '';
    context.report('error', message.trim() !== '' ? message : 'SRT 導入失敗。');
  }
}
