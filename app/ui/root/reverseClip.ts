// Reversing a clip from the timeline: the local service writes a reversed copy of the clip's range,
// the copy is imported without copying, and the clip with its linked partners plays it from its start
// — one undo step brings the original back.
import { shortcutText } from '../../../pages/ground/keys/keyTable.ts';
import { textArg } from '../../../pages/ground/actions/args.ts';
import { serviceAction } from '../../../pages/ground/actions/serviceAction.ts';
import { importMediaPaths } from '../../../pages/ground/bridge/commands/projectCommands.ts';
import { reverseMedia } from '../../../pages/ui/render/renderRequests.ts';
import { failureMessage } from '../../../pages/ground/bridge/desktopRuntime.ts';
import { videoAssetHasAudio, type Asset } from '../../../project/ui/model/assets.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import type { ProjectDocument } from '../../../project/ui/model/document.ts';
import { mergeImportedAssets } from '../../../project/ui/actions/projectActions.ts';
import { assetsForDroppedPaths } from '../../../project/ui/drops/timelinePlacement.ts';
import type { ActionRecord } from '../../../editing/ui/actions/types.ts';
import type { EditorSession } from '../../../editing/ui/editor/editorSession.ts';
import { linkedClipIds } from '../../../editing/ui/timeline/ops/queries.ts';

export const REVERSED_MARK = '（倒放）';

/** The label with any trailing reverse marks taken off and one put on. */
export function reversedLabel(label: string): string {
  let base = label;
  while (base.endsWith(REVERSED_MARK)) base = base.slice(0, -REVERSED_MARK.length);
  return `${base}${REVERSED_MARK}`;
}

const text = (value: unknown): string | undefined => (typeof value === 'string' && value !== '' ? value : undefined);

/** An absolute local path of the asset (resolved against the project root), or none. */
export function assetLocalPath(asset: Asset, projectRoot: string | undefined): string | undefined {
  const path = text(asset.path) ?? text(asset.sourcePath);
  if (!path) return undefined;
  if (path.startsWith('/')) return path;
  return projectRoot?.startsWith('/') ? `${projectRoot.replace(/\/+$/, '')}/${path}` : undefined;
}

/** The reversed file's folder: the media folder's "倒放", else "柯維迅裁_倒放" beside the source. */
export function reverseOutputFolder(document: ProjectDocument, sourcePath: string): string {
  const media = text(document.mediaFolderPath);
  if (media?.startsWith('/')) return `${media.replace(/\/+$/, '')}/倒放`;
  return `${sourcePath.slice(0, sourcePath.lastIndexOf('/')) || '/'}/柯維迅裁_倒放`;
}

/** The clips of the link group with the new asset over the old range, relabelled. */
export function reversedClips(clips: readonly Clip[], groupIds: readonly string[], assetId: string): readonly Clip[] {
  const group = new Set(groupIds);
  return clips.map((clip) =>
    group.has(clip.id) ? { ...clip, assetId, sourceInFrame: 0, sourceOutFrame: clip.sourceOutFrame - clip.sourceInFrame, label: reversedLabel(clip.label) } : clip,
  );
}

export interface ReverseServices {
  readonly reverse: (body: Record<string, unknown>) => Promise<string>;
  readonly importPaths: (args: { readonly project: ProjectDocument; readonly paths: readonly string[]; readonly copyFiles: boolean }) => Promise<unknown>;
}

const liveServices: ReverseServices = { reverse: reverseMedia, importPaths: importMediaPaths };

export async function reverseClip(editor: EditorSession, clipId: string, services: ReverseServices = liveServices): Promise<void> {
  const report = editor.timeline.context.report;
  const document = editor.state.document;
  const clip = document.clips.find((candidate) => candidate.id === clipId);
  const asset = clip ? document.assets.find((candidate) => candidate.id === clip.assetId) : undefined;
  if (!clip || !asset || (asset.type !== 'video' && asset.type !== 'audio')) return;
  const groupIds = linkedClipIds(document.clips, clip.id);
  const group = document.clips.filter((candidate) => groupIds.includes(candidate.id));
  if (group.some((other) => other.assetId !== clip.assetId || other.sourceInFrame !== clip.sourceInFrame || other.sourceOutFrame !== clip.sourceOutFrame)) {
    return report('error', '連結的畫面和聲音範圍不一樣，先對齊再倒放。');
  }
  const projectRoot = text(document.projectRootPath);
  const sourcePath = assetLocalPath(asset, projectRoot);
  if (!sourcePath) return report('error', '找不到素材的本機檔案，不能倒放。');
  const outputDirectory = reverseOutputFolder(document, sourcePath);
  const fps = document.fps > 0 ? document.fps : 30;
  const durationSeconds = (clip.sourceOutFrame - clip.sourceInFrame) / fps;
  report('loading', `正在做倒放：${clip.label}（${durationSeconds.toFixed(2)}秒）……`);
  try {
    const outputPath = await services.reverse({
      sourcePath,
      startSeconds: clip.sourceInFrame / fps,
      durationSeconds,
      outputDirectory,
      ...(projectRoot ? { projectRoot } : {}),
      hasVideo: asset.type === 'video',
      hasAudio: asset.type === 'audio' || videoAssetHasAudio(asset),
    });
    const answered = await services.importPaths({ project: editor.state.document, paths: [outputPath], copyFiles: false });
    const { project } = mergeImportedAssets(editor.state.document, answered);
    if (project !== editor.state.document) editor.state.document = project;
    const reversed = assetsForDroppedPaths([outputPath], project.assets)[0];
    if (!reversed) return report('error', '倒放檔做好了，但沒有匯入成功。');
    const folder = outputPath.slice(0, outputPath.lastIndexOf('/'));
    if (!editor.timeline.context.commitTimelineClips(reversedClips(project.clips, groupIds, reversed.id), clip.id, groupIds)) return;
    report('success', shortcutText(`已倒放（檔案存在 ${folder}）；不滿意按 ⌘Z 換回原本的。`));
  } catch (error) {
    const message = failureMessage(error);
    report('error', message.trim() === '' ? '倒放失敗。' : message);
  }
}

const editorAction = serviceAction('editor');

export const reverseClipActions: readonly ActionRecord[] = [
  editorAction({
    id: 'reverse_clip',
    label: '倒放',
    run: (editor, args) => void reverseClip(editor, textArg(args, 'clipId') ?? editor.state.selectedClipId),
  }),
];
