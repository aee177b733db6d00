import { afterEach, describe, expect, it, vi } from 'vitest';
import * as bridge from '../../../pages/ground/bridge';
import { installFakeShell, type RecordedCall } from '../../../pages/ground/bridge/testing/fakeShell';
import { createNewProject, normalizeProjectDocument, type ProjectDocument } from '../model/document';
import { comparableProjectPath, createProjectActions, PROJECT_EDITED_MESSAGE, PROJECT_REPLACED_MESSAGE, SAVE_RACE_MESSAGE, type ImportStatus } from './projectActions';
import type { SavePromptRequest } from './savePrompt';
import { onProjectSaved } from '../../../pages/ground/app/projectSaved';
import { newProjectMessage } from './projectActions';
import { actionKeySymbols } from '../../../editing/ui/actions/actionKeys';
import { createEditorActionRegistry } from '../../../app/ui/root/editorActionList';

afterEach(() => vi.unstubAllGlobals());

const video = { id: 'asset_1', type: 'video', name: 'a.mp4', path: '/m/a.mp4', sourcePath: '/m/a.mp4', fps: 30, durationFrames: 30, width: 1920, height: 1080 };

function withAsset(project: ProjectDocument, path?: string): ProjectDocument {
  return normalizeProjectDocument({ ...project, assets: [video], ...(path ? { projectFilePath: path } : {}) });
}

// The root's side of the actions, kept in plain variables.
function fakeHost(initial: ProjectDocument, dirty = true) {
  const state = { project: initial, dirty, replacements: 0, statuses: [] as [ImportStatus, string][], shown: [] as string[] };
  const host = {
    current: () => state.project,
    isDirty: () => state.dirty,
    replacementCount: () => state.replacements,
    replaceProject: (document: unknown) => {
      state.replacements += 1;
      state.project = normalizeProjectDocument(document);
      state.dirty = false;
      state.statuses.push(['idle', '']);
      return state.project;
    },
    takeOverSaved: (document: unknown) => {
      state.project = normalizeProjectDocument(document);
      state.dirty = false;
    },
    updateProject: (document: ProjectDocument) => {
      state.project = document;
      state.dirty = true;
    },
    setStatus: (status: ImportStatus, message: string) => state.statuses.push([status, message]),
    showImportedAsset: (id: string) => state.shown.push(id),
  };
  return { state, host, last: () => state.statuses[state.statuses.length - 1] };
}

const commandsOf = (calls: RecordedCall[]) => calls.map((call) => call.command);

