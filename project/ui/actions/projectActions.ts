// The project's life-cycle actions of the editor page: new, open (dialog, recent list, file
// manager, recovery version), save, save as and media import. They reach the core through the
// command wrappers handed in, and report through the root's one status and message line.
import { failureMessage } from '../../../pages/ground/bridge/desktopRuntime';
import { announceProjectSaved } from '../../../pages/ground/app/projectSaved';
import { createNewProject, UNTITLED_PROJECT_NAME, type ProjectDocument } from '../model/document';
import { isFiniteNumber, isRecord, nonBlankText } from '../model/records';
import { assetsForDroppedPaths, placeDroppedAssets, type DropEditMode, type DropTarget, type PlaceClip } from '../drops/timelinePlacement';
import { legacyProjectMovedMessage, projectSavedMessage, saveProject } from './saveChoice';
import { confirmSavePrompt, type SavePromptRequest } from './savePrompt';
import { createProjectSwitchGuard, guardHolds, type ProjectSwitchGuard } from './projectSwitchGuard';

export type ImportStatus = 'idle' | 'loading' | 'success' | 'error';

/** The core's commands the actions call; the page's wrappers in the editor, fakes in tests. */
export interface ProjectCommands {
  openProjectFile(): Promise<unknown>;
  loadProjectFilePath(path: string): Promise<unknown>;
  saveProjectFile(project: ProjectDocument): Promise<unknown>;
  saveProjectFileAs(project: ProjectDocument): Promise<unknown>;
  recordRecentProjectFile(path: string): Promise<unknown>;
  loadProjectRecoveryVersion(args: { readonly projectPath: string | null; readonly versionPath: string }): Promise<unknown>;
  importMediaFiles(args: { readonly project: ProjectDocument; readonly copyFiles: boolean }): Promise<unknown>;
  importMediaPaths(args: { readonly project: ProjectDocument; readonly paths: readonly string[]; readonly copyFiles: boolean }): Promise<unknown>;
}

/** What the editor's root offers the actions. */
export interface ProjectActionHost {
  /** The document in use at this moment. */
  current(): ProjectDocument;
  /** Whether the document has changes no save has written. */
  isDirty(): boolean;
  /** Counts replacements: a guard taken before one fails after it. */
  replacementCount(): number;
  /** The replacement step: the document is opened or created; answers the document now in use. */
  replaceProject(document: unknown): ProjectDocument;
  /** The saved document becomes the project's state, which is then clean. */
  takeOverSaved(document: unknown): void;
  /** An edit of the open project (an import). */
  updateProject(document: ProjectDocument): void;
  setStatus(status: ImportStatus, message: string): void;
  /** Selects an asset in the media bin and shows it in the source monitor, clearing the clip selection. */
  showImportedAsset?(assetId: string): void;
  /** The symbols of an action's key as its record holds it ("⌘S"); empty when it has none. */
  actionKey?(action: string): string;
}

export interface ProjectActions {
  newProject(): Promise<void>;
  openProject(): Promise<void>;
  openRecentProject(path: string): Promise<void>;
  openProjectFromFileManager(path: string): Promise<void>;
  openRecoveryVersion(projectPath: string | null, versionPath: string): Promise<boolean>;
  /** Saves in place, or through the save dialog without a file path; answers how it ended. */
  saveProject(): Promise<SaveOutcome>;
  saveProjectAs(): Promise<SaveOutcome>;
  importMedia(copyFiles: boolean): Promise<void>;
  importMediaPaths(paths: readonly string[], copyFiles: boolean): Promise<void>;
  /** Before the editor quits: asks about unsaved changes; answers whether it may quit. */
  confirmQuit(): Promise<boolean>;
  /**
   * A document built from the open one (the transcript edit's new sequence) takes its place, after
   * the same question about unsaved changes; answers whether it did (false: cancelled or not saved).
   */
  replaceWithBuiltProject(document: ProjectDocument): Promise<boolean>;
  /** Imports dropped files by reference and places them on the timeline from the target. */
  placeDroppedFiles(paths: readonly string[], target: DropTarget, editMode: DropEditMode, timeline: TimelineDropServices): Promise<void>;
}

/**
 * How a save ended, besides the status line: the dialog was cancelled (or nothing was answered), the
 * file was written but the project changed meanwhile (its saved copy was not taken over), the save
 * failed with a message, or the saved document is now the project's clean state.
 */
