// @vitest-environment happy-dom
import fs from 'node:fs';
import http, { type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { act } from 'react';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { createNewProject, type ProjectDocument } from '../../../project/ui/model/document.ts';
import type { FetchFunction } from '../../../pages/ground/bridge/localService.ts';
import { mount, settle } from '../root/testing/mount.tsx';
import { SettingsDialog } from './components/SettingsDialog.tsx';
import { StorageSection } from './components/StorageSection.tsx';
import {
  aiConnectionBadge,
  cacheSizeText,
  fillTemplate,
  interfaceLanguageOf,
  settingsTabOf,
  storageSizeText,
  volumeFromSlider,
  withTranscriptionProvider,
} from './settingsModel.ts';
import { TEST_SERVICE_TOKEN } from '../../../runtime/scripts/serviceTestToken.ts';
import { createStorageClient } from './storageClient.ts';

describe('settings model', () => {
  it.each([
    ['export', 'general'],
    ['ai', 'ai'],
    [undefined, 'general'],
  ])('a stored tab %s opens %s', (stored, want) => {
    expect(settingsTabOf(stored)).toBe(want);
  });

  it('writes sizes the way each section reads them', () => {
    expect([0, -5, 512, 1536, 150 * 1024, 5 * 1024 ** 3].map(cacheSizeText)).toEqual(['0 B', '0 B', '512 B', '1.5 KB', '150 KB', '5.0 GB']);
    expect([-1, 1000, 3 * 1024 ** 2 + 1, 2 ** 30].map(storageSizeText)).toEqual(['0 KB', '1 KB', '3.0 MB', '1.00 GB']);
    expect(fillTemplate('清掉 {n} 項，釋放 {size}。{other}', { n: 2, size: '1 KB' })).toBe('清掉 2 項，釋放 1 KB。');
  });

  it('picks the interface language from the preferred languages', () => {
    expect(interfaceLanguageOf(['zh-CN', 'zh-Hant-TW'])).toBe('zh');
    expect(interfaceLanguageOf(['zh-CN', 'en-US', 'zh-TW'])).toBe('en');
    expect(interfaceLanguageOf(['zh-hk'])).toBe('zh');
    expect(interfaceLanguageOf(['fr-FR'])).toBe('en');
  });

  it('mutes the volume slider exactly at 0, and a provider choice drops the old preset values', () => {
    expect(volumeFromSlider(0)).toEqual({ volume: 0, muted: true });
    expect(volumeFromSlider(35)).toEqual({ volume: 0.35, muted: false });
    expect(withTranscriptionProvider({ providerId: 'local_whisper', model: 'small', language: 'zh', keep: 1 }, 'qwen3_asr_tool')).toEqual({
      providerId: 'qwen3_asr_tool',
      keep: 1,
    });
  });
});

// The stand-in service in this process, reached over real HTTP.
const nodeFetch: FetchFunction = (input, init) =>
  new Promise((resolve, reject) => {
    const headers = { ...Object.fromEntries(new Headers(init?.headers).entries()), 'Content-Type': 'application/json' };
    const request = http.request(input, { method: init?.method ?? 'GET', headers }, (response) => {
      const chunks: Buffer[] = [];
      response.on('data', (chunk: Buffer) => chunks.push(chunk));
      response.on('end', () => resolve(new Response(Buffer.concat(chunks).toString('utf8'), { status: response.statusCode ?? 500 })));
    });
    request.on('error', reject);
    request.end(typeof init?.body === 'string' ? init.body : undefined);
  });

let server: Server;
let baseUrl: string;
let dataRoot: string;

beforeAll(async () => {
  // A user whose preferred language is Traditional Chinese.
  Object.defineProperty(navigator, 'languages', { value: ['zh-TW', 'en-US'], configurable: true });
  dataRoot = fs.mkdtempSync(path.join(os.tmpdir(), 'korvel-settings-'));
  process.env.KORVEL_PROJECT_ROOT = dataRoot;
  const serviceModule = pathToFileURL(path.resolve('runtime/scripts/render-server.mjs')).href;
  const { startRenderServer } = (await import(/* @vite-ignore */ serviceModule)) as {
    startRenderServer: (options: { port: number; log: () => void; token: string }) => Server;
  };
  server = startRenderServer({ port: 0, log: () => undefined, token: TEST_SERVICE_TOKEN });
  await new Promise<void>((resolve) => server.once('listening', () => resolve()));
  baseUrl = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
});

afterAll(async () => {
  await new Promise((resolve) => server.close(resolve));
  delete process.env.KORVEL_PROJECT_ROOT;
  fs.rmSync(dataRoot, { recursive: true, force: true });
});

async function until(check: () => boolean): Promise<void> {
  for (let i = 0; i < 100 && !check(); i += 1) {
    await act(async () => new Promise((resolve) => setTimeout(resolve, 20)));
  }
}

describe('the storage section', () => {
  it('shows the stand-in’s locations and cleans its temporary exports', async () => {
    const client = createStorageClient({ baseUrl, fetch: nodeFetch, token: TEST_SERVICE_TOKEN });
    fs.mkdirSync(path.join(dataRoot, 'temp'), { recursive: true });
    fs.writeFileSync(path.join(dataRoot, 'temp', 'export.mov'), Buffer.alloc(4096));
    const mounted = await mount(<StorageSection client={client} language="zh" />);
    await until(() => mounted.container.querySelector('[data-kind="models"]') !== null);
    const text = mounted.container.textContent ?? '';
    expect(text).toContain(path.join(dataRoot, 'models'));
    expect(text).toContain(`4 KB · ${path.join(dataRoot, 'temp')}`);
    const cleanAll = [...mounted.container.querySelectorAll('button')].find((button) => button.textContent === '全部清除')!;
    await act(async () => cleanAll.click());
    await until(() => mounted.container.textContent?.includes('清掉 1 項') === true);
    expect(mounted.container.textContent).toContain('清掉 1 項，釋放 4 KB。');
    expect(fs.readdirSync(path.join(dataRoot, 'temp'))).toEqual([]);
    await mounted.unmount();
  });

  it('says the service cannot be reached when it is down, and the rest of the dialog still works', async () => {
    const closed = http.createServer();
    await new Promise<void>((resolve) => closed.listen(0, '127.0.0.1', () => resolve()));
    const port = (closed.address() as AddressInfo).port;
    await new Promise((resolve) => closed.close(resolve));
    const client = createStorageClient({ baseUrl: `http://127.0.0.1:${port}`, fetch: nodeFetch });
    localStorage.setItem('korvel.settingsTab.v1', JSON.stringify('resources'));
    let project: ProjectDocument = createNewProject(new Date(0));
    const mounted = await mount(
      <SettingsDialog
        project={project}
        setProject={(update) => (project = update(project))}
        autosaveStatus={{ state: 'idle' }}
        cacheStatus={{ state: 'loading' }}
        audioOutputs={{ devices: [], supported: false }}
        onClose={() => undefined}
        storageClient={client}
        loadAiProviders={() => Promise.reject(new Error('offline'))}
      />,
    );
    await until(() => document.body.textContent?.includes('連不到 App 的背景服務。請關掉設定再開一次。') === true);
    expect(document.body.querySelector('.storage-section .settings-note--error')?.textContent).toBe('連不到 App 的背景服務。請關掉設定再開一次。');
    const general = [...document.body.querySelectorAll('[role="tab"]')].find((tab) => tab.textContent?.startsWith('一般')) as HTMLElement;
    await act(async () => general.click());
    const interval = document.body.querySelector('input[type="number"]') as HTMLInputElement;
    expect(interval.value).toBe('30');
    await settle();
    await mounted.unmount();
  });

  it('opens on the general tab when the stored tab is no tab', async () => {
    localStorage.setItem('korvel.settingsTab.v1', JSON.stringify('export'));
    const project = createNewProject(new Date(0));
    const mounted = await mount(
      <SettingsDialog
        project={project}
        setProject={() => undefined}
        autosaveStatus={{ state: 'error', message: '磁碟已滿' }}
        cacheStatus={{ state: 'error', message: 'x' }}
        audioOutputs={{ devices: [], supported: false }}
        onClose={() => undefined}
        loadAiProviders={() => Promise.resolve({ providers: [] })}
      />,
    );
    expect(document.body.querySelector('[role="tab"][aria-selected="true"]')?.textContent).toContain('一般');
    expect(document.body.textContent).toContain('自動存檔失敗：磁碟已滿');
    await mounted.unmount();
  });

  it.each([
    [
      'names the configuration file the service reports',
      { providers: [{ id: 'hermes', label: 'Hermes Agent', available: false, reason: '找不到 hermes' }], configPath: '/home/u/ai.json' },
      '都寫在設定檔：/home/u/ai.json，改完',
    ],
    ['says "裡" when the path is unknown', { providers: [] }, '都寫在設定檔裡，改完'],
  ])('AI connection %s', async (_name, reply, note) => {
    localStorage.setItem('korvel.settingsTab.v1', JSON.stringify('ai'));
    const mounted = await mount(
      <SettingsDialog
        project={createNewProject(new Date(0))}
        setProject={() => undefined}
        autosaveStatus={{ state: 'idle' }}
        cacheStatus={{ state: 'loading' }}
        audioOutputs={{ devices: [], supported: false }}
        onClose={() => undefined}
        loadAiProviders={() => Promise.resolve(reply)}
      />,
    );
    await until(() => document.body.textContent?.includes(note) === true);
    if (reply.providers.length > 0) expect(document.body.textContent).toContain('⚠ 找不到 hermes。');
    await mounted.unmount();
  });

  it('does not say "已連接" beside a provider list it could not read', async () => {
    localStorage.setItem('korvel.settingsTab.v1', JSON.stringify('ai'));
    const project = { ...createNewProject(new Date(0)) };
    const mounted = await mount(
      <SettingsDialog
        project={{ ...project, aiConnection: { ...(project.aiConnection as object), status: 'connected' } } as typeof project}
        setProject={() => undefined}
        autosaveStatus={{ state: 'idle' }}
        cacheStatus={{ state: 'loading' }}
        audioOutputs={{ devices: [], supported: false }}
        onClose={() => undefined}
        loadAiProviders={() => Promise.reject(new Error('offline'))}
      />,
    );
    await until(() => document.body.textContent?.includes('⚠ 讀不到 AI 設定（本機服務還沒啟動？）：offline') === true);
    const section = [...document.body.querySelectorAll('section')].find((entry) => entry.textContent?.includes('AI 連接'));
    expect(section?.textContent).toContain('錯誤');
    expect(section?.textContent).not.toContain('已連接');
    await mounted.unmount();
  });
});

describe('the AI connection badge', () => {
  it.each([
    ['an available listed provider', { available: true }, 'error', false, '已連接'],
    ['a listed provider that is missing', { available: false }, 'connected', false, '找不到'],
    ['a stored connection with a list that has not the provider', undefined, 'connected', false, '已連接'],
    ['a stored connection when the list could not be read', undefined, 'connected', true, '錯誤'],
    ['the mock provider when the list could not be read', undefined, 'mock', true, 'Mock'],
    ['a stored error', undefined, 'error', false, '錯誤'],
    ['nothing stored', undefined, undefined, true, '未設定'],
  ])('%s', (_name, chosen, stored, failed, want) => {
    expect(aiConnectionBadge(chosen, stored, failed)).toBe(want);
  });
});
