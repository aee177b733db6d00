import { spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { editorTest } from './editorTest';
import { inPage } from './webdriver.mjs';

// Outside input that used to bring the real editor down (a crash, an abort or a hung interface
// thread): each is now refused with a message, or read with the fault mended, and the editor goes on.

const app = editorTest('korvel-harden-');
const DEEP = '{"deep":' + '['.repeat(100_000) + ']'.repeat(100_000) + '}';

describe('the editor against outside input', () => {
  it('refuses wrong-typed built-in options and over-deep bodies, and keeps answering', async () => {
    const editor = await app.launch();
    const result = await inPage<{ failures: string[]; eventStatus: [number, string]; alive: unknown }>(
      editor,
      `
      const bridge = window.__KORVEL_INTERNALS__;
      const origin = 'korvel://localhost';
      const raw = async (path, body) => {
        const response = await fetch(origin + path, { method: 'POST', body, headers: { 'Content-Type': 'application/json' } });
        return [response.status, await response.text()];
      };
      const failures = [];
      for (const call of [
        () => window.__KORVEL__.dialog.open({ multiple: 1 }),
        () => window.__KORVEL__.dialog.save({ filters: [{ name: 123, extensions: ['kvcut'] }] }),
        () => bridge.builtin('window', 'set_fullscreen', { value: 'yes' }),
      ]) {
        try { await call(); failures.push('resolved'); } catch (error) { failures.push(String(error)); }
      }
      const [status, text] = await raw('/ipc/save_project_file_path', '{"path":"/tmp/x.kvcut","project":' + args[0] + '}');
      failures.push(status + ' ' + text);
      const eventStatus = await raw('/event/page-ping', args[0]);
      return { failures, eventStatus, alive: await bridge.invoke('take_pending_project_open_files') };`,
      [DEEP],
    );
    expect(result.failures).toEqual([
      'invalid args `multiple` for dialog.open: invalid type: number, expected a boolean',
      'invalid args `filters[0].name` for dialog.save: invalid type: number, expected a string',
      'invalid args `value` for window.set_fullscreen: invalid type: string, expected a boolean',
      '400 command save_project_file_path: the arguments are nested deeper than 512 levels',
    ]);
    expect(result.eventStatus).toEqual([400, 'event page-ping: the payload is nested deeper than 512 levels']);
    expect(result.alive).toEqual([]);
  });

  it('opens no project file that would hang or overflow it, and saves text cut inside a surrogate pair', async () => {
    const { home } = app.box;
    expect(spawnSync('mkfifo', [join(home, 'pipe.kvcut')]).status).toBe(0);
    writeFileSync(join(home, 'deep.kvcut'), DEEP);
    const editor = await app.launch();
    const result = await inPage<{ failures: string[]; saved: { name?: string } }>(
      editor,
      `
      const bridge = window.__KORVEL_INTERNALS__;
      const failures = [];
      for (const name of ['pipe.kvcut', 'deep.kvcut']) {
        try { await bridge.invoke('load_project_file_path', { path: args[0] + '/' + name }); failures.push('opened'); }
        catch (error) { failures.push(String(error)); }
      }
      const project = { name: 'Film', clips: [{ id: 'c1', label: '😀😀'.slice(0, 3) }] };
      const saved = await bridge.invoke('save_project_file_path', { path: args[0] + '/Film.kvcut', project });
      return { failures, saved };`,
      [home],
    );
    expect(result.failures).toEqual(['failed to read project file: not a regular file (a named pipe)', 'failed to parse project file: nested deeper than 512 levels']);
    expect(result.saved.name).toBe('Film');
    const written = JSON.parse(readFileSync(join(home, 'Film.kvcut'), 'utf8')) as { clips: { label: string }[] };
    expect(written.clips[0].label).toBe('😀\uFFFD');
  });
});
