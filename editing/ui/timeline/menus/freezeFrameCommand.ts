// The freeze-frame command: the core extracts the picture under the playhead (or a clicked frame) of
// a video clip into the project's media folder, the still is imported by reference and inserted for
// two seconds. The project may change while the core works; the result is then not applied.
import { isRecord } from '../../../../project/ui/model/records.ts';
import { mergeImportedAssets } from '../../../../project/ui/actions/projectActions.ts';
import { createProjectSwitchGuard, ProjectChangedError } from '../../../../project/ui/actions/projectSwitchGuard.ts';
import type { ProjectDocument } from '../../../../project/ui/model/document.ts';
import type { EditorSession } from '../../editor/editorSession.ts';
import { editReasonMessage } from '../ops/index.ts';
import { FREEZE_SECONDS, freezeSourceSeconds, freezeTargetAt, insertFreezeClip } from './model/freezeFrame.ts';

/** The core's commands the freeze frame calls: the bridge in the page, fakes in tests. */
export interface FreezeFrameCommands {
  extractFreezeFrame(args: { readonly sourcePath: string; readonly projectRootPath: string; readonly assetId: string; readonly sourceSeconds: number }): Promise<unknown>;
  importMediaPaths(args: { readonly project: ProjectDocument; readonly paths: readonly string[]; readonly copyFiles: boolean }): Promise<unknown>;
}

export interface FreezeFrameAnswer {
  readonly clipId: string;
  readonly assetId: string;
  readonly frame: number;
}

export const FREEZE_NO_CLIP = '播放頭位置沒有影片片段，無法建立靜止畫格。';
export const FREEZE_NO_FILE = '找不到這段影片的原始檔，或專案還沒存檔，無法建立靜止畫格。';

function text(value: unknown): string {
  return typeof value === 'string' ? value.trim() : '';
}

/** A local file of the asset: its source path or path, when it is a file path and not a web address. */
function localFilePath(asset: { readonly sourcePath?: unknown; readonly path?: unknown }): string {
  const path = text(asset.sourcePath) || text(asset.path);
  return path.startsWith('/') ? path : '';
}

class FreezeRefusal extends Error {}

export function createFreezeFrameCommand(session: EditorSession, commands: FreezeFrameCommands) {
  const { timeline } = session;
  const { context } = timeline;
  const editor = session.state;

  return async function handleInsertFreezeFrame(
    clipId?: string,
    frame?: number,
    options: { readonly throwOnError?: boolean } = {},
  ): Promise<FreezeFrameAnswer | undefined> {
    const started = editor.document;
    // The editor holds no session token of its own: another project id counts as a switch.
    const switchGuard = createProjectSwitchGuard(
      () => undefined,
      () => editor.document,
    );
    const guard = () => switchGuard.assertSnapshot();
    try {
      const at = Math.max(0, Math.round(typeof frame === 'number' && Number.isFinite(frame) ? frame : editor.playheadFrame));
      const named = clipId === undefined ? undefined : started.clips.find((clip) => clip.id === clipId);
      const target = clipId === undefined ? freezeTargetAt(started, at, editor.selectedClipIds) : named;
      const end = target ? target.timelineStartFrame + Math.max(1, Math.round((target.sourceOutFrame - target.sourceInFrame) / (target.speed ?? 1))) : 0;
      if (!target || !target.trackId.startsWith('v') || at < target.timelineStartFrame || at >= end) throw new FreezeRefusal(FREEZE_NO_CLIP);
      const asset = started.assets.find((entry) => entry.id === target.assetId);
      const sourcePath = asset?.type === 'video' ? localFilePath(asset) : '';
      const projectRootPath = text((started as { projectRootPath?: unknown }).projectRootPath);
      if (!asset || sourcePath === '' || projectRootPath === '') throw new FreezeRefusal(FREEZE_NO_FILE);

      context.report('loading', '正在取出畫格…');
      const fps = started.fps > 0 ? started.fps : 30;
      const extracted = await commands.extractFreezeFrame({ sourcePath, projectRootPath, assetId: asset.id, sourceSeconds: freezeSourceSeconds(target, at, fps) });
      guard();
      const outputPath = isRecord(extracted) ? text(extracted.outputPath) : '';
      const fileName = isRecord(extracted) ? text(extracted.fileName) : '';
      const imported = await commands.importMediaPaths({ project: editor.document, paths: [outputPath], copyFiles: false });
      guard();

      const { project: withStill, added } = mergeImportedAssets(editor.document, imported);
      const addedIds = new Set(added.map((entry) => entry.id));
      const still =
        withStill.assets.find((entry) => addedIds.has(entry.id) && entry.type === 'image') ??
        withStill.assets.find((entry) => entry.type === 'image' && fileName !== '' && (text(entry.path).endsWith(fileName) || text(entry.sourcePath).endsWith(fileName)));
      if (!still) throw new FreezeRefusal('畫格圖片匯入失敗。');

      const freezeClipId = `clip_freeze_${context.now()}`;
      const result = insertFreezeClip(editor.document, {
        targetClip: target,
        frame: at,
        freezeAsset: still,
        freezeClipId,
        durationFrames: Math.round(FREEZE_SECONDS * fps),
      });
      if (!result.changed) throw new FreezeRefusal(`無法插入靜止畫格：${editReasonMessage(result.reason, editor.document.clips) || '未知原因'}`);
      const assets = editor.document.assets.some((entry) => entry.id === still.id) ? editor.document.assets : [...editor.document.assets, still];
      if (!timeline.commitTimelineClips(result.clips, freezeClipId, [freezeClipId], { assets }))
        throw new FreezeRefusal(editor.statusMessage || '無法插入靜止畫格：未知原因');
      context.report('success', '已插入 2 秒靜止畫格，後面的內容往後推；可拖曳邊緣調整長度。');
      return { clipId: freezeClipId, assetId: still.id, frame: at };
    } catch (error) {
      if (options.throwOnError) throw error;
      const detail = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
      context.refuse(error instanceof FreezeRefusal || error instanceof ProjectChangedError ? detail : `建立靜止畫格失敗：${detail || '未知原因'}`);
      return undefined;
    }
  };
}

export type InsertFreezeFrame = ReturnType<typeof createFreezeFrameCommand>;
