import { spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { editorTest, screenshot, waitInPage } from './editorTest';
import { grabScreenArea } from './screenGrab';
import { realPointer } from './timelinePage';
import { inPage } from './webdriver.mjs';

// A dissolve between a red and a blue clip in the real editor's paused program monitor, with the
// native player switched off in the project's playback settings: the page plays the program itself
// and draws the dissolve, the incoming clip's picture over the outgoing one at the transition's progress.

const app = editorTest('korvel-app-monitor-transition-');

function writeDissolveProject(home: string): string {
  mkdirSync(join(home, 'Videos'), { recursive: true });
  const movie = (name: string, colour: string) => {
    const path = join(home, 'Videos', `${name}.mp4`);
    const made = spawnSync('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', `color=c=${colour}:s=640x360:d=2:r=30`, '-pix_fmt', 'yuv420p', path]);
    expect(made.status, made.stderr?.toString()).toBe(0);
    return path;
  };
  const asset = (id: string, path: string) => ({
    id,
    type: 'video',
    name: id,
    path,
    sourcePath: path,
    storage: 'referenced',
    durationFrames: 60,
    durationSeconds: 2,
    width: 640,
    height: 360,
  });
  mkdirSync(join(home, 'Projects'), { recursive: true });
  const projectPath = join(home, 'Projects', 'dissolve.kvcut');
  writeFileSync(
    projectPath,
    JSON.stringify({
      id: 'project_dissolve',
      name: 'dissolve',
      fps: 30,
      styleGuide: { aspectRatio: '16:9', canvasSize: { width: 1920, height: 1080 } },
      tracks: [{ id: 'v1', type: 'video', name: 'V1 Main Video' }],
      assets: [asset('red', movie('red', 'red')), asset('blue', movie('blue', 'blue'))],
      clips: [
        { id: 'clip_red', assetId: 'red', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 60, label: 'red' },
        {
          id: 'clip_blue',
          assetId: 'blue',
          trackId: 'v1',
          timelineStartFrame: 60,
          sourceInFrame: 0,
          sourceOutFrame: 60,
          label: 'blue',
          transition: { type: 'dissolve', durationFrames: 20, alignment: 'center' },
        },
      ],
      markers: [],
      softwareSettings: { playback: { nativePreviewEngine: false } },
    }),
  );
  return projectPath;
}

it('shows a dissolve half-way in the paused monitor with the native player off', { timeout: 180_000 }, async () => {
  const editor = await app.launch([writeDissolveProject(app.box.home)]);
  await waitInPage(editor, `return document.querySelector('[data-testid="program-viewer-canvas"] video.timeline-video-active')?.readyState >= 2;`, [], 60_000);
  expect(await inPage<boolean>(editor, `return document.querySelector('[data-testid="program-viewer-canvas"]').classList.contains('native-preview-active');`)).toBe(
    false,
  );
  await realPointer(app, editor);

  // The dissolve's window is frames 50 to 70; frame 55 is half-way through its part before the cut.
  app.xdotool('key', 'Home');
  app.xdotool('key', '--repeat', '55', '--delay', '15', 'Right');
  const layer = await waitInPage<{ opacity: number; src: string; time: number; outgoing: string } | null>(
    editor,
    `const canvas = document.querySelector('[data-testid="program-viewer-canvas"]');
     const layer = canvas.querySelector('.transition-preview-layer');
     const video = layer?.querySelector('video.transition-preview-video');
     if (!layer || !video || video.readyState < 2 || video.seeking) return null;
     const outgoing = canvas.querySelector('video.timeline-video-active');
     return { opacity: Number(layer.style.opacity), src: video.currentSrc, time: video.currentTime, outgoing: outgoing?.currentSrc ?? '' };`,
    [],
    30_000,
  );
  await screenshot(editor, 'monitor-dissolve-half-way.png');
  // Half-way: the incoming blue clip, parked at its in-point, lies at half opacity over the red one.
  expect(layer!.opacity).toBeCloseTo(0.5, 5);
  expect(decodeURIComponent(layer!.src)).toContain('blue.mp4');
  expect(layer!.time).toBeLessThan(0.01);
  expect(decodeURIComponent(layer!.outgoing)).toContain('red.mp4');
  expect(await inPage<string>(editor, `return document.querySelector('.transport-current-time')?.textContent ?? '';`)).toBe('1.83秒');

  // On the X screen the middle of the monitor shows the mix: as much red as blue, neither clip alone.
  const area = await inPage<{ x: number; y: number; width: number; height: number }>(
    editor,
    `const b = document.querySelector('[data-testid="program-viewer-canvas"]').getBoundingClientRect();
     const o = window.__pageOffset;
     return { x: Math.round(o.x + b.left + b.width / 4), y: Math.round(o.y + b.top + b.height / 4), width: Math.floor(b.width / 2) & ~1, height: Math.floor(b.height / 2) & ~1 };`,
  );
  const pixels = grabScreenArea(app.box.env, area, 'monitor-dissolve-half-way-screen.png');
  const mean = [0, 1, 2].map((channel) => {
    let sum = 0;
    for (let at = channel; at < pixels.length; at += 3) sum += pixels[at];
    return sum / (pixels.length / 3);
  });
  const [red, green, blue] = mean;
  expect(red, `mean RGB ${mean.map(Math.round).join(', ')}`).toBeGreaterThan(80);
  expect(red).toBeLessThan(175);
  expect(blue).toBeGreaterThan(80);
  expect(blue).toBeLessThan(175);
  expect(Math.abs(red - blue)).toBeLessThan(50);
  expect(green).toBeLessThan(40);
});
