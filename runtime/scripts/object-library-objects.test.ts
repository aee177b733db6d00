// The library of objects on the real service stand-in, started in this process: the index and its
// built-in pack, files kept inside the library, saving cards, importing and deleting sounds.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import type { Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { LIBRARY_SWITCHED_OFF } from './object-library.mjs';
import { BUILTIN_PACK, chimeWav, LIBRARY_FOLDER, MY_SOUNDS_PACK, TRASH_FOLDER } from './object-library-store.mjs';
import { startRenderServer } from './render-server.mjs';
import { TEST_SERVICE_AUTH, TEST_SERVICE_TOKEN } from './serviceTestToken.ts';

let server: Server;
let base = '';
let dataRoot = '';
let outside = '';
const libraryRoot = () => path.join(dataRoot, LIBRARY_FOLDER);

beforeAll(async () => {
  dataRoot = fs.mkdtempSync(path.join(os.tmpdir(), 'korvel-object-objects-'));
  outside = fs.mkdtempSync(path.join(os.tmpdir(), 'korvel-object-outside-'));
  server = startRenderServer({ port: 0, log: () => {}, token: TEST_SERVICE_TOKEN, dataRoot });
  await new Promise<void>((resolve) => server.once('listening', () => resolve()));
  base = `http://127.0.0.1:${(server.address() as AddressInfo).port}/object-library`;
});

afterAll(async () => {
  await new Promise((resolve) => server.close(resolve));
  fs.rmSync(dataRoot, { recursive: true, force: true });
  fs.rmSync(outside, { recursive: true, force: true });
});

beforeEach(() => fs.rmSync(path.join(dataRoot, 'object-library'), { recursive: true, force: true }));

interface IndexObject {
  key: string;
  type: string;
  pack: string;
  name: string;
  files: { main: string };
  media?: { durationSeconds?: number };
}

async function call(route: string, init: RequestInit = {}, headers: Record<string, string> = TEST_SERVICE_AUTH) {
  const reply = await fetch(`${base}${route}`, { ...init, headers: { 'Content-Type': 'application/json', ...headers } });
  const type = reply.headers.get('content-type') ?? '';
  return { status: reply.status, body: type.startsWith('application/json') ? ((await reply.json()) as Record<string, unknown>) : undefined, reply };
}
const post = (route: string, body: unknown, headers?: Record<string, string>) => call(route, { method: 'POST', body: JSON.stringify(body) }, headers);
async function index(): Promise<{ root: string; objects: IndexObject[] }> {
  const { status, body } = await call('/api/library');
  expect(status).toBe(200);
  return body as unknown as { root: string; objects: IndexObject[] };
}

