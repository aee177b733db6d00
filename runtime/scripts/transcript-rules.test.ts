// The rule-set store of the local service: behind the secret, kept across a restart of the service
// in its data folder, written whole or not at all, and refusing bodies of the wrong shape or size.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startRenderServer } from './render-server.mjs';
import { SERVICE_ROUTES } from './service-routes.mjs';
import { TEST_SERVICE_AUTH, TEST_SERVICE_TOKEN } from './serviceTestToken.ts';
import { RULES_BODY_LIMIT_BYTES, RULES_FILE_NAME, ruleSetsProblem } from './transcript-rules.mjs';

let dataRoot = '';
let server: ReturnType<typeof startRenderServer>;
let baseUrl = '';

async function start() {
  server = startRenderServer({ port: 0, log: () => undefined, token: TEST_SERVICE_TOKEN, dataRoot });
  await new Promise<void>((resolve) => server.once('listening', () => resolve()));
  baseUrl = `http://127.0.0.1:${(server.address() as { port: number }).port}`;
}
const stop = () => new Promise((resolve) => server.close(resolve));

beforeAll(async () => {
  dataRoot = fs.mkdtempSync(path.join(os.tmpdir(), 'korvel-transcript-rules-'));
  await start();
});
afterAll(async () => {
  await stop();
  fs.rmSync(dataRoot, { recursive: true, force: true });
});

const route = () => `${baseUrl}${SERVICE_ROUTES.settingsTranscriptRules}`;
const post = (body: unknown, headers: Record<string, string> = TEST_SERVICE_AUTH) =>
  fetch(route(), { method: 'POST', headers: { 'Content-Type': 'application/json', ...headers }, body: typeof body === 'string' ? body : JSON.stringify(body) });
const get = (headers: Record<string, string> = TEST_SERVICE_AUTH) => fetch(route(), { headers });

const mine = {
  id: 'rules_abc1234',
  name: '我的指令集 1',
  builtIn: false,
  description: '訪談用',
  rules: [
    { id: 'r1', type: 'split_punctuation', enabled: true, marks: '，。', minChars: 8, keepQuotes: false },
    { id: 'rules_x', type: 'trim_end_punctuation', enabled: false, marks: '。', scope: 'all' },
  ],
};

describe('rule-set store', () => {
  it('answers no sets before anything is saved, and nothing without the secret', async () => {
    expect(await (await get()).json()).toEqual({ sets: [], activeId: 'demo_punctuation_gap' });
    expect((await get({})).status).toBe(401);
    expect((await post({ sets: [mine], activeId: mine.id }, {})).status).toBe(401);
    expect(fs.existsSync(path.join(dataRoot, RULES_FILE_NAME))).toBe(false);
  });

  it('keeps the saved sets and the active id through a restart of the service', async () => {
    const saved = await post({ sets: [{ ...mine, extra: 'dropped' }], activeId: mine.id });
    expect(saved.status).toBe(200);
    await stop();
    await start();
    expect(await (await get()).json()).toEqual({ sets: [mine], activeId: mine.id });
    // Only the file itself is left in the folder: the temporary sibling was renamed over it.
    expect(fs.readdirSync(dataRoot).filter((name) => name.includes(RULES_FILE_NAME))).toEqual([RULES_FILE_NAME]);
  });

  it.each([
    ['no list', { activeId: 'x' }, 'rule sets need'],
    ['a built-in id', { sets: [{ ...mine, id: 'none' }] }, "built-in set's place"],
    ['a repeated id', { sets: [mine, mine] }, 'repeats the id'],
    ['an empty name', { sets: [{ ...mine, name: '  ' }] }, 'needs a name'],
    ['a name of 61 characters', { sets: [{ ...mine, name: '字'.repeat(61) }] }, 'needs a name'],
    ['an unknown rule type', { sets: [{ ...mine, rules: [{ id: 'q', type: 'shout', enabled: true }] }] }, 'unknown type'],
    ['minChars out of range', { sets: [{ ...mine, rules: [{ ...mine.rules[0], minChars: 0 }] }] }, 'minChars'],
    ['a gap of 11 seconds', { sets: [{ ...mine, rules: [{ id: 'g', type: 'fill_gap', enabled: true, maxGapSeconds: 11 }] }] }, 'maxGapSeconds'],
    ['a bad scope', { sets: [{ ...mine, rules: [{ ...mine.rules[1], scope: 'middle' }] }] }, 'scope'],
  ])('refuses %s and keeps what was stored', async (_name, body, problem) => {
    const before = fs.readFileSync(path.join(dataRoot, RULES_FILE_NAME), 'utf8');
    const reply = await post(body);
    expect(reply.status).toBe(400);
    expect(((await reply.json()) as { error: string }).error).toContain(problem);
    expect(fs.readFileSync(path.join(dataRoot, RULES_FILE_NAME), 'utf8')).toBe(before);
  });

  it('refuses a body over the size limit and a body that is no JSON', async () => {
    expect((await post({ sets: [], activeId: 'x', padding: 'x'.repeat(RULES_BODY_LIMIT_BYTES) })).status).toBe(413);
    expect((await post('{"sets": [')).status).toBe(400);
    expect(ruleSetsProblem({ sets: Array.from({ length: 201 }, (_, i) => ({ ...mine, id: `s${i}` })) })).toContain('at most 200');
  });

  it('reads a damaged file as no sets, and keeps it beside the new file when a save replaces it', async () => {
    const damaged = '{"sets": [{"id"';
    fs.writeFileSync(path.join(dataRoot, RULES_FILE_NAME), damaged);
    expect(await (await get()).json()).toEqual({ sets: [], activeId: 'demo_punctuation_gap' });
    expect((await post({ sets: [mine], activeId: mine.id })).status).toBe(200);
    const kept = fs.readdirSync(dataRoot).filter((name) => name.startsWith(`${RULES_FILE_NAME}.unreadable-`));
    expect(kept.map((name) => fs.readFileSync(path.join(dataRoot, name), 'utf8'))).toEqual([damaged]);
    // A readable file is replaced without a copy.
    expect((await post({ sets: [], activeId: mine.id })).status).toBe(200);
    expect(fs.readdirSync(dataRoot).filter((name) => name.startsWith(`${RULES_FILE_NAME}.unreadable-`))).toEqual(kept);
  });
});
