import { spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { editorTest, screenshot, waitInPage } from './editorTest';
import { fileDragOverLane } from './timelinePage';
import { inPage } from './webdriver.mjs';

// The timeline panel in the real editor: a project opened from the file manager shows its clips on
// their tracks at their places; Ctrl+wheel zooms around the pointer; the transport's time field
// moves the playhead.

const app = editorTest('korvel-timeline-');

interface Placed {
  id: string;
  track: string;
  /** Where the block starts over its lane, as a fraction of the lane's width. */
  offset: number;
  start: number;
  end: number;
  duration: number;
}

const READ_BLOCKS = `
  return [...document.querySelectorAll('.timeline-panel .timeline-clip[data-clip-id]')].map((block) => {
    const lane = block.closest('.track-lane');
    const laneBox = lane.getBoundingClientRect();
    return {
      id: block.dataset.clipId,
      track: lane.dataset.trackId,
      offset: (block.getBoundingClientRect().left - laneBox.left) / laneBox.width,
      start: Number(block.dataset.timelineStartFrame),
      end: Number(block.dataset.timelineEndFrame),
      duration: Number(lane.dataset.canvasDurationFrames),
    };
  });`;

it('shows a project opened from the file manager on its tracks, zooms around the pointer and seeks from the time field', async () => {
  const media = join(app.box.home, 'Videos');
  mkdirSync(media, { recursive: true });
  const picture = join(media, 'beach.mp4');
  const sound = join(media, 'waves.wav');
  for (const [path, input] of [
    [picture, ['-f', 'lavfi', '-i', 'testsrc2=size=160x90:rate=30:duration=60', '-pix_fmt', 'yuv420p']],
    [sound, ['-f', 'lavfi', '-i', 'sine=frequency=440:duration=60']],
  ] as const) {
    expect(spawnSync('ffmpeg', ['-v', 'error', ...input, '-y', path]).status).toBe(0);
  }
  const asset = (id: string, type: string, path: string) => ({
    id,
    type,
    name: id,
    path,
    sourcePath: path,
    storage: 'referenced',
    durationFrames: 1800,
    durationSeconds: 60,
  });
  const clip = (id: string, trackId: string, assetId: string, start: number, length: number) => ({
    id,
    assetId,
    trackId,
    timelineStartFrame: start,
    sourceInFrame: 0,
    sourceOutFrame: length,
    label: id,
    source: 'user',
  });
  const projectPath = join(app.box.home, 'Projects', 'tracks.kvcut');
  mkdirSync(join(app.box.home, 'Projects'), { recursive: true });
  writeFileSync(
    projectPath,
    JSON.stringify({
      id: 'project_timeline_test',
      name: 'tracks',
      fps: 30,
      tracks: [
        { id: 'v2', type: 'video', name: 'V2' },
        { id: 'v1', type: 'video', name: 'V1 Main Video' },
        { id: 'a1', type: 'audio', name: 'A1 Source Audio' },
      ],
      assets: [asset('asset_beach', 'video', picture), asset('asset_waves', 'audio', sound)],
      clips: [
        clip('clip_main', 'v1', 'asset_beach', 0, 90),
        clip('clip_over', 'v2', 'asset_beach', 45, 60),
        clip('clip_sound', 'a1', 'asset_waves', 30, 90),
        // Twelve seconds in: the timeline is longer than the view, so a zoom can keep the frame under
        // the pointer, and the clip is within a screen of the view, where the panel draws blocks.
        clip('clip_late', 'v1', 'asset_beach', 360, 300),
      ],
      markers: [],
    }),
  );

  const editor = await app.launch([projectPath]);
  const blocks = await waitInPage<Placed[] | null>(editor, `const list = (() => { ${READ_BLOCKS} })(); return list.length === 4 ? list : null;`);
  expect(blocks).not.toBeNull();
  const byId = Object.fromEntries(blocks!.map((block) => [block.id, block]));
  expect({ main: byId.clip_main.track, over: byId.clip_over.track, sound: byId.clip_sound.track, late: byId.clip_late.track }).toEqual({
    main: 'v1',
    over: 'v2',
    sound: 'a1',
    late: 'v1',
  });
  for (const [id, start, end] of [
    ['clip_main', 0, 90],
    ['clip_over', 45, 105],
    ['clip_sound', 30, 120],
    ['clip_late', 360, 660],
  ] as const) {
    expect(byId[id]).toMatchObject({ start, end });
    expect(byId[id].offset).toBeCloseTo(start / byId[id].duration, 2);
  }
  // Rows in display order: V2 above V1 above A1.
  expect(await inPage<string[]>(editor, `return [...document.querySelectorAll('.timeline-panel .timeline-track')].map((row) => row.dataset.trackId);`)).toEqual([
    'v2',
    'v1',
    'a1',
  ]);
  await screenshot(editor, 'timeline-opened-project.png');

  // Ctrl+wheel over the lanes zooms in once the wheel rests, and the frame under the pointer stays under it.
  const zoom = await inPage<{ before: number; after: number; frameBefore: number; frameAfter: number }>(
    editor,
    `
    const scroll = document.querySelector('.timeline-scroll');
    const content = document.querySelector('.timeline-content');
    const layer = document.querySelector('.timeline-playhead-layer');
    const frameAt = (x) => { const box = layer.getBoundingClientRect(); return (x - box.left) / box.width * Number(document.querySelector('.track-lane').dataset.canvasDurationFrames); };
    const lane = document.querySelector('.track-lane[data-track-id="v1"]').getBoundingClientRect();
    const x = lane.left + 300;
    const before = Number(content.dataset.pixelsPerSecond);
    const frameBefore = frameAt(x);
    scroll.dispatchEvent(new WheelEvent('wheel', { deltaY: -60, ctrlKey: true, clientX: x, clientY: lane.top + 10, bubbles: true, cancelable: true }));
    // The zoom is set once the wheel rests; the scroll follows on the next frame.
    const started = performance.now();
    while (Number(content.dataset.pixelsPerSecond) === before && performance.now() - started < 2000) await new Promise((r) => setTimeout(r, 20));
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(r))));
    return { before, after: Number(content.dataset.pixelsPerSecond), frameBefore, frameAfter: frameAt(x) };`,
  );
  expect(zoom.after).toBeCloseTo(zoom.before * Math.exp(0.6), 3);
  expect(Math.abs(zoom.frameAfter - zoom.frameBefore)).toBeLessThan(1);
  await screenshot(editor, 'timeline-zoomed.png');

  // The transport's time: a click opens the field; typing a time and Enter moves the playhead there.
  await inPage(editor, `document.querySelector('.transport-time-slot').click(); return true;`);
  expect(await waitInPage<boolean>(editor, `return document.activeElement?.getAttribute('aria-label') === '跳到時間';`)).toBe(true);
  app.xdotool('windowfocus', '--sync', app.xdotool('search', '--sync', '--name', '柯維迅裁').split('\n')[0]);
  app.xdotool('key', 'ctrl+a');
  app.xdotool('type', '--delay', '20', '2s');
  app.xdotool('key', 'Return');
  expect(
    await waitInPage<string | null>(
      editor,
      `const line = document.querySelector('.timeline-playhead'); return line && line.dataset.frame === '60' ? line.dataset.frame : null;`,
    ),
  ).toBe('60');
  expect(await inPage<string>(editor, `return document.querySelector('.transport-time-slot').textContent;`)).toBe('2.00秒');
  await screenshot(editor, 'timeline-seeked.png');

  // A file dragged from the file manager over V2 shows where it would land; dropped, it is imported
  // and placed there, and the playhead moves to its start.
  const drag = await fileDragOverLane(editor, 'v2', picture);
  const dropAt = drag.at;
  await inPage(editor, drag.event('dragenter'));
  await inPage(editor, drag.event('dragover'));
  const marker = await waitInPage<{ frame: number; text: string } | null>(
    editor,
    `const marker = document.querySelector('.track-lane[data-track-id="v2"] .timeline-finder-drop-marker'); return marker ? { frame: Number(marker.dataset.frame), text: marker.textContent } : null;`,
  );
  expect(marker?.frame).toBeCloseTo(dropAt.frame, -1);
  expect(marker?.text).toContain('按住 Ctrl 改成');
  await screenshot(editor, 'timeline-file-drag.png');
  await inPage(editor, drag.event('drop'));
  const placed = await waitInPage<Placed | null>(
    editor,
    `const list = (() => { ${READ_BLOCKS} })(); return list.find((block) => block.track === 'v2' && block.id !== 'clip_over') ?? null;`,
  );
  expect(placed?.start).toBe(marker?.frame);
  expect(placed!.end - placed!.start).toBe(1800);
  expect(await inPage<string | null>(editor, `return document.querySelector('.timeline-finder-drop-marker, .timeline-finder-import')?.className ?? null;`)).toBeNull();
  expect(await inPage<string>(editor, `return document.querySelector('.timeline-playhead').dataset.frame;`)).toBe(String(marker?.frame));
  await screenshot(editor, 'timeline-file-dropped.png');
});
