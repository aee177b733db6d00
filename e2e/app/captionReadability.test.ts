import { spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { editorTest, screenshot, waitInPage } from './editorTest';
import { answerFileDialog } from './fileDialog';
import { chooseMenuItem } from './nativeMenu';
import { clickShown, realPointer } from './timelinePage';
import { inPage, type EditorSession } from './webdriver.mjs';

// The caption check's readability tools in the real window, as a user takes them: a clip that cuts
// from white to dark blue at 2 s, an SRT caption over the cut imported through 檔案 › 導入 SRT 字幕,
// the caption selected, 文字 › 字幕檢查… opened; the frame under the playhead is graded, the video
// under the caption is analysed and the cut found, the whole caption audited (one sample at the cut),
// the cut kept and added as a marker, and one Ctrl+Z takes the marker away again.

const app = editorTest('korvel-app-caption-readability-');
const DIALOG = '.caption-check-dialog[role="dialog"]';

function writeProject(home: string): { projectPath: string; srtPath: string } {
  const folder = join(home, 'Videos');
  mkdirSync(folder, { recursive: true });
  mkdirSync(join(home, 'Projects'), { recursive: true });
  const movie = join(folder, 'white-to-blue.mp4');
  const made = spawnSync('ffmpeg', [
    '-v',
    'error',
    '-y',
    '-f',
    'lavfi',
    '-i',
    'color=c=white:s=640x360:r=30:d=2',
    '-f',
    'lavfi',
    '-i',
    'color=c=0x101840:s=640x360:r=30:d=2',
    '-filter_complex',
    '[0:v][1:v]concat=n=2:v=1[v]',
    '-map',
    '[v]',
    '-c:v',
    'libx264',
    '-preset',
    'veryfast',
    '-pix_fmt',
    'yuv420p',
    movie,
  ]);
  expect(made.status, made.stderr?.toString()).toBe(0);
  const projectPath = join(home, 'Projects', 'readability.kvcut');
  const project = {
    id: 'project_caption_readability',
    name: 'readability',
    fps: 30,
    styleGuide: { aspectRatio: '16:9', canvasSize: { width: 1920, height: 1080 } },
    tracks: [
      { id: 'v2', type: 'video', name: 'V2' },
      { id: 'v1', type: 'video', name: 'V1' },
      { id: 'a1', type: 'audio', name: 'A1' },
    ],
    assets: [
      {
        id: 'asset_cut',
        type: 'video',
        name: 'white-to-blue.mp4',
        path: movie,
        sourcePath: movie,
        storage: 'referenced',
        fps: 30,
        durationFrames: 120,
        durationSeconds: 4,
        width: 640,
        height: 360,
      },
    ],
    clips: [{ id: 'clip_cut', assetId: 'asset_cut', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 120, label: 'cut' }],
    markers: [],
  };
  writeFileSync(projectPath, JSON.stringify(project));
  const srtPath = join(folder, 'over-the-cut.srt');
  writeFileSync(srtPath, '1\n00:00:00,500 --> 00:00:03,500\n白色轉藍色\n');
  return { projectPath, srtPath };
}

/** 文字 › 字幕檢查… and its dialog's readability header, still open a moment later. */
async function openCaptionCheck(editor: EditorSession): Promise<string | null> {
  await chooseMenuItem(app, editor, 'text_menu', 'act_caption_check');
  await waitInPage(editor, `return document.querySelector('${DIALOG} .caption-readability-header') !== null || null;`);
  await new Promise((done) => setTimeout(done, 1500));
  return inPage<string | null>(editor, `return document.querySelector('${DIALOG} .caption-readability-header strong')?.textContent ?? null;`);
}

const status = (editor: EditorSession, start: string) =>
  waitInPage<string>(editor, `const s = document.querySelector('.app-status-line')?.textContent ?? ''; return s.startsWith(args[0]) ? s : null;`, [start], 60_000);

it('grades the frame, finds the cut under a caption, audits it, and adds the kept cut as one undoable marker', { timeout: 300_000 }, async () => {
  const { projectPath, srtPath } = writeProject(app.box.home);
  const editor = await app.launch([projectPath]);
  await waitInPage(editor, `return document.querySelector('.timeline-clip[data-clip-id="clip_cut"]') !== null || null;`, [], 60_000);
  const move = await realPointer(app, editor);

  await chooseMenuItem(app, editor, 'file_menu', 'project_import_srt');
  await answerFileDialog(app, '導入 SRT 字幕', srtPath);
  expect(await status(editor, '已導入')).toBe('已導入 1 段字幕到 V2。');
  const captionId = await waitInPage<string>(editor, `return document.querySelector('.timeline-clip[data-clip-id^="srt_"]')?.dataset.clipId ?? null;`);

  // The caption selected, 文字 › 字幕檢查… opens its dialog with the readability panel.
  await clickShown(app, editor, move, `.timeline-clip[data-clip-id="${captionId}"]`);
  await waitInPage(editor, `return document.querySelector('[data-testid="editor-root"]').dataset.selectedClips === '1' || null;`);
  expect(await openCaptionCheck(editor)).toBe('目前影格可讀性');

  await screenshot(editor, 'caption-readability-dialog.png');

  // 檢查目前畫面: the core's frame at the playhead (white) under the white caption grades poorly.
  await clickShown(app, editor, move, `${DIALOG} .caption-readability-header button`, '檢查目前畫面');
  const grade = await waitInPage<{ grade: string; source: string }>(
    editor,
    `const result = document.querySelector('${DIALOG} .caption-readability-result');
     const warning = document.querySelector('${DIALOG} .caption-readability-warning');
     if (warning) return { grade: 'warning', source: warning.textContent };
     return result ? { grade: result.querySelector('.caption-readability-grade').textContent, source: result.querySelector('.caption-readability-source').textContent } : null;`,
    [],
    60_000,
  );
  expect(grade.grade).toMatch(/^(需要修正|建議確認) · \d+ 分$/);
  expect(grade.source).toMatch(/^00:00:0[01]:\d\d · 原生解碼影格：white-to-blue\.mp4$/);
  await screenshot(editor, 'caption-readability-frame.png');

  // The first suggested fix (a dark box or a strong outline) applied: the same frame checked again
  // grades better.
  const scoreOf = (text: string) => Number(/ (\d+) 分$/.exec(text)![1]);
  const before = scoreOf(grade.grade);
  await clickShown(app, editor, move, `${DIALOG} .caption-readability-result .caption-readability-fix button`, '套目前');
  await clickShown(app, editor, move, `${DIALOG} .caption-readability-header button`, '檢查目前畫面');
  const after = await waitInPage<string>(
    editor,
    `const g = document.querySelector('${DIALOG} .caption-readability-result .caption-readability-grade')?.textContent ?? '';
     return g && Number(/ (\\d+) 分$/.exec(g)?.[1]) > args[0] ? g : null;`,
    [before],
    60_000,
  );
  expect(scoreOf(after)).toBeGreaterThan(before);

  // 分析影片剪接點: the cut at 2 s is found under the caption.
  await clickShown(app, editor, move, `${DIALOG} .shot-boundary-analysis header button`, '分析影片剪接點');
  const found = await waitInPage<string>(
    editor,
    `const p = document.querySelector('${DIALOG} .shot-boundary-result > p'); const w = document.querySelector('${DIALOG} .shot-boundary-warning');
     return p ? p.textContent : w ? w.textContent : null;`,
    [],
    120_000,
  );
  expect(found).toBe('已分析 1 個影片片段 · 找到 1 個候選硬切');
  const cutFrame = await inPage<number>(
    editor,
    `return Number(document.querySelector('${DIALOG} .shot-boundary-points button span').textContent.split(':')[3]) + 30 * Number(document.querySelector('${DIALOG} .shot-boundary-points button span').textContent.split(':')[2]);`,
  );
  expect(Math.abs(cutFrame - 60)).toBeLessThanOrEqual(1);

  // 檢查整段字幕: one row for each sample, the frames either side of the cut among them, and the
  // playhead back where it was.
  const playhead = await inPage<string>(editor, `return document.querySelector('[data-testid="editor-root"]').dataset.playhead;`);
  await clickShown(app, editor, move, `${DIALOG} .caption-readability-header button`, '檢查整段字幕');
  const rows = await waitInPage<{ id: string; text: string }[]>(
    editor,
    `const rows = [...document.querySelectorAll('${DIALOG} .caption-readability-samples button')];
     return rows.length ? rows.map((row) => ({ id: row.dataset.sampleId, text: row.textContent })) : null;`,
    [],
    120_000,
  );
  const kinds = rows.map((row) => row.id.split(':')[0]);
  expect([kinds[0], kinds.at(-1)]).toEqual(['start', 'end']);
  expect(kinds).toEqual(expect.arrayContaining(['quarter', 'shot-before', 'shot-after', 'three-quarter']));
  expect(rows.find((row) => row.id.startsWith('shot-after'))!.id).toBe(`shot-after:${cutFrame}`);
  expect(rows.every((row) => / · \d\d:\d\d:\d\d:\d\d(\d+ 分|未取樣)$/.test(row.text))).toBe(true);
  expect(await inPage<string>(editor, `return document.querySelector('[data-testid="editor-root"]').dataset.playhead;`)).toBe(playhead);
  await screenshot(editor, 'caption-readability-audit.png');

  // 保留候選, then the marker preview and its confirmation: one yellow marker at the cut.
  await clickShown(app, editor, move, `${DIALOG} .shot-boundary-review-actions button`, '保留候選');
  await clickShown(app, editor, move, `${DIALOG} .shot-boundary-result button`, '預覽加入 marker（1 個已保留）');
  await clickShown(app, editor, move, '.shot-boundary-marker-dialog footer button.is-primary', '確認加入 1 個 marker');
  expect(await status(editor, '已加入')).toBe('已加入 1 個剪接候選 marker；可用一次 Undo 全部還原。');
  await clickShown(app, editor, move, `${DIALOG} .dialog-frame-header button`, '關閉');
  const marker = await waitInPage<{ label: string; title: string }>(
    editor,
    `const m = document.querySelector('.timeline-marker.is-yellow'); return m ? { label: m.textContent, title: m.title } : null;`,
  );
  expect(marker.label).toBe('剪接候選');
  expect(marker.title).toContain('white-to-blue.mp4｜畫面變化');
  await inPage(editor, `document.querySelector('.timeline-marker.is-yellow').click(); return true;`);
  expect(Number(await waitInPage<string>(editor, `const p = document.querySelector('[data-testid="editor-root"]').dataset.playhead; return p !== '0' ? p : null;`))).toBe(
    cutFrame,
  );
  await screenshot(editor, 'caption-readability-marker.png');

  // One Ctrl+Z takes the marker away.
  await inPage(editor, `document.activeElement?.blur?.(); return true;`);
  app.xdotool('key', 'ctrl+z');
  expect(await waitInPage<boolean>(editor, `return document.querySelector('.timeline-marker') === null || null;`)).toBe(true);
});
