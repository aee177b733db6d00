import { spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { editorTest, SCREENSHOT_DIR, waitInPage } from './editorTest';
import { writeMovingPatch } from './movingPatch';
import { clickShown, realPointer } from './timelinePage';
import { inPage } from './webdriver.mjs';

// A sticker follows a patch moving through the video below it, set up as a user would in the real
// editor: the sticker is selected, "跟隨畫面" is added from the inspector's "＋ 加入功能" menu, the
// patch is framed on the sticker's first frame and "開始追蹤" runs. The sticker outlasts the video,
// so it is trimmed where the video ends, and "恢復長度（改成重新框）" gives its length back.

const app = editorTest('korvel-app-sticker-follow-');

// A 2 s patch movie on V1 (frames 0..59) and a heart sticker on V2 from frame 30 to 90.
function writeStickerProject(home: string): string {
  mkdirSync(join(home, 'Projects'), { recursive: true });
  const movie = join(home, 'moving-patch.mp4');
  writeMovingPatch(movie, { size: '640x360', patch: '120x90', seconds: 2, x: '100+60*t', y: '120+20*t' });
  const heart = join(home, 'heart.png');
  const made = spawnSync('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'color=c=red:s=200x200:d=1', '-frames:v', '1', heart]);
  expect(made.status, made.stderr?.toString()).toBe(0);
  const projectPath = join(home, 'Projects', 'sticker.kvcut');
  const project = {
    id: 'project_sticker',
    name: 'sticker',
    fps: 30,
    styleGuide: { aspectRatio: '16:9', canvasSize: { width: 1920, height: 1080 } },
    tracks: [
      { id: 'v1', type: 'video', name: 'V1 Main Video' },
      { id: 'v2', type: 'video', name: 'V2' },
    ],
    assets: [
      {
        id: 'asset_patch',
        type: 'video',
        name: 'patch',
        path: movie,
        sourcePath: movie,
        storage: 'referenced',
        fps: 30,
        durationFrames: 60,
        durationSeconds: 2,
        width: 640,
        height: 360,
      },
      {
        id: 'asset_heart',
        type: 'image',
        name: 'heart',
        path: heart,
        sourcePath: heart,
        storage: 'referenced',
        width: 200,
        height: 200,
        durationFrames: 150,
        objectLibrary: { type: 'sticker' },
      },
    ],
    clips: [
      { id: 'clip_patch', assetId: 'asset_patch', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 60, label: 'patch' },
      { id: 'clip_heart', assetId: 'asset_heart', trackId: 'v2', timelineStartFrame: 30, sourceInFrame: 0, sourceOutFrame: 60, label: '愛心' },
    ],
    markers: [],
  };
  writeFileSync(projectPath, JSON.stringify(project));
  return projectPath;
}

const HEART_WIDTH = `return document.querySelector('.timeline-clip[data-clip-id="clip_heart"]').getBoundingClientRect().width;`;

it('a sticker follows the video below it in one click, is trimmed where the video ends, and gets its length back', { timeout: 240_000 }, async () => {
  const editor = await app.launch([writeStickerProject(app.box.home)]);
  await waitInPage(editor, `return document.querySelector('.timeline-clip[data-clip-id="clip_heart"]') !== null;`, [], 60_000);
  const move = await realPointer(app, editor);
  const click = (selector: string, text?: string) => clickShown(app, editor, move, selector, text);

  await click('.timeline-clip[data-clip-id="clip_heart"]');
  const tab = await inPage<boolean>(editor, `return document.querySelector('.docked-tab[data-panel-id="inspector-panel"]') !== null;`);
  if (tab) await click('.docked-tab[data-panel-id="inspector-panel"]');
  await click('.clip-inspector .inspector-add-row button', '＋ 加入功能');
  await click('.inspector-add-item button', '跟隨畫面');
  const options = await waitInPage<string[] | null>(
    editor,
    `const select = document.querySelector('.sticker-follow-panel select[aria-label="要跟的影片"]'); return select ? [...select.options].map((o) => o.textContent) : null;`,
  );
  expect(options).toEqual(['V1 · patch']);
  expect(await inPage<string>(editor, `return document.querySelector('.sticker-follow-header').textContent;`)).toBe('跟隨畫面還沒追蹤');

  // The sticker starts at frame 30, where the patch's centre stands at (220, 185) of 640 × 360.
  const still = await waitInPage<{ x: number; y: number; width: number; height: number } | null>(
    editor,
    `const el = document.querySelector('.sticker-follow-panel [data-testid="tracking-region-editor"]'); if (!el) return null; el.scrollIntoView({ block: 'center' });
     const r = el.getBoundingClientRect(); return r.width > 0 ? { x: r.left, y: r.top, width: r.width, height: r.height } : null;`,
  );
  move(still!.x + still!.width * (220 / 640), still!.y + still!.height * (185 / 360));
  app.xdotool('click', '1');
  const before = await inPage<number>(editor, HEART_WIDTH);

  await click('.sticker-follow-start', '開始追蹤');
  const line = await waitInPage<string | null>(
    editor,
    `return document.querySelector('.sticker-follow-success')?.textContent || document.querySelector('.sticker-follow-panel .is-error')?.textContent || null;`,
    [],
    120_000,
  );
  expect(line).toMatch(/^追蹤完成。可信度 \d+%。/);
  const notice = await waitInPage<string | null>(editor, `return document.querySelector('.sticker-follow-cut')?.textContent || null;`);
  expect(notice).toContain('跨過剪接點，貼紙已在 00:00:02:00 結束。');
  expect(await inPage<string>(editor, `return document.querySelector('.sticker-follow-header').textContent;`)).toBe('跟隨畫面已追蹤');
  expect(await inPage<string>(editor, `return document.querySelector('.sticker-follow-start').textContent;`)).toBe('重新追蹤');
  // 30 of 60 frames are left.
  const trimmed = await inPage<number>(editor, HEART_WIDTH);
  expect(Math.abs(trimmed / before - 0.5)).toBeLessThan(0.05);
  writeFileSync(join(SCREENSHOT_DIR, 'sticker-follow.png'), await editor.screenshot());

  await click('.sticker-follow-cut button', '恢復長度（改成重新框）');
  await waitInPage(editor, `return document.querySelector('.sticker-follow-cut') === null;`);
  expect(Math.abs((await inPage<number>(editor, HEART_WIDTH)) - before)).toBeLessThan(1);
  // Longer again than what was tracked: the section offers to track again.
  const stale = await waitInPage<string | null>(editor, `return document.querySelector('.sticker-follow-stale')?.textContent || null;`);
  expect(stale).toContain('貼紙拉長了：後面一段還沒有追蹤資料。要更新追蹤嗎？');
});
