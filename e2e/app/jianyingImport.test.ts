import { spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { editorTest, screenshot, waitInPage } from './editorTest';
import { answerFileDialog } from './fileDialog';
import { chooseMenuItem } from './nativeMenu';
import { inPage } from './webdriver.mjs';

// A JianYing draft taken over in the real window: 檔案 › 匯入剪映專案… and the file chooser pick the
// draft_content.json of a draft folder whose video sits beside it under the folder placeholder; the
// video and the text land after the project's last clip, the sticker track is reported as left
// behind, and one Ctrl+Z takes the whole import back.

const app = editorTest('korvel-app-jianying-');
const S = 1_000_000;

function writeDraft(home: string): { projectPath: string; draftPath: string } {
  const draftFolder = join(home, 'JianyingPro Drafts', '旅行');
  mkdirSync(join(draftFolder, 'media'), { recursive: true });
  const movie = join(draftFolder, 'media', 'trip.mp4');
  const made = spawnSync('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', 'testsrc2=size=160x90:rate=30:duration=4', '-pix_fmt', 'yuv420p', movie]);
  expect(made.status).toBe(0);
  const range = (start: number, duration: number) => ({ start: start * S, duration: duration * S });
  const draft = {
    canvas_config: { width: 1920, height: 1080 },
    fps: 30,
    duration: 4 * S,
    tracks: [
      { type: 'video', segments: [{ material_id: 'mv', target_timerange: range(0, 2), source_timerange: range(0, 4) }] },
      { type: 'text', segments: [{ material_id: 'tx', target_timerange: range(1, 1), clip: { transform: { x: 0.5, y: -0.5 } } }] },
      { type: 'sticker', segments: [{ material_id: 's1' }, { material_id: 's2' }, { material_id: 's3' }] },
    ],
    materials: {
      videos: [{ id: 'mv', path: '##_draftpath_placeholder_0E685133-18CE-45ED-8CB8-2904A212EC80_##/media/trip.mp4', material_name: 'trip' }],
      texts: [{ id: 'tx', content: JSON.stringify({ text: '出發囉', styles: [{ size: 10, fill: { content: { solid: { color: [1, 0.8, 0] } } } }] }) }],
    },
  };
  const draftPath = join(draftFolder, 'draft_content.json');
  writeFileSync(draftPath, JSON.stringify(draft));

  mkdirSync(join(home, 'Projects'), { recursive: true });
  const projectPath = join(home, 'Projects', 'take-over.kvcut');
  const project = {
    id: 'project_jianying',
    name: 'take-over',
    fps: 30,
    styleGuide: { aspectRatio: '16:9', canvasSize: { width: 1920, height: 1080 } },
    tracks: [
      { id: 'v1', type: 'video', name: 'V1' },
      { id: 'a1', type: 'audio', name: 'A1' },
    ],
    assets: [{ id: 'asset_title', type: 'generated', generatedKind: 'text', name: '片頭', path: 'generated://text/t', fps: 30, durationFrames: 60 }],
    clips: [{ id: 'title_a', assetId: 'asset_title', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 60, label: '片頭', text: '片頭' }],
    markers: [],
  };
  writeFileSync(projectPath, JSON.stringify(project));
  return { projectPath, draftPath };
}

it('takes a JianYing draft over through the File menu and the file chooser, and one undo takes it back', { timeout: 240_000 }, async () => {
  const { projectPath, draftPath } = writeDraft(app.box.home);
  const editor = await app.launch([projectPath]);
  await waitInPage(editor, `return document.querySelector('.timeline-clip[data-clip-id="title_a"]') !== null || null;`, [], 60_000);

  await chooseMenuItem(app, editor, 'file_menu', 'project_import_jianying');
  await answerFileDialog(app, '選擇剪映專案裡的 draft_content.json', draftPath);
  const message = await waitInPage<string>(
    editor,
    `const s = document.querySelector('.app-status-line')?.textContent ?? ''; return s.includes('剪映') && !s.startsWith('正在') ? s : null;`,
    [],
    60_000,
  );
  expect(message).toBe('已匯入剪映專案：1 個影片／圖片、0 段聲音、1 個文字。\n貼紙 3 個不能帶過來。');
  expect(await inPage<string | null>(editor, `return document.querySelector('.app-status-line')?.getAttribute('data-import-status') ?? null;`)).toBe('success');

  // The video (speed 2: four source seconds over two) after the title's 60 frames on V1, the text a
  // second later on V2; the timeline shows both.
  const placed = await waitInPage<{ lanes: string[]; texts: string[]; videoLeft: number; titleRight: number }>(
    editor,
    `const clips = [...document.querySelectorAll('.timeline-panel .timeline-clip')].filter((el) => el.dataset.clipId.startsWith('jy_'))
       .sort((a, b) => (a.dataset.clipId < b.dataset.clipId ? -1 : 1));
     if (clips.length !== 2) return null;
     const title = document.querySelector('.timeline-panel .timeline-clip[data-clip-id="title_a"]').getBoundingClientRect();
     return {
       lanes: clips.map((el) => el.closest('.track-lane')?.dataset.trackId ?? ''),
       texts: clips.map((el) => el.textContent.trim()),
       videoLeft: clips[0].getBoundingClientRect().left,
       titleRight: title.right,
     };`,
    [],
    30_000,
  );
  expect(placed.lanes).toEqual(['v1', 'v2']);
  expect(placed.texts[1]).toContain('出發囉');
  expect(Math.abs(placed.videoLeft - placed.titleRight)).toBeLessThan(3);
  await screenshot(editor, 'jianying-import.png');

  // One undo takes the whole import back; the title stays.
  await inPage(editor, `document.activeElement?.blur?.(); return true;`);
  app.xdotool('key', 'ctrl+z');
  expect(await waitInPage<boolean>(editor, `return [...document.querySelectorAll('.timeline-clip')].every((el) => !el.dataset.clipId.startsWith('jy_')) || null;`)).toBe(
    true,
  );
  expect(await inPage<boolean>(editor, `return document.querySelector('.timeline-clip[data-clip-id="title_a"]') !== null;`)).toBe(true);
  await screenshot(editor, 'jianying-import-undone.png');
});
