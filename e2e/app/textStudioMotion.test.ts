import { readFileSync } from 'node:fs';
import { expect, it } from 'vitest';
import { writeCaptionProject } from './captionProject';
import { editorTest, screenshot, waitInPage } from './editorTest';
import { clickShown, openStudioFromTimeline, shownCentre } from './timelinePage';
import { inPage } from './webdriver.mjs';

// Text Studio's motion in the real window: an enter preset chosen from the enter slot's chips shows
// as a block on the studio timeline; the exit block dragged to the left with a real pointer stays
// where it was dropped, placed at an absolute start, and the saved project holds both.

const app = editorTest('korvel-app-text-studio-motion-');

interface SavedClip {
  readonly enterAnimation?: { readonly enabled?: boolean; readonly type?: string };
  readonly exitAnimation?: { readonly enabled?: boolean; readonly type?: string; readonly startMode?: string; readonly startOffset?: number };
}

function savedClip(file: string): SavedClip | undefined {
  try {
    const project = JSON.parse(readFileSync(file, 'utf8')) as { clips?: (SavedClip & { id: string })[] };
    const clip = project.clips?.find((entry) => entry.id === 'cap_a');
    return clip?.exitAnimation?.startMode === 'absolute' ? clip : undefined;
  } catch {
    return undefined;
  }
}

const BODY = (phase: string) => `document.querySelector('.studio-timeline-row.is-${phase} .studio-timeline-body')?.getAttribute('aria-label')`;
const BODY_LABEL = (phase: string) => `return ${BODY(phase)} || null;`;

it('chooses an enter preset and drags the exit block on the studio timeline', { timeout: 240_000 }, async () => {
  // One title of 60 frames at 30 fps.
  const file = writeCaptionProject(app.box.home, 'project_studio_motion', ['早安你好'], [{ id: 'v1', type: 'video', name: 'V1' }]);
  const editor = await app.launch([file]);
  // A double click on the title opens the studio on it.
  const move = await openStudioFromTimeline(app, editor, 'cap_a');

  // The empty enter lane's button selects the enter slot; its chip sets the animation.
  await clickShown(app, editor, move, '.studio-timeline-row.is-enter .studio-timeline-empty', '＋ 選擇入場效果');
  await clickShown(app, editor, move, '.slot-motion-panel .motion-demo-chip', '彈出');
  expect(await waitInPage<string>(editor, BODY_LABEL('enter'))).toMatch(/^入場效果：彈出 · 00:00:00:00–/);

  await clickShown(app, editor, move, '.studio-timeline-row.is-exit .studio-timeline-empty', '＋ 選擇出場效果');
  await clickShown(app, editor, move, '.slot-motion-panel .motion-demo-chip', '淡出');
  // A fade-out of 0.25 s ends with the card: frames 52..60.
  expect(await waitInPage<string>(editor, BODY_LABEL('exit'))).toBe('出場效果：淡出 · 00:00:01:22–00:00:02:00');

  // Twenty frames to the left, in small steps of a real pointer.
  const lane = await inPage<{ width: number }>(
    editor,
    `return { width: document.querySelector('.studio-timeline-row.is-exit .studio-timeline-lane').getBoundingClientRect().width };`,
  );
  const body = await shownCentre(editor, '.studio-timeline-row.is-exit .studio-timeline-body');
  const distance = (20 * lane.width) / 60;
  move(body.x, body.y);
  app.xdotool('mousedown', '1');
  for (let step = 1; step <= 5; step += 1) move(body.x - (distance * step) / 5, body.y);
  await screenshot(editor, 'text-studio-motion-dragging.png');
  app.xdotool('mouseup', '1');
  expect(await waitInPage<string>(editor, `const label = ${BODY('exit')}; return label && !label.endsWith('00:00:02:00') ? label : null;`)).toBe(
    '出場效果：淡出 · 00:00:01:02–00:00:01:10',
  );
  expect(await waitInPage<string>(editor, `return document.querySelector('[aria-label="出場時間錨點"]')?.value || null;`)).toBe('absolute');
  await screenshot(editor, 'text-studio-motion-dropped.png');

  await inPage(editor, `document.activeElement?.blur?.(); return true;`);
  app.xdotool('key', 'Escape');
  await waitInPage(editor, `return document.querySelector('.studio-timeline') === null || null;`);
  app.xdotool('key', 'ctrl+s');
  const started = Date.now();
  let saved = savedClip(file);
  while (!saved && Date.now() - started < 20_000) {
    await new Promise((done) => setTimeout(done, 200));
    saved = savedClip(file);
  }
  expect(saved?.enterAnimation).toMatchObject({ enabled: true, type: 'popIn' });
  expect(saved?.exitAnimation).toMatchObject({ enabled: true, type: 'fadeOut', startMode: 'absolute' });
  expect(saved?.exitAnimation?.startOffset).toBeCloseTo(32 / 30, 3);
});