describe('the object library index and files', () => {
  it('starts with the built-in pack, whose files it serves', async () => {
    const { root, objects } = await index();
    expect(root).toBe(libraryRoot());
    expect(objects.map((object) => [object.type, object.pack])).toEqual([
      ['sound', BUILTIN_PACK],
      ['sticker', BUILTIN_PACK],
      ['textCard', BUILTIN_PACK],
    ]);
    const sticker = objects.find((object) => object.type === 'sticker')!;
    const picture = await call(`/file?p=${encodeURIComponent(sticker.files.main)}`);
    expect(picture.status).toBe(200);
    expect(picture.reply.headers.get('content-type')).toBe('image/png');
    const bytes = Buffer.from(await picture.reply.arrayBuffer());
    expect(bytes.subarray(1, 4).toString('ascii')).toBe('PNG');
    const card = objects.find((object) => object.type === 'textCard')!;
    const template = await call(`/file?p=${encodeURIComponent(card.files.main)}`);
    expect(template.body?.clip).toMatchObject({ text: expect.any(String) });
    expect(objects.find((object) => object.type === 'sound')?.media?.durationSeconds).toBeCloseTo(0.6, 2);
  });

  it('does not make the built-in pack again once the user removed it', async () => {
    await index();
    fs.rmSync(path.join(libraryRoot(), BUILTIN_PACK), { recursive: true });
    expect((await index()).objects).toEqual([]);
  });

  it.each([
    ['a parent step', '../text-styles.json', 400],
    ['a parent step inside', `${BUILTIN_PACK}/../../FAIL`, 400],
    ['an absolute path', '/etc/passwd', 400],
    ['a backslash', `${BUILTIN_PACK}\\gold-star.png`, 400],
    ['a link leading outside', `${BUILTIN_PACK}/escape.txt`, 403],
    ['a folder', BUILTIN_PACK, 400],
    ['a missing file', `${BUILTIN_PACK}/none.png`, 404],
    ['no path', '', 400],
  ])('refuses a file path with %s', async (_name, relative, status) => {
    await index();
    fs.writeFileSync(path.join(outside, 'secret.txt'), 'not for pages');
    fs.symlinkSync(path.join(outside, 'secret.txt'), path.join(libraryRoot(), BUILTIN_PACK, 'escape.txt'));
    const reply = await call(`/file?p=${encodeURIComponent(relative)}`);
    expect(reply.status).toBe(status);
    expect(reply.body?.error).toEqual(expect.any(String));
  });
});

