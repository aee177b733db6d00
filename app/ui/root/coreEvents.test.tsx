// @vitest-environment happy-dom
// Every event the core can send to the pages, with the listener that takes it: the editor mounted in
// a stand-in desktop shell listens to each event of the root, and the menu events reach the action
// the table names. An event the core gains without a listener here fails.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { EVENT_CONTRACT } from '../../../pages/ground/bridge/generated/eventContract';
import { analyzePixelTracking, analyzeReframeSubjects } from '../../../pages/ground/bridge/commands/previewCommands';
import { installFakeShell, type FakeShell } from '../../../pages/ground/bridge/testing/fakeShell';
import { normalizeProjectDocument, type ProjectDocument } from '../../../project/ui/model/document';
import { EditorRoot } from './EditorRoot';
import { createEditorActionRegistry } from './editorActionList';
import { mount, settle } from './testing/mount';
import { installSystemColorPanelBridge } from '../../../pages/ground/bridge/systemColorPanelBridge';

type CoreEvent = Extract<(typeof EVENT_CONTRACT)[number], { direction: 'to_pages' }>['name'];

/** Who takes an event: an action of the registry, another listener of the mounted editor, a command's own wait, or the app tests' probes. */
type Listener =
  | { readonly action: string }
  | { readonly root: string }
  | { readonly atStart: () => void }
  | { readonly during: (onProgress: (report: unknown) => void) => Promise<unknown> }
  | { readonly probe: true };

// Keyed by name, not by the contract's type, so the table may name an event a change of the core is adding.
const LISTENERS: Readonly<Record<string, Listener>> = {
  'project-file-open-pending': { root: 'the project actions open the files handed over' },
  'finder-media-drop-native': { root: 'the drop stream of the media bin and the timeline' },
  'window-layout-preset-requested': { action: 'window_layout_preset' },
  'window-layout-save-requested': { action: 'window_save_layout' },
  'window-toggle-panel-requested': { action: 'window_toggle_panel' },
  'recent-projects-cleared': { root: 'the status line notice' },
  'recent-project-open-requested': { action: 'project_open_recent' },
  'recent-project-missing': { root: 'the status line notice' },
  'plugin-menu-apply': { action: 'plugin_menu_apply' },
  'menu-key-action': { root: 'the keyboard layer sends the key action' },
  'project-new-requested': { action: 'project_new' },
  'project-open-requested': { action: 'project_open' },
  'project-save-requested': { action: 'project_save' },
  'project-save-as-requested': { action: 'project_save_as' },
  'project-recovery-requested': { action: 'project_recovery' },
  'project-import-media-requested': { action: 'project_import_media' },
  'project-import-srt-requested': { action: 'import_srt' },
  'project-import-jianying-requested': { action: 'import_jianying' },
  'render-selected-requested': { action: 'render_selected' },
  'render-range-requested': { action: 'render_range' },
  'render-full-requested': { action: 'render_full' },
  'edit-undo-requested': { action: 'undo' },
  'edit-redo-requested': { action: 'redo' },
  'edit-duplicate-requested': { action: 'duplicate_clips' },
  'edit-select-all-requested': { action: 'select_all' },
  'edit-clear-selection-requested': { action: 'clear_selection' },
  'edit-link-requested': { action: 'link_clips' },
  'edit-unlink-requested': { action: 'unlink_clips' },
  'edit-detach-audio-requested': { action: 'detach_clip_audio' },
  'view-fit-all-requested': { action: 'fit_all' },
  'view-fit-selection-requested': { action: 'fit_selection' },
  'view-toggle-snap-requested': { action: 'toggle_snap' },
  'view-toggle-follow-requested': { action: 'toggle_follow' },
  'view-toggle-center-point-requested': { action: 'toggle_guide_centerPoint' },
  'view-toggle-crosshair-requested': { action: 'toggle_guide_crosshair' },
  'view-toggle-third-grid-requested': { action: 'toggle_guide_thirdGrid' },
  'view-toggle-magnetic-snap-requested': { action: 'toggle_magnetic_snap' },
  'timeline-blade-requested': { action: 'blade_at_playhead' },
  'timeline-blade-all-requested': { action: 'blade_all_tracks_at_playhead' },
  'timeline-range-to-selection-requested': { action: 'range_to_selection' },
  'timeline-clear-range-requested': { action: 'clear_range' },
  'timeline-extract-range-requested': { action: 'extract_range' },
  'timeline-lift-range-requested': { action: 'lift_range' },
  'timeline-add-video-track-requested': { action: 'add_video_track' },
  'timeline-add-audio-track-requested': { action: 'add_audio_track' },
  'text-add-text-requested': { action: 'add_text' },
  'text-add-marker-requested': { action: 'add_marker' },
  'text-style-library-requested': { action: 'style_library' },
  'text-motion-library-requested': { action: 'text_motion_library' },
  'window-ai-api-panel-requested': { action: 'ai_workbench' },
  'window-layout-mode-toggle-requested': { action: 'window_layout_mode_toggle' },
  'command-palette-requested': { action: 'command_palette' },
  'settings-open-requested': { action: 'open_settings' },
  'plugins-open-requested': { action: 'plugins_open' },
  'plugins-all-requested': { action: 'plugins_all' },
  'plugins-manage-requested': { action: 'plugins_manage' },
  'pixel-tracking-progress': { during: (onProgress) => analyzePixelTracking({ requestId: 'track_1' }, onProgress) },
  'reframe-analysis-progress': { during: (onProgress) => analyzeReframeSubjects({ requestId: 'reframe_1' }, onProgress) },
  'app-quit-requested': { root: 'the project actions ask to save unsaved changes before the window closes' },
  'system-color-panel-change': { atStart: installSystemColorPanelBridge },
  'diagnostics-echo': { probe: true },
  'automation-menu-probe-result': { probe: true },
};

