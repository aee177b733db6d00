// @vitest-environment happy-dom
import { act, useState } from 'react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { installFakeShell } from '../../pages/ground/bridge/testing/fakeShell';
import { EditorRoot } from '../../app/ui/root/EditorRoot';
import { mount, settle } from '../../app/ui/root/testing/mount';
import { createNewProject, normalizeProjectDocument } from './model/document';
import { filePathsOfUriList, useProjectRoot, type TimelineDropTarget } from './projectRoot';
import { prepareEditorDocument } from '../../editing/ui/editor/editorSession';
import { createDocumentStore } from './state/documentStore';
import { useStoreSelector } from './state/useDocument';

beforeEach(() => {
  localStorage.clear();
  vi.stubGlobal('fetch', async () => new Response('{}', { status: 200, headers: { 'Content-Type': 'application/json' } }));
});
afterEach(() => vi.unstubAllGlobals());

it('opens the last project file handed over at start and again on each notice, and shows failures on the status line', async () => {
  const pending = [['/p/a.kvcut', '/p/b.kvcut'], ['/p/missing.kvcut']];
  const shell = installFakeShell((call) => {
    if (call.command === 'take_pending_project_open_files') return pending.shift() ?? [];
    if (call.command === 'load_project_file_path') {
      const { path } = call.args as { path: string };
      if (path.includes('missing')) return Promise.reject('failed to read project file: No such file or directory');
      return { id: 'p_b', name: 'B', projectFilePath: path, assets: [], clips: [] };
    }
    if (call.command === 'list_ai_gen_libraries') return { activeLibraryId: '', libraries: [], assets: [] };
    return null;
  });
  const view = await mount(<EditorRoot desktop initialProject={() => createNewProject(new Date('2026-01-01T00:00:00Z'))} autosave={async () => ({})} />);
  await vi.waitFor(() => expect(shell.calls.filter((call) => call.command === 'load_project_file_path').map((call) => call.args)).toEqual([{ path: '/p/b.kvcut' }]));
  await settle();
  expect(document.title).toContain('B');

  shell.dispatch('project-file-open-pending', null);
  await vi.waitFor(() => expect(view.container.querySelector('.app-status-line')?.getAttribute('data-import-status')).toBe('error'));
  expect(view.container.querySelector('.app-status-line')?.textContent).toBe('failed to read project file: No such file or directory');
  // The project that failed to open did not replace the open one.
  expect(document.title).toContain('B');
  await view.unmount();
});

it('reads local file paths from a URI list', () => {
  expect(filePathsOfUriList('# comment\r\nfile:///home/u/%E6%B5%B7%E9%82%8A.mp4\r\nhttps://x/y.mp4\nfile://other-host/z.mov\nfile://localhost/a%20b.png')).toEqual([
    '/home/u/海邊.mp4',
    '/a b.png',
  ]);
});

