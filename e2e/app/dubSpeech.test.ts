import { spawnSync } from 'node:child_process';
import { mkdirSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { editorTest, screenshot, waitInPage } from './editorTest';
import { clickShown, realPointer } from './timelinePage';

// Dubbing from the palette in the real window, against the local service it starts: the selected
// title is spoken into the project's media folder and lands as a 配音 clip on the free sound track
// (A1 holds music under it), and one undo takes it away.

const app = editorTest('korvel-dub-', { runtime: true });

function writeProject(): string {
  const folder = join(app.box.home, 'Projects', 'dub');
  mkdirSync(join(folder, 'media'), { recursive: true });
  const tone = join(folder, 'media', 'tone.wav');
  expect(spawnSync('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'sine=frequency=330:duration=10', tone]).status).toBe(0);
  const projectPath = join(folder, 'dub.kvcut');
  writeFileSync(
    projectPath,
    JSON.stringify({
      id: 'project_dub',
      name: 'dub',
      fps: 30,
      mediaFolderPath: join(folder, 'media'),
      tracks: [
        { id: 'v1', type: 'video', name: 'V1 Main Video' },
        { id: 'a1', type: 'audio', name: 'A1 Music' },
        { id: 'a2', type: 'audio', name: 'A2 Voice' },
      ],
      assets: [
        { id: 'asset_title', type: 'generated', generatedKind: 'text', name: '標題', path: 'generated://text/dub', fps: 30, durationFrames: 900 },
        { id: 'asset_tone', type: 'audio', name: 'tone', path: tone, storage: 'referenced', fps: 30, durationFrames: 300, durationSeconds: 10, audioStreams: 1 },
      ],
      clips: [
        {
          id: 'clip_title',
          assetId: 'asset_title',
          trackId: 'v1',
          timelineStartFrame: 0,
          sourceInFrame: 0,
          sourceOutFrame: 90,
          label: '問候',
          text: 'hello there',
          source: 'user',
        },
        { id: 'clip_busy', assetId: 'asset_tone', trackId: 'a1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 300, label: '占位', source: 'user' },
      ],
      markers: [],
    }),
  );
  return projectPath;
}

const DUBS = `return [...document.querySelectorAll('.timeline-clip')].filter((el) => (el.querySelector('.timeline-clip-label')?.textContent ?? '').startsWith('配音：')).length;`;

it('speaks the selected title onto the free sound track from the palette, and undo takes it away', { timeout: 300_000 }, async () => {
  const editor = await app.launch([writeProject()]);
  const move = await realPointer(app, editor);
  await clickShown(app, editor, move, '.timeline-clip[data-clip-id="clip_title"]', undefined, 120_000);
  const SELECTED = `return document.querySelector('[data-testid="editor-root"]')?.dataset.selectedClips === '1';`;
  expect(await waitInPage<boolean>(editor, SELECTED)).toBe(true);

  app.xdotool('key', 'ctrl+k');
  expect(await waitInPage<boolean>(editor, `return document.activeElement === document.querySelector('.command-palette input');`)).toBe(true);
  let query = '';
  for (let attempt = 0; attempt < 3 && query !== '文字轉語音'; attempt += 1) {
    app.xdotool('key', 'ctrl+a', 'BackSpace');
    app.xdotool('type', '--delay', '30', '文字轉語音');
    query = await waitInPage<string>(editor, `const v = document.querySelector('.command-palette input').value; return v === '文字轉語音' ? v : '';`, [], 5000);
  }
  expect(query).toBe('文字轉語音');
  expect(await waitInPage<boolean>(editor, SELECTED)).toBe(true);
  await clickShown(app, editor, move, '.command-palette__item', '文字轉語音配音');

  const status = await waitInPage<string | null>(
    editor,
    `const text = document.querySelector('.app-status-line')?.textContent ?? ''; return text.startsWith('已配音') || text.includes('失敗') ? text : null;`,
    [],
    40_000,
  );
  const folder = join(app.box.home, 'Projects', 'dub', 'media', '配音');
  expect(status).toBe(`已配音 1 段，放在 A2（檔案在 ${folder}）；不滿意按 Ctrl+Z。`);
  const placed = await waitInPage<string | null>(
    editor,
    `const el = [...document.querySelectorAll('.timeline-clip')].find((c) => c.querySelector('.timeline-clip-label')?.textContent === '配音：hello there'); return el ? el.closest('[data-track-id]')?.getAttribute('data-track-id') ?? 'none' : null;`,
    [],
    20_000,
  );
  expect(placed).toBe('a2');
  const spoken = readdirSync(folder).filter((name) => name.endsWith('.wav'));
  expect(spoken).toHaveLength(1);
  expect(statSync(join(folder, spoken[0]!)).size).toBeGreaterThan(1000);
  await screenshot(editor, 'dub-placed.png');

  app.xdotool('key', 'ctrl+z');
  expect(await waitInPage<number | null>(editor, `const n = (() => { ${DUBS} })(); return n === 0 ? n : null;`, [], 20_000)).toBe(0);
});
