import { describe, expect, it } from 'vitest';
import {
  deleteSound,
  fetchLibraryIndex,
  fetchTextCardFile,
  fetchTextStyles,
  importSounds,
  libraryFileUrl,
  replaceTextStyles,
  saveTextCardToLibrary,
} from './libraryClient.ts';
import type { LibraryObject } from '../model/libraryObjects.ts';

type Reply = { status: number; body: string } | Error;

function fakeService(reply: Reply) {
  const calls: { url: string; init?: RequestInit }[] = [];
  const fetch = async (url: string, init?: RequestInit): Promise<Response> => {
    calls.push({ url, init });
    if (reply instanceof Error) throw reply;
    return new Response(reply.body, { status: reply.status });
  };
  return { calls, fetch };
}

const template = { authorFps: 30, sampleText: 'x', durationSeconds: 1, clip: { text: 'x' } };
const save = { name: '卡', category: '標題', tags: ['a'], template };

describe('saving a text card', () => {
  it('posts the card as JSON and resolves with its key', async () => {
    const service = fakeService({ status: 200, body: JSON.stringify({ key: 'card_1', ok: true }) });
    await expect(saveTextCardToLibrary(save, { fetch: service.fetch })).resolves.toBe('card_1');
    expect(service.calls[0].url).toBe('http://127.0.0.1:5174/object-library/api/text-cards/save');
    expect(service.calls[0].init).toMatchObject({ method: 'POST', headers: { 'Content-Type': 'application/json' } });
    expect(JSON.parse(String(service.calls[0].init?.body))).toEqual(save);
  });

  it.each([
    ['the library service is down', new TypeError('Failed to fetch'), '存不進物件資料庫'],
    ['the reply is an error without text', { status: 500, body: 'oops' }, '存不進物件資料庫'],
    ['the reply names its error', { status: 400, body: JSON.stringify({ error: '名稱重複' }) }, '名稱重複'],
    ['an OK reply has no key', { status: 200, body: JSON.stringify({ ok: true }) }, '存不進物件資料庫'],
  ] as const)('fails when %s', async (_name, reply, message) => {
    await expect(saveTextCardToLibrary(save, { fetch: fakeService(reply).fetch })).rejects.toThrow(message);
  });
});

describe('reading the library', () => {
  it('reads the index and fails with one message when it cannot', async () => {
    const ok = fakeService({ status: 200, body: JSON.stringify({ root: '/lib', objects: [{ key: 'a', type: 'sticker', name: 'A', files: { main: 'a.png' } }] }) });
    await expect(fetchLibraryIndex({ fetch: ok.fetch })).resolves.toMatchObject({ root: '/lib', objects: [{ key: 'a' }] });
    expect(ok.calls[0].url).toBe('http://127.0.0.1:5174/object-library/api/library');
    for (const reply of [new TypeError('down'), { status: 503, body: '{}' }, { status: 200, body: 'not json' }]) {
      await expect(fetchLibraryIndex({ fetch: fakeService(reply).fetch })).rejects.toThrow('讀不到物件資料庫');
    }
  });

  it('addresses files by their encoded relative path', () => {
    expect(libraryFileUrl('cards/大 卡.json')).toBe('http://127.0.0.1:5174/object-library/file?p=cards%2F%E5%A4%A7%20%E5%8D%A1.json');
    expect(libraryFileUrl('')).toBe('');
  });

  const cardObject: LibraryObject = { key: 'c', version: 1, type: 'textCard', name: 'C', description: '', category: '', tags: [], files: { main: 'c.json' } };
  it.each([
    ['a card file', { status: 200, body: JSON.stringify({ clip: { text: 'hi' } }) }, cardObject, 'hi'],
    ['a reply that is not JSON', { status: 200, body: '<html>' }, cardObject, undefined],
    ['a failed reply', { status: 404, body: JSON.stringify({ clip: { text: 'hi' } }) }, cardObject, undefined],
    ['a sticker object', { status: 200, body: JSON.stringify({ clip: { text: 'hi' } }) }, { ...cardObject, type: 'sticker' }, undefined],
  ] as const)('reads %s', async (_name, reply, object, text) => {
    const card = await fetchTextCardFile(object, { fetch: fakeService(reply).fetch });
    expect(card?.clip.text).toBe(text);
  });
});