it('sends a drop over a track to the timeline and any other drop to the media bin, whose first new asset the host is told of', async () => {
  const shell = installFakeShell((call) => {
    if (call.command === 'import_media_paths') {
      const { project, paths } = call.args as { project: { assets: unknown[] }; paths: string[] };
      return {
        ...project,
        assets: [
          ...project.assets,
          ...paths.map((path, index) => ({ id: `asset_${index}_${path.length}`, type: 'video', name: path, path, sourcePath: path, fps: 30, durationFrames: 30 })),
        ],
      };
    }
    if (call.command === 'take_pending_project_open_files') return [];
    if (call.command === 'local_service_token') return { token: 'drop-test-secret-0123456789abcdefghijklm' };
    return { activeLibraryId: '', libraries: [], assets: [] };
  });
  const diagnostics: unknown[] = [];
  vi.stubGlobal('fetch', async (url: string, init?: RequestInit) => {
    if (String(url).includes('/agent/app/events')) diagnostics.push(JSON.parse(String(init?.body)));
    return new Response('{}', { status: 200, headers: { 'Content-Type': 'application/json' } });
  });
  const placed: unknown[] = [];
  const shown: string[] = [];
  const timelineDrop: TimelineDropTarget = {
    targetAt: (position) => (position.y > 500 ? { frame: 30, trackId: 'v1', editMode: 'insert' } : undefined),
    placeClip: (request) => (placed.push(request), { placed: true, endFrame: request.timelineStartFrame + request.sourceOutFrame }),
    movePlayhead: () => undefined,
  };
  function Harness() {
    const [store] = useState(() => createDocumentStore(createNewProject(new Date('2026-01-01T00:00:00Z')), { prepare: prepareEditorDocument }));
    const assetCount = useStoreSelector(store, (state) => state.document.assets.length);
    const root = useProjectRoot(store, { desktop: true, timelineDrop, onShowImportedAsset: (id) => shown.push(id) });
    return <p data-status={root.actions.status.message}>{assetCount}</p>;
  }
  const view = await mount(<Harness />);
  await settle();
  await act(async () => shell.dispatch('finder-media-drop-native', { type: 'drop', paths: ['/m/top.mp4'], position: { x: 10, y: 100 } }));
  await vi.waitFor(() => expect(view.container.textContent).toBe('1'));
  expect(placed).toEqual([]);
  // The bin's import hands its first new asset to the host, which clears the clip selection.
  expect(shown).toEqual(['asset_0_10']);
  await act(async () => shell.dispatch('finder-media-drop-native', { type: 'drop', paths: ['/m/track.mp4'], position: { x: 10, y: 600 } }));
  await vi.waitFor(() => expect(view.container.textContent).toBe('2'));
  expect(placed).toMatchObject([{ trackId: 'v1', timelineStartFrame: 30, editMode: 'insert' }]);
  expect(view.container.querySelector('p')?.getAttribute('data-status')).toBe('已把 1 個素材放到時間軸，播放頭在素材開頭。');
  // Each drop is reported first with where it landed and the target it found.
  expect(diagnostics.filter((event) => (event as { type?: string }).type === 'finder-drop')).toMatchObject([
    { data: { position: { x: 10, y: 100 }, target: null } },
    { data: { position: { x: 10, y: 600 }, target: { trackId: 'v1', frame: 30, editMode: 'insert' } } },
  ]);
  await view.unmount();
});

it('keeps the drop indicator while a file drag crosses elements of the page, and clears it when the drag leaves the page', async () => {
  const shell = installFakeShell((call) => (call.command === 'take_pending_project_open_files' ? [] : { activeLibraryId: '', libraries: [], assets: [] }));
  function Harness() {
    const [store] = useState(() => createDocumentStore(createNewProject(new Date('2026-01-01T00:00:00Z')), { prepare: prepareEditorDocument }));
    return <>{useProjectRoot(store, { desktop: true }).renderMediaBin()}</>;
  }
  const view = await mount(<Harness />);
  await settle();
  const drag = (type: string, target: EventTarget = window) => {
    const event = new Event(type, { bubbles: true, cancelable: true });
    Object.defineProperty(event, 'dataTransfer', { value: { types: ['Files'], getData: () => '' } });
    target.dispatchEvent(event);
  };
  const indicator = () => view.container.querySelector('.media-bin-drop');
  const shellDrag = (type: string) => shell.dispatch('finder-media-drop-native', { type, paths: ['/m/a.mp4'], position: { x: 1, y: 1 } });
  await act(async () => shellDrag('enter'));
  expect(indicator()).not.toBeNull();
  // Into the body, then from the body into the bin: the page reports the new enter before the old leave.
  await act(async () => drag('dragenter'));
  await act(async () => drag('dragenter'));
  await act(async () => drag('dragleave'));
  expect(indicator()).not.toBeNull();
  await act(async () => drag('dragleave'));
  expect(indicator()).toBeNull();
  await view.unmount();
});