describe('save prompt', () => {
  it('asks nothing for a project without clips or assets', async () => {
    const shell = installFakeShell();
    const ask = vi.fn(async () => '取消');
    const { state, host, last } = fakeHost(createNewProject());
    await createProjectActions(host, bridge, { ask }).newProject();
    expect(ask).not.toHaveBeenCalled();
    expect(shell.calls).toEqual([]);
    expect(state.replacements).toBe(1);
    expect(last()[0]).toBe('success');
  });

  it('names the project and the action, and cancel stops the action', async () => {
    const shell = installFakeShell();
    const asked: SavePromptRequest[] = [];
    const { state, host } = fakeHost(withAsset(createNewProject(), '/p/旅行.kvcut'));
    const actions = createProjectActions(host, bridge, { ask: async (request) => (asked.push(request), '取消') });
    await actions.newProject();
    expect(await actions.openRecoveryVersion('/p/旅行.kvcut', '/r/v1.kvcut')).toBe(false);
    expect(asked.map((request) => [request.title, request.saveLabel])).toEqual([
      ['新增專案', '儲存再新增'],
      ['開啟復原版本', '儲存再開啟'],
    ]);
    expect(asked[0].message).toBe(`要先儲存「${state.project.name}」嗎？\n不儲存的話，這次沒存的修改會不見。`);
    expect(state.replacements).toBe(0);
    expect(shell.calls).toEqual([]);
  });

  it('stops with the failure verb when the save it asked for fails', async () => {
    installFakeShell((call) => (call.command === 'save_project_file' ? Promise.reject('disk full') : null));
    const { state, host, last } = fakeHost(withAsset(createNewProject(), '/p/a.kvcut'));
    const actions = createProjectActions(host, bridge, { ask: async (request) => request.saveLabel });
    await actions.newProject();
    expect(last()).toEqual(['error', '儲存失敗，沒有新增專案：disk full']);
    await actions.openProjectFromFileManager('/p/b.kvcut');
    expect(last()).toEqual(['error', '儲存失敗，沒有打開新專案：disk full']);
    expect(state.replacements).toBe(0);
  });

  it('saves first, records the saved file as recent, then goes on', async () => {
    const shell = installFakeShell((call) => {
      if (call.command === 'save_project_file_as') return { ...(call.args as { project: object }).project, projectFilePath: '/p/new.kvcut' };
      if (call.command === 'load_project_file_path') return { id: 'other', name: 'B', projectFilePath: '/p/b.kvcut' };
      return [];
    });
    const { state, host } = fakeHost(withAsset(createNewProject()));
    await createProjectActions(host, bridge, { ask: async (request) => request.saveLabel }).openProjectFromFileManager('/p/b.kvcut');
    expect(commandsOf(shell.calls)).toEqual(['save_project_file_as', 'record_recent_project_file', 'load_project_file_path', 'record_recent_project_file']);
    expect(state.project.id).toBe('other');
  });

  it('goes on without saving on 不儲存', async () => {
    const shell = installFakeShell();
    const { state, host, last } = fakeHost(withAsset(createNewProject()));
    await createProjectActions(host, bridge, { ask: async () => '不儲存' }).newProject();
    expect(shell.calls).toEqual([]);
    expect(state.project.assets).toEqual([]);
    expect(last()[0]).toBe('success');
  });

  it('asks before the open dialog or a recent project only while there are unsaved changes', async () => {
    installFakeShell((call) => (call.command === 'open_project_file' ? null : { id: 'r', name: 'R' }));
    const ask = vi.fn(async () => '取消');
    const dirty = fakeHost(withAsset(createNewProject()), true);
    await createProjectActions(dirty.host, bridge, { ask }).openProject();
    await createProjectActions(dirty.host, bridge, { ask }).openRecentProject('/p/r.kvcut');
    expect(ask).toHaveBeenCalledTimes(2);
    expect(dirty.state.replacements).toBe(0);

    const clean = fakeHost(withAsset(createNewProject()), false);
    await createProjectActions(clean.host, bridge, { ask }).openRecentProject('/p/r.kvcut');
    expect(ask).toHaveBeenCalledTimes(2);
    expect(clean.state.project.id).toBe('r');
  });
});

describe('new project note', () => {
  it('names the keys of the import and save actions as their records hold them', async () => {
    const registry = createEditorActionRegistry();
    expect(newProjectMessage((action) => actionKeySymbols(registry, action))).toBe('已建立新專案。匯入素材（⌘I）開始剪；第一次存檔（⌘S）時選存放位置。');
    installFakeShell();
    const { host, last } = fakeHost(createNewProject());
    await createProjectActions({ ...host, actionKey: (action) => (action === 'project_save' ? '⌃S' : '') }, bridge).newProject();
    expect(last()).toEqual(['success', '已建立新專案。匯入素材開始剪；第一次存檔（⌃S）時選存放位置。']);
  });
});

