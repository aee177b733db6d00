// @vitest-environment happy-dom
// The bus loop inside the real editor root: commands fetched from a stand-in service change the
// open project through the page's own project path, and each outcome is acknowledged.
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, type FakeShell } from '../../../pages/ground/bridge/testing/fakeShell';
import { EditorRoot } from '../../../app/ui/root/EditorRoot';
import { mount, settle, type Mounted } from '../../../app/ui/root/testing/mount';
import { createNewProject } from '../../../project/ui/model/document';
import { buildSampleProject, SAMPLE_PROJECT_NAME } from '../../../update/ui/model/sampleProject';
import type { EditorSession } from '../editor/editorSession';
import { PROJECT_CHANGED_CODE, PROJECT_CHANGED_MESSAGE } from './agentCommand';
import { SAVE_NEEDS_PATH_MESSAGE, SET_PROJECT_NEEDS_PROJECT_MESSAGE } from './commandExecutor';

interface Ack {
  readonly id: string;
  readonly outcome: Record<string, unknown>;
}

let queued: unknown[];
let acks: Ack[];
let shell: FakeShell;
let session: EditorSession | undefined;
let view: Mounted | undefined;
// While set, the core's save waits for the test to let it answer.
let holdSave: Promise<void> | undefined;
// While set, the core's save fails with this message.
let saveFailure: string | undefined;
// While set, the core's save answers no document.
let saveAnswersNothing = false;

beforeEach(() => {
  localStorage.clear();
  queued = [];
  acks = [];
  session = undefined;
  holdSave = undefined;
  saveFailure = undefined;
  saveAnswersNothing = false;
  vi.stubGlobal('fetch', async (url: string, init?: RequestInit) => {
    const { pathname } = new URL(String(url));
    let body: unknown = { ok: true, needProject: false };
    if (pathname === '/agent/app/commands' && (init?.method ?? 'GET') === 'GET') body = { commands: queued.splice(0) };
    const ack = /^\/agent\/app\/commands\/([^/]+)\/ack$/.exec(pathname);
    if (ack) acks.push({ id: decodeURIComponent(ack[1]), outcome: JSON.parse(String(init?.body)) as Record<string, unknown> });
    return new Response(JSON.stringify(body), { status: 200, headers: { 'Content-Type': 'application/json' } });
  });
  shell = installFakeShell(async (call) => {
    if (call.command === 'local_service_token') return { token: 'editor-test-secret-0123456789abcdefghijk' };
    if (call.command !== 'save_project_file') return null;
    await holdSave;
    if (saveFailure !== undefined) throw new Error(saveFailure);
    if (saveAnswersNothing) return null;
    const { project } = call.args as { project: Record<string, unknown> };
    return { ...project, updatedAt: '2026-12-17T00:00:00.000Z' };
  });
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});

