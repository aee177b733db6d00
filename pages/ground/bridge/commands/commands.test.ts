import { afterEach, describe, expect, it } from 'vitest';
import { vi } from 'vitest';
import { createNewProject } from '../../../../project/ui/model/document.ts';
import { DESKTOP_COMMAND_NAMES } from '../commandContract';
import { installFakeShell } from '../testing/fakeShell';
import {
  autosaveProjectFile,
  createVideoProxy,
  extractFreezeFrame,
  importAiGenLibraryAssets,
  importMediaFiles,
  listAiGenLibraries,
  importMediaPaths,
  listProjectRecoveryVersions,
  loadProjectRecoveryVersion,
  exportSrtFileTo,
  exportSrtWithDialog,
  importSrtFile,
  listSystemFontFaces,
  listSystemFontFamilies,
  loadProject,
  loadProjectFilePath,
  nativePreviewAttach,
  analyzePixelTracking,
  openProjectFile,
  recordRecentProjectFile,
  revealInFinder,
  saveImageFile,
  saveProjectFile,
  saveProjectFileAs,
  saveProjectFilePath,
  saveVoiceoverRecording,
  setEditorProjectFilePath,
  setEditorWindowTitle,
  takePendingProjectOpenFiles,
  generateFilmstrip,
} from './index';

const project = createNewProject(new Date('2026-01-02T03:04:05Z'));

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('outside the desktop shell', () => {
  it.each<[string, () => Promise<unknown>]>([
    ['Reveal in File Manager', () => revealInFinder('/tmp/a.kvcut')],
    ['開啟專案', () => openProjectFile()],
    ['載入專案路徑', () => loadProjectFilePath('/tmp/a.kvcut')],
    ['旁白錄音儲存', () => saveVoiceoverRecording({ project, recordingData: new Uint8Array([1]), mimeType: 'audio/webm', inputDeviceId: 'default' })],
    ['儲存專案', () => saveProjectFile(project)],
    ['另存專案', () => saveProjectFileAs(project)],
    ['指定路徑儲存專案', () => saveProjectFilePath({ project, path: '/tmp/a.kvcut' })],
    ['自動存檔', () => autosaveProjectFile(project)],
    ['匯出 SRT', () => exportSrtFileTo({ path: '/tmp/a.srt', content: '' })],
    ['匯出 SRT', () => exportSrtWithDialog({ defaultFileName: 'a.srt', content: '' })],
    ['導入 SRT', () => importSrtFile()],
    ['專案復原', () => loadProjectRecoveryVersion({ projectPath: null, versionPath: '/tmp/v.kvcut' })],
    ['媒體匯入', () => importMediaFiles({ project, copyFiles: false })],
    ['媒體匯入', () => importMediaPaths({ project, paths: ['/tmp/a.mp4'], copyFiles: false })],
    ['影片代理檔', () => createVideoProxy({ assetId: 'a', sourcePath: '/tmp/a.mp4', projectRootPath: '/tmp', projectFps: 30 })],
  ])('%s is refused with the desktop-version message', async (phrase, call) => {
    await expect(call()).rejects.toBe(`${phrase} 需要在 柯維迅裁 桌面版裡執行。`);
  });

  it('lists are empty and title and project-path updates do nothing', async () => {
    await expect(listSystemFontFamilies()).resolves.toEqual([]);
    await expect(listSystemFontFaces()).resolves.toEqual([]);
    await expect(takePendingProjectOpenFiles()).resolves.toEqual([]);
    await expect(listProjectRecoveryVersions(null)).resolves.toEqual([]);
    await expect(listAiGenLibraries()).rejects.toBe('AI Gen 資料庫需要在桌面版剪輯器中使用。');
    await expect(importAiGenLibraryAssets({ libraryId: 'x', paths: [] })).rejects.toBe('AI Gen 資料庫需要在桌面版剪輯器中使用。');
    await expect(extractFreezeFrame({ sourcePath: '/a.mp4', projectRootPath: '/', assetId: 'a', sourceSeconds: 1 })).rejects.toBe('建立靜止畫格需要在桌面版裡執行。');
    await expect(recordRecentProjectFile('/tmp/a.kvcut')).resolves.toEqual([]);
    await expect(setEditorWindowTitle('柯維迅裁 — a')).resolves.toBeUndefined();
    await expect(setEditorProjectFilePath(null)).resolves.toBeUndefined();
  });

  it('any other command is refused with a message naming it', async () => {
    await expect(loadProject('project_1')).rejects.toBe('load_project 需要在 柯維迅裁 桌面版裡執行。');
  });

  it('a page served by the shell scheme whose globals are missing still gets a clear refusal', async () => {
    vi.stubGlobal('location', { protocol: 'korvel:' });
    await expect(takePendingProjectOpenFiles()).rejects.toBe('take_pending_project_open_files 需要在 柯維迅裁 桌面版裡執行。');
  });
});