it('files a star from the media bin as one undo step of the editor, and a menu choice that changes nothing records none', async () => {
  const shell = installFakeShell((call) => (call.command === 'take_pending_project_open_files' ? [] : { activeLibraryId: '', libraries: [], assets: [] }));
  const asset = { id: 'asset_1', type: 'video', name: 'harbour.mp4', path: '/m/h.mp4', sourcePath: '/m/h.mp4', fps: 30, durationFrames: 30 };
  const view = await mount(
    <EditorRoot desktop initialProject={() => normalizeProjectDocument({ ...createNewProject(), assets: [asset] })} autosave={async () => ({})} />,
  );
  await settle();
  const card = () => view.container.querySelector<HTMLElement>('.media-bin .asset-card[data-asset-id="asset_1"]')!;
  const stars = () => card().querySelector('.asset-organise')?.textContent?.trim() ?? '';
  const menuButton = (selector: string) => view.container.querySelector<HTMLButtonElement>(`.media-bin-organise-menu ${selector}`)!;
  await act(async () => card().dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, clientX: 5, clientY: 5 })));
  await act(async () => menuButton('button[title="3 星"]').click());
  expect(stars()).toBe('★★★');
  // Filing an unfiled asset as unfiled changes nothing, so the undo below takes the stars back.
  const unfiled = [...view.container.querySelectorAll<HTMLButtonElement>('.media-bin-organise-menu button')].find((button) => button.textContent === '未分類')!;
  await act(async () => unfiled.click());
  await act(async () => shell.dispatch('edit-undo-requested', null));
  await settle();
  expect(stars()).toBe('');
  await view.unmount();
});

it('forgets the undo steps of the project it replaces, also when the opened file carries the same project id', async () => {
  vi.stubGlobal('confirm', () => true);
  const asset = (id: string) => ({ id, type: 'video', name: `${id}.mp4`, path: `/m/${id}.mp4`, sourcePath: `/m/${id}.mp4`, fps: 30, durationFrames: 30 });
  const shell = installFakeShell((call) => {
    if (call.command === 'take_pending_project_open_files') return [];
    if (call.command === 'load_project_file_path') return { id: 'p_same', name: 'A', projectFilePath: '/p/a.kvcut', assets: [asset('a1'), asset('a2')], clips: [] };
    return { activeLibraryId: '', libraries: [], assets: [] };
  });
  const initial = () => normalizeProjectDocument({ ...createNewProject(), id: 'p_same', projectFilePath: '/p/a.kvcut', assets: [asset('a1')] });
  const view = await mount(<EditorRoot desktop initialProject={initial} autosave={async () => ({})} />);
  await settle();
  const cards = () => view.container.querySelectorAll('.media-bin .asset-card[data-asset-id]').length;
  await act(async () =>
    view.container.querySelector('.media-bin .asset-card[data-asset-id]')!.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, clientX: 5, clientY: 5 })),
  );
  await act(async () => view.container.querySelector<HTMLButtonElement>('.media-bin-organise-menu button[title="3 星"]')!.click());
  await act(async () => shell.dispatch('recent-project-open-requested', '/p/a.kvcut'));
  await vi.waitFor(() => expect(cards()).toBe(2));
  await act(async () => shell.dispatch('edit-undo-requested', null));
  await settle();
  expect(cards()).toBe(2);
  await view.unmount();
});

it('keeps what the media bin imported in the editor, with the new asset selected', async () => {
  installFakeShell((call) => {
    if (call.command === 'take_pending_project_open_files') return [];
    if (call.command === 'import_media_files') {
      const { project } = call.args as { project: { assets: unknown[] } };
      return { ...project, assets: [...project.assets, { id: 'asset_new', type: 'video', name: 'new.mp4', path: '/m/new.mp4', fps: 30, durationFrames: 30 }] };
    }
    return { activeLibraryId: '', libraries: [], assets: [] };
  });
  const view = await mount(<EditorRoot desktop initialProject={() => createNewProject(new Date('2026-01-01T00:00:00Z'))} autosave={async () => ({})} />);
  await settle();
  await act(async () => view.container.querySelector<HTMLButtonElement>('.media-bin .media-bin-import')!.click());
  await settle();
  const card = view.container.querySelector('.media-bin .asset-card[data-asset-id="asset_new"]');
  expect(card?.getAttribute('aria-label')).toBe('new.mp4 已選取');
  await view.unmount();
});
