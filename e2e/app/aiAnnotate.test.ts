import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { NO_AI_MESSAGE } from '../../runtime/scripts/ai-endpoints.mjs';
import { editorTest, screenshot, waitInPage, type EditorTest } from './editorTest';
import { clickShown, realPointer, shownCentre } from './timelinePage';
import { inPage, type EditorSession } from './webdriver.mjs';

// AI 圈選修改 in the real window, as a new user would use it: P switches the tool on over the program
// monitor, a circle is dragged over a title with the real pointer, the quick note "字太小" is added and
// handed over. With the Mock AI service the offline rules plan at once and "套用（可 Undo）" enlarges
// the text, which Ctrl+Z restores. With a command-line AI the panel closes, the job's ruler mark ends
// in the service's error, and "改用離線規則版再試" plans offline.

const app = editorTest('korvel-ai-annotate-');

function writeTitleProject(home: string): string {
  mkdirSync(join(home, 'Projects'), { recursive: true });
  const projectPath = join(home, 'Projects', 'annotate.kvcut');
  const project = {
    id: 'project_annotate',
    name: 'annotate',
    fps: 30,
    styleGuide: { aspectRatio: '16:9', canvasSize: { width: 1920, height: 1080 } },
    aiConnection: { providerId: 'mock', providerName: 'Mock AI', status: 'mock', model: 'mock-edit-planner-v0', userChosen: true },
    tracks: [{ id: 'v1', type: 'video', name: 'V1 Main Video' }],
    assets: [{ id: 'asset_title', type: 'generated', generatedKind: 'text', name: '標題', path: 'generated://text/annotate', fps: 30, durationFrames: 900 }],
    clips: [
      {
        id: 'clip_title',
        assetId: 'asset_title',
        trackId: 'v1',
        timelineStartFrame: 0,
        sourceInFrame: 0,
        sourceOutFrame: 900,
        label: '港口',
        text: '港口日落',
        textStyle: { fontSize: 80, color: '#ffffff', xPercent: 50, yPercent: 50 },
      },
    ],
    markers: [],
  };
  writeFileSync(projectPath, JSON.stringify(project));
  return projectPath;
}

// The height (percent of the picture) of the box the tool marks around the title.
const TITLE_BOX = `const rect = document.querySelector('.ai-annotate-target.primary'); return rect ? Number(rect.getAttribute('height')) : 0;`;

async function switchOn(app: EditorTest, editor: EditorSession): Promise<number> {
  await inPage(editor, `document.activeElement?.blur?.(); return true;`);
  app.xdotool('key', 'p');
  return waitInPage<number>(editor, TITLE_BOX);
}

// Drags a circle around the picture's centre with the real pointer and hands it over with the chip.
async function circleTitle(app: EditorTest, editor: EditorSession, move: (x: number, y: number) => void): Promise<void> {
  const box = await inPage<{ x: number; y: number; width: number; height: number }>(
    editor,
    `const b = document.querySelector('.ai-annotate-layer').getBoundingClientRect(); return { x: b.left, y: b.top, width: b.width, height: b.height };`,
  );
  move(box.x + box.width * 0.3, box.y + box.height * 0.35);
  app.xdotool('mousedown', '1');
  for (const step of [0.4, 0.55, 0.7]) move(box.x + box.width * step, box.y + box.height * (0.35 + step * 0.4));
  app.xdotool('mouseup', '1');
  expect(await waitInPage<boolean>(editor, `return document.querySelectorAll('.ai-annotate-stroke').length === 1;`)).toBe(true);
  // The finished circle lies over the title, in the middle of the picture (the title is named as
  // its target a moment after the circle is, on a busy machine).
  expect(
    await waitInPage<string>(editor, `const t = document.querySelector('.ai-annotate-context')?.textContent ?? ''; return t.includes(' → ') ? t.split(' → ')[0] : '';`),
  ).toBe('圈在畫面正中央');
  await clickShown(app, editor, move, '.ai-annotate-chips button', '字太小');
  await clickShown(app, editor, move, '.ai-annotate-submit', '交給 AI');
}

const PLAN_TEXT = `return document.querySelector('.ai-annotate-panel .ai-annotate-view strong')?.textContent ?? '';`;

