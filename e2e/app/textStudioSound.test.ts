import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { writeCaptionProject } from './captionProject';
import { editorTest, screenshot, waitInPage } from './editorTest';
import { clickShown, openStudioFromTimeline, shownCentre } from './timelinePage';
import { inPage } from './webdriver.mjs';

// Sound, stickers and saving of titles in the real editor and its local service. While the timeline
// plays, each title with the sound 叮 on a track that is not muted sounds once as the playhead passes
// its hit, and a jump of the playhead during playback sounds nothing (the page's sound plays are
// read from the audio elements it starts). In Text Studio: a sticker from the object library moved
// on the stage comes back with one undo; choosing 叮 previews it; 存成字卡 saves the card.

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
  // Each sounded at its own title: the first after it and before the second title, the second after
  // that (the playhead shown may lag the hit by a frame; on a loaded page the clock moves late and the
  // first sound also waits for its file).
  const [first, second] = played as { frame: number }[];
  expect(first.frame).toBeGreaterThanOrEqual(38);
  expect(first.frame).toBeLessThan(98);
  expect(second.frame).toBeGreaterThanOrEqual(98);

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

// The number field of a sticker editor slider whose label starts with `label`.
const FIELD = (label: string) => `document.querySelector('.studio-sticker input[aria-label^="${label}"][aria-label*="數值"]')`;

it('adds a sticker in Text Studio, moves it on the stage, undoes the move in one step, sounds 叮 and saves the card', { timeout: 240_000 }, async () => {
  const file = writeCaptionProject(app.box.home, 'project_studio_sound', ['可憐的小狗'], [{ id: 'v1', type: 'video', name: 'V1' }]);
  const editor = await app.launch([file]);
  await waitInPage(editor, `return document.querySelector('.timeline-clip[data-clip-id="cap_a"]') !== null || null;`, [], 60_000);
  expect(await inPage<boolean>(editor, TRACE)).toBe(true);

  // A double click on the title opens the studio on it.
  const move = await openStudioFromTimeline(app, editor, 'cap_a');

  // ＋ 新增 › 貼紙: the library's built-in star, added to the card and selected.
  await clickShown(app, editor, move, '.studio-outline-add-button');
  await clickShown(app, editor, move, '.studio-outline-add-menu button', '貼紙');
  await clickShown(app, editor, move, '.studio-stickers-object', '金色星星');
  await waitInPage(editor, `return ${FIELD('水平（相對字卡）')} !== null || null;`);
  const placed = await inPage<{ x: string; y: string }>(editor, `return { x: ${FIELD('水平')}.value, y: ${FIELD('垂直')}.value };`);
  expect(placed).toEqual({ x: '0', y: '-14' });

  // Dragged on the stage by 120 px to the right, after the history's merge window (edits of one
  // title in quick succession are one undo step): the sticker's horizontal offset grows.
  await new Promise((resolve) => setTimeout(resolve, 1200));
  const box = await shownCentre(editor, '.text-studio .preview-transform-box');
  move(box.x, box.y);
  app.xdotool('mousedown', '1');
  move(box.x + 40, box.y);
  move(box.x + 80, box.y);
  move(box.x + 120, box.y);
  app.xdotool('mouseup', '1');
  const moved = await waitInPage<number>(editor, `const x = Number(${FIELD('水平')}.value); return x > 3 ? x : null;`);
  expect(moved).toBeGreaterThan(3);
  await screenshot(editor, 'text-studio-sticker-moved.png');

  // One undo puts the sticker back where it was added; a second takes the sticker away.
  await inPage(editor, `document.activeElement?.blur?.(); return true;`);
  app.xdotool('key', 'ctrl+z');
  expect(
    await waitInPage<{ x: string; y: string } | null>(
      editor,
      `const f = ${FIELD('水平')}; return f && f.value === '0' ? { x: f.value, y: ${FIELD('垂直')}.value } : null;`,
    ),
  ).toEqual(placed);
  app.xdotool('key', 'ctrl+z');
  expect(await waitInPage<boolean>(editor, `return document.querySelectorAll('.text-studio .studio-stage-sticker-hit').length === 0 || null;`)).toBe(true);

  // 音效: switched on, 叮 chosen and heard once.
  await clickShown(app, editor, move, '[data-section="main/sound"] .studio-outline-name');
  await clickShown(app, editor, move, '.studio-sound-switch input');
  await clickShown(app, editor, move, '.studio-sound-choice', '叮');
  expect(await waitInPage<string[] | false>(editor, 'return window.__textSounds.length > 0 && window.__textSounds.map((entry) => entry.id);')).toEqual(['ding']);
  expect(await waitInPage<string>(editor, `return document.querySelector('[data-section="main/sound"] .studio-outline-detail')?.textContent || null;`)).toBe('叮');

  // 存成字卡: saved into the library's 我的字卡 with three tags.
  await clickShown(app, editor, move, '.studio-outline-save', '存成字卡');
  const tags = await shownCentre(editor, '.studio-save input[aria-label="標籤（用逗號分開，可不填）"]');
  const tagsField = '.studio-save input[aria-label="標籤（用逗號分開，可不填）"]';
  move(tags.x, tags.y);
  app.xdotool('click', '1');
  // Typed only once the field has the focus, and saved only once it holds every letter: a loaded
  // page takes the click late.
  expect(await waitInPage<boolean>(editor, `return document.activeElement === document.querySelector(args[0]) || null;`, [tagsField])).toBe(true);
  app.xdotool('type', '--delay', '40', 'cry, sad');
  expect(await waitInPage<string>(editor, `const v = document.querySelector(args[0])?.value; return v === 'cry, sad' ? v : null;`, [tagsField])).toBe('cry, sad');
  await clickShown(app, editor, move, '.studio-save-button', '存成字卡');
  const saved = await waitInPage<string>(
    editor,
    `const text = document.querySelector('.studio-save [role="status"]')?.textContent ?? ''; return text.startsWith('已存') ? text : null;`,
  );
  const key = /^已存進物件資料庫的「我的字卡」（(.+)\/(.+)）$/.exec(saved);
  expect(key, saved).not.toBeNull();
  // The library keeps the card under that key with its tags, its sound and no sticker (it was undone).
  const pack = join(app.box.root, 'data', '柯維迅裁', 'render-service', 'object-library', 'library', key![1]);
  const sidecar = JSON.parse(readFileSync(join(pack, `${key![2]}.object.json`), 'utf8')) as { name: string; tags: string[]; main: string };
  expect(sidecar).toMatchObject({ type: 'textCard', name: '可憐的小狗', tags: ['cry', 'sad'] });
  const card = JSON.parse(readFileSync(join(pack, sidecar.main), 'utf8')) as { stickers?: unknown; clip: { textSound?: unknown } };
  expect(card.clip.textSound).toMatchObject({ source: 'builtin', soundId: 'ding' });
  expect(card.stickers).toBeUndefined();
  await screenshot(editor, 'text-studio-card-saved.png');
});