const SECRET = 'core-events-secret-0123456789abcdefghijkl';
// The analysis command waiting for its answer.
const pending: { resolve?: (value: unknown) => void } = {};
const answerPending = (value: unknown): void => pending.resolve?.(value);
let serviceReplies: Record<string, () => Response>;
const posted: { path: string; body: Record<string, unknown> }[] = [];

function answerCore(call: { command: string }) {
  if (call.command === 'local_service_token') return { token: SECRET };
  if (call.command === 'take_pending_project_open_files') return [];
  if (call.command === 'analyze_pixel_tracking' || call.command === 'analyze_reframe_subjects') return new Promise((resolve) => (pending.resolve = resolve));
  if (call.command === 'import_srt_file')
    return { name: 'trip.srt', path: '/m/trip.srt', text: '1\n00:00:00,500 --> 00:00:01,000\n出發\n\n2\n00:00:01,000 --> 00:00:02,000\n到了' };
  if (call.command === 'list_ai_gen_libraries') return { activeLibraryId: '', libraries: [], assets: [] };
  return null;
}

const json = (body: unknown, status = 200) => new Response(JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json' } });

beforeEach(() => {
  localStorage.clear();
  posted.length = 0;
  serviceReplies = {};
  vi.stubGlobal('fetch', async (url: string, init?: RequestInit) => {
    const { pathname } = new URL(String(url));
    if (init?.method === 'POST' && init.body && pathname.startsWith('/render'))
      posted.push({ path: pathname, body: JSON.parse(String(init.body)) as Record<string, unknown> });
    return serviceReplies[pathname]?.() ?? json({});
  });
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

function project(): ProjectDocument {
  return normalizeProjectDocument({
    id: 'project_events',
    name: '旅行',
    fps: 30,
    tracks: [
      { id: 'v1', type: 'video' },
      { id: 'a1', type: 'audio' },
    ],
    assets: [{ id: 'asset_v', type: 'video', name: 'v.mp4', path: '/m/v.mp4', durationFrames: 300, fps: 30 }],
    clips: [{ id: 'clip_a', assetId: 'asset_v', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 60 }],
  });
}

async function mountEditor(): Promise<{ shell: FakeShell; status: () => [string | null, string]; jobs: () => string[]; unmount: () => Promise<void> }> {
  const shell = installFakeShell(answerCore);
  const view = await mount(<EditorRoot desktop initialProject={project} autosave={async () => ({})} />);
  await settle();
  const line = () => view.container.querySelector('.app-status-line');
  return {
    shell,
    status: () => [line()?.getAttribute('data-import-status') ?? null, line()?.textContent ?? ''],
    jobs: () => [...view.container.querySelectorAll('.export-job')].map((card) => `${card.getAttribute('data-job-id')} ${card.getAttribute('data-status')}`),
    unmount: () => view.unmount(),
  };
}

describe('the core events', () => {
  it('each have a listener: the mounted editor, an action of the registry, a command waiting for it, or the app tests’ probe', async () => {
    const events = EVENT_CONTRACT.filter((entry) => entry.direction === 'to_pages').map((entry) => entry.name as CoreEvent);
    expect(events.filter((name) => !(name in LISTENERS))).toEqual([]);
    const registry = createEditorActionRegistry();
    const editor = await mountEditor();
    const probes = readdirSync(join(__dirname, '../../../e2e/app'))
      .filter((name) => name.endsWith('.ts'))
      .map((name) => readFileSync(join(__dirname, '../../../e2e/app', name), 'utf8'))
      .join('\n');
    const unheard: string[] = [];
    for (const name of events) {
      const listener = LISTENERS[name]!;
      if ('action' in listener) {
        expect(registry.forMenuEvent(name, 'payload')?.action.id ?? registry.forMenuEvent(name, null)?.action.id, name).toBe(listener.action);
        if (editor.shell.listening(name) === 0) unheard.push(name);
      } else if ('root' in listener) {
        if (editor.shell.listening(name) === 0) unheard.push(name);
      } else if ('atStart' in listener) {
        // What the page's start installs before the editor mounts.
        listener.atStart();
        await settle();
        if (editor.shell.listening(name) === 0) unheard.push(name);
      } else if ('during' in listener) {
        const heard: unknown[] = [];
        pending.resolve = undefined;
        const running = listener.during((report) => heard.push(report));
        await vi.waitFor(() => expect(pending.resolve, name).toBeDefined());
        expect(editor.shell.listening(name), name).toBe(1);
        const requestId = name === 'pixel-tracking-progress' ? 'track_1' : 'reframe_1';
        editor.shell.dispatch(name, { requestId: 'someone_else', progress: 0.1 });
        editor.shell.dispatch(name, { requestId, progress: 0.5 });
        answerPending({ ok: true });
        await running;
        expect(heard, name).toEqual([{ requestId, progress: 0.5 }]);
        expect(editor.shell.listening(name), `${name} after the command`).toBe(0);
      } else if (!probes.includes(`listen('${name}'`)) unheard.push(name);
    }
    expect(unheard).toEqual([]);
    await editor.unmount();
  });

  it.each([
    ['recent-project-missing', '/p/gone.kvcut', 'error', '找不到最近使用專案，已從清單移除：/p/gone.kvcut'],
    ['recent-projects-cleared', null, 'success', '已清除最近使用專案。'],
    // No local service answers here, so the import keeps the captions' text and says so.
    ['project-import-srt-requested', null, 'success', '已導入 2 段字幕到 V2。簡轉繁沒有完成（輸出服務沒有回應），字幕保留原文。'],
  ])('%s reports on the status line', async (name, payload, tone, message) => {
    const editor = await mountEditor();
    await act(async () => editor.shell.dispatch(name, payload));
    await settle();
    expect(editor.status()).toEqual([tone, message]);
    await editor.unmount();
  });

  it.each([
    ['plugins-open-requested', '已套用'],
    ['plugins-all-requested', '全部外掛'],
    ['plugins-manage-requested', '管理'],
  ])('%s shows the plug-in workspace on its tab', async (name, tab) => {
    const editor = await mountEditor();
    await act(async () => editor.shell.dispatch(name, null));
    await settle();
    expect(document.querySelector('.plugin-workspace-tabs [aria-selected="true"]')?.textContent).toBe(tab);
    await editor.unmount();
  });
});

describe('the render events', () => {
  it('send the whole timeline with the export choices, store the job and say so', async () => {
    serviceReplies['/render/full'] = () => json({ id: 'render_job_1', status: 'queued', target: 'full_timeline', createdAt: '2026-01-01T00:00:00Z' });
    const editor = await mountEditor();
    await act(async () => editor.shell.dispatch('render-full-requested', null));
    await vi.waitFor(() => expect(editor.status()).toEqual(['success', '已送出完整時間軸輸出。']));
    expect(posted).toHaveLength(1);
    expect(posted[0]).toMatchObject({ path: '/render/full', body: { format: 'mp4', fileName: '旅行_完整時間軸', codec: 'h264', quality: 'high' } });
    expect((posted[0]!.body.project as ProjectDocument).clips.map((clip) => clip.id)).toEqual(['clip_a']);
    // The 輸出 panel shows the job's card.
    await vi.waitFor(() => expect(editor.jobs()).toEqual(['render_job_1 queued']));
    await editor.unmount();
  });

  it.each([
    ['render-selected-requested', undefined, 'error', '沒有選取 clip 可輸出。'],
    ['render-range-requested', undefined, 'error', '沒有有效的 Timeline In/Out 範圍可輸出。'],
    ['render-full-requested', () => json({ error: '磁碟已滿' }, 500), 'error', '磁碟已滿'],
    ['render-full-requested', () => json({}, 500), 'error', '本機 FFmpeg render service 沒有回應。'],
    ['render-full-requested', () => json({ status: 'queued' }), 'error', '完整時間軸輸出失敗。'],
  ])('%s refuses or reports a failure: %s', async (name, reply, tone, message) => {
    if (reply) serviceReplies['/render/full'] = reply;
    const editor = await mountEditor();
    await act(async () => editor.shell.dispatch(name, null));
    await vi.waitFor(() => expect(editor.status()).toEqual([tone, message]));
    if (name !== 'render-full-requested') expect(posted).toEqual([]);
    await editor.unmount();
  });
});