describe('saving cards, importing and deleting sounds', () => {
  const template = { authorFps: 30, sampleText: '你好', durationSeconds: 2, clip: { text: '你好', textStyle: { fontSize: 90 } } };

  it('lists a saved card in 我的字卡 with its template', async () => {
    const saved = await post('/api/text-cards/save', { name: ' 開場 ', category: '標題', tags: ['a', 3, ' b '], template });
    expect(saved.status).toBe(200);
    const key = String(saved.body?.key);
    expect(key).toMatch(/^my-cards\/card_/);
    const listed = (await index()).objects.find((object) => object.key === key);
    expect(listed).toMatchObject({ type: 'textCard', name: '開場', category: '標題', tags: ['a', 'b'] });
    expect((await call(`/file?p=${encodeURIComponent(listed!.files.main)}`)).body).toEqual(template);
  });

  it.each([
    ['no name', { category: '', tags: [], template }],
    ['a blank name', { name: '  ', template }],
    ['no template clip', { name: 'x', template: { sampleText: 'x' } }],
  ])('refuses a card with %s', async (_name, body) => {
    const reply = await post('/api/text-cards/save', body);
    expect(reply.status).toBe(400);
    expect(reply.body?.key).toBeUndefined();
  });

  it('imports sound files one by one, reporting each failure, and moves a deleted one to the trash', async () => {
    const good = path.join(outside, '掌聲.wav');
    fs.writeFileSync(good, chimeWav(0.25));
    fs.writeFileSync(path.join(outside, 'notes.txt'), 'text');
    fs.writeFileSync(path.join(outside, 'fake.wav'), 'not a wave');
    const reply = await post('/api/sounds/import', {
      paths: [good, path.join(outside, 'notes.txt'), path.join(outside, 'gone.mp3'), 'relative.wav', path.join(outside, 'fake.wav')],
    });
    expect(reply.status).toBe(200);
    const results = reply.body?.results as { ok: boolean; path: string; error?: string; key?: string }[];
    expect(results.map((result) => [result.ok, result.error])).toEqual([
      [true, undefined],
      [false, '不支援的聲音格式：.txt'],
      [false, '找不到檔案'],
      [false, '需要完整的檔案路徑'],
      // A file named .wav that holds no sound is not copied as it is: the conversion says why not.
      [false, expect.stringMatching(/^讀不到聲音/)],
    ]);
    const sound = (await index()).objects.find((object) => object.key === results[0]!.key)!;
    expect(sound).toMatchObject({ type: 'sound', pack: MY_SOUNDS_PACK, name: '掌聲' });
    expect(sound.media?.durationSeconds).toBeCloseTo(0.25, 2);

    const [pack, id] = sound.key.split('/');
    const deleted = await post(`/api/objects/${encodeURIComponent(pack!)}/${encodeURIComponent(id!)}/delete`, {});
    expect(deleted.status).toBe(200);
    expect((await index()).objects.some((object) => object.key === sound.key)).toBe(false);
    const trashed = fs.readdirSync(path.join(libraryRoot(), TRASH_FOLDER, MY_SOUNDS_PACK));
    expect(trashed.some((name) => name.endsWith(`_${id}.wav`))).toBe(true);
    expect(trashed.some((name) => name.endsWith(`_${id}.object.json`))).toBe(true);
    expect(fs.readdirSync(path.join(libraryRoot(), MY_SOUNDS_PACK))).toEqual([]);
    // The original file is the user's: untouched.
    expect(fs.existsSync(good)).toBe(true);
  });

  it('writes the sound of another format as WAV, and names a file it cannot read', async () => {
    const song = path.join(outside, 'beep.ogg');
    execFileSync('ffmpeg', ['-nostdin', '-v', 'error', '-y', '-f', 'lavfi', '-i', 'sine=frequency=500:duration=0.5', '-c:a', 'libvorbis', song]);
    const broken = path.join(outside, 'broken.mp3');
    fs.writeFileSync(broken, 'not a sound');
    const results = (await post('/api/sounds/import', { paths: [song, broken] })).body?.results as { ok: boolean; key?: string; error?: string }[];
    expect(results[0]?.ok).toBe(true);
    expect(results[1]).toMatchObject({ ok: false, error: expect.stringMatching(/^讀不到聲音/) });
    const sound = (await index()).objects.find((object) => object.key === results[0]!.key)!;
    expect(sound.files.main).toMatch(/\.wav$/);
    expect(sound.media?.durationSeconds).toBeCloseTo(0.5, 1);
    // Nothing half-written is left beside the shelf's sounds.
    expect(fs.readdirSync(path.join(libraryRoot(), MY_SOUNDS_PACK)).filter((name) => name.startsWith('.'))).toEqual([]);
  });

  it.each([
    ['a built-in object', `${BUILTIN_PACK}/chime`, 403],
    ['a missing sound', `${MY_SOUNDS_PACK}/nothing`, 404],
    ['a hidden pack', `_trash/chime`, 400],
  ])('refuses to delete %s', async (_name, key, status) => {
    await index();
    const [pack, id] = key.split('/');
    expect((await post(`/api/objects/${encodeURIComponent(pack!)}/${encodeURIComponent(id!)}/delete`, {})).status).toBe(status);
    expect((await index()).objects.some((object) => object.key === `${BUILTIN_PACK}/chime`)).toBe(true);
  });

  it('changes nothing for a request without the secret', async () => {
    await index();
    for (const [route, body] of [
      ['/api/text-cards/save', { name: 'x', template }],
      [`/api/objects/${BUILTIN_PACK}/chime/delete`, {}],
      ['/api/sounds/import', { paths: [] }],
    ] as const) {
      expect((await post(route, body, {})).status).toBe(401);
    }
    expect((await call('/api/library', {}, {})).status).toBe(401);
    expect((await index()).objects).toHaveLength(3);
  });

  it('answers every route with an error while the fail switch is on', async () => {
    await index();
    fs.writeFileSync(path.join(dataRoot, 'object-library', 'FAIL'), '');
    for (const reply of [
      await call('/api/library'),
      await call(`/file?p=${encodeURIComponent(`${BUILTIN_PACK}/gold-star.png`)}`),
      await post('/api/open-manager', {}),
      await post('/api/text-cards/save', { name: 'x', template }),
      await post('/api/sounds/import', { paths: [] }),
    ]) {
      expect([reply.status, reply.body?.error]).toEqual([503, LIBRARY_SWITCHED_OFF]);
    }
  });
});
