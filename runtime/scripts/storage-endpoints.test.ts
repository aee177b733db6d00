import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { recordedEntries, STORAGE_RECORD, storageEndpoints, writeRecordedEntries } from './storage-endpoints.mjs';

class HttpError extends Error {
  constructor(
    readonly status: number,
    message: string,
  ) {
    super(message);
  }
}

let root: string;
let opened: string[];
let call: (method: string, route: string, body?: unknown, params?: Record<string, string>) => Record<string, unknown>;

function setUp(env: Record<string, string> = {}) {
  opened = [];
  const endpoints = storageEndpoints({ HttpError, dataRoot: path.join(root, 'service'), env, openFolder: (folder: string) => void opened.push(folder) });
  call = (method, route, body, params) => endpoints.find((e) => e.method === method && e.path === route)!.handle({ body, params }) as Record<string, unknown>;
}

const write = (file: string, bytes: number) => {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, Buffer.alloc(bytes));
};

beforeEach(() => {
  root = fs.mkdtempSync(path.join(os.tmpdir(), 'korvel-storage-'));
  setUp();
});
afterEach(() => fs.rmSync(root, { recursive: true, force: true }));

describe('storage locations', () => {
  it('lists the default places with their sizes', () => {
    const first = call('GET', '/storage/locations') as Record<string, Record<string, unknown>>;
    write(path.join(String(first.models.path), 'm', 'weights.bin'), 2048);
    const listed = call('GET', '/storage/locations') as Record<string, Record<string, unknown>>;
    expect(listed.models).toMatchObject({ sizeBytes: 2048, custom: false, reachable: true, locked: false, default: first.models.path });
    expect(listed.cache).toMatchObject({ sizeBytes: 0, custom: false });
    expect(listed.temp).toMatchObject({ sizeBytes: 0 });
  });

  it('moves the models to a new folder when asked, and back to the default', () => {
    const models = String((call('GET', '/storage/locations').models as Record<string, unknown>).path);
    write(path.join(models, 'whisper-small', 'model.bin'), 100);
    const target = path.join(root, 'external', 'models');
    const reply = call('POST', '/storage/locations/set', { kind: 'models', path: target, move: true });
    expect(reply).toMatchObject({ previous: models, moved: true, models: { path: target, custom: true, sizeBytes: 100 } });
    expect(fs.existsSync(path.join(target, 'whisper-small', 'model.bin'))).toBe(true);
    expect(fs.readdirSync(models)).toEqual([]);
    const back = call('POST', '/storage/locations/set', { kind: 'models', path: null, move: false });
    expect(back).toMatchObject({ moved: false, previousSizeBytes: 100, models: { path: models, custom: false, sizeBytes: 0 } });
  });

  it('empties only a former cache folder it recorded, never any other path', () => {
    const cache = String((call('GET', '/storage/locations').cache as Record<string, unknown>).path);
    write(path.join(cache, 'a.wav'), 300);
    call('POST', '/storage/locations/set', { kind: 'cache', path: path.join(root, 'cache2'), move: false });
    const precious = path.join(root, 'precious');
    write(path.join(precious, 'keep.txt'), 5);
    expect(() => call('POST', '/storage/locations/clear-cache', { path: precious })).toThrow('只能清掉之前用過的快取位置。');
    expect(fs.existsSync(path.join(precious, 'keep.txt'))).toBe(true);
    expect(call('POST', '/storage/locations/clear-cache', { path: cache })).toEqual({ freedBytes: 300 });
    expect(() => call('POST', '/storage/locations/clear-cache', { path: cache })).toThrow();
  });

  it.each([
    ['a relative path', { kind: 'models', path: 'models', move: false }, '位置必須是完整的資料夾路徑。'],
    ['an unknown kind', { kind: 'projects', path: '/tmp', move: false }, 'kind must be "models" or "cache"'],
    ['a file', { kind: 'cache', path: '@file', move: false }, '無法使用這個位置'],
  ])('refuses %s', (_name, body, message) => {
    const file = path.join(root, 'a-file');
    write(file, 1);
    const resolved = { ...body, path: body.path === '@file' ? file : body.path };
    expect(() => call('POST', '/storage/locations/set', resolved)).toThrow(message);
  });

  it('is locked where the developer environment sets the folder', () => {
    setUp({ KORVEL_MODELS_DIR: path.join(root, 'dev-models') });
    fs.mkdirSync(path.join(root, 'dev-models'));
    expect(call('GET', '/storage/locations').models).toMatchObject({ locked: true, path: path.join(root, 'dev-models') });
    expect(() => call('POST', '/storage/locations/set', { kind: 'models', path: path.join(root, 'x'), move: false })).toThrow('由開發環境設定');
  });

  it('cleans temporary files older than a day, or all of them', () => {
    const temp = String((call('GET', '/storage/locations').temp as Record<string, unknown>).path);
    write(path.join(temp, 'old.mov'), 10);
    write(path.join(temp, 'new.mov'), 20);
    const twoDaysAgo = new Date(Date.now() - 2 * 24 * 3600 * 1000);
    fs.utimesSync(path.join(temp, 'old.mov'), twoDaysAgo, twoDaysAgo);
    expect(call('POST', '/storage/temp/clean', { all: false })).toEqual({ removed: 1, freedBytes: 10 });
    expect(call('POST', '/storage/temp/clean', { all: true })).toEqual({ removed: 1, freedBytes: 20 });
  });

  it('reveals only its own folders', () => {
    const cache = String((call('GET', '/storage/locations').cache as Record<string, unknown>).path);
    call('POST', '/storage/reveal', { path: cache });
    expect(opened).toEqual([cache]);
    expect(() => call('POST', '/storage/reveal', { path: os.homedir() })).toThrow('只能顯示存放位置的資料夾。');
  });
});

