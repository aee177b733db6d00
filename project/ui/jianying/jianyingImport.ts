// File › 匯入剪映專案…: the user picks a JianYing draft file in the shell's file chooser; the page
// reads it through the media endpoint, checks which media files exist, imports those by reference,
// and puts the draft's clips after the project's end as one undo step, saying on the status line
// what came over and what did not. The project is only changed in that last step.
import type { EditorSession } from '../../../editing/ui/editor/editorSession.ts';
import { openFileDialog } from '../../../pages/ground/bridge/desktopDialogs.ts';
import { failureMessage } from '../../../pages/ground/bridge/desktopRuntime.ts';
import { fileUrlForPath } from '../../../pages/ground/bridge/fileUrlForPath.ts';
import { importMediaPaths } from '../../../pages/ground/bridge/commands/projectCommands.ts';
import { mergeImportedAssets } from '../actions/projectActions.ts';
import { createProjectSwitchGuard } from '../actions/projectSwitchGuard.ts';
import type { Asset } from '../model/assets.ts';
import type { ProjectDocument } from '../model/document.ts';
import { convertJianyingPlan, type DraftConversion } from './model/draftConversion.ts';
import { draftFolderOf, readJianyingDraft, type JianyingMedium, type JianyingPlan } from './model/draftReader.ts';

export const DRAFT_DIALOG_TITLE = '選擇剪映專案裡的 draft_content.json（或 draft_info.json）';
export const DRAFT_UNREADABLE = '讀不到這個檔案。';
export const DRAFT_NO_SEGMENTS = '這個剪映專案裡沒有可以匯入的片段。';
export const DRAFT_IMPORT_FAILED = '匯入剪映專案失敗。';

/** What the import reaches outside the page: the file chooser, the media endpoint and the media import. */
export interface DraftImportServices {
  /** The chosen draft file's path, or null when the chooser is cancelled. */
  chooseDraft(): Promise<string | null>;
  /** A GET of a local file through the media endpoint; `probe` asks for its first byte only. */
  readFile(path: string, probe: boolean): Promise<Response>;
  importMediaPaths(args: { readonly project: ProjectDocument; readonly paths: readonly string[]; readonly copyFiles: boolean }): Promise<unknown>;
  now(): Date;
}

export const liveDraftImportServices: DraftImportServices = {
  async chooseDraft() {
    const chosen = await openFileDialog({ title: DRAFT_DIALOG_TITLE, multiple: false, filters: [{ name: '剪映草稿', extensions: ['json'] }] });
    const path = Array.isArray(chosen) ? chosen[0] : chosen;
    return typeof path === 'string' && path !== '' ? path : null;
  },
  readFile: (path, probe) => fetch(fileUrlForPath(path), probe ? { headers: { Range: 'bytes=0-0' } } : {}),
  importMediaPaths,
  now: () => new Date(),
};

/** The import's closing message: the counts, then on a second line what was left out. */
export function draftImportMessage(
  result: Pick<DraftConversion, 'visualCount' | 'audioCount' | 'textCount' | 'missing' | 'warnings'>,
  plan: Pick<JianyingPlan, 'skipped' | 'warnings'>,
): string {
  const notes: string[] = [];
  if (result.missing.length > 0) {
    const more = result.missing.length > 5 ? `…等 ${result.missing.length} 個` : '';
    notes.push(`找不到檔案、沒有匯入：${result.missing.slice(0, 5).join('、')}${more}`);
  }
  for (const [label, count] of Object.entries(plan.skipped)) notes.push(`${label} ${count} 個不能帶過來`);
  // Warnings are whole sentences; inside the note line their full stops give way to the separators.
  for (const warning of [...plan.warnings, ...result.warnings]) notes.push(warning.replace(/。$/, ''));
  const counts = `已匯入剪映專案：${result.visualCount} 個影片／圖片、${result.audioCount} 段聲音、${result.textCount} 個文字。`;
  return notes.length > 0 ? `${counts}\n${notes.join('；')}。` : counts;
}

async function exists(services: DraftImportServices, path: string): Promise<boolean> {
  try {
    const reply = await services.readFile(path, true);
    await reply.body?.cancel().catch(() => undefined);
    return reply.ok;
  } catch {
    return false;
  }
}

async function readDraftText(services: DraftImportServices, path: string): Promise<string> {
  let reply: Response;
  try {
    reply = await services.readFile(path, false);
  } catch {
    throw new Error(DRAFT_UNREADABLE);
  }
  if (!reply.ok) throw new Error(DRAFT_UNREADABLE);
  return new TextDecoder('utf-8').decode(await reply.arrayBuffer());
}

/** The project asset of a medium: the one whose source path (else path) is the medium's path. */
function assetByPath(assets: readonly Asset[]): (medium: JianyingMedium) => Asset | undefined {
  return (medium) => assets.find((asset) => (typeof asset.sourcePath === 'string' && asset.sourcePath !== '' ? asset.sourcePath : asset.path) === medium.path);
}

/** Runs the whole import on the editor session; a cancelled chooser changes nothing and says nothing. */
export async function importJianyingDraft(session: EditorSession, services: DraftImportServices = liveDraftImportServices): Promise<void> {
  const { context } = session.timeline;
  try {
    const path = await services.chooseDraft();
    if (path === null) return;
    context.report('loading', '正在讀剪映專案…');
    const guard = createProjectSwitchGuard(
      () => session.document.getState().replacements,
      () => session.state.document,
    );
    const reading = readJianyingDraft(await readDraftText(services, path), draftFolderOf(path));
    if (!reading.ok) throw new Error(reading.message);
    const { plan } = reading;
    if (plan.segments.length === 0) throw new Error(DRAFT_NO_SEGMENTS);

    const paths = [...new Set(plan.media.map((medium) => medium.path))];
    context.report('loading', `正在分析 ${paths.length} 個素材…`);
    const found = await Promise.all(paths.map((candidate) => exists(services, candidate)));
    const present = paths.filter((_, index) => found[index]);
    const answered = present.length > 0 ? await services.importMediaPaths({ project: session.state.document, paths: present, copyFiles: false }) : undefined;
    guard.assertSession();

    // The project as it is now, with the assets the import added; it becomes the state only below.
    const before = session.state.document;
    const { project: withMedia } = answered === undefined ? { project: before } : mergeImportedAssets(before, answered);
    const result = convertJianyingPlan(withMedia, plan, assetByPath(withMedia.assets), services.now());
    context.history.pushTimelineSnapshot(context.history.makeTimelineSnapshot(), { trim: true });
    context.replaceDocument(result.project);
    context.report(result.missing.length > 0 ? 'error' : 'success', draftImportMessage(result, plan));
  } catch (error) {
    const message = error instanceof Error ? error.message : error === undefined || error === null ? '' : failureMessage(error);
    context.report('error', message.trim() !== '' ? message : DRAFT_IMPORT_FAILED);
  }
}