export type SaveOutcome =
  { readonly kind: 'cancelled' } | { readonly kind: 'raced' } | { readonly kind: 'failed'; readonly message: string } | { readonly kind: 'saved' };

/** What the timeline offers a drop: the editor's clip creation and the playhead. */
export interface TimelineDropServices {
  readonly placeClip: PlaceClip;
  readonly movePlayhead: (frame: number) => void;
}

/** The new-project note, naming the keys of the import and save actions (none where they have none). */
export function newProjectMessage(actionKey: (action: string) => string): string {
  const note = (action: string) => {
    const key = actionKey(action);
    return key === '' ? '' : `（${key}）`;
  };
  return `已建立新專案。匯入素材${note('project_import_media')}開始剪；第一次存檔${note('project_save')}時選存放位置。`;
}
export const SAVE_RACE_MESSAGE = '存檔期間有新的修改；較早版本已寫入磁碟，目前畫面仍保留新修改。請再儲存一次。';
export const SAVE_AS_RACE_MESSAGE = '另存期間有新的修改；副本已建立，目前畫面仍保留新修改。請再儲存一次。';
export { PROJECT_CHANGED_CODE, PROJECT_EDITED_MESSAGE, PROJECT_REPLACED_MESSAGE, ProjectChangedError } from './projectSwitchGuard';

function filePathOf(project: unknown): string | undefined {
  return isRecord(project) ? nonBlankText(project.projectFilePath) : undefined;
}

function fileName(path: string): string {
  const parts = path.replace(/\/+$/, '').split('/');
  return parts[parts.length - 1] ?? path;
}

/**
 * A path as the "already open" check compares it: Unicode NFC, trailing slashes removed. Letter case
 * counts: on this system two names that differ only in case are two files.
 */
export function comparableProjectPath(path: string): string {
  const trimmed = path.normalize('NFC').replace(/\/+$/, '');
  return trimmed === '' && path.startsWith('/') ? '/' : trimmed;
}

function failureText(error: unknown, fallback: string): string {
  const message = error === undefined || error === null ? '' : failureMessage(error);
  return message.trim() ? message : fallback;
}

/** The switch guard of an action that waits: the replacement count is the page's session token. */
function takeGuard(host: ProjectActionHost): ProjectSwitchGuard {
  return createProjectSwitchGuard(host.replacementCount, host.current);
}

function hasContent(project: ProjectDocument): boolean {
  return project.clips.length > 0 || project.assets.length > 0;
}

interface PromptWording {
  readonly title: string;
  readonly saveLabel: string;
  readonly failureVerb: string;
}

const NEW_PROJECT_PROMPT: PromptWording = { title: '新增專案', saveLabel: '儲存再新增', failureVerb: '新增專案' };
const RECOVERY_PROMPT: PromptWording = { title: '開啟復原版本', saveLabel: '儲存再開啟', failureVerb: '開啟復原版本' };
const OPEN_PROMPT: PromptWording = { title: '開啟專案', saveLabel: '儲存再打開', failureVerb: '打開新專案' };
const BUILT_PROJECT_PROMPT: PromptWording = { title: '加入新的時間軸', saveLabel: '儲存再建立', failureVerb: '建立新的時間軸' };
const QUIT_PROMPT: PromptWording = { title: '結束柯維迅裁', saveLabel: '儲存再結束', failureVerb: '結束' };
const fileManagerPrompt = (path: string): PromptWording => ({ title: `打開「${fileName(path)}」`, saveLabel: '儲存再打開', failureVerb: '打開新專案' });

/** Colour standard taken from the first imported video (Part of the canvas formats). */
function colorStandardFromVideo(video: Record<string, unknown>): Record<string, unknown> {
  const positive = (value: unknown): value is number => isFiniteNumber(value) && value > 0;
  const transfer =
    video.colorTransfer === 'arib-std-b67' || video.colorTransfer === 'hlg'
      ? 'hlg'
      : video.colorTransfer === 'smpte2084' || video.colorTransfer === 'pq'
        ? 'pq'
        : 'rec709';
  const sized = positive(video.width) && positive(video.height);
  return { transfer, width: sized ? video.width : 3840, height: sized ? video.height : 2160, source: 'auto' };
}