describe('a location that holds the user’s own files', () => {
  // A folder such as ~/Documents: the user's files, and a name the service could also use.
  function documents() {
    const folder = path.join(root, 'Documents');
    write(path.join(folder, 'tax.pdf'), 7);
    write(path.join(folder, 'whisper-small', 'my-notes.txt'), 9);
    return folder;
  }
  const snapshot = (folder: string) => fs.readdirSync(folder, { recursive: true }).map(String).sort();
  const locations = () => call('GET', '/storage/locations') as Record<string, Record<string, unknown>>;

  it('as the cache: switching back and clearing the old cache deletes none of its files', () => {
    const folder = documents();
    const before = snapshot(folder);
    expect(call('POST', '/storage/locations/set', { kind: 'cache', path: folder, move: false })).toMatchObject({ cache: { path: folder, sizeBytes: 0 } });
    const back = call('POST', '/storage/locations/set', { kind: 'cache', path: null, move: false });
    expect(back).toMatchObject({ previous: folder, previousSizeBytes: 0 });
    expect(call('POST', '/storage/locations/clear-cache', { path: folder })).toEqual({ freedBytes: 0 });
    expect(snapshot(folder)).toEqual(before);
  });

  it('as the old cache: clearing it removes only the entries the service recorded there', () => {
    const folder = documents();
    write(path.join(folder, 'waveforms', 'a.png'), 40);
    writeRecordedEntries(folder, ['waveforms', '../Documents', '/etc', 'tax.pdf/..', STORAGE_RECORD]);
    expect(recordedEntries(folder)).toEqual(['waveforms']);
    call('POST', '/storage/locations/set', { kind: 'cache', path: folder, move: false });
    expect(locations().cache).toMatchObject({ sizeBytes: 40 });
    call('POST', '/storage/locations/set', { kind: 'cache', path: null, move: false });
    expect(call('POST', '/storage/locations/clear-cache', { path: folder })).toEqual({ freedBytes: 40 });
    expect(snapshot(folder)).toEqual(['tax.pdf', 'whisper-small', path.join('whisper-small', 'my-notes.txt')]);
  });

  it('as the models folder: moving the models takes only the ones the service brought there', () => {
    const models = String(locations().models.path);
    write(path.join(models, 'denoise', 'model.onnx'), 100);
    const folder = path.join(root, 'Documents');
    write(path.join(folder, 'tax.pdf'), 7);
    const there = call('POST', '/storage/locations/set', { kind: 'models', path: folder, move: true });
    expect(there).toMatchObject({ moved: true, previousSizeBytes: 0, models: { path: folder, sizeBytes: 100 } });
    expect(recordedEntries(folder)).toEqual(['denoise']);

    const elsewhere = path.join(root, 'external');
    const moved = call('POST', '/storage/locations/set', { kind: 'models', path: elsewhere, move: true });
    expect(moved).toMatchObject({ moved: true, previousSizeBytes: 0, models: { path: elsewhere, sizeBytes: 100 } });
    expect(snapshot(folder)).toEqual(['tax.pdf']);
    expect(snapshot(elsewhere)).toEqual([STORAGE_RECORD, 'denoise', path.join('denoise', 'model.onnx')].sort());
  });

  it('as the target of a move: an entry of the same name there is never replaced', () => {
    const models = String(locations().models.path);
    write(path.join(models, 'whisper-small', 'model.bin'), 100);
    write(path.join(models, 'denoise', 'model.onnx'), 30);
    const folder = documents();
    const reply = call('POST', '/storage/locations/set', { kind: 'models', path: folder, move: true });
    expect(reply).toMatchObject({ moved: true, previousSizeBytes: 100, models: { sizeBytes: 30 } });
    expect(fs.readdirSync(path.join(folder, 'whisper-small'))).toEqual(['my-notes.txt']);
    expect(fs.existsSync(path.join(models, 'whisper-small', 'model.bin'))).toBe(true);
    expect(recordedEntries(folder)).toEqual(['denoise']);
  });
});

describe('resources', () => {
  it('lists resources as missing, reports a download it cannot make as failed, and removes installed files', () => {
    const list = call('GET', '/resources') as { resources: { id: string; status: string; error?: string }[]; directory: string };
    // The beat tracker is built in; every other resource starts missing.
    expect(list.resources.filter((r) => r.status !== 'missing').map((r) => r.id)).toEqual(['beat-this-model', 'beat-this-filterbank']);
    const failed = call('POST', '/resources/:id/:action', null, { id: 'dfn3-enc', action: 'download' }) as typeof list;
    expect(failed.resources.find((r) => r.id === 'dfn3-enc')).toMatchObject({ status: 'failed', error: expect.stringContaining('沒有這個資源的下載來源') });
    write(path.join(list.directory, 'dfn3-enc', 'model.onnx'), 64);
    expect((call('GET', '/resources') as typeof list).resources.find((r) => r.id === 'dfn3-enc')?.status).toBe('installed');
    const removed = call('POST', '/resources/:id/:action', null, { id: 'dfn3-enc', action: 'remove' }) as typeof list;
    expect(removed.resources.find((r) => r.id === 'dfn3-enc')?.status).toBe('missing');
    expect(fs.existsSync(path.join(list.directory, 'dfn3-enc'))).toBe(false);
    expect(() => call('POST', '/resources/:id/:action', null, { id: '../etc', action: 'remove' })).toThrow('unknown resource');
  });
});
