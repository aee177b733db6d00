import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { ttsEndpoints, wordsPerMinute } from './media-tts.mjs';

class HttpError extends Error {
  constructor(
    readonly status: number,
    message: string,
  ) {
    super(message);
  }
}

let home = '';
beforeAll(() => {
  home = mkdtempSync(join(tmpdir(), 'korvel-tts-'));
});
afterAll(() => rmSync(home, { recursive: true, force: true }));

const endpoints = () => ttsEndpoints({ HttpError, env: { ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, '.config') } });
const voices = () => endpoints()[0].handle({}) as Promise<{ voices: { name: string; locale: string }[] }>;
const speak = (body: unknown) => endpoints()[1].handle({ body }) as Promise<{ results: { path: string; durationSeconds: number; text: string }[] }>;

describe('text to speech', () => {
  it('lists the installed voices of the offered locales', async () => {
    const list = (await voices()).voices;
    expect(list.map((voice) => voice.locale)).toContain('zh_TW');
    expect(list.every((voice) => ['zh_TW', 'zh_CN', 'zh_HK', 'en_US', 'en_GB', 'ja_JP', 'ko_KR'].includes(voice.locale))).toBe(true);
  });

  it('voices each line into a new WAV in the project folder, never over an existing file', { timeout: 30_000 }, async () => {
    const folder = join(home, 'Projects', 'trip', 'media', '配音');
    mkdirSync(folder, { recursive: true });
    const taken = join(folder, '配音_01_歡迎來到我的頻道.wav');
    writeFileSync(taken, 'mine');
    const { results } = await speak({
      items: [{ text: '歡迎來到我的頻道' }, { text: '--help' }],
      voice: '台灣華語',
      speed: 1,
      outputDirectory: folder,
      projectRoot: join(home, 'Projects', 'trip'),
    });
    expect(results.map((result) => result.path)).toEqual([join(folder, '配音_01_歡迎來到我的頻道 2.wav'), join(folder, '配音_02_--help.wav')]);
    expect(readFileSync(taken, 'utf8')).toBe('mine');
    expect(results.every((result) => result.durationSeconds > 0.2)).toBe(true);
  });

  it('writes elsewhere only into its own folder, and refuses unknown voices and empty requests', { timeout: 30_000 }, async () => {
    const { results } = await speak({ items: [{ text: 'hello' }], voice: 'American English', outputDirectory: '/etc/配音' });
    expect(dirname(results[0]!.path)).toBe(join(home, 'Videos', '柯維迅裁', '配音'));
    expect(existsSync('/etc/配音')).toBe(false);
    await expect(speak({ items: [{ text: 'x' }], voice: 'nobody' })).rejects.toBeInstanceOf(HttpError);
    await expect(speak({ items: [], voice: 'American English' })).rejects.toBeInstanceOf(HttpError);
  });

  it.each([
    [1, 175],
    [0.85, 149],
    [10, 450],
    [Number.NaN, 175],
  ])('speed %s is %s words a minute', (speed, want) => {
    expect(wordsPerMinute(speed)).toBe(want);
  });
});