/** The current project plus the assets the core added; the core's clip list is not taken over. */
export function mergeImportedAssets(
  current: ProjectDocument,
  answered: unknown,
): { readonly project: ProjectDocument; readonly added: readonly Record<string, unknown>[] } {
  const reply = isRecord(answered) ? answered : {};
  const known = new Set(current.assets.map((asset) => asset.id));
  const added = (Array.isArray(reply.assets) ? reply.assets : []).filter(
    (asset): asset is Record<string, unknown> => isRecord(asset) && typeof asset.id === 'string' && !known.has(asset.id),
  );
  if (added.length === 0) return { project: current, added };
  let project: ProjectDocument = { ...current, assets: [...current.assets, ...(added as unknown as ProjectDocument['assets'])] };
  for (const key of ['projectRootPath', 'mediaFolderPath', 'cacheFolderPath', 'projectFilePath'] as const) {
    if (typeof reply[key] === 'string' && reply[key] !== '') project = { ...project, [key]: reply[key] };
  }
  const video = added.find((asset) => asset.type === 'video');
  if (video && !isRecord(current.colorStandard)) project = { ...project, colorStandard: colorStandardFromVideo(video) };
  return { project, added };
}

export interface ProjectActionOptions {
  readonly ask?: (request: SavePromptRequest) => Promise<string>;
  readonly now?: () => Date;
}

