import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { editorTest, SCREENSHOT_DIR, waitInPage } from './editorTest';
import { grabScreenArea } from './screenGrab';
import { blocksWhen, clickShown, realPointer, shownCentre, writeHarbourProject } from './timelinePage';
import { inPage } from './webdriver.mjs';

// Sequences as a new user meets them in the docked layout, where the timeline's dock tab carries the
// active sequence and the others follow as extra dock tabs: "＋" adds 序列 2, a double-click renames
// it, each tab shows its own clips; two clips packed into a nested clip get their picture from a
// background render; with a multicam group on V1/V2, pressing 2 while playing cuts to V2 and one
// Ctrl+Z takes the cut back.

const app = editorTest('korvel-app-sequences-');

// The dock's sequence tabs in their order: the timeline's own tab (the active sequence, marked "*"),
// then the other sequences. The tab row inside the timeline panel is not drawn in this layout.
const TABS = `const title = document.querySelector('.sequence-dock-title');
  const active = title ? [...title.childNodes].filter((node) => node.nodeType === 3).map((node) => node.textContent).join('') : '';
  const others = [...document.querySelectorAll('.sequence-dock-tabs .sequence-tab')].map((t) => t.textContent);
  return [...(active ? ['*' + active] : []), ...others, ...(document.querySelector('.sequence-tabs') ? ['in-panel row'] : [])];`;
const HINT = `return document.querySelector('.timeline-hint-status')?.textContent ?? '';`;

