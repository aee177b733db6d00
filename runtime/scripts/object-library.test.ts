// The object library's text style list on the real service stand-in, started in this process.
import fs from 'node:fs';
import type { Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { TEXT_STYLES_BODY_LIMIT_BYTES, TEXT_STYLES_FILE, TEXT_STYLES_MAX_COUNT } from './object-library.mjs';
import { startRenderServer } from './render-server.mjs';
import { TEST_SERVICE_AUTH, TEST_SERVICE_TOKEN } from './serviceTestToken.ts';

let server: Server;
let base = '';
let dataRoot = '';
const stylesFile = () => path.join(dataRoot, TEXT_STYLES_FILE);

beforeAll(async () => {
  dataRoot = fs.mkdtempSync(path.join(os.tmpdir(), 'korvel-object-library-'));
  server = startRenderServer({ port: 0, log: () => {}, token: TEST_SERVICE_TOKEN, dataRoot });
  await new Promise<void>((resolve) => server.once('listening', () => resolve()));
  base = `http://127.0.0.1:${(server.address() as AddressInfo).port}/object-library/api/text-styles`;
});

afterAll(async () => {
  await new Promise((resolve) => server.close(resolve));
  fs.rmSync(dataRoot, { recursive: true, force: true });
});

beforeEach(() => fs.rmSync(path.join(dataRoot, 'object-library'), { recursive: true, force: true }));

const preset = (presetId: string, presetName = presetId) => ({ presetId, presetName, presetType: 'textStyle', style: { fontSize: 80 } });

async function readList(): Promise<{ status: number; body: unknown }> {
  const reply = await fetch(base, { headers: TEST_SERVICE_AUTH });
  return { status: reply.status, body: await reply.json() };
}

async function replace(body: string | object, headers: Record<string, string> = TEST_SERVICE_AUTH): Promise<{ status: number; body: Record<string, unknown> }> {
  const reply = await fetch(`${base}/replace`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', ...headers },
    body: typeof body === 'string' ? body : JSON.stringify(body),
  });
  return { status: reply.status, body: (await reply.json()) as Record<string, unknown> };
}

describe('the text style list of the object library', () => {
  it('answers no list until one is stored, then the stored list, kept in one file', async () => {
    expect(await readList()).toEqual({ status: 200, body: { exists: false, styles: [] } });
    const styles = [preset('text_style_1', '標題'), preset('text_style_2', '字幕')];
    expect(await replace({ styles })).toEqual({ status: 200, body: { ok: true, count: 2 } });
    expect(await readList()).toEqual({ status: 200, body: { exists: true, styles } });
    // An empty list is a stored list too: the user deleted every preset.
    expect((await replace({ styles: [] })).status).toBe(200);
    expect(await readList()).toEqual({ status: 200, body: { exists: true, styles: [] } });
    // Only the list's own file is left in the folder: no temporary siblings.
    expect(fs.readdirSync(path.dirname(stylesFile()))).toEqual([path.basename(stylesFile())]);
  });

  const tooMany = { styles: Array.from({ length: TEXT_STYLES_MAX_COUNT + 1 }, (_, index) => preset(`text_style_${index}`)) };
  it.each<[string, string | object, number, string]>([
    ['a body that is not JSON', '{"styles": [', 400, 'request body is not valid JSON'],
    ['a list instead of an object', [preset('a')], 400, 'a text style list needs {"styles": [...]}'],
    ['styles that are not a list', { styles: { a: preset('a') } }, 400, 'a text style list needs {"styles": [...]}'],
    ['a preset without an id', { styles: [{ presetName: 'x', presetType: 'textStyle' }] }, 400, 'styles[0] needs a presetId of 1 to 200 characters'],
    ['a blank id', { styles: [preset('  ')] }, 400, 'styles[0] needs a presetId of 1 to 200 characters'],
    ['a motion preset', { styles: [preset('a'), { ...preset('b'), presetType: 'textMotion' }] }, 400, 'styles[1] is not a text style preset'],
    ['two presets with one id', { styles: [preset('a'), preset('b'), preset('a')] }, 400, 'styles[2] repeats the presetId a'],
    ['too many presets', tooMany, 400, `a text style list holds at most ${TEXT_STYLES_MAX_COUNT} presets`],
    ['a body over the size limit', { styles: [{ ...preset('a'), padding: 'x'.repeat(TEXT_STYLES_BODY_LIMIT_BYTES) }] }, 413, 'request body too large'],
  ])('refuses %s and keeps the stored list', async (_name, body, status, error) => {
    await replace({ styles: [preset('kept')] });
    const reply = await replace(body);
    expect(reply.status).toBe(status);
    expect(String(reply.body.error)).toContain(error);
    expect(await readList()).toEqual({ status: 200, body: { exists: true, styles: [preset('kept')] } });
  });

  it('keeps an unreadable stored file aside when the next list is stored', async () => {
    fs.mkdirSync(path.dirname(stylesFile()), { recursive: true });
    fs.writeFileSync(stylesFile(), '{"styles": [{"presetId": "cut sh');
    expect(await readList()).toEqual({ status: 200, body: { exists: false, styles: [] } });
    expect((await replace({ styles: [preset('new')] })).status).toBe(200);
    expect(await readList()).toEqual({ status: 200, body: { exists: true, styles: [preset('new')] } });
    const aside = fs.readdirSync(path.dirname(stylesFile())).filter((name) => name.includes('unreadable'));
    expect(aside).toHaveLength(1);
    expect(fs.readFileSync(path.join(path.dirname(stylesFile()), aside[0]), 'utf8')).toBe('{"styles": [{"presetId": "cut sh');
  });

  it('answers neither route without the secret', async () => {
    await replace({ styles: [preset('mine')] });
    const wrong = { Authorization: 'Bearer not-the-secret' };
    for (const headers of [{}, wrong]) {
      const read = await fetch(base, { headers });
      expect([read.status, await read.json()]).toEqual([401, { error: 'missing or wrong service token' }]);
      expect((await replace({ styles: [] }, headers)).status).toBe(401);
    }
    expect(await readList()).toEqual({ status: 200, body: { exists: true, styles: [preset('mine')] } });
  });
});
