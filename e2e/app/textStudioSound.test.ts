import { spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { editorTest, waitInPage } from './editorTest';
import { inPage } from './webdriver.mjs';

// Text sounds of titles in the real editor and its local service: while the timeline plays, each
// title with the sound 叮 on a track that is not muted sounds once as the playhead passes its hit;
// a jump of the playhead during playback sounds nothing. The page's sound plays are read from the
// audio elements it starts.

const app = editorTest('korvel-text-sound-');

const ROOT = `document.querySelector('[data-testid="editor-root"]')`;

// Four seconds of generated video on V1; titles with 叮 on V2 at frames 40 and 100, one on the
// muted V3 at frame 70.
function writeProject(): string {
  const media = join(app.box.home, 'Videos');
  mkdirSync(media, { recursive: true });
  const picture = join(media, 'clip.mp4');
  expect(spawnSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', 'testsrc2=size=160x90:rate=30:duration=5', '-pix_fmt', 'yuv420p', '-y', picture]).status).toBe(0);
  const ding = { enabled: true, source: 'builtin', soundId: 'ding', volume: 0.8, mode: 'start' };
  const title = (id: string, trackId: string, start: number) => ({
    id,
    assetId: '',
    trackId,
    timelineStartFrame: start,
    sourceInFrame: 0,
    sourceOutFrame: 20,
    label: id,
    text: '叮',
    source: 'user',
    textStyle: { fontSize: 96, color: '#ffffff', yPercent: 50 },
    textSound: ding,
  });
  const projectPath = join(app.box.home, 'Projects', 'sound.kvcut');
  mkdirSync(join(app.box.home, 'Projects'), { recursive: true });
  writeFileSync(
    projectPath,
    JSON.stringify({
      id: 'project_text_sound_test',
      name: 'sound',
      fps: 30,
      styleGuide: { aspectRatio: '16:9', canvasSize: { width: 1920, height: 1080 } },
      tracks: [
        { id: 'v3', type: 'video', name: 'V3', muted: true },
        { id: 'v2', type: 'video', name: 'V2' },
        { id: 'v1', type: 'video', name: 'V1 Main Video' },
      ],
      assets: [{ id: 'asset_clip', type: 'video', name: 'clip', path: picture, sourcePath: picture, storage: 'referenced', durationFrames: 150, durationSeconds: 5 }],
      clips: [
        { id: 'clip_a', assetId: 'asset_clip', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 150, label: 'clip_a', source: 'user' },
        title('title_a', 'v2', 40),
        title('title_muted', 'v3', 70),
        title('title_b', 'v2', 100),
      ],
      markers: [],
    }),
  );
  return projectPath;
}

// Every audio element the page starts on a built-in text sound, with the sound's id and the
// playhead at that moment.
const TRACE = `
  window.__textSounds = [];
  const play = HTMLMediaElement.prototype.play;
  HTMLMediaElement.prototype.play = function () {
    const match = /text-sounds\\/(\\w+)\\.wav/.exec(decodeURIComponent(this.src || ''));
    if (match) window.__textSounds.push({ id: match[1], frame: Number(${ROOT}.dataset.playhead) });
    return play.call(this);
  };
  document.activeElement?.blur?.();
  return true;`;

const sounds = (editor: Parameters<typeof inPage>[0]) => inPage<{ id: string; frame: number }[]>(editor, 'return window.__textSounds;');

it('plays each 叮 once as the timeline plays over it, nothing on a muted track or after a jump', { timeout: 180_000 }, async () => {
  const editor = await app.launch(['--automation', writeProject()]);
  expect(await waitInPage<boolean>(editor, `return document.title.endsWith('sound');`)).toBe(true);
  expect(await inPage<boolean>(editor, TRACE)).toBe(true);

  // Playing from the start to the end passes both hits once each.
  app.xdotool('key', 'Home');
  expect(await waitInPage<boolean>(editor, `return ${ROOT}.dataset.playhead === '0';`)).toBe(true);
  app.xdotool('key', 'space');
  expect(await waitInPage<boolean>(editor, `return Number(${ROOT}.dataset.playhead) >= 130;`, [], 60_000)).toBe(true);
  app.xdotool('key', 'space');
  const played = await waitInPage<{ id: string; frame: number }[] | false>(editor, 'return window.__textSounds.length >= 2 && window.__textSounds;');
  expect(played && played.map((entry) => entry.id)).toEqual(['ding', 'ding']);
  // Each sounded near its own title (the page may have drawn a frame or two past the hit).
  const [first, second] = played as { frame: number }[];
  expect(first.frame).toBeGreaterThanOrEqual(40);
  expect(first.frame).toBeLessThan(55);
  expect(second.frame).toBeGreaterThanOrEqual(100);
  expect(second.frame).toBeLessThan(115);

  // Playing from the start again, then jumping to the next edit (the first title, 30 frames and
  // more ahead) while it plays: that title stays silent, the second sounds as playback passes it.
  await inPage(editor, 'window.__textSounds = []; return true;');
  app.xdotool('key', 'Home');
  expect(await waitInPage<boolean>(editor, `return ${ROOT}.dataset.playhead === '0';`)).toBe(true);
  app.xdotool('key', 'space');
  expect(await waitInPage<boolean>(editor, `return Number(${ROOT}.dataset.playhead) >= 1;`)).toBe(true);
  const jumpedFrom = Number(await inPage<string>(editor, `return ${ROOT}.dataset.playhead;`));
  app.xdotool('key', 'Down');
  expect(await waitInPage<boolean>(editor, `return Number(${ROOT}.dataset.playhead) >= 130;`, [], 60_000)).toBe(true);
  app.xdotool('key', 'space');
  const afterJump = await waitInPage<{ id: string; frame: number }[] | false>(editor, 'return window.__textSounds.length >= 1 && window.__textSounds;');
  expect(jumpedFrom).toBeLessThan(27);
  expect(afterJump && afterJump.map((entry) => entry.frame >= 100)).toEqual([true]);
  // Nothing more arrives later.
  await new Promise((resolve) => setTimeout(resolve, 500));
  expect((await sounds(editor)).length).toBe(1);
});
