import { spawnSync } from 'node:child_process';
import { mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { editorTest, screenshot, waitInPage } from './editorTest';
import { realPointer } from './timelinePage';
import type { EditorSession } from './webdriver.mjs';

// Narration recorded in the real window from WebKit's mock microphone: the user presses A1's ● button,
// starts recording in the microphone dialog, presses ● again after two seconds and finds the clip
// "旁白 A1" on the timeline; the core's WAV is 48 kHz mono 24-bit.

const app = editorTest('korvel-voiceover-');

function writeProject(): string {
  const folder = join(app.box.home, 'Projects', 'narration');
  mkdirSync(folder, { recursive: true });
  const projectPath = join(folder, 'narration.kvcut');
  writeFileSync(
    projectPath,
    JSON.stringify({
      id: 'project_narration',
      name: 'narration',
      fps: 30,
      tracks: [
        { id: 'v1', type: 'video', name: 'V1' },
        { id: 'a1', type: 'audio', name: 'A1' },
      ],
      assets: [],
      clips: [],
      markers: [],
    }),
  );
  return projectPath;
}

function findWavs(folder: string): string[] {
  return readdirSync(folder, { recursive: true, encoding: 'utf8' })
    .filter((name) => /voiceovers\/voiceover_\d+\.wav$/.test(name))
    .map((name) => join(folder, name));
}

async function press(editor: EditorSession, move: (x: number, y: number) => void, selector: string, text?: string): Promise<void> {
  const point = await waitInPage<{ x: number; y: number } | null>(
    editor,
    `const found = [...document.querySelectorAll(args[0])].find((el) => args[1] === null || el.textContent === args[1]);
     if (!found || found.disabled) return null;
     const box = found.getBoundingClientRect();
     return box.width > 0 ? { x: box.left + box.width / 2, y: box.top + box.height / 2 } : null;`,
    [selector, text ?? null],
    30_000,
  );
  expect(point, `${selector} ${text ?? ''}`).not.toBeNull();
  move(point!.x, point!.y);
  app.xdotool('click', '1');
}

it('records two seconds from the microphone onto A1 as a 48 kHz mono 24-bit WAV clip', { timeout: 180_000 }, async () => {
  const editor = await app.launch([writeProject()], { ...app.box.env, KORVEL_MOCK_CAPTURE_DEVICES: '1' });
  const move = await realPointer(app, editor);
  await press(editor, move, '.timeline-track-record[aria-label="a1 錄製旁白"]');
  await waitInPage(editor, `return document.querySelector('[data-testid="voiceover-dialog"] h2')?.textContent === 'A1 旁白錄音';`, [], 10_000);
  const ready = await waitInPage<string | null>(
    editor,
    `const dialog = document.querySelector('[data-testid="voiceover-dialog"]');
     const status = dialog?.querySelector('.voiceover-dialog-status')?.textContent ?? '';
     return status === '正在讀取麥克風…' ? null : status || 'ready';`,
    [],
    20_000,
  );
  expect(ready).toBe('ready');
  await press(editor, move, '[data-testid="voiceover-dialog"] button', '開始錄音');
  await waitInPage(editor, `return document.querySelector('.timeline-track-record[aria-pressed="true"]') !== null;`, [], 15_000);
  await screenshot(editor, 'voiceover-recording.png');
  await new Promise((resolve) => setTimeout(resolve, 2000));
  await press(editor, move, '.timeline-track-record[aria-label="a1 停止旁白錄音"]');
  const label = await waitInPage<string | null>(
    editor,
    `const clip = [...document.querySelectorAll('.timeline-clip')].find((el) => el.textContent.includes('旁白 A1'));
     return clip ? clip.getAttribute('data-clip-id') : null;`,
    [],
    60_000,
  );
  expect(label).toMatch(/^clip_voiceover_\d+$/);
  await screenshot(editor, 'voiceover-placed.png');

  const wavs = findWavs(app.box.home);
  expect(wavs).toHaveLength(1);
  const probe = spawnSync('ffprobe', ['-v', 'error', '-show_entries', 'stream=codec_name,sample_rate,channels:format=duration', '-of', 'json', wavs[0]!], {
    encoding: 'utf8',
  });
  const info = JSON.parse(probe.stdout) as { streams: { codec_name: string; sample_rate: string; channels: number }[]; format: { duration: string } };
  expect(info.streams[0]).toMatchObject({ codec_name: 'pcm_s24le', sample_rate: '48000', channels: 1 });
  expect(Number(info.format.duration)).toBeGreaterThan(1);
});
