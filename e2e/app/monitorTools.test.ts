import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { editorTest, screenshot, waitInPage } from './editorTest';
import { chooseMenuItem } from './nativeMenu';
import { clickShown, makeTestMovie, realPointer } from './timelinePage';
import { inPage } from './webdriver.mjs';

// The tools around the program monitor in the real window, as a new user reaches them: 檢視 › 示波器
// opens the scopes, which draw the frame at the playhead as the render service renders it, and switch
// to the vectorscope; the timeline's MASTER meter moves while a clip with sound plays.

const app = editorTest('korvel-app-monitor-tools-');

// A four-second 320×180 movie with a tone on V1 and its sound on A1.
function writeProject(home: string): string {
  const movie = makeTestMovie(home, 'tools', '320x180', 4);
  mkdirSync(join(home, 'Projects'), { recursive: true });
  const projectPath = join(home, 'Projects', 'tools.kvcut');
  const asset = {
    id: 'asset_tools',
    type: 'video',
    name: 'tools',
    path: movie,
    sourcePath: movie,
    storage: 'referenced',
    durationFrames: 120,
    durationSeconds: 4,
    audioStreams: 1,
  };
  const clip = (id: string, trackId: string) => ({
    id,
    assetId: 'asset_tools',
    trackId,
    timelineStartFrame: 0,
    sourceInFrame: 0,
    sourceOutFrame: 120,
    label: 'tools',
    source: 'user',
  });
  writeFileSync(
    projectPath,
    JSON.stringify({
      id: 'project_monitor_tools',
      name: 'tools',
      fps: 30,
      tracks: [
        { id: 'v1', type: 'video', name: 'V1 Main Video' },
        { id: 'a1', type: 'audio', name: 'A1 Source Audio' },
      ],
      assets: [asset],
      clips: [clip('clip_picture', 'v1'), clip('clip_sound', 'a1')],
      markers: [],
    }),
  );
  return projectPath;
}

// How many canvas pixels of the scope are lit (not black).
const LIT_SCOPE_PIXELS = `
  const canvas = document.querySelector('.scopes-panel canvas');
  const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  let lit = 0;
  for (let i = 0; i < data.length; i += 4) if (data[i] + data[i + 1] + data[i + 2] > 60) lit += 1;
  return { lit, width: canvas.width, height: canvas.height, status: document.querySelector('.scopes-panel-status').textContent };`;

it('opens the scopes from 檢視 › 示波器, draws the playhead frame and switches to the vectorscope; the MASTER meter moves while playing', async () => {
  const editor = await app.launch([writeProject(app.box.home)]);
  await waitInPage(editor, `return document.querySelectorAll('[data-clip-id]').length > 0;`, [], 30_000);
  await chooseMenuItem(app, editor, 'view_menu', 'act_scopes');
  expect(await waitInPage(editor, `return document.querySelector('.scopes-panel') !== null;`)).toBe(true);
  // The frame comes from the render service and is drawn as a waveform.
  const drawn = await waitInPage<{ lit: number; width: number; height: number; status: string } | null>(
    editor,
    `if (document.querySelector('.scopes-panel')?.dataset.scopeDrawn !== 'true') return null; ${LIT_SCOPE_PIXELS}`,
    [],
    90_000,
  );
  expect(drawn).toMatchObject({ width: 360, height: 180 });
  expect(drawn!.lit).toBeGreaterThan(500);
  // The test pattern is neither clipped nor crushed over more than the thresholds allow, or says so.
  expect(drawn!.status).toMatch(/^(亮度範圍正常|⚠️ (過曝|死黑) \d+\.\d%)/);
  await screenshot(editor, 'scopes-waveform.png');

  const move = await realPointer(app, editor);
  await clickShown(app, editor, move, '.scopes-panel-tabs button', '向量');
  const vector = await waitInPage<{ lit: number; width: number; height: number; status: string } | null>(
    editor,
    `if (document.querySelector('.scopes-panel')?.dataset.scopeMode !== 'vector') return null; ${LIT_SCOPE_PIXELS}`,
  );
  expect(vector).toMatchObject({ width: 220, height: 220 });
  expect(vector!.lit).toBeGreaterThan(50);
  await screenshot(editor, 'scopes-vector.png');
  await clickShown(app, editor, move, '.scopes-panel-close');
  expect(await waitInPage(editor, `return document.querySelector('.scopes-panel') === null;`)).toBe(true);

  // Playing the program lights the MASTER meter beside the tracks.
  expect(await inPage<string>(editor, `return document.querySelector('.timeline-master-meter .timeline-meter-column').dataset.lit;`)).toBe('0');
  app.xdotool('key', 'Home');
  app.xdotool('key', 'space');
  const lit = await waitInPage<number | null>(
    editor,
    `const lit = Math.max(...[...document.querySelectorAll('.timeline-master-meter .timeline-meter-column')].map((c) => Number(c.dataset.lit)));
     return lit > 0 ? lit : null;`,
    [],
    60_000,
  );
  expect(lit).toBeGreaterThan(0);
  await screenshot(editor, 'master-meter-playing.png');
  app.xdotool('key', 'space');
});
