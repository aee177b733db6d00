// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, type FakeShell } from '../../../pages/ground/bridge/testing/fakeShell';
import type { Asset } from '../../../project/ui/model/assets';
import { createNewProject, type ProjectDocument } from '../../../project/ui/model/document';
import { newTrack } from '../../../project/ui/model/tracks';
import { nestClips } from '../../../editing/ui/sequences/model/nesting';
import type { EditorSession } from '../../../editing/ui/editor/editorSession';
import { useDocument } from '../../../project/ui/state/useDocument';
import { updateWindowPreferences } from '../settings/windowPreferences';
import type { WorkspaceApi } from '../workspace/useWorkspace';
import { EditorRoot } from './EditorRoot';
import { mount, settle } from './testing/mount';

interface Posted {
  type: string;
  message?: string;
  data?: Record<string, unknown>;
}

const posted: Posted[] = [];

beforeEach(() => {
  localStorage.clear();
  posted.length = 0;
  vi.stubGlobal('fetch', async (url: string, init?: RequestInit) => {
    if (new URL(String(url)).pathname === '/agent/app/events') posted.push(JSON.parse(String(init?.body)) as Posted);
    return new Response('{}', { status: 200, headers: { 'Content-Type': 'application/json' } });
  });
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

afterEach(() => {
  updateWindowPreferences({ layoutMode: 'docked' });
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const project = () => ({ ...createNewProject(new Date('2026-01-01T00:00:00Z')), name: '  ' });

// The editor in floating mode, with the workspace the media bin saw at each of its renders.
async function mountFloatingWatchingWorkspace() {
  updateWindowPreferences({ layoutMode: 'floating' });
  const seen: WorkspaceApi[] = [];
  const view = await mount(
    <EditorRoot
      desktop={false}
      initialProject={project}
      contents={{
        'media-bin': (context) => {
          seen.push(context.workspace);
          return <p>bin</p>;
        },
      }}
    />,
  );
  await settle();
  return { view, seen };
}

describe('editor root', () => {
  it('draws again only the panels that read what an edit changed, and undo goes through the same store', async () => {
    const renders = { bin: 0, markers: 0 };
    let editor: EditorSession | undefined;
    function MarkerCount() {
      const count = useDocument((state) => state.document.markers.length);
      renders.markers += 1;
      return <p className="marker-count">{count}</p>;
    }
    const view = await mount(
      <EditorRoot
        desktop={false}
        initialProject={project}
        contents={{
          'media-bin': (context) => {
            editor = context.editor;
            renders.bin += 1;
            return <p>bin</p>;
          },
          'inspector-panel': () => <MarkerCount />,
        }}
      />,
    );
    await settle();
    const count = () => view.container.querySelector('.marker-count')?.textContent;
    const before = { ...renders };
    expect(count()).toBe('0');

    await act(async () => editor!.markers.handleAddMarkerAtPlayhead());
    expect(count()).toBe('1');
    expect(renders.markers).toBeGreaterThan(before.markers);
    expect(renders.bin).toBe(before.bin);
    expect(editor!.document.getState()).toMatchObject({ dirty: true });

    await act(async () => editor!.timeline.handleUndo());
    expect(count()).toBe('0');
    expect(renders.bin).toBe(before.bin);
    await view.unmount();
  });

  it('shows a failing panel\u2019s boundary, reports it, and keeps the other panels working', async () => {
    let broken = true;
    const view = await mount(
      <EditorRoot
        desktop={false}
        initialProject={project}
        contents={{
          'inspector-panel': () => {
            if (broken) throw new Error('屬性讀不到');
            return <p className="inspector-ok">好了</p>;
          },
        }}
      />,
    );
    await settle();
    const alert = view.container.querySelector('[role="alert"]')!;
    expect(alert.getAttribute('aria-label')).toBe('Inspector error');
    expect(alert.textContent).toContain('這個面板暫時無法顯示');
    expect(alert.textContent).toContain('屬性讀不到');
    expect(view.container.querySelector('[data-panel-id="media-bin"] .panel-title')?.textContent).toBe('Assets');
    expect(view.container.querySelectorAll('[role="alert"]')).toHaveLength(1);

    const report = posted.find((event) => event.type === 'panel-render-error');
    expect(report).toMatchObject({ message: 'InspectorPanel: 屬性讀不到', data: { panelName: 'InspectorPanel' } });
    expect(String(report!.data!.componentStack)).not.toBe('');

    broken = false;
    const retry = [...alert.querySelectorAll('button')].find((button) => button.textContent === '重新嘗試')!;
    await act(async () => retry.click());
    expect(view.container.querySelector('[role="alert"]')).toBeNull();
    expect(view.container.querySelector('.inspector-ok')?.textContent).toBe('好了');
    expect(document.title).toBe('柯維迅裁  v0.3.630  未命名專案');
    await view.unmount();
  });

  it('inside the shell sets the window title and sends the ten visibility events at start and on each change', async () => {
    const shell: FakeShell = installFakeShell();
    const view = await mount(<EditorRoot desktop initialProject={() => ({ ...project(), name: '旅行短片' })} autosave={async () => ({})} />);
    await settle();
    const titles = shell.calls.filter((call) => call.command === 'set_editor_window_title');
    expect(titles.at(-1)?.args).toEqual({ title: '柯維迅裁  v0.3.630  旅行短片' });
    expect(shell.calls.find((call) => call.command === 'set_editor_project_file_path')?.args).toEqual({ path: null });

    const visibilityEvents = () => shell.emitted.filter((event) => event.name === 'panel-visibility-changed');
    expect(visibilityEvents().map((event) => event.payload)).toEqual([
      ['media-bin', true],
      ['program-monitor', true],
      ['inspector-panel', true],
      ['plugin-panel', false],
      ['text-style-panel', true],
      ['text-motion-panel', true],
      ['timeline-panel', true],
      ['marker-index-panel', false],
      ['side-workspace', true],
      ['export-panel', true],
    ]);
    expect(shell.emitted.filter((event) => event.name === 'workspace-layout-changed').map((event) => event.payload)).toEqual(['horizontal']);

    const close = view.container.querySelector('[title="關閉輸出（Window 選單可再開啟）"]') as HTMLElement;
    await act(async () => close.click());
    await settle();
    const after = visibilityEvents().slice(10);
    expect(after).toHaveLength(10);
    expect(after.find((event) => (event.payload as [string, boolean])[0] === 'export-panel')?.payload).toEqual(['export-panel', false]);
    expect(JSON.parse(localStorage.getItem('floating-workspace-visibility-v4')!)['export-panel']).toBe(false);

    // The Window menu's panel items toggle a panel; a payload that names no panel changes nothing.
    await act(async () => shell.dispatch('window-toggle-panel-requested', 'export-panel'));
    await act(async () => shell.dispatch('window-toggle-panel-requested', 'no-such-panel'));
    await settle();
    expect(visibilityEvents().slice(20)).toHaveLength(10);
    expect(JSON.parse(localStorage.getItem('floating-workspace-visibility-v4')!)['export-panel']).toBe(true);

    // The Window menu's mode toggle switches to floating panels and back.
    await act(async () => shell.dispatch('window-layout-mode-toggle-requested', null));
    expect(view.container.querySelector('.floating-workspace')).not.toBeNull();
    expect(JSON.parse(localStorage.getItem('korvel-window-preferences-v1')!).layoutMode).toBe('floating');
    await act(async () => shell.dispatch('window-layout-mode-toggle-requested', null));
    expect(view.container.querySelector('.docked-workspace-host')).not.toBeNull();
    await view.unmount();
  });

  it('draws panel contents again when the layout picker changes, not on every step of a panel drag', async () => {
    const { view, seen } = await mountFloatingWatchingWorkspace();
    const before = seen.length;
    const workspace = seen.at(-1)!;
    const start = workspace.floating.layout['timeline-panel'];
    for (const dx of [10, 20, 30]) {
      await act(async () => workspace.floating.setRect('timeline-panel', { ...start, x: start.x + dx }));
    }
    const timeline = view.container.querySelector<HTMLElement>('.floating-panel[data-panel-id="timeline-panel"]')!;
    expect(timeline.style.left).toBe(`${start.x + 30}px`);
    expect(seen.length).toBe(before);

    await act(async () => void workspace.savePreset('A'));
    expect(seen.length).toBeGreaterThan(before);
    expect(seen.at(-1)!.presetOptions.map((option) => option.label)).toContain('A');
    // The monitor's layout popover lists the saved layout.
    await act(async () => view.container.querySelector<HTMLButtonElement>('.workspace-layout-button')!.click());
    const popover = view.container.querySelector('.workspace-layout-popover')!;
    expect([...popover.querySelectorAll('.workspace-layout-item')].map((item) => item.textContent)).toContain('A');
    await view.unmount();
  });

  it('shows and raises the style library through a reference that lasts as long as the workspace', async () => {
    const { view, seen } = await mountFloatingWatchingWorkspace();
    const focus = seen[0].focusStyleLibraryRef;
    await act(async () => seen.at(-1)!.hidePanel('text-style-panel'));
    expect(view.container.querySelector('.floating-panel[data-panel-id="text-style-panel"]')).toBeNull();
    await act(async () => focus.current());
    const latest = seen.at(-1)!;
    expect(latest.focusStyleLibraryRef).toBe(focus);
    expect(latest.visibility['text-style-panel']).toBe(true);
    const z = (id: string) => Number(view.container.querySelector<HTMLElement>(`.floating-panel[data-panel-id="${id}"]`)?.style.zIndex ?? -1);
    const others = [...view.container.querySelectorAll<HTMLElement>('.floating-panel')].filter((frame) => frame.dataset.panelId !== 'text-style-panel');
    expect(Math.max(...others.map((frame) => Number(frame.style.zIndex)))).toBeLessThan(z('text-style-panel'));
    await view.unmount();
  });

  it('applies and saves layouts the Window menu asks for in the current mode', async () => {
    const shell: FakeShell = installFakeShell();
    const view = await mount(<EditorRoot desktop initialProject={project} autosave={async () => ({})} />);
    await settle();
    const layoutEvents = () => shell.emitted.filter((event) => event.name === 'workspace-layout-changed').map((event) => event.payload);

    // Docked: the tree changes, while the floating mode's preset is what the menu keeps hearing.
    await act(async () => shell.dispatch('window-layout-preset-requested', 'vertical'));
    expect(JSON.parse(localStorage.getItem('docked-workspace-layout-v1')!)).toMatchObject({ activePresetId: 'vertical', tree: { dir: 'row' } });
    await act(async () => shell.dispatch('window-layout-preset-requested', 'no-such-layout'));
    expect(JSON.parse(localStorage.getItem('docked-workspace-layout-v1')!).activePresetId).toBe('vertical');
    await act(async () => shell.dispatch('window-layout-save-requested', 'vertical'));
    expect(localStorage.getItem('docked-workspace-builtin-vertical-v1')).not.toBeNull();
    expect(layoutEvents()).toEqual(['horizontal']);

    // Floating: the arrangement is applied, stored and reported.
    await act(async () => shell.dispatch('window-layout-mode-toggle-requested', null));
    await act(async () => shell.dispatch('window-layout-preset-requested', 'sixteen-nine'));
    await settle();
    expect(localStorage.getItem('workspace-layout-active-preset-v1')).toContain('sixteen-nine');
    expect(layoutEvents()).toEqual(['horizontal', 'sixteen-nine']);
    await act(async () => shell.dispatch('window-layout-save-requested', 'sixteen-nine'));
    expect(JSON.parse(localStorage.getItem('workspace-layout-sixteen-nine-saved-v1')!)).toMatchObject({ id: 'sixteen-nine' });
    await act(async () => shell.dispatch('window-layout-mode-toggle-requested', null));
    await view.unmount();
  });

  it('names keys in its status messages as this keyboard names them', async () => {
    const shell: FakeShell = installFakeShell();
    const view = await mount(<EditorRoot desktop initialProject={project} autosave={async () => ({})} />);
    await settle();
    const status = () => view.container.querySelector('.app-status-line')?.textContent;
    // File › New Project on an unchanged project: the note names the import and save keys.
    await act(async () => shell.dispatch('project-new-requested', null));
    await vi.waitFor(() => expect(status()).toBe('已建立新專案。匯入素材（Ctrl+I）開始剪；第一次存檔（Ctrl+S）時選存放位置。'));
    await view.unmount();
  });

  it('places the source range with comma and period, opens media bin cards in the source, and runs match frame and freeze frame from F and Shift+F', async () => {
    const cam: Asset = { id: 'cam', type: 'video', name: 'cam.mp4', path: '/m/cam.mp4', fps: 30, durationFrames: 300, audioStreams: 1 };
    const still: Asset = { id: 'still', type: 'image', name: 'still.png', path: '/p/freeze/still.png', fps: 30, durationFrames: 150 };
    const shell = installFakeShell((call) => {
      if (call.command === 'extract_freeze_frame') return { outputPath: '/p/freeze/still.png', fileName: 'still.png' };
      if (call.command === 'take_pending_project_open_files') return [];
      if (call.command === 'import_media_paths') {
        const { project: sent } = call.args as { project: ProjectDocument };
        return { ...sent, assets: [...sent.assets, still] };
      }
      return null;
    });
    const saved = (): ProjectDocument => ({ ...createNewProject(new Date('2026-01-01T00:00:00Z')), projectRootPath: '/p', projectFilePath: '/p/a.kvcut', assets: [cam] });
    // happy-dom lays nothing out: the timeline gets a width so it draws its clip blocks.
    vi.spyOn(HTMLElement.prototype, 'clientWidth', 'get').mockReturnValue(1200);
    const view = await mount(<EditorRoot desktop initialProject={saved} autosave={async () => ({})} />);
    await settle();
    const press = (key: string, code: string, shiftKey = false) =>
      act(async () => void document.body.dispatchEvent(new KeyboardEvent('keydown', { key, code, shiftKey, bubbles: true, cancelable: true })));
    const status = () => view.container.querySelector('.app-status-line')?.textContent;
    const root = () => view.container.querySelector<HTMLElement>('[data-testid="editor-root"]')!;
    const clipIds = () => [...view.container.querySelectorAll<HTMLElement>('.timeline-clip[data-clip-id]')].map((block) => block.dataset.clipId!).sort();

    // Nothing open in the source monitor: comma only chooses the edit mode.
    await press(',', 'Comma');
    expect(status()).toBe('Source edit mode：Insert');
    expect(clipIds()).toEqual([]);

    // A double-clicked card opens in the source; period overwrites its range at the playhead, with
    // the linked sound on the free sound track, both selected, and the playhead at the placed end.
    const card = view.container.querySelector<HTMLElement>('.asset-card[data-asset-id="cam"]')!;
    await act(async () => void card.dispatchEvent(new MouseEvent('dblclick', { bubbles: true })));
    await press('.', 'Period');
    expect(status()).toBe('已 overwrite 到時間軸：cam.mp4');
    expect(clipIds()).toEqual([expect.stringMatching(/^clip_cam_a1_/), expect.stringMatching(/^clip_cam_v1_/)]);
    expect(root().dataset.selectedClips).toBe('2');
    expect(root().dataset.playhead).toBe('300');

    // F at the start matches the clip's source frame; Shift+F freezes the picture there.
    await press('Home', 'Home');
    await press('f', 'KeyF');
    expect(status()).toBe('已 Match Frame：cam.mp4 frame 0');
    await press('F', 'KeyF', true);
    await vi.waitFor(() => expect(status()).toBe('已插入 2 秒靜止畫格，後面的內容往後推；可拖曳邊緣調整長度。'));
    expect(shell.calls.find((call) => call.command === 'extract_freeze_frame')?.args).toMatchObject({ sourcePath: '/m/cam.mp4', projectRootPath: '/p', assetId: 'cam' });
    expect(clipIds().some((id) => id.startsWith('clip_freeze_'))).toBe(true);
    await view.unmount();
  });

  it('renders nested sequences in the background while the timeline panel is not drawn', async () => {
    const requests: string[] = [];
    vi.stubGlobal('__KORVEL_SERVICE_TOKEN__', 'test-token');
    vi.stubGlobal('fetch', async (url: string) => {
      requests.push(new URL(String(url)).pathname);
      return new Response(JSON.stringify({ id: 'job1', status: 'running' }), { status: 200, headers: { 'Content-Type': 'application/json' } });
    });
    const base: ProjectDocument = {
      ...project(),
      tracks: ['v1', 'a1'].map(newTrack),
      assets: [{ id: 'cam', type: 'video', name: 'cam', path: '/m/cam.mp4', fps: 30, durationFrames: 900 }],
      clips: [{ id: 'a', assetId: 'cam', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 90, label: 'a', source: 'user' }],
      cacheFolderPath: '/p/cache',
    };
    const nested = nestClips(base, ['a'], { now: new Date(1_700_000_000_000) });
    if ('error' in nested) throw new Error(nested.error);
    const view = await mount(<EditorRoot desktop={false} initialProject={() => nested.project} contents={{ 'timeline-panel': () => <p>no timeline</p> }} />);
    await settle();
    expect(view.container.querySelector('[role="tablist"][aria-label="序列（時間軸）"]')).toBeNull();
    await vi.waitFor(() => expect(requests).toContain('/render/full'), { timeout: 3000, interval: 50 });
    await view.unmount();
  });
});