describe('save', () => {
  it('keeps an edit made while the save was in flight, and the next save writes it', async () => {
    let finishSave: (value: unknown) => void = () => undefined;
    const shell = installFakeShell((call) => {
      if (call.command !== 'save_project_file') return [];
      return new Promise((resolve) => {
        finishSave = resolve;
      });
    });
    const { state, host, last } = fakeHost(withAsset(createNewProject(), '/p/a.kvcut'));
    const actions = createProjectActions(host, bridge, { ask: async () => '取消' });
    const saving = actions.saveProject();
    await vi.waitFor(() => expect(shell.calls).toHaveLength(1));
    const edited = { ...state.project, name: '新名字' };
    host.updateProject(edited);
    finishSave({ ...(shell.calls[0].args as { project: object }).project });
    expect(await saving).toEqual({ kind: 'raced' });
    expect(last()).toEqual(['error', SAVE_RACE_MESSAGE]);
    expect(state.project).toBe(edited);
    expect(state.dirty).toBe(true);

    const second = actions.saveProject();
    await vi.waitFor(() => expect(shell.calls).toHaveLength(2));
    expect((shell.calls[1].args as { project: { name: string } }).project.name).toBe('新名字');
    finishSave({ ...(shell.calls[1].args as { project: object }).project });
    expect(await second).toEqual({ kind: 'saved' });
    expect(last()).toEqual(['success', '已儲存專案：/p/a.kvcut']);
    expect(state.dirty).toBe(false);
  });

  it.each([
    ['a project opened from a legacy .json file', '/p/old.json', '/p/old.kvcut', '已存成新的專案檔「old.kvcut」（雙擊就會用柯維迅裁打開）。舊的「old.json」留著沒動。'],
    ['a saved project', '/p/a.kvcut', '/p/a.kvcut', '已儲存專案：/p/a.kvcut'],
  ])('reports %s', async (_name, oldPath, newPath, message) => {
    installFakeShell((call) => (call.command === 'save_project_file' ? { ...(call.args as { project: object }).project, projectFilePath: newPath } : []));
    const { host, last } = fakeHost(withAsset(createNewProject(), oldPath));
    await createProjectActions(host, bridge).saveProject();
    expect(last()).toEqual(['success', message]);
  });

  it('uses save as for a project without a file, and a cancelled dialog leaves the status idle', async () => {
    const shell = installFakeShell(() => null);
    const { host, last } = fakeHost(withAsset(createNewProject()));
    expect(await createProjectActions(host, bridge).saveProject()).toEqual({ kind: 'cancelled' });
    expect(commandsOf(shell.calls)).toEqual(['save_project_file_as']);
    expect(last()).toEqual(['idle', '']);
  });

  it('tells the listeners of saves only after a save whose file was written and taken over', async () => {
    let heard = 0;
    const stop = onProjectSaved(() => (heard += 1));
    let answer: () => unknown = () => null;
    installFakeShell((call) => (call.command.startsWith('save_project_file') ? answer() : []));
    const saveWith = async (path: string | undefined, reply: () => unknown) => {
      answer = reply;
      return createProjectActions(fakeHost(withAsset(createNewProject(), path)).host, bridge).saveProject();
    };
    expect(await saveWith(undefined, () => null)).toEqual({ kind: 'cancelled' });
    expect(await saveWith('/p/a.kvcut', () => Promise.reject('磁碟已滿'))).toEqual({ kind: 'failed', message: '磁碟已滿' });
    expect(heard).toBe(0);
    expect(await saveWith('/p/a.kvcut', () => ({ ...withAsset(createNewProject(), '/p/a.kvcut') }))).toEqual({ kind: 'saved' });
    expect(heard).toBe(1);
    stop();
    expect(await saveWith('/p/a.kvcut', () => ({ ...withAsset(createNewProject(), '/p/a.kvcut') }))).toEqual({ kind: 'saved' });
    expect(heard).toBe(1);
  });

  it("answers a failed save with the core's message, or the fallback without one", async () => {
    let failure: unknown = '無法寫入專案檔：磁碟已滿';
    installFakeShell(() => Promise.reject(failure));
    const { host, last } = fakeHost(withAsset(createNewProject(), '/p/a.kvcut'));
    const actions = createProjectActions(host, bridge);
    expect(await actions.saveProject()).toEqual({ kind: 'failed', message: '無法寫入專案檔：磁碟已滿' });
    expect(last()).toEqual(['error', '無法寫入專案檔：磁碟已滿']);
    failure = '';
    expect(await actions.saveProject()).toEqual({ kind: 'failed', message: '儲存專案失敗。' });
  });
});

