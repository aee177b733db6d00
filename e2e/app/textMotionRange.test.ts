import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { editorTest, SCREENSHOT_DIR, waitInPage } from './editorTest';
import { realPointer, shownCentre } from './timelinePage';
import { inPage } from './webdriver.mjs';

// A title's enter and exit spans on its timeline block in the real window: the exit bar dragged
// with the pointer and cancelled with Escape springs back and changes nothing; dragged and let go,
// it moves as one undo step; Shift+→ on the enter bar's end handle lengthens the enter by ten frames.

const app = editorTest('korvel-app-text-motion-range-');

// A 2 s title on V2 (60 frames at 30 fps) with a 0.5 s enter and a 0.5 s exit.
function writeTitleProject(home: string): string {
  mkdirSync(join(home, 'Projects'), { recursive: true });
  const projectPath = join(home, 'Projects', 'title.kvcut');
  const animation = { enabled: true, startOffset: 0, duration: 0.5, delay: 0 };
  const project = {
    id: 'project_title',
    name: 'title',
    fps: 30,
    styleGuide: { aspectRatio: '16:9', canvasSize: { width: 1920, height: 1080 } },
    tracks: [
      { id: 'v1', type: 'video', name: 'V1 Main Video' },
      { id: 'v2', type: 'video', name: 'V2' },
    ],
    assets: [{ id: 'asset_title', type: 'generated', generatedKind: 'text', name: '標題', path: 'generated://text/title', fps: 30, durationFrames: 60 }],
    clips: [
      {
        id: 'clip_title',
        assetId: 'asset_title',
        trackId: 'v2',
        timelineStartFrame: 0,
        sourceInFrame: 0,
        sourceOutFrame: 60,
        label: '標題',
        text: '標題',
        textStyle: { fontSize: 80, color: '#ffffff', xPercent: 50, yPercent: 50 },
        enterAnimation: { ...animation, type: 'fade' },
        exitAnimation: { ...animation, type: 'fade' },
      },
    ],
    markers: [],
  };
  writeFileSync(projectPath, JSON.stringify(project));
  return projectPath;
}

const BAR = (track: string) => `.text-motion-bars[data-motion-clip-id="clip_title"] .text-motion-bar.is-${track}`;
const range = (track: string) =>
  `const bar = document.querySelector('${BAR(track)}'); return bar ? [Number(bar.dataset.rangeStart), Number(bar.dataset.rangeEnd)] : null;`;

it('drags, cancels and keys a title’s animation spans on its block', { timeout: 240_000 }, async () => {
  const editor = await app.launch([writeTitleProject(app.box.home)]);
  expect(await waitInPage<number[] | null>(editor, range('exit'), [], 60_000)).toEqual([45, 60]);
  expect(await inPage<number[] | null>(editor, range('enter'))).toEqual([0, 15]);
  const move = await realPointer(app, editor);
  const pixelsPerFrame = await inPage<number>(
    editor,
    `return document.querySelector('.text-motion-bars[data-motion-clip-id="clip_title"]').getBoundingClientRect().width / 60;`,
  );

  // Dragged 12 frames to the left, then Escape before letting go: back where it was.
  const body = await shownCentre(editor, `${BAR('exit')} .text-motion-body`);
  move(body.x, body.y);
  app.xdotool('mousedown', '1');
  for (let step = 1; step <= 4; step += 1) move(body.x - step * 3 * pixelsPerFrame, body.y);
  const dragged = await waitInPage<number[] | null>(editor, `const r = (() => { ${range('exit')} })(); return r && r[0] < 40 ? r : null;`);
  expect(dragged![1] - dragged![0]).toBe(15);
  writeFileSync(join(SCREENSHOT_DIR, 'text-motion-range-drag.png'), await editor.screenshot());
  app.xdotool('key', 'Escape');
  app.xdotool('mouseup', '1');
  expect(await waitInPage<number[] | null>(editor, `const r = (() => { ${range('exit')} })(); return r && r[0] === 45 ? r : null;`)).toEqual([45, 60]);

  // Dragged again and let go: the exit now starts 12 frames earlier, and one undo puts it back.
  const again = await shownCentre(editor, `${BAR('exit')} .text-motion-body`);
  move(again.x, again.y);
  app.xdotool('mousedown', '1');
  for (let step = 1; step <= 4; step += 1) move(again.x - step * 3 * pixelsPerFrame, again.y);
  app.xdotool('mouseup', '1');
  // A busy page may still be taking the last moves: read the place once the drag has come near it.
  const placed = await waitInPage<number[] | null>(editor, `const r = (() => { ${range('exit')} })(); return r && r[0] <= 34 ? r : null;`);
  expect(Math.abs(placed![0] - 33)).toBeLessThanOrEqual(1);
  expect(placed![1] - placed![0]).toBe(15);
  app.xdotool('key', 'ctrl+z');
  expect(await waitInPage<number[] | null>(editor, `const r = (() => { ${range('exit')} })(); return r && r[0] === 45 ? r : null;`)).toEqual([45, 60]);

  // The enter's end handle takes the focus on a press; Shift+→ moves it ten frames.
  const handle = await shownCentre(editor, `${BAR('enter')} .text-motion-handle.is-end`);
  const selectedBefore = await inPage<string>(editor, `return document.querySelector('.timeline-clip[data-clip-id="clip_title"]').dataset.selected;`);
  move(handle.x, handle.y);
  app.xdotool('click', '1');
  await waitInPage(editor, `return document.activeElement?.classList.contains('text-motion-handle') === true;`);
  // The press stays on the bar: it neither moves the playhead nor changes the selection.
  const state = `return [document.querySelector('[data-testid="editor-root"]').dataset.playhead, document.querySelector('.timeline-clip[data-clip-id="clip_title"]').dataset.selected];`;
  expect(await inPage<string[]>(editor, state)).toEqual(['0', selectedBefore]);
  app.xdotool('key', 'shift+Right');
  expect(await waitInPage<number[] | null>(editor, `const r = (() => { ${range('enter')} })(); return r && r[1] === 25 ? r : null;`)).toEqual([0, 25]);
  writeFileSync(join(SCREENSHOT_DIR, 'text-motion-range.png'), await editor.screenshot());
});
