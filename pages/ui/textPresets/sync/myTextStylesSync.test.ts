// The user's text styles kept in step with the real local service stand-in, started in this process.
import fs from 'node:fs';
import type { Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { fetchTextStyles, replaceTextStyles } from '../../../../project/ui/objectLibrary/index.ts';
import { TEST_SERVICE_TOKEN } from '../../../../runtime/scripts/serviceTestToken.ts';
import { addStylePreset, normalizeTextStylePreset, removeStylePreset, type TextPresetLibrary, type TextStylePreset } from '../textPresets.ts';
import { createMyTextStylesSync, mergeUserPresets, userStylePresets, type MyTextStylesClient, type MyTextStylesSync, type SyncedProject } from './myTextStylesSync.ts';

type StartRenderServer = (options: { port: number; log: (line: string) => void; token: string; dataRoot: string }) => Server;
const serviceModule = new URL('../../../../runtime/scripts/render-server.mjs', import.meta.url).href;

const preset = (presetId: string, presetName: string, updatedAt = '2025-01-01T00:00:00.000Z', fontSize = 80): TextStylePreset =>
  normalizeTextStylePreset({ presetId, presetName, style: { fontSize }, createdAt: '2025-01-01T00:00:00.000Z', updatedAt }, 0);

const A = preset('text_style_a', 'A');
const B = preset('text_style_b', 'B');
const C = preset('text_style_c', 'C');
const BUILT_IN = preset('korvel4k_title_gold', '金色標題');
const MOTION = { presetId: 'text_motion_1', presetName: '淡入', presetType: 'textMotion' };

const names = (presets: readonly TextStylePreset[]) => presets.map((entry) => entry.presetName);

describe('merging the service list into the project', () => {
  const newerA = preset('text_style_a', 'A 新', '2025-03-01T00:00:00.000Z');
  const renamedA = preset('text_style_a', 'A 改名');
  it.each<[string, TextStylePreset[], TextStylePreset[], TextStylePreset[] | undefined, string[]]>([
    ['a project just opened keeps its own and gains the service ones', [A, B], [A, C], undefined, ['A', 'B', 'C']],
    ['the newer service version wins', [A, B], [newerA], undefined, ['A 新', 'B']],
    ['the newer project version wins', [newerA], [A, C], undefined, ['A 新', 'C']],
    ['a preset the project deleted since the base stays deleted', [A], [A, B], [A, B], ['A']],
    ['a preset another page deleted since the base goes', [A, B], [A], [A, B], ['A']],
    ['a change made only on the service since the base is taken', [A], [renamedA], [A], ['A 改名']],
    ['a change made only in the project since the base is kept', [renamedA], [A], [A], ['A 改名']],
    ['a preset deleted on one side but changed on the other is kept', [newerA], [], [A], ['A 新']],
  ])('%s', (_name, local, service, base, want) => {
    expect(names(mergeUserPresets(local, service, base))).toEqual(want);
  });
});

let server: Server | undefined;
let port = 0;
let dataRoot = '';
let requests: string[] = [];

async function startService(): Promise<void> {
  const { startRenderServer } = (await import(/* @vite-ignore */ serviceModule)) as { startRenderServer: StartRenderServer };
  const started = startRenderServer({ port, log: (line) => requests.push(line), token: TEST_SERVICE_TOKEN, dataRoot });
  await new Promise<void>((resolve) => started.once('listening', () => resolve()));
  server = started;
  port = (started.address() as AddressInfo).port;
}

async function stopService(): Promise<void> {
  const running = server;
  server = undefined;
  if (!running) return;
  const closed = new Promise((resolve) => running.close(resolve));
  running.closeAllConnections();
  await closed;
}

const options = () => ({ baseUrl: `http://127.0.0.1:${port}`, token: TEST_SERVICE_TOKEN });
const client: MyTextStylesClient = {
  fetchStyles: () => fetchTextStyles(options()),
  replaceStyles: (styles) => replaceTextStyles(styles, options()),
};
const uploads = () => requests.filter((line) => line.includes('POST /object-library/api/text-styles/replace')).length;
const serviceList = async () => (await fetchTextStyles(options()))!;

// A page with one open project and its sync; `edit` changes the project as the page would, which
// tells the sync (as the hook does on each render).
function openPage(id: string, users: readonly TextStylePreset[]) {
  let project: SyncedProject = { id, softwareSettings: { autosave: {}, textPresets: { textStyles: [BUILT_IN, ...users], textMotions: [MOTION] } } };
  const sync: MyTextStylesSync = createMyTextStylesSync({ currentProject: () => project, setProject: (update) => (project = update(project)) }, client);
  const library = () => project.softwareSettings.textPresets as TextPresetLibrary;
  return {
    sync,
    library,
    users: () => userStylePresets(project),
    async open() {
      sync.projectOpened();
      await sync.pull();
      await sync.settled();
    },
    async edit(change: (current: TextPresetLibrary) => TextPresetLibrary) {
      project = { ...project, softwareSettings: { ...project.softwareSettings, textPresets: change(library()) } };
      sync.localChanged();
      await sync.settled();
    },
  };
}

beforeAll(() => {
  dataRoot = fs.mkdtempSync(path.join(os.tmpdir(), 'korvel-style-sync-'));
});
afterAll(() => fs.rmSync(dataRoot, { recursive: true, force: true }));
beforeEach(async () => {
  fs.rmSync(path.join(dataRoot, 'object-library'), { recursive: true, force: true });
  requests = [];
  port = 0;
  await startService();
});
afterEach(stopService);

describe('my text styles against the local service', () => {
  it('uploads the project presets to a service that never stored a list, then each change once', async () => {
    const page = openPage('project_1', [A, B]);
    await page.open();
    expect(await serviceList()).toMatchObject({ exists: true, styles: [{ presetName: 'A' }, { presetName: 'B' }] });
    expect(uploads()).toBe(1);

    await page.edit((library) => addStylePreset(library, C));
    expect(names((await serviceList()).styles as TextStylePreset[])).toEqual(['A', 'B', 'C']);
    expect(uploads()).toBe(2);
    // The same list again sends nothing.
    await page.edit((library) => ({ ...library }));
    expect(uploads()).toBe(2);
    await page.edit((library) => removeStylePreset(library, A.presetId));
    expect(names((await serviceList()).styles as TextStylePreset[])).toEqual(['B', 'C']);
    expect(uploads()).toBe(3);
  });

  it('merges a service list into a project from elsewhere and sends the service what it lacked', async () => {
    await replaceTextStyles([A, C, { ...BUILT_IN, presetName: '偷渡的內建樣式' }], options());
    const page = openPage('project_from_elsewhere', [A, B]);
    await page.open();
    expect(page.library().textStyles.map((entry) => entry.presetName)).toEqual(['金色標題', 'A', 'B', 'C']);
    expect(page.library().textMotions).toEqual([MOTION]);
    expect(names((await serviceList()).styles as TextStylePreset[])).toEqual(['A', 'B', 'C']);
  });

  it('takes over what another page changed at its next pull, deletions included', async () => {
    const first = openPage('project_1', [A, B]);
    await first.open();
    const second = openPage('project_2', []);
    await second.open();
    expect(names(second.users())).toEqual(['A', 'B']);

    await second.edit((library) => addStylePreset(removeStylePreset(library, A.presetId), C));
    await first.sync.pull();
    expect(names(first.users())).toEqual(['B', 'C']);
  });

  it('works locally and silently without the service, and sends what did not arrive once it is back', async () => {
    const errors = vi.spyOn(console, 'error');
    const warnings = vi.spyOn(console, 'warn');
    const page = openPage('project_1', [A]);
    await page.open();
    await stopService();

    await page.edit((library) => addStylePreset(library, B));
    await page.edit((library) => removeStylePreset(library, A.presetId));
    await page.sync.pull();
    expect(names(page.users())).toEqual(['B']);
    expect(errors).not.toHaveBeenCalled();
    expect(warnings).not.toHaveBeenCalled();

    // The failed uploads were never taken for the service's list: the next pull keeps B, drops A
    // and sends both changes.
    await startService();
    await page.sync.pull();
    await page.sync.settled();
    expect(names(page.users())).toEqual(['B']);
    expect(names((await serviceList()).styles as TextStylePreset[])).toEqual(['B']);
  });

  it('changes nothing when the service is not there at all', async () => {
    await stopService();
    const page = openPage('project_1', [A]);
    await page.open();
    await page.edit((library) => addStylePreset(library, B));
    expect(names(page.users())).toEqual(['A', 'B']);
  });

  it('leaves the project that was opened while the service answered alone', async () => {
    await replaceTextStyles([C], options());
    let project: SyncedProject = { id: 'first', softwareSettings: { textPresets: { textStyles: [A], textMotions: [] } } };
    const switching: MyTextStylesClient = {
      ...client,
      fetchStyles: async () => {
        const reply = await client.fetchStyles();
        project = { id: 'second', softwareSettings: { textPresets: { textStyles: [B], textMotions: [] } } };
        return reply;
      },
    };
    const sync = createMyTextStylesSync({ currentProject: () => project, setProject: (update) => (project = update(project)) }, switching);
    await sync.pull();
    expect([project.id, names(userStylePresets(project))]).toEqual(['second', ['B']]);
    expect(names((await serviceList()).styles as TextStylePreset[])).toEqual(['C']);
  });
});
