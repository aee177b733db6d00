// Wrappers of the shell's and the project backend's commands. A command with one argument takes it
// as it is; a command with several takes one object keyed exactly as the command reads it. Answers
// that are project documents come back as the core wrote them (`unknown`): callers normalise them.
import type { JsonRecord } from '../../../../project/ui/model/records.ts';
import type { ProjectDocument } from '../../../../project/ui/model/document.ts';
import { desktopOnly, desktopOr, isDesktopRuntime } from '../desktopRuntime';
import { saveFileDialog } from '../desktopDialogs';
import { invokeCommand, invokeCommandForEffect, toByteList, type ByteSource } from '../invokeCommand';

// Shell

/** Outside the desktop shell this does nothing. */
export function setEditorWindowTitle(title: string): Promise<void> {
  return desktopOr(undefined, () => invokeCommandForEffect('set_editor_window_title', { title }));
}

/** Project files handed to the editor before the page listened; empty outside the desktop shell. */
export function takePendingProjectOpenFiles(): Promise<string[]> {
  return desktopOr<string[]>([], () => invokeCommand('take_pending_project_open_files'));
}

// Opening and saving

export function loadProject(projectId?: string | null): Promise<unknown> {
  return invokeCommand('load_project', { projectId });
}

/** The opened document, or null when the dialog is cancelled. */
export function openProjectFile(): Promise<unknown> {
  return desktopOnly('開啟專案', () => invokeCommand('open_project_file'));
}

/** Tells the shell which project file is open (null: none); does nothing outside the desktop shell. */
export function setEditorProjectFilePath(path: string | null): Promise<void> {
  return desktopOr(undefined, () => invokeCommandForEffect('set_editor_project_file_path', { path }));
}

export function loadProjectFilePath(path: string): Promise<unknown> {
  return desktopOnly('載入專案路徑', () => invokeCommand('load_project_file_path', { path }));
}

export function saveProjectFile(project: ProjectDocument): Promise<unknown> {
  return desktopOnly('儲存專案', () => invokeCommand('save_project_file', { project }));
}

/** The saved document, or null when the dialog is cancelled. */
export function saveProjectFileAs(project: ProjectDocument): Promise<unknown> {
  return desktopOnly('另存專案', () => invokeCommand('save_project_file_as', { project }));
}

export function saveProjectFilePath(args: { readonly project: ProjectDocument; readonly path: string }): Promise<unknown> {
  return desktopOnly('指定路徑儲存專案', () => invokeCommand('save_project_file_path', { path: args.path, project: args.project }));
}

export function autosaveProjectFile(project: ProjectDocument): Promise<JsonRecord> {
  return desktopOnly('自動存檔', () => invokeCommand('autosave_project_file', { project }));
}

/** Empty outside the desktop shell. */
export function listProjectRecoveryVersions(projectPath?: string | null): Promise<JsonRecord[]> {
  return desktopOr<JsonRecord[]>([], () => invokeCommand('list_project_recovery_versions', { projectPath }));
}

export function loadProjectRecoveryVersion(args: { readonly projectPath?: string | null; readonly versionPath: string }): Promise<unknown> {
  return desktopOnly('專案復原', () => invokeCommand('load_project_recovery_version', args));
}

/** The recent list after recording the path; empty outside the desktop shell. */
export function recordRecentProjectFile(path: string): Promise<string[]> {
  return desktopOr<string[]>([], () => invokeCommand('record_recent_project_file', { path }));
}

// Media

/** Seconds between key frames of the file's video. */
export function probeKeyframeInterval(sourcePath: string): Promise<number> {
  return invokeCommand('probe_keyframe_interval', { sourcePath });
}

export function importMediaFiles(args: { readonly project: ProjectDocument; readonly copyFiles: boolean }): Promise<unknown> {
  return desktopOnly('媒體匯入', () => invokeCommand('import_media_files', args));
}

export function importMediaPaths(args: { readonly project: ProjectDocument; readonly paths: readonly string[]; readonly copyFiles: boolean }): Promise<unknown> {
  return desktopOnly('媒體匯入', () => invokeCommand('import_media_paths', args));
}

export interface VoiceoverRecordingArgs {
  readonly project: ProjectDocument;
  /** The recording's bytes; sent as the request body behind the document's JSON text. */
  readonly recordingData: ByteSource;
  readonly mimeType: string;
  readonly inputDeviceId: string;
  readonly inputDeviceLabel?: string | null;
  readonly [key: string]: unknown;
}

/**
 * Sends the recording as raw bytes: the body is the document's JSON text followed by the recording,
 * their sizes and the other arguments (percent-encoded) in headers, so the core can refuse an
 * oversized recording before it reads the body.
 */
export function saveVoiceoverRecording(args: VoiceoverRecordingArgs): Promise<JsonRecord> {
  return desktopOnly('旁白錄音儲存', () => {
    const documentBytes = new TextEncoder().encode(JSON.stringify(args.project));
    const source = args.recordingData;
    const recording = source instanceof Uint8Array ? source : source instanceof ArrayBuffer ? new Uint8Array(source) : Uint8Array.from(source);
    const body = new Uint8Array(documentBytes.length + recording.length);
    body.set(documentBytes, 0);
    body.set(recording, documentBytes.length);
    const headers: Record<string, string> = {
      'x-project-bytes': String(documentBytes.length),
      'x-recording-bytes': String(recording.length),
      'x-mime-type': encodeURIComponent(args.mimeType),
      'x-input-device-id': encodeURIComponent(args.inputDeviceId),
    };
    if (typeof args.inputDeviceLabel === 'string') headers['x-input-device-label'] = encodeURIComponent(args.inputDeviceLabel);
    return invokeCommand('save_voiceover_recording', body, { headers });
  });
}

