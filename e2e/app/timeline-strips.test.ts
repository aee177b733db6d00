import { spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { makeClip } from '../../editing/ui/timeline/ops/fixtures';
import { editorTest, screenshot, waitInPage } from './editorTest';
import { inPage } from './webdriver.mjs';

// Clip strips in the real editor: a project opened from the file manager shows picture tiles the
// core cut from the video, the waveforms the core drew, badges and the sound handles; Delete on a
// focused fade bar (a real key press through the page's key layers) removes the fade, not the clip;
// a heavy video added afterwards gets a preview proxy in the background.

const app = editorTest('korvel-strips-');

it('shows filmstrips and waveforms made by the core, and Delete on a fade bar removes only the fade', async () => {
  const media = join(app.box.home, 'Videos');
  mkdirSync(media, { recursive: true });
  const picture = join(media, 'street.mp4');
  const sound = join(media, 'rain.wav');
  const made = [
    spawnSync('ffmpeg', [
      '-v',
      'error',
      '-f',
      'lavfi',
      '-i',
      'testsrc2=size=320x180:rate=30:duration=10',
      '-f',
      'lavfi',
      '-i',
      'sine=frequency=330:duration=10',
      '-pix_fmt',
      'yuv420p',
      '-shortest',
      '-y',
      picture,
    ]),
    spawnSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', 'sine=frequency=220:duration=10', '-af', 'volume=0.6', '-y', sound]),
  ];
  for (const run of made) expect(run.status, String(run.stderr)).toBe(0);

  const asset = (id: string, type: string, path: string, extra: Record<string, unknown> = {}) => ({
    id,
    type,
    name: id,
    path,
    sourcePath: path,
    storage: 'referenced',
    durationFrames: 300,
    durationSeconds: 10,
    ...extra,
  });
  const projects = join(app.box.home, 'Projects');
  mkdirSync(projects, { recursive: true });
  const projectPath = join(projects, 'strips.kvcut');
  writeFileSync(
    projectPath,
    JSON.stringify({
      id: 'project_strips_test',
      name: 'strips',
      fps: 30,
      tracks: [
        { id: 'v1', type: 'video', name: 'V1 Main Video' },
        { id: 'a1', type: 'audio', name: 'A1 Source Audio' },
      ],
      assets: [
        asset('asset_street', 'video', picture, { width: 320, height: 180, audioStreams: [{ codecName: 'pcm_s16le', channels: 1 }] }),
        asset('asset_rain', 'audio', sound),
      ],
      clips: [
        makeClip('clip_street', 'v1', 0, 0, 240, { assetId: 'asset_street', speed: 2 }),
        makeClip('clip_rain', 'a1', 0, 60, 240, { assetId: 'asset_rain', audio: { volume: 1, fadeInFrames: 30 } }),
      ],
      markers: [],
    }),
  );

  const editor = await app.launch([projectPath]);
  // The core cut the video's frames and drew both waveforms.
  const strips = await waitInPage<{ tiles: number; first: string; waveforms: number } | null>(
    editor,
    `
    const strip = document.querySelector('.timeline-clip[data-clip-id="clip_street"] .clip-filmstrip.is-loaded');
    const waveforms = document.querySelectorAll('.clip-waveform:not(.is-empty)').length;
    if (!strip || waveforms < 2) return null;
    const tiles = strip.querySelectorAll('.clip-filmstrip-tile');
    return { tiles: tiles.length, first: getComputedStyle(tiles[0]).backgroundImage, waveforms };`,
    [],
    60_000,
  );
  expect(strips).not.toBeNull();
  expect(strips!.tiles).toBeGreaterThan(1);
  expect(strips!.first).toContain('thumb_');
  // The pictures load: the first tile's image answers with its real size.
  const loaded = await inPage<{ width: number; height: number }>(
    editor,
    `
    const url = getComputedStyle(document.querySelector('.clip-filmstrip-tile')).backgroundImage.slice(5, -2);
    const image = new Image();
    image.src = url;
    await image.decode();
    return { width: image.naturalWidth, height: image.naturalHeight };`,
  );
  expect(loaded.width).toBeGreaterThan(0);
  expect(await inPage<string>(editor, `return document.querySelector('.timeline-clip[data-clip-id="clip_street"] [data-badge="speed"]').textContent;`)).toBe('2×');
  expect(await inPage<number>(editor, `return document.querySelectorAll('.timeline-clip[data-clip-id="clip_rain"] .clip-envelope').length;`)).toBe(1);
  await screenshot(editor, 'timeline-strips.png');

  // A real Delete on the focused fade-in bar removes the fade; the clip stays.
  await inPage(editor, `document.querySelector('.clip-fade-bars[data-fade-clip-id="clip_rain"] [data-audio-fade-bar="in"]').focus(); return true;`);
  app.xdotool('windowfocus', '--sync', app.xdotool('search', '--sync', '--name', '柯維迅裁').split('\n')[0]);
  app.xdotool('key', 'Delete');
  const after = await waitInPage<{ frames: string; clips: number } | null>(
    editor,
    `
    const bar = document.querySelector('.clip-fade-bars[data-fade-clip-id="clip_rain"] [data-audio-fade-bar="in"]');
    const frames = bar?.dataset.fadeFrames;
    return frames === '0' ? { frames, clips: document.querySelectorAll('.timeline-clip[data-clip-id]').length } : null;`,
  );
  expect(after).toEqual({ frames: '0', clips: 2 });
  await screenshot(editor, 'timeline-strips-fade-removed.png');

  // A 4K video dropped on the timeline is heavy to play: a proxy is made for it in the background
  // and the status says when it is ready. The clips that were there when the project opened get none.
  const heavy = join(media, 'drone.mp4');
  const encoded = spawnSync('ffmpeg', [
    '-v',
    'error',
    '-f',
    'lavfi',
    '-i',
    'testsrc2=size=3840x2160:rate=30:duration=1',
    '-pix_fmt',
    'yuv420p',
    '-preset',
    'ultrafast',
    '-y',
    heavy,
  ]);
  expect(encoded.status, String(encoded.stderr)).toBe(0);
  const drag = (type: string) => `
    const lane = document.querySelector('.track-lane[data-track-id="v1"]').getBoundingClientRect();
    const data = new DataTransfer();
    data.setData('text/uri-list', ${JSON.stringify(`file://${encodeURI(heavy)}`)});
    window.dispatchEvent(new DragEvent('${type}', { clientX: lane.left + lane.width * 0.8, clientY: lane.top + lane.height / 2, dataTransfer: data, bubbles: true, cancelable: true }));
    return true;`;
  for (const type of ['dragenter', 'dragover', 'drop']) await inPage(editor, drag(type));
  const statuses = await waitInPage<string[] | null>(
    editor,
    `
    window.__proxyStatuses ??= [];
    const text = document.querySelector('.app-proxy-status')?.textContent ?? '';
    if (text && window.__proxyStatuses.at(-1) !== text) window.__proxyStatuses.push(text);
    return text.startsWith('流暢預覽已就緒') || text.startsWith('預覽代理檔建立失敗') ? window.__proxyStatuses : null;`,
    [],
    90_000,
  );
  expect(statuses?.at(-1)).toMatch(/^流暢預覽已就緒：drone/);
  expect(statuses!.every((text) => !text.includes('street'))).toBe(true);
  await screenshot(editor, 'timeline-strips-proxy-ready.png');
});