export function createProjectActions(host: ProjectActionHost, commands: ProjectCommands, options: ProjectActionOptions = {}): ProjectActions {
  const ask = options.ask ?? confirmSavePrompt;
  const now = options.now ?? (() => new Date());

  const recordRecent = async (path: string | undefined) => {
    if (!path) return;
    try {
      await commands.recordRecentProjectFile(path);
    } catch {
      // The recent list is a convenience: a failure to record leaves the open project as it is.
    }
  };

  /** Saves as the save action does; answers whether the caller may go on. */
  const saveForPrompt = async (wording: PromptWording): Promise<boolean> => {
    try {
      const project = host.current();
      const saved = await saveProject(project, commands);
      if (saved === null || saved === undefined) return false;
      host.replaceProject(saved);
      await recordRecent(filePathOf(saved));
      return true;
    } catch (error) {
      const message = error === undefined || error === null ? '' : failureMessage(error).trim();
      host.setStatus('error', message ? `儲存失敗，沒有${wording.failureVerb}：${message}` : `儲存失敗，沒有${wording.failureVerb}。`);
      return false;
    }
  };

  /**
   * The save prompt: answers whether the action may go on. It asks only while the project has
   * changes no save has written: a project just opened or saved is set aside without a question.
   */
  const savePrompt = async (wording: PromptWording): Promise<boolean> => {
    const project = host.current();
    if (!hasContent(project) || !host.isDirty()) return true;
    const name = project.name.trim() || '目前的專案';
    const answer = await ask({
      message: `要先儲存「${name}」嗎？\n不儲存的話，這次沒存的修改會不見。`,
      title: wording.title,
      saveLabel: wording.saveLabel,
    });
    if (answer === '取消' || answer === 'Cancel' || answer === 'cancel') return false;
    if (answer === wording.saveLabel || answer === 'Yes' || answer === 'yes') return saveForPrompt(wording);
    return true;
  };

  const openRecentUnprompted = async (path: string) => {
    host.setStatus('loading', `正在開啟最近使用專案：${path}`);
    try {
      const opened = host.replaceProject(await commands.loadProjectFilePath(path));
      await recordRecent(filePathOf(opened) ?? path);
    } catch (error) {
      host.setStatus('error', failureText(error, '開啟最近使用專案失敗。'));
    }
  };

  const save = async (saveAs: boolean): Promise<SaveOutcome> => {
    host.setStatus('loading', saveAs ? '正在另存專案...' : '正在儲存專案...');
    const guard = takeGuard(host);
    const project = host.current();
    const oldPath = filePathOf(project);
    try {
      const saved = saveAs ? await commands.saveProjectFileAs(project) : await saveProject(project, commands);
      if (saved === null || saved === undefined) {
        host.setStatus('idle', '');
        return { kind: 'cancelled' };
      }
      if (!guardHolds(() => guard.assertSnapshot())) {
        host.setStatus('error', saveAs ? SAVE_AS_RACE_MESSAGE : SAVE_RACE_MESSAGE);
        return { kind: 'raced' };
      }
      host.takeOverSaved(saved);
      announceProjectSaved();
      const newPath = filePathOf(saved);
      const moved = saveAs ? undefined : legacyProjectMovedMessage(oldPath, newPath);
      host.setStatus('success', moved ?? projectSavedMessage({ projectFilePath: newPath }));
      await recordRecent(newPath);
      return { kind: 'saved' };
    } catch (error) {
      const message = failureText(error, saveAs ? '另存專案失敗。' : '儲存專案失敗。');
      host.setStatus('error', message);
      return { kind: 'failed', message };
    }
  };

  const runImport = async (call: (project: ProjectDocument) => Promise<unknown>) => {
    host.setStatus('loading', '正在分析媒體...');
    const guard = takeGuard(host);
    try {
      const answered = await call(host.current());
      guard.assertSession();
      const { project, added } = mergeImportedAssets(host.current(), answered);
      if (project !== host.current()) host.updateProject(project);
      const first = added[0];
      if (first && typeof first.id === 'string') host.showImportedAsset?.(first.id);
      host.setStatus('idle', added.length > 0 ? `已匯入 ${added.length} 個素材。` : '');
    } catch (error) {
      const message = typeof error === 'string' || error instanceof Error ? failureMessage(error) : '';
      host.setStatus('error', message.trim() ? message : '媒體匯入失敗。');
    }
  };

  return {
    async newProject() {
      if (!(await savePrompt(NEW_PROJECT_PROMPT))) return;
      host.replaceProject(createNewProject(now()));
      host.setStatus(
        'success',
        newProjectMessage((action) => host.actionKey?.(action) ?? ''),
      );
    },
    async openProject() {
      if (!(await savePrompt(OPEN_PROMPT))) return;
      host.setStatus('loading', '正在開啟專案...');
      try {
        const opened = await commands.openProjectFile();
        if (opened === null || opened === undefined) {
          host.setStatus('idle', '');
          return;
        }
        const document = host.replaceProject(opened);
        await recordRecent(filePathOf(document));
      } catch (error) {
        host.setStatus('error', failureText(error, '開啟專案失敗。'));
      }
    },
    async openRecentProject(path) {
      if (!(await savePrompt(OPEN_PROMPT))) return;
      await openRecentUnprompted(path);
    },
    async openProjectFromFileManager(path) {
      const open = filePathOf(host.current());
      if (open && comparableProjectPath(open) === comparableProjectPath(path)) {
        host.setStatus('success', `這個專案已經開著：${path}`);
        return;
      }
      if (!(await savePrompt(fileManagerPrompt(path)))) return;
      await openRecentUnprompted(path);
    },
    async openRecoveryVersion(projectPath, versionPath) {
      if (!(await savePrompt(RECOVERY_PROMPT))) return false;
      const guard = takeGuard(host);
      host.setStatus('loading', '正在檢查復原版本...');
      try {
        const version = await commands.loadProjectRecoveryVersion({ projectPath, versionPath });
        guard.assertSnapshot();
        const opened = host.replaceProject(version);
        host.setStatus('success', `已開啟「${opened.name || UNTITLED_PROJECT_NAME}」。原專案檔仍在原位；請檢查後用「另存專案」保存副本。`);
        return true;
      } catch (error) {
        host.setStatus('error', failureText(error, '開啟復原版本失敗。'));
        return false;
      }
    },
    saveProject: () => save(false),
    saveProjectAs: () => save(true),
    confirmQuit: () => savePrompt(QUIT_PROMPT),
    async replaceWithBuiltProject(document) {
      if (!(await savePrompt(BUILT_PROJECT_PROMPT))) return false;
      host.replaceProject(document);
      return true;
    },
    importMedia: (copyFiles) => runImport((project) => commands.importMediaFiles({ project, copyFiles })),
    importMediaPaths: (paths, copyFiles) => runImport((project) => commands.importMediaPaths({ project, paths, copyFiles })),
    async placeDroppedFiles(paths, target, editMode, timeline) {
      host.setStatus('loading', '正在匯入並放到時間軸…');
      const guard = takeGuard(host);
      try {
        const answered = await commands.importMediaPaths({ project: host.current(), paths, copyFiles: false });
        guard.assertSession();
        const { project } = mergeImportedAssets(host.current(), answered);
        if (project !== host.current()) host.updateProject(project);
        const result = placeDroppedAssets(assetsForDroppedPaths(paths, project.assets), target, editMode, timeline.placeClip);
        timeline.movePlayhead(result.startFrame);
        host.setStatus('success', result.message);
      } catch (error) {
        host.setStatus('error', failureText(error, '媒體匯入失敗。'));
      }
    },
  };
}