it('adds, renames and switches sequences, nests two clips with a rendered picture, and cuts a multicam angle', { timeout: 300_000 }, async () => {
  const projectPath = writeHarbourProject(app.box.home, 'seq', 'project_seq');
  const project = JSON.parse(readFileSync(projectPath, 'utf8')) as Record<string, unknown>;
  project.tracks = [
    { id: 'v2', type: 'video', name: 'V2' },
    { id: 'v1', type: 'video', name: 'V1 Main Video' },
    { id: 'a1', type: 'audio', name: 'A1 Source Audio' },
  ];
  project.clips = [
    { id: 'clip_a', assetId: 'asset_harbour', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 45, label: 'A' },
    { id: 'clip_b', assetId: 'asset_harbour', trackId: 'v1', timelineStartFrame: 45, sourceInFrame: 45, sourceOutFrame: 90, label: 'B' },
    { id: 'clip_c', assetId: 'asset_harbour', trackId: 'v2', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 90, label: 'C' },
  ];
  writeFileSync(projectPath, JSON.stringify(project));
  const editor = await app.launch([projectPath]);
  await waitInPage(editor, `return document.querySelector('.timeline-clip[data-clip-id="clip_a"]') !== null;`, [], 60_000);
  const move = await realPointer(app, editor);
  expect(await inPage(editor, TABS)).toEqual(['*序列 1']);

  // "＋" adds an empty 序列 2 and shows it.
  await clickShown(app, editor, move, '.sequence-dock-tabs .sequence-tab-add');
  expect(await waitInPage(editor, `const t = (() => { ${TABS} })(); return t.length === 2 ? t : null;`)).toEqual(['*序列 2', '序列 1']);
  await blocksWhen(editor, 'list.length === 0');

  // A double-click renames it in place; Enter keeps the new name.
  const tab = await shownCentre(editor, '.sequence-dock-title', '序列 2');
  move(tab.x, tab.y);
  app.xdotool('click', '--repeat', '2', '--delay', '80', '1');
  await waitInPage(editor, `return document.activeElement?.getAttribute('aria-label') === '序列名稱';`);
  app.xdotool('key', 'ctrl+a');
  app.xdotool('type', 'Interview');
  app.xdotool('key', 'Return');
  expect(await waitInPage(editor, `const t = (() => { ${TABS} })(); return t.includes('*Interview') ? t : null;`)).toEqual(['*Interview', '序列 1']);
  writeFileSync(join(SCREENSHOT_DIR, 'sequence-tabs.png'), await editor.screenshot());

  // Switching shows each sequence's own clips.
  await clickShown(app, editor, move, '.sequence-dock-tabs .sequence-tab', '序列 1');
  expect(await waitInPage(editor, `const t = (() => { ${TABS} })(); return t.includes('*序列 1') ? t : null;`)).toEqual(['*序列 1', 'Interview']);
  expect((await blocksWhen(editor, 'list.length === 3'))?.map((block) => block.id).sort()).toEqual(['clip_a', 'clip_b', 'clip_c']);

  // Both clips chosen, the clip menu packs them into one nested clip, rendered in the background.
  const first = await shownCentre(editor, '.timeline-clip[data-clip-id="clip_a"]');
  move(first.x, first.y);
  app.xdotool('click', '1');
  const second = await shownCentre(editor, '.timeline-clip[data-clip-id="clip_b"]');
  move(second.x, second.y);
  app.xdotool('keydown', 'shift', 'click', '1', 'keyup', 'shift');
  app.xdotool('click', '3');
  await clickShown(app, editor, move, '.timeline-context-menu button', '包成巢狀片段（2 段）');
  const blocks = await blocksWhen(editor, "list.length === 2 && list.some((b) => b.id.startsWith('clip_nest_'))");
  const nestedBlock = blocks?.find((block) => block.id.startsWith('clip_nest_'));
  expect(nestedBlock).toMatchObject({ track: 'v1', start: 0, end: 90 });
  expect(await inPage(editor, `return document.querySelector('.app-status-line')?.textContent ?? '';`)).toBe(
    '已把 2 段包成巢狀片段（正在算圖，好了會自動顯示）；雙擊可以打開裡面改，不要的話按 Ctrl+Z。',
  );
  expect(await waitInPage<string>(editor, `const t = (() => { ${HINT} })(); return t.includes('已更新') || t.includes('失敗') ? t : null;`, [], 180_000)).toBe(
    '巢狀片段「巢狀 1」已更新。',
  );

  // Its menu opens the nested sequence; the outer tab brings the outer timeline back.
  const nestAt = await shownCentre(editor, `.timeline-clip[data-clip-id="${nestedBlock?.id}"]`);
  move(nestAt.x, nestAt.y);
  app.xdotool('click', '3');
  await clickShown(app, editor, move, '.timeline-context-menu button', '打開巢狀片段');
  expect(await waitInPage(editor, `const t = (() => { ${TABS} })(); return t.includes('*巢狀 1') ? t : null;`)).toEqual(['*巢狀 1', '序列 1', 'Interview']);
  expect((await blocksWhen(editor, 'list.length === 2'))?.map((block) => block.id).sort()).toEqual(['clip_a', 'clip_b']);
  await clickShown(app, editor, move, '.sequence-dock-tabs .sequence-tab', '序列 1');
  await blocksWhen(editor, "list.some((b) => b.id.startsWith('clip_nest_'))");

  // The nested clip on V1 and the camera on V2 become a multicam group.
  const v1 = await shownCentre(editor, `.timeline-clip[data-clip-id="${nestedBlock?.id}"]`);
  move(v1.x, v1.y);
  app.xdotool('click', '1');
  const v2 = await shownCentre(editor, '.timeline-clip[data-clip-id="clip_c"]');
  move(v2.x, v2.y);
  app.xdotool('keydown', 'shift', 'click', '1', 'keyup', 'shift');
  app.xdotool('click', '3');
  await clickShown(app, editor, move, '.timeline-context-menu button', '建立多機組');
  expect(await waitInPage(editor, `return [...document.querySelectorAll('.multicam-angle')].map((b) => b.textContent);`)).toEqual(['1V1 Main Video', '2V2']);
  writeFileSync(join(SCREENSHOT_DIR, 'sequences-multicam-bar.png'), await editor.screenshot());
  // V2 is off now: the program monitor shows the nested clip's rendered picture (on the X screen).
  await new Promise((resolve) => setTimeout(resolve, 1500));
  grabScreenArea(app.box.env, { x: 0, y: 0, width: 1600, height: 1000 }, 'sequences-nested-picture.png');
  const before = await blocksWhen(editor, 'list.length >= 2');

  // Playing from half a second in, the key 2 cuts to V2 at the playhead.
  await clickShown(app, editor, move, 'button', '+15f');
  await inPage(editor, `document.activeElement?.blur?.(); return true;`);
  app.xdotool('key', 'space');
  await new Promise((resolve) => setTimeout(resolve, 700));
  app.xdotool('key', '2');
  app.xdotool('key', 'space');
  const cut = await blocksWhen(editor, `list.length > ${before?.length ?? 0}`);
  expect(await inPage(editor, `return document.querySelector('.multicam-angle[aria-pressed="true"]')?.textContent ?? '';`)).toBe('2V2');
  expect(cut?.length).toBeGreaterThan(before?.length ?? 0);
  writeFileSync(join(SCREENSHOT_DIR, 'sequences-multicam-cut.png'), await editor.screenshot());
  app.xdotool('key', 'ctrl+z');
  expect((await blocksWhen(editor, `list.length === ${before?.length ?? 0}`))?.map((block) => block.id).sort()).toEqual(before?.map((block) => block.id).sort());
});