describe('inside the desktop shell', () => {
  it.each<[string, () => Promise<unknown>, string, unknown]>([
    ['an absent optional key is not sent', () => loadProject(), 'load_project', {}],
    ['null clears the project path', () => setEditorProjectFilePath(null), 'set_editor_project_file_path', { path: null }],
    ['path and project go together', () => saveProjectFilePath({ project, path: '/p/a.kvcut' }), 'save_project_file_path', { path: '/p/a.kvcut', project }],
    [
      'bytes become a list of numbers',
      () => saveImageFile({ path: '/p/a.png', bytes: new Uint8Array([0, 127, 255]).buffer }),
      'save_image_file',
      { path: '/p/a.png', bytes: [0, 127, 255] },
    ],
    ['a colour triple', () => nativePreviewAttach([0.1, 0.2, 0.3]), 'native_preview_attach', { background: [0.1, 0.2, 0.3] }],
    ['a record goes under its key', () => analyzePixelTracking({ requestId: 'r1' }), 'analyze_pixel_tracking', { request: { requestId: 'r1' } }],
    [
      'optional numbers left out',
      () => generateFilmstrip({ project, sourcePath: '/m/a.mp4', assetId: 'asset_1', frameCount: 8 }),
      'generate_filmstrip',
      { project, sourcePath: '/m/a.mp4', assetId: 'asset_1', frameCount: 8 },
    ],
  ])('%s', async (_name, call, command, args) => {
    const shell = installFakeShell();
    await call();
    expect(shell.calls).toEqual([{ command, args: JSON.parse(JSON.stringify(args)) }]);
  });

  it('the voice-over wrapper sends the document then the recording as raw bytes, the rest in headers', async () => {
    const shell = installFakeShell(() => ({ asset: { id: 'asset_voiceover_1' } }));
    const reply = await saveVoiceoverRecording({
      project,
      recordingData: Uint8Array.of(26, 69, 223),
      mimeType: 'audio/webm',
      inputDeviceId: 'mic-2',
      inputDeviceLabel: 'USB Mic',
    });
    expect(reply).toEqual({ asset: { id: 'asset_voiceover_1' } });
    const documentText = JSON.stringify(project);
    const body = shell.calls[0].args as Uint8Array;
    expect(new TextDecoder().decode(body.subarray(0, body.length - 3))).toBe(documentText);
    expect(Array.from(body.subarray(body.length - 3))).toEqual([26, 69, 223]);
    expect(shell.calls[0].headers).toEqual({
      'x-project-bytes': String(new TextEncoder().encode(documentText).length),
      'x-recording-bytes': '3',
      'x-mime-type': 'audio%2Fwebm',
      'x-input-device-id': 'mic-2',
      'x-input-device-label': 'USB%20Mic',
    });
  });

  it('answers pass through and a failing command rejects with its message string unchanged', async () => {
    installFakeShell((call) => {
      if (call.command === 'take_pending_project_open_files') return ['/p/a.kvcut'];
      throw '專案檔不存在：/p/b.kvcut';
    });
    await expect(takePendingProjectOpenFiles()).resolves.toEqual(['/p/a.kvcut']);
    await expect(loadProjectFilePath('/p/b.kvcut')).rejects.toBe('專案檔不存在：/p/b.kvcut');
  });

  it('a transport failure that is an Error rejects with its text, not the object', async () => {
    installFakeShell(() => {
      throw new TypeError('Load failed');
    });
    await expect(openProjectFile()).rejects.toBe('Load failed');
  });

  it('works through the public global alone', async () => {
    const shell = installFakeShell(() => ['Noto Sans CJK TC'], { publicOnly: true });
    await expect(listSystemFontFamilies()).resolves.toEqual(['Noto Sans CJK TC']);
    expect(shell.calls.map((c) => c.command)).toEqual(['list_system_font_families']);
  });

  it('every command name is unique and in snake case within the bridge length limits', () => {
    expect(new Set(DESKTOP_COMMAND_NAMES).size).toBe(DESKTOP_COMMAND_NAMES.length);
    for (const name of DESKTOP_COMMAND_NAMES) {
      expect(name).toMatch(/^[a-z]+(_[a-z]+)+$/);
      expect(name.length).toBeGreaterThanOrEqual(12);
      expect(name.length).toBeLessThanOrEqual(41);
    }
  });
});

describe('SRT export with the save dialog', () => {
  it('a cancelled dialog resolves null and writes nothing', async () => {
    const shell = installFakeShell();
    shell.saveDialog.mockResolvedValueOnce(null);
    await expect(exportSrtWithDialog({ defaultFileName: '字幕.srt', content: '1\n' })).resolves.toBeNull();
    expect(shell.saveDialog).toHaveBeenCalledWith({
      title: '匯出 SRT 字幕',
      defaultPath: '字幕.srt',
      filters: [{ name: 'SRT 字幕', extensions: ['srt'] }],
    });
    expect(shell.calls).toEqual([]);
  });

  it('a chosen path is written through the command', async () => {
    const shell = installFakeShell((call) => (call.args as { path: string }).path);
    shell.saveDialog.mockResolvedValueOnce('/home/u/字幕.srt');
    await expect(exportSrtWithDialog({ defaultFileName: '字幕.srt', content: '1\n00:00' })).resolves.toBe('/home/u/字幕.srt');
    expect(shell.calls).toEqual([{ command: 'export_srt_file_to', args: { path: '/home/u/字幕.srt', content: '1\n00:00' } }]);
  });
});