export function createVideoProxy(args: {
  readonly assetId: string;
  readonly sourcePath: string;
  readonly projectRootPath: string;
  readonly projectFps: number;
}): Promise<JsonRecord> {
  return desktopOnly('影片代理檔', () => invokeCommand('create_video_proxy', args));
}

export function generateFilmstrip(args: {
  readonly project: ProjectDocument;
  readonly sourcePath: string;
  readonly assetId: string;
  readonly frameCount: number;
  readonly clipInFrame?: number | null;
  readonly clipOutFrame?: number | null;
}): Promise<JsonRecord> {
  return invokeCommand('generate_filmstrip', args);
}

export function extractFreezeFrame(args: {
  readonly sourcePath: string;
  readonly projectRootPath: string;
  readonly assetId: string;
  readonly sourceSeconds: number;
}): Promise<JsonRecord> {
  if (!isDesktopRuntime()) return Promise.reject('建立靜止畫格需要在桌面版裡執行。');
  return invokeCommand('extract_freeze_frame', args);
}

export function ensureAudioWaveform(args: { readonly assetId: string; readonly sourcePath: string; readonly projectRootPath: string }): Promise<JsonRecord> {
  return invokeCommand('ensure_audio_waveform', args);
}

export function getCacheStatus(maxSizeGb: number): Promise<JsonRecord> {
  return invokeCommand('get_cache_status', { maxSizeGb });
}

export function enforceCacheLimit(maxSizeGb: number): Promise<JsonRecord> {
  return invokeCommand('enforce_cache_limit', { maxSizeGb });
}

// Subtitle, image and export files

/** The core's own save dialog; the path written, or null when cancelled. */
export function exportSrtFile(args: { readonly suggestedName: string; readonly content: string }): Promise<string | null> {
  return invokeCommand('export_srt_file', args);
}

/** Writes the subtitle text to the path; answers the path as sent. */
export function exportSrtFileTo(args: { readonly path: string; readonly content: string }): Promise<string> {
  return desktopOnly('匯出 SRT', () => invokeCommand('export_srt_file_to', args));
}

/**
 * Asks for the target with the native save dialog, then writes the subtitle text there. A cancelled
 * dialog resolves null and writes nothing.
 */
export function exportSrtWithDialog(args: { readonly defaultFileName: string; readonly content: string }): Promise<string | null> {
  return desktopOnly('匯出 SRT', async () => {
    const path = await saveFileDialog({
      title: '匯出 SRT 字幕',
      defaultPath: args.defaultFileName,
      filters: [{ name: 'SRT 字幕', extensions: ['srt'] }],
    });
    if (path === null) return null;
    return invokeCommand('export_srt_file_to', { path, content: args.content });
  });
}

/** The chosen subtitle file, or null when the dialog is cancelled. */
export function importSrtFile(): Promise<JsonRecord | null> {
  return desktopOnly('導入 SRT', () => invokeCommand('import_srt_file'));
}

export function saveImageFile(args: { readonly path: string; readonly bytes: ByteSource }): Promise<void> {
  return invokeCommandForEffect('save_image_file', { path: args.path, bytes: toByteList(args.bytes) });
}

/** The chosen folder, or null when the dialog is cancelled. */
export function chooseExportDirectory(initialPath?: string | null): Promise<string | null> {
  return invokeCommand('choose_export_directory', { initialPath });
}

/** Shows the file in the file manager. */
export function revealInFinder(path: string): Promise<void> {
  return desktopOnly('Reveal in File Manager', () => invokeCommandForEffect('reveal_in_finder', { path }));
}

// AI-generated asset libraries

export const AI_GEN_OUTSIDE_DESKTOP = 'AI Gen 資料庫需要在桌面版剪輯器中使用。';

function aiGenCall<T>(call: () => Promise<T>): Promise<T> {
  return isDesktopRuntime() ? call() : Promise.reject(AI_GEN_OUTSIDE_DESKTOP);
}

export function listAiGenLibraries(): Promise<JsonRecord> {
  return aiGenCall(() => invokeCommand('list_ai_gen_libraries'));
}

export function createAiGenLibrary(args: { readonly name: string; readonly parentPath: string }): Promise<JsonRecord> {
  return aiGenCall(() => invokeCommand('create_ai_gen_library', args));
}

export function setActiveAiGenLibrary(libraryId: string): Promise<JsonRecord> {
  return aiGenCall(() => invokeCommand('set_active_ai_gen_library', { libraryId }));
}

export function importAiGenLibraryAssets(args: { readonly libraryId: string; readonly paths: readonly string[] }): Promise<JsonRecord> {
  return aiGenCall(() => invokeCommand('import_ai_gen_library_assets', args));
}

export function mediaEngineStatus(): Promise<JsonRecord> {
  return invokeCommand('media_engine_status');
}
