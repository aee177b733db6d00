// Simplified to Traditional Chinese through the local service and the real OpenCC: the pages' word
// table first, then `opencc -c s2tw.json` behind the secret; only that configuration, bounded in
// size and time, and a clear answer when OpenCC is missing.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { toTraditionalChinese, toTraditionalChineseAll } from '../../project/ui/transcription/rules/traditionalChinese.ts';
import { startRenderServer } from './render-server.mjs';
import { SERVICE_ROUTES } from './service-routes.mjs';
import { TEST_SERVICE_AUTH, TEST_SERVICE_TOKEN } from './serviceTestToken.ts';
import { MAX_CONVERT_BYTES, NO_OPENCC_MESSAGE, textConvertEndpoints } from './text-convert.mjs';

class HttpError extends Error {
  constructor(
    readonly status: number,
    message: string,
  ) {
    super(message);
  }
}

let server: ReturnType<typeof startRenderServer>;
let baseUrl = '';
let scratch = '';

beforeAll(async () => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'korvel-text-convert-'));
  server = startRenderServer({ port: 0, log: () => undefined, token: TEST_SERVICE_TOKEN, dataRoot: scratch });
  await new Promise<void>((resolve) => server.once('listening', () => resolve()));
  baseUrl = `http://127.0.0.1:${(server.address() as { port: number }).port}`;
});
afterAll(async () => {
  await new Promise((resolve) => server.close(resolve));
  fs.rmSync(scratch, { recursive: true, force: true });
});

const service = () => ({ baseUrl, token: TEST_SERVICE_TOKEN });

describe('Simplified to Traditional through the service', () => {
  it.each([
    ['为什么', '為什麼'],
    ['软件设置', '軟體設定'],
    ['视频项目', '影片專案'],
    // No table word: OpenCC alone (its s2tw keeps 软件 as 軟件, as the table would not).
    ['我们开会', '我們開會'],
    ['1\n00:00:01,000 --> 00:00:02,000\n这个软件很好用\n', '1\n00:00:01,000 --> 00:00:02,000\n這個軟體很好用\n'],
  ])('%s → %s', async (text, want) => {
    expect(await toTraditionalChinese(text, service())).toBe(want);
  });

  it('converts several texts in one request, each in its place', async () => {
    expect(await toTraditionalChineseAll(['发现', '', '两行\n文字'], service())).toEqual(['發現', '', '兩行\n文字']);
  });

  it('is behind the secret and offers only s2tw', async () => {
    const post = (body: unknown, headers: Record<string, string>) =>
      fetch(`${baseUrl}${SERVICE_ROUTES.textConvert}`, { method: 'POST', headers: { 'Content-Type': 'application/json', ...headers }, body: JSON.stringify(body) });
    expect((await post({ text: '软件', config: 's2tw' }, {})).status).toBe(401);
    const other = await post({ text: '软件', config: 's2hk' }, TEST_SERVICE_AUTH);
    expect(other.status).toBe(400);
    expect((await post({ config: 's2tw' }, TEST_SERVICE_AUTH)).status).toBe(400);
  });

  it('fails as a whole when the service cannot be reached', async () => {
    await expect(toTraditionalChineseAll(['软件', '视频'], { baseUrl: 'http://127.0.0.1:9', token: TEST_SERVICE_TOKEN })).rejects.toThrow(
      '簡轉繁沒有完成（輸出服務沒有回應）',
    );
  });
});

describe('the OpenCC run', () => {
  const convert = (options: Parameters<typeof textConvertEndpoints>[0], body: unknown) => textConvertEndpoints(options)[0]!.handle({ body });

  it('refuses a text over the size limit without running OpenCC', async () => {
    await expect(convert({ HttpError, program: '/nonexistent/opencc' }, { text: 'a'.repeat(MAX_CONVERT_BYTES + 1), config: 's2tw' })).rejects.toMatchObject({
      status: 413,
    });
  });

  it('says when OpenCC is not installed', async () => {
    await expect(convert({ HttpError, program: '/nonexistent/opencc' }, { text: '软件', config: 's2tw' })).rejects.toMatchObject({
      status: 503,
      message: NO_OPENCC_MESSAGE,
    });
  });

  it('stops a run that takes too long', async () => {
    const slow = path.join(scratch, 'slow-opencc');
    fs.writeFileSync(slow, '#!/bin/sh\nsleep 30\n', { mode: 0o755 });
    const started = Date.now();
    await expect(convert({ HttpError, program: slow, timeoutMs: 200 }, { text: '软件', config: 's2tw' })).rejects.toMatchObject({ status: 500 });
    expect(Date.now() - started).toBeLessThan(15_000);
  });

  it('reads the text only from standard input, never as an option', async () => {
    expect(await convert({ HttpError }, { text: '--help -c /etc/passwd', config: 's2tw' })).toEqual({ text: '--help -c /etc/passwd', config: 's2tw' });
  });
});