describe('opening', () => {
  it('does not reopen the project that is already open, comparing NFC paths without trailing slashes', async () => {
    const shell = installFakeShell();
    const path = '/p/caf\u00e9.kvcut';
    const { host, last } = fakeHost(withAsset(createNewProject(), path));
    await createProjectActions(host, bridge, { ask: async () => '取消' }).openProjectFromFileManager('/p/cafe\u0301.kvcut/');
    expect(last()).toEqual(['success', '這個專案已經開著：/p/cafe\u0301.kvcut/']);
    expect(shell.calls).toEqual([]);
    // Letter case names another file here.
    expect(comparableProjectPath('/p/A.kvcut')).not.toBe(comparableProjectPath('/p/a.kvcut'));
  });

  it('reports a failed open with the core message or the fallback', async () => {
    installFakeShell((call) => Promise.reject(call.command === 'open_project_file' ? 'bad file' : ''));
    const { host, last } = fakeHost(createNewProject(), false);
    const actions = createProjectActions(host, bridge);
    await actions.openProject();
    expect(last()).toEqual(['error', 'bad file']);
    await actions.openRecentProject('/p/x.kvcut');
    expect(last()).toEqual(['error', '開啟最近使用專案失敗。']);
  });

  it('opens a recovery version as a copy and answers true', async () => {
    installFakeShell(() => ({ id: 'p', name: '旅行 復原' }));
    const { state, host, last } = fakeHost(createNewProject(), false);
    expect(await createProjectActions(host, bridge).openRecoveryVersion(null, '/r/v.kvcut')).toBe(true);
    expect(state.project.name).toBe('旅行 復原');
    expect(last()).toEqual(['success', '已開啟「旅行 復原」。原專案檔仍在原位；請檢查後用「另存專案」保存副本。']);
  });

  it('drops a recovery version or an import answered after the project changed, naming the change', async () => {
    const { state, host, last } = fakeHost(createNewProject(), false);
    const actions = createProjectActions(host, bridge);
    installFakeShell(() => {
      host.updateProject({ ...state.project, name: '剛改的' });
      return { id: 'p', name: '旅行 復原' };
    });
    expect(await actions.openRecoveryVersion(null, '/r/v.kvcut')).toBe(false);
    expect(state.project.name).toBe('剛改的');
    expect(last()).toEqual(['error', PROJECT_EDITED_MESSAGE]);

    installFakeShell((call) => {
      host.replaceProject(createNewProject());
      const { project } = call.args as { project: { assets: unknown[] } };
      return { ...project, assets: [video] };
    });
    await actions.importMediaPaths(['/m/a.mp4'], false);
    expect(state.project.assets).toEqual([]);
    expect(last()).toEqual(['error', PROJECT_REPLACED_MESSAGE]);
  });
});

describe('media import', () => {
  it('appends only the new assets, keeps the page clip list and takes the colour standard from the first video', async () => {
    const shell = installFakeShell((call) => {
      const { project } = call.args as { project: { assets: unknown[] } };
      return { ...project, clips: [{ id: 'stray' }], assets: [...project.assets, { ...video, id: 'asset_2', colorTransfer: 'smpte2084' }] };
    });
    const { state, host, last } = fakeHost(withAsset(createNewProject()));
    await createProjectActions(host, bridge).importMediaPaths(['/m/b.mp4'], false);
    expect(shell.calls[0]).toMatchObject({ command: 'import_media_paths', args: { paths: ['/m/b.mp4'], copyFiles: false } });
    expect(state.project.assets.map((asset) => asset.id)).toEqual(['asset_1', 'asset_2']);
    expect(state.project.clips).toEqual([]);
    expect(state.project.colorStandard).toMatchObject({ transfer: 'pq', width: 1920, height: 1080, source: 'auto' });
    expect(state.shown).toEqual(['asset_2']);
    expect(last()).toEqual(['idle', '已匯入 1 個素材。']);
  });

  it('leaves a colour standard already set and reports failures', async () => {
    installFakeShell((call) => {
      if (call.command === 'import_media_files') return Promise.reject('   ');
      const { project } = call.args as { project: { assets: unknown[] } };
      return { ...project, assets: [...project.assets, { ...video, id: 'asset_2' }] };
    });
    const standard = { transfer: 'hlg', width: 3840, height: 2160, source: 'manual' };
    const { state, host, last } = fakeHost(normalizeProjectDocument({ ...createNewProject(), colorStandard: standard }));
    const actions = createProjectActions(host, bridge);
    await actions.importMediaPaths(['/m/b.mp4'], false);
    expect(state.project.colorStandard).toMatchObject(standard);
    await actions.importMedia(true);
    expect(last()).toEqual(['error', '媒體匯入失敗。']);
  });
});