it('plans offline and applies with undo; with a command-line AI the job fails with the service text and the offline retry plans', async () => {
  const editor = await app.launch([writeTitleProject(app.box.home)]);
  expect(await waitInPage<boolean>(editor, `return document.querySelector('.timeline-clip[data-clip-id="clip_title"]') !== null;`, [], 60_000)).toBe(true);
  const move = await realPointer(app, editor);
  // The selected title shows its transform box; while the tool is on the box stands aside, so the
  // circle below is drawn on the drawing layer and not taken as a drag of the title.
  await clickShown(app, editor, move, '.timeline-clip[data-clip-id="clip_title"]');
  expect(await waitInPage<boolean>(editor, `return document.querySelector('.preview-transform-box') !== null;`)).toBe(true);

  const before = await switchOn(app, editor);
  expect(before).toBeGreaterThan(0);
  expect(await inPage<boolean>(editor, `return document.querySelector('.preview-transform-overlay') === null;`)).toBe(true);
  await circleTitle(app, editor, move);
  expect(await waitInPage<string>(editor, `const t = ${PLAN_TEXT.slice(7, -1)}; return t.startsWith('字級放大') ? t : '';`)).toBe('字級放大到 104px');
  await screenshot(editor, 'ai-annotate-plan.png');
  await clickShown(app, editor, move, '.ai-annotate-apply', '套用（可 Undo）');
  expect(
    await waitInPage<string>(
      editor,
      `const t = document.querySelector('.app-status-line')?.textContent ?? ''; return t.startsWith('已套用 AI 圈選') ? t : '';`,
      [],
      30_000,
    ),
  ).toBe('已套用 AI 圈選修改（1 個操作）；可 Ctrl+Z 復原。');
  expect(await waitInPage<boolean>(editor, `return document.querySelector('.ai-annotate-layer') === null;`)).toBe(true);
  await screenshot(editor, 'ai-annotate-applied.png');

  // The enlarged title marks a box 1.3 times as tall; Ctrl+Z brings the old size back.
  const enlarged = await switchOn(app, editor);
  expect(enlarged / before).toBeCloseTo(1.3, 1);
  app.xdotool('key', 'Escape');
  expect(await waitInPage<boolean>(editor, `return document.querySelector('.ai-annotate-layer') === null;`)).toBe(true);
  app.xdotool('key', 'ctrl+z');
  await waitInPage<boolean>(editor, `return true;`);
  await new Promise((resolve) => setTimeout(resolve, 500));
  expect(await switchOn(app, editor)).toBeCloseTo(before, 1);
  app.xdotool('key', 'Escape');

  // A command-line AI, chosen in the workbench.
  app.xdotool('key', 'ctrl+shift+a');
  expect(await waitInPage<boolean>(editor, `return document.querySelector('.ai-provider-choice select') !== null;`)).toBe(true);
  await inPage(
    editor,
    `const select = document.querySelector('.ai-provider-choice select');
     Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(select, 'codex');
     select.dispatchEvent(new Event('change', { bubbles: true }));
     return true;`,
  );
  expect(await waitInPage<string>(editor, `return document.querySelector('.ai-workbench-eyebrow')?.textContent === 'CODEX' ? 'CODEX' : '';`)).toBe('CODEX');
  await clickShown(app, editor, move, '.ai-workbench-dialog-head button', '關閉');

  // The job starts at a playhead half way along the ruler; its mark stays there when the playhead goes home.
  const ruler = await inPage<{ x: number; y: number }>(
    editor,
    `const b = document.querySelector('.timeline-ruler-scale').getBoundingClientRect(); return { x: b.left + b.width / 2, y: b.top + b.height / 2 };`,
  );
  move(ruler.x, ruler.y);
  app.xdotool('click', '1');
  await switchOn(app, editor);
  await circleTitle(app, editor, move);
  expect(await waitInPage<boolean>(editor, `return document.querySelector('.ai-annotate-panel') === null;`)).toBe(true);
  await inPage(editor, `document.activeElement?.blur?.(); return true;`);
  app.xdotool('key', 'Home');
  expect(await waitInPage<boolean>(editor, `return document.querySelector('.ai-job-mark[data-job-status="error"]') !== null;`, [], 30_000)).toBe(true);
  await screenshot(editor, 'ai-annotate-job-mark.png');
  const mark = await shownCentre(editor, '.ai-job-mark');
  move(mark.x, mark.y);
  app.xdotool('click', '1');
  expect(await waitInPage<string>(editor, `return document.querySelector('.ai-annotate-error p')?.textContent ?? '';`)).toBe(NO_AI_MESSAGE);
  await clickShown(app, editor, move, '.ai-annotate-error button', '改用離線規則版再試');
  expect(await waitInPage<string>(editor, `const t = ${PLAN_TEXT.slice(7, -1)}; return t.startsWith('字級放大') ? t : '';`)).toBe('字級放大到 104px');
  await screenshot(editor, 'ai-annotate-fallback.png');
});