afterEach(async () => {
  await view?.unmount();
  view = undefined;
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

async function mountEditor() {
  view = await mount(
    <EditorRoot
      desktop
      initialProject={() => createNewProject(new Date('2026-01-01T00:00:00Z'))}
      autosave={async () => ({})}
      contents={{
        'media-bin': (context) => {
          session = context.editor;
          return <p>bin</p>;
        },
      }}
    />,
  );
  await settle();
  expect(session).toBeDefined();
  return session!;
}

/** Waits (real time, generously) until the page acknowledges the command with this id. */
async function acknowledged(id: string): Promise<Record<string, unknown>> {
  const deadline = Date.now() + 15_000;
  while (Date.now() < deadline) {
    const found = acks.find((ack) => ack.id === id);
    if (found) {
      await settle();
      return found.outcome;
    }
    await act(async () => new Promise((resolve) => setTimeout(resolve, 50)));
  }
  throw new Error(`no acknowledgement for ${id}`);
}

/** Queues a command and waits for its outcome. */
function run(command: Record<string, unknown> & { readonly id: string }): Promise<Record<string, unknown>> {
  queued.push(command);
  return acknowledged(command.id);
}

describe('agent commands in the editor', () => {
  it('set_project installs the document like opening one: undo emptied, first clip selected, playhead at 0', async () => {
    const editor = await mountEditor();
    const { history } = editor.timeline.context;
    history.pushTimelineSnapshot(history.makeTimelineSnapshot(), { trim: true });
    editor.state.playheadFrame = 40;
    expect(editor.state.history.past).toHaveLength(1);

    const sample = buildSampleProject(new Date('2026-12-17T00:00:00Z'));
    const outcome = await run({ id: 'set-1', type: 'set_project', project: sample });
    expect(outcome).toMatchObject({ ok: true, message: `已載入專案：${SAMPLE_PROJECT_NAME}`, data: { id: sample.id, clipCount: 5, markerCount: 5 } });
    expect(editor.state.document.id).toBe(sample.id);
    expect(editor.state.history.past).toHaveLength(0);
    expect(editor.state.history.future).toHaveLength(0);
    expect(editor.state.selectedClipId).toBe(sample.clips[0].id);
    expect(editor.state.playheadFrame).toBe(0);
    expect(view!.container.querySelector('[data-testid="editor-root"]')?.getAttribute('data-selected-clips')).toBe('1');
  });

  it('refuses a set_project without a document, or with an invalid timeline, and keeps the open project', async () => {
    const editor = await mountEditor();
    const before = editor.state.document;
    expect(await run({ id: 'none', type: 'set_project' })).toEqual({ ok: false, message: SET_PROJECT_NEEDS_PROJECT_MESSAGE });
    const sample = buildSampleProject(new Date('2026-12-17T00:00:00Z'));
    const doubled = { ...sample, clips: [...sample.clips, { ...sample.clips[1] }] };
    expect(await run({ id: 'dup', type: 'set_project', project: doubled })).toEqual({ ok: false, message: `duplicate clip id: ${sample.clips[1].id}` });
    expect(await run({ id: 'odd', type: 'no_such_command' })).toEqual({ ok: false, message: '未知的 Agent command。' });
    expect(editor.state.document).toBe(before);
  });

  it('save_project needs a project file path and never opens a save dialog; with a path it saves in place', async () => {
    await mountEditor();
    expect(await run({ id: 'save-1', type: 'save_project' })).toEqual({ ok: false, message: SAVE_NEEDS_PATH_MESSAGE });
    expect(shell.calls.some((call) => call.command.startsWith('save_project'))).toBe(false);

    const saved = { ...buildSampleProject(new Date('2026-12-17T00:00:00Z')), projectFilePath: '/home/me/範例.kvcut' };
    await run({ id: 'set-2', type: 'set_project', project: saved });
    const outcome = await run({ id: 'save-2', type: 'save_project' });
    expect(outcome).toMatchObject({ ok: true, message: '已儲存專案：/home/me/範例.kvcut', data: { projectFilePath: '/home/me/範例.kvcut' } });
    expect(shell.calls.filter((call) => call.command === 'save_project_file')).toHaveLength(1);
    // It is the user's save: the saved file goes on the recent list as well.
    expect(shell.calls.some((call) => call.command === 'record_recent_project_file')).toBe(true);
    expect(session!.state.document.updatedAt).toBe('2026-12-17T00:00:00.000Z');

    // A failing write fails the command with the core's message.
    saveFailure = '無法寫入專案檔：磁碟已滿';
    expect(await run({ id: 'save-4', type: 'save_project' })).toEqual({ ok: false, message: '無法寫入專案檔：磁碟已滿' });

    // A save that answers no document has confirmed nothing: it is no success.
    saveFailure = undefined;
    saveAnswersNothing = true;
    expect(await run({ id: 'save-5', type: 'save_project' })).toEqual({ ok: false, message: '儲存專案失敗。' });
  });

  it('save_project does not install the saved copy over an edit made while the save ran', async () => {
    const editor = await mountEditor();
    const saved = { ...buildSampleProject(new Date('2026-12-17T00:00:00Z')), projectFilePath: '/home/me/範例.kvcut' };
    await run({ id: 'set-3', type: 'set_project', project: saved });
    let release: () => void = () => undefined;
    holdSave = new Promise((resolve) => (release = resolve));
    queued.push({ id: 'save-3', type: 'save_project' });
    const deadline = Date.now() + 15_000;
    while (!shell.calls.some((call) => call.command === 'save_project_file') && Date.now() < deadline) {
      await act(async () => new Promise((resolve) => setTimeout(resolve, 50)));
    }
    // The user renames the project while the core writes the file.
    await act(async () => editor.timeline.context.replaceDocument({ ...editor.state.document, name: '改過的名字' }));
    release();
    const outcome = await acknowledged('save-3');
    expect(outcome).toEqual({ ok: false, message: PROJECT_CHANGED_MESSAGE, code: PROJECT_CHANGED_CODE });
    expect(editor.state.document.name).toBe('改過的名字');
    expect(editor.state.document.updatedAt).not.toBe('2026-12-17T00:00:00.000Z');
  });
});