describe('files dropped on the timeline', () => {
  it('imports them by reference, places them from the target and moves the playhead to the first', async () => {
    const shell = installFakeShell((call) => {
      const { project, paths } = call.args as { project: { assets: unknown[] }; paths: string[] };
      return { ...project, assets: [...project.assets, ...paths.map((path, index) => ({ ...video, id: `asset_d${index}`, path, sourcePath: path, name: path }))] };
    });
    const { state, host, last } = fakeHost(createNewProject());
    const playhead: number[] = [];
    await createProjectActions(host, bridge).placeDroppedFiles(['/m/x.mp4', '/m/y.mp4'], { frame: 60, trackId: 'v1' }, 'overwrite', {
      placeClip: (request) => ({ placed: true, endFrame: request.timelineStartFrame + request.sourceOutFrame }),
      movePlayhead: (frame) => playhead.push(frame),
    });
    expect(shell.calls[0]).toMatchObject({ command: 'import_media_paths', args: { copyFiles: false } });
    expect(state.project.assets.map((asset) => asset.id)).toEqual(['asset_d0', 'asset_d1']);
    expect(playhead).toEqual([60]);
    expect(last()).toEqual(['success', '已把 2 個素材放到時間軸，播放頭在素材開頭。']);
  });
});

describe('unsaved changes', () => {
  const projectAt = (path: string) => withAsset(createNewProject(), path);

  it.each([
    ['new project', (a: ReturnType<typeof createProjectActions>) => a.newProject()],
    ['open from the file manager', (a: ReturnType<typeof createProjectActions>) => a.openProjectFromFileManager('/p/other.kvcut')],
    ['recovery version', (a: ReturnType<typeof createProjectActions>) => a.openRecoveryVersion('/p/a.kvcut', '/r/v1.kvcut')],
    ['quit', (a: ReturnType<typeof createProjectActions>) => a.confirmQuit()],
  ])('%s asks nothing over a project just opened', async (_name, run) => {
    installFakeShell(() => ({ id: 'other', name: 'Other', projectFilePath: '/p/other.kvcut' }));
    const ask = vi.fn(async () => '取消');
    const { host } = fakeHost(projectAt('/p/a.kvcut'), false);
    await run(createProjectActions(host, bridge, { ask }));
    expect(ask).not.toHaveBeenCalled();
  });

  it('asks before quitting over unsaved changes: cancel stays, 不儲存 quits, a failed save stays', async () => {
    installFakeShell((call) => (call.command === 'save_project_file' ? Promise.reject('disk full') : null));
    const asked: SavePromptRequest[] = [];
    const answers = ['取消', '不儲存', '儲存再結束'];
    const { state, host, last } = fakeHost(projectAt('/p/a.kvcut'), true);
    const actions = createProjectActions(host, bridge, { ask: async (request) => (asked.push(request), answers.shift() ?? '取消') });
    expect(await actions.confirmQuit()).toBe(false);
    expect(await actions.confirmQuit()).toBe(true);
    expect(await actions.confirmQuit()).toBe(false);
    expect(asked.map((request) => [request.title, request.saveLabel])).toEqual(Array(3).fill(['結束柯維迅裁', '儲存再結束']));
    expect(last()).toEqual(['error', '儲存失敗，沒有結束：disk full']);
    expect(state.dirty).toBe(true);
  });
});
