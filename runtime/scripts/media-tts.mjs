// Text to speech of the local render service, on espeak-ng: GET /media/tts/voices lists the voices of
// the locales the editor offers ({voices: [{name, locale}]}); POST /media/tts {items: [{text}], voice,
// speed, outputDirectory, projectRoot?} writes one WAV a line and answers {results: [{path,
// durationSeconds, text}]}. Files go only inside the project folder or the service's output root,
// under new names; the text reaches espeak-ng as an argument after "--", never through a shell.

import fs from 'node:fs';
import path from 'node:path';
import { runTool } from './media-endpoints.mjs';
import { allowedOutputFolder } from './media-reverse.mjs';
import { placeWithoutReplacing, safeFileName, uniqueFilePath } from './output-paths.mjs';
import { SERVICE_ROUTES } from './service-routes.mjs';

/**
 * espeak-ng's languages for the editor's locales, with the voice names the editor shows. The names
 * tell the voices apart without a part in parentheses, which the editor leaves out of its choice.
 */
export const TTS_VOICES = [
  { name: '台灣華語', locale: 'zh_TW', language: 'cmn' },
  { name: '普通话', locale: 'zh_CN', language: 'cmn' },
  { name: '粵語', locale: 'zh_HK', language: 'yue' },
  { name: 'American English', locale: 'en_US', language: 'en-us' },
  { name: 'British English', locale: 'en_GB', language: 'en-gb' },
  { name: '日本語', locale: 'ja_JP', language: 'ja' },
  { name: '한국어', locale: 'ko_KR', language: 'ko' },
];

/** Longest text voiced in one line. */
export const MAX_TTS_TEXT = 2000;
export const MAX_TTS_ITEMS = 200;

/** espeak-ng's words per minute for a speed factor (its normal is 175), within its 80..450. */
export const wordsPerMinute = (speed) => Math.round(Math.min(450, Math.max(80, 175 * (Number.isFinite(speed) && speed > 0 ? speed : 1))));

/** Seconds of a 16-bit PCM WAV file from its header, or 0 when it cannot be read. */
export function wavSeconds(file) {
  try {
    const bytes = fs.readFileSync(file);
    const rate = bytes.readUInt32LE(24);
    const byteRate = bytes.readUInt32LE(28);
    const data = bytes.indexOf('data', 12);
    if (rate <= 0 || byteRate <= 0 || data < 0) return 0;
    const size = Math.min(bytes.readUInt32LE(data + 4), bytes.length - data - 8);
    return size / byteRate;
  } catch {
    return 0;
  }
}

export function ttsEndpoints({ HttpError, tools = { espeak: 'espeak-ng' }, env = process.env }) {
  async function installed() {
    try {
      const run = await runTool(tools.espeak, ['--voices']);
      if (run.code !== 0) return new Set();
      return new Set(
        run.stdout
          .split('\n')
          .slice(1)
          .map((line) => line.trim().split(/\s+/)[1])
          .filter(Boolean),
      );
    } catch {
      return new Set();
    }
  }

  async function voices() {
    const languages = await installed();
    return { voices: TTS_VOICES.filter((voice) => languages.has(voice.language)).map(({ name, locale }) => ({ name, locale })) };
  }

  async function speak(body) {
    const items = Array.isArray(body?.items) ? body.items : [];
    if (items.length === 0) throw new HttpError(400, '沒有要配音的文字。');
    if (items.length > MAX_TTS_ITEMS) throw new HttpError(400, `一次最多配 ${MAX_TTS_ITEMS} 句。`);
    const voice = TTS_VOICES.find((candidate) => candidate.name === body?.voice);
    if (!voice) throw new HttpError(400, `找不到這個聲音：${String(body?.voice ?? '')}`);
    const folder = allowedOutputFolder(HttpError, body?.outputDirectory, body?.projectRoot, '配音', env);
    const results = [];
    for (const [index, item] of items.entries()) {
      const text = typeof item?.text === 'string' ? item.text.trim().slice(0, MAX_TTS_TEXT) : '';
      if (text === '') continue;
      const name = safeFileName(`配音_${String(index + 1).padStart(2, '0')}_${text.slice(0, 12)}`, `配音_${index + 1}`);
      const partial = path.join(folder, `.${name}.${process.pid}.partial.wav`);
      try {
        const run = await runTool(tools.espeak, ['-v', voice.language, '-s', String(wordsPerMinute(body?.speed)), '-w', partial, '--', text]);
        if (run.code !== 0 || !fs.existsSync(partial)) throw new HttpError(500, `配音失敗：${run.stderr.trim().split('\n').at(-1) ?? ''}`);
        const durationSeconds = wavSeconds(partial);
        const file = placeWithoutReplacing(partial, uniqueFilePath(path.join(folder, `${name}.wav`)));
        results.push({ path: file, durationSeconds, text });
      } finally {
        fs.rmSync(partial, { force: true });
      }
    }
    return { results };
  }

  return [
    { method: 'GET', path: SERVICE_ROUTES.mediaTtsVoices, handle: () => voices() },
    { method: 'POST', path: SERVICE_ROUTES.mediaTts, handle: ({ body }) => speak(body) },
  ];
}
