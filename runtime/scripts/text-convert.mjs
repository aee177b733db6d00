// Chinese script conversion of the local render service: POST /text/convert {text, config "s2tw"}
// answers {text} converted by OpenCC (`opencc -c s2tw.json`, Simplified to Traditional Chinese
// with Taiwan characters). The text goes to OpenCC on its standard input (written out once at the
// end, not line by line: a flush a line made it half again as slow), the program is run with
// an argument list (never a shell), under a time limit, and both the text and the answer are
// bounded. Only the one configuration is offered.

import { spawn } from 'node:child_process';
import { SERVICE_ROUTES } from './service-routes.mjs';

export const CONVERT_CONFIGS = Object.freeze({ s2tw: 's2tw.json' });
/** Longest text converted in one request, in UTF-8 bytes. */
export const MAX_CONVERT_BYTES = 4 * 1024 * 1024;
export const CONVERT_TIMEOUT_MS = 20_000;
export const NO_OPENCC_MESSAGE = '這台電腦沒有 OpenCC（opencc），沒辦法簡轉繁。';

/** Runs OpenCC with one configuration on the text; rejects with what went wrong. */
export function runOpencc(program, configFile, text, { timeoutMs = CONVERT_TIMEOUT_MS, maxBytes = MAX_CONVERT_BYTES } = {}) {
  return new Promise((resolve, reject) => {
    // A group of its own, so a stopped run takes along whatever it started.
    const child = spawn(program, ['-c', configFile, '--noflush', '1'], { stdio: ['pipe', 'pipe', 'pipe'], detached: true });
    const kill = () => {
      try {
        process.kill(-child.pid, 'SIGKILL');
      } catch {
        child.kill('SIGKILL');
      }
    };
    const out = [];
    const err = [];
    let size = 0;
    let failure;
    const timer = setTimeout(() => {
      failure ??= new Error(`OpenCC took longer than ${Math.round(timeoutMs / 1000)} s`);
      kill();
    }, timeoutMs);
    child.stdout.on('data', (chunk) => {
      size += chunk.length;
      // OpenCC's answer is about as long as its input; much more is no conversion of it.
      if (size > 2 * maxBytes) {
        failure ??= new Error('OpenCC answered more than it was given');
        kill();
        return;
      }
      out.push(chunk);
    });
    child.stderr.on('data', (chunk) => err.push(chunk));
    child.stdin.on('error', () => undefined);
    child.on('error', (error) => {
      clearTimeout(timer);
      reject(error);
    });
    child.on('close', (code) => {
      clearTimeout(timer);
      if (failure) return reject(failure);
      if (code !== 0) return reject(new Error(`OpenCC failed: ${Buffer.concat(err).toString('utf8').trim().split('\n').at(-1) ?? code}`));
      resolve(Buffer.concat(out).toString('utf8'));
    });
    child.stdin.end(text, 'utf8');
  });
}

export function textConvertEndpoints({ HttpError, program = 'opencc', timeoutMs = CONVERT_TIMEOUT_MS }) {
  async function convert(body) {
    const text = body?.text;
    if (typeof text !== 'string') throw new HttpError(400, 'text to convert is missing');
    const configFile = Object.hasOwn(CONVERT_CONFIGS, body?.config) ? CONVERT_CONFIGS[body.config] : undefined;
    if (!configFile) throw new HttpError(400, `unknown conversion: ${String(body?.config ?? '')} (offered: ${Object.keys(CONVERT_CONFIGS).join(', ')})`);
    if (Buffer.byteLength(text, 'utf8') > MAX_CONVERT_BYTES) throw new HttpError(413, `text too long to convert (limit ${MAX_CONVERT_BYTES} bytes)`);
    if (text === '') return { text: '', config: body.config };
    try {
      return { text: await runOpencc(program, configFile, text, { timeoutMs }), config: body.config };
    } catch (error) {
      if (error?.code === 'ENOENT') throw new HttpError(503, NO_OPENCC_MESSAGE);
      throw new HttpError(500, error instanceof Error ? error.message : String(error));
    }
  }
  return [{ method: 'POST', path: SERVICE_ROUTES.textConvert, bodyLimitBytes: MAX_CONVERT_BYTES * 2, handle: ({ body }) => convert(body) }];
}
