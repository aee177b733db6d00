import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { editorTest, screenshot, waitInPage } from './editorTest';
import { inPage } from './webdriver.mjs';

// Single frames decoded by the core in the real editor: the command itself, the picture loaded by
// the page, and the trim monitor showing decoded frames while an edge is dragged.

const app = editorTest('korvel-frames-');

function makeClip(path: string, seconds: number): void {
  const made = spawnSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', `testsrc2=size=640x360:rate=30:duration=${seconds}`, '-pix_fmt', 'yuv420p', '-y', path]);
  expect(made.status).toBe(0);
}

interface FrameResult {
  outputPath: string;
  width: number;
  height: number;
  ptsSeconds: number;
  reused: boolean;
  decodeMs: number;
}

describe('native frames in the app', () => {
  it('decodes a frame into the project cache, reuses it, and the page can show it', async () => {
    const media = join(app.box.home, 'Videos');
    mkdirSync(media, { recursive: true });
    const clip = join(media, 'frames.mp4');
    makeClip(clip, 2);
    const root = join(app.box.home, 'Projects', 'frames');
    const editor = await app.launch();
    const result = await inPage<{ first: FrameResult; second: FrameResult; refused: string; size: number[] }>(
      editor,
      `
      const bridge = window.__KORVEL_INTERNALS__;
      const args = { sourcePath: arguments[0], projectRootPath: arguments[1], assetId: 'asset_frames', sourceSeconds: 1, maxEdge: 320 };
      const first = await bridge.invoke('prepare_native_video_frame', args);
      const second = await bridge.invoke('prepare_native_video_frame', args);
      let refused = '';
      try {
        await bridge.invoke('prepare_native_video_frame', { ...args, sourcePath: 'frames.mp4' });
      } catch (error) {
        refused = String(error && error.message ? error.message : error);
      }
      const image = new Image();
      image.src = bridge.mediaBaseUrl + '?path=' + encodeURIComponent(first.outputPath).replace(/%2F/g, '/');
      await image.decode();
      return { first, second, refused, size: [image.naturalWidth, image.naturalHeight] };`,
      [clip, root],
    );
    expect(result.first).toMatchObject({ width: 320, height: 180, ptsSeconds: 1, reused: false, decoder: 'FFmpeg' });
    expect(result.first.outputPath.startsWith(join(root, 'cache', 'native-video-frames'))).toBe(true);
    expect(existsSync(result.first.outputPath)).toBe(true);
    expect(result.second).toEqual({ ...result.first, reused: true });
    expect(result.refused).toBe('原生解碼需要完整的影片路徑。');
    expect(result.size).toEqual([320, 180]);
  });

  it('shows the frames that meet at the edit while a clip end is trimmed', async () => {
    const media = join(app.box.home, 'Videos');
    mkdirSync(media, { recursive: true });
    const picture = join(media, 'trim.mp4');
    makeClip(picture, 20);
    const asset = { id: 'asset_trim', type: 'video', name: 'trim', path: picture, sourcePath: picture, storage: 'referenced', durationFrames: 600, durationSeconds: 20 };
    const clip = (id: string, start: number, sourceIn: number) => ({
      id,
      assetId: 'asset_trim',
      trackId: 'v1',
      timelineStartFrame: start,
      sourceInFrame: sourceIn,
      sourceOutFrame: sourceIn + 120,
      label: id,
      source: 'user',
      linkGroupId: null,
    });
    mkdirSync(join(app.box.home, 'Projects'), { recursive: true });
    const projectPath = join(app.box.home, 'Projects', 'trim.kvcut');
    writeFileSync(
      projectPath,
      JSON.stringify({
        id: 'p',
        name: 'trim',
        fps: 30,
        tracks: [
          { id: 'v1', type: 'video', name: 'V1' },
          { id: 'a1', type: 'audio', name: 'A1' },
        ],
        assets: [asset],
        clips: [clip('first', 0, 30), clip('second', 120, 300)],
        markers: [],
      }),
    );
    const editor = await app.launch([projectPath]);
    await waitInPage(editor, `return document.querySelectorAll('.timeline-panel .timeline-clip').length === 2;`);
    const win = app.xdotool('search', '--sync', '--name', '柯維迅裁').split('\n')[0];
    app.xdotool('windowfocus', '--sync', win);
    await inPage(
      editor,
      `window.__off = null; window.addEventListener('mousemove', (e) => { window.__off = { x: e.screenX - e.clientX, y: e.screenY - e.clientY }; }); return true;`,
    );
    app.xdotool('mousemove', '--sync', '600', '500');
    app.xdotool('mousemove', '--sync', '610', '505');
    const off = await waitInPage<{ x: number; y: number }>(editor, `return window.__off;`);
    // The end edge of the first clip, a few pixels inside it.
    const edge = await inPage<{ x: number; y: number }>(
      editor,
      `const r = document.querySelector('.timeline-clip[data-clip-id="first"]').getBoundingClientRect(); return { x: r.right - 2, y: r.top + r.height / 2 };`,
    );
    const move = (x: number, y: number) => app.xdotool('mousemove', '--sync', String(Math.round(x + off.x)), String(Math.round(y + off.y)));
    move(edge.x, edge.y);
    app.xdotool('mousedown', '1');
    for (let i = 1; i <= 6; i += 1) move(edge.x - i * 6, edge.y);
    const shown = await waitInPage<{ images: number; headline: string; missing: boolean }>(
      editor,
      `const overlay = document.querySelector('.trim-monitor');
       if (!overlay || overlay.hidden) return null;
       const images = [...overlay.querySelectorAll('img')].filter((image) => image.complete && image.naturalWidth > 0);
       return images.length === 2 ? { images: images.length, headline: overlay.querySelector('.trim-monitor-headline').textContent, missing: false } : null;`,
      [],
      30_000,
    );
    await screenshot(editor, 'trim-monitor.png');
    app.xdotool('mouseup', '1');
    expect(shown).toMatchObject({ images: 2 });
    await waitInPage(editor, `return document.querySelector('.trim-monitor')?.hidden === true;`);
  });
});