describe("the user's text styles", () => {
  it.each([
    ['a stored list', { status: 200, body: JSON.stringify({ exists: true, styles: [{ presetId: 'a' }] }) }, { exists: true, styles: [{ presetId: 'a' }] }],
    ['no list yet', { status: 200, body: JSON.stringify({ exists: false, styles: [] }) }, { exists: false, styles: [] }],
    ['a reply whose styles are not a list', { status: 200, body: JSON.stringify({ exists: true, styles: 'a' }) }, { exists: true, styles: [] }],
    ['a reply that is not JSON', { status: 200, body: '<html>' }, undefined],
    ['a failed reply', { status: 500, body: JSON.stringify({ exists: true, styles: [] }) }, undefined],
    ['a service that cannot be reached', new TypeError('Failed to fetch'), undefined],
  ] as const)('reads %s', async (_name, reply, want) => {
    const service = fakeService(reply);
    await expect(fetchTextStyles({ fetch: service.fetch })).resolves.toEqual(want);
    expect(service.calls[0].url).toBe('http://127.0.0.1:5174/object-library/api/text-styles');
    expect(service.calls[0].init).toMatchObject({ method: 'GET', cache: 'no-store' });
  });

  it.each([
    ['a success', { status: 200, body: '{}' }, true],
    ['a refusal', { status: 400, body: JSON.stringify({ error: 'bad' }) }, false],
    ['a service that cannot be reached', new TypeError('Failed to fetch'), false],
  ] as const)('replaces the list: %s', async (_name, reply, want) => {
    const service = fakeService(reply);
    await expect(replaceTextStyles([{ presetId: 'a' }], { fetch: service.fetch })).resolves.toBe(want);
    expect(service.calls[0].url).toBe('http://127.0.0.1:5174/object-library/api/text-styles/replace');
    expect(service.calls[0].init).toMatchObject({ method: 'POST', headers: { 'Content-Type': 'application/json' } });
    expect(JSON.parse(String(service.calls[0].init?.body))).toEqual({ styles: [{ presetId: 'a' }] });
  });
});

describe('the sound shelf requests', () => {
  it('imports files and reads one result a file', async () => {
    const service = fakeService({
      status: 200,
      body: JSON.stringify({ ok: true, results: [{ ok: true, path: '/a.wav' }, { ok: false, path: '/b.txt', error: '格式' }, 'junk'] }),
    });
    await expect(importSounds(['/a.wav', '/b.txt'], { fetch: service.fetch })).resolves.toEqual([
      { ok: true, path: '/a.wav' },
      { ok: false, path: '/b.txt', error: '格式' },
    ]);
    expect(service.calls[0].url).toBe('http://127.0.0.1:5174/object-library/api/sounds/import');
    expect(service.calls[0].init).toMatchObject({ method: 'POST', headers: { 'Content-Type': 'application/json' } });
    expect(JSON.parse(String(service.calls[0].init?.body))).toEqual({ paths: ['/a.wav', '/b.txt'] });
  });

  it('deletes by pack and id, both encoded', async () => {
    const service = fakeService({ status: 200, body: '{"ok":true}' });
    await deleteSound({ key: 'my-sounds/雨 聲', id: '雨 聲', pack: 'my-sounds' }, { fetch: service.fetch });
    await deleteSound({ key: 'my-sounds/x' }, { fetch: service.fetch });
    expect(service.calls.map((call) => call.url)).toEqual([
      'http://127.0.0.1:5174/object-library/api/objects/my-sounds/%E9%9B%A8%20%E8%81%B2/delete',
      'http://127.0.0.1:5174/object-library/api/objects/my-sounds/x/delete',
    ]);
    expect(service.calls[0].init?.body).toBe('{}');
  });

  it.each([
    ['the service is down', new TypeError('Failed to fetch'), '音效架暫時無法使用（本機服務還沒啟動？）'],
    ['an error reply without text', { status: 503, body: 'not json' }, '音效架暫時無法使用（本機服務還沒啟動？）'],
    ['an error reply with its text', { status: 403, body: JSON.stringify({ error: '只能刪自己的' }) }, '只能刪自己的'],
  ] as const)('fails when %s', async (_name, reply, message) => {
    await expect(importSounds(['/a.wav'], { fetch: fakeService(reply).fetch })).rejects.toThrow(message);
    await expect(deleteSound({ key: 'my-sounds/a' }, { fetch: fakeService(reply).fetch })).rejects.toThrow(message);
  });
});
