import { spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { editorTest, SCREENSHOT_DIR, screenshot, waitInPage } from './editorTest';
import { clickShown, makeTestMovie, realPointer } from './timelinePage';
import { inPage, type EditorSession } from './webdriver.mjs';

// The export panel in the real editor window, used as a new user would: a project with a generated
// two-second clip on a 1920×1080 canvas opens, 輸出 is opened, 社群使用 (H.264) is picked with the
// extra 9:16 size and the export started; the job cards show their progress and then the finished
// files, which ffprobe reads as 1920×1080 and 1080×1920 at 30 fps and two seconds long. The frame
// at the playhead is exported as a PNG too.

const app = editorTest('korvel-app-export-');

function writeExportProject(home: string): string {
  const movie = makeTestMovie(home, 'harbour-export', '640x360', 2);
  mkdirSync(join(home, 'Projects'), { recursive: true });
  const projectPath = join(home, 'Projects', 'harbour.kvcut');
  const asset = {
    id: 'asset_harbour',
    type: 'video',
    name: 'harbour-export',
    path: movie,
    sourcePath: movie,
    storage: 'referenced',
    durationFrames: 60,
    durationSeconds: 2,
    width: 640,
    height: 360,
    audioStreams: 1,
  };
  const tracks = [
    { id: 'v1', type: 'video', name: 'V1 Main Video' },
    { id: 'a1', type: 'audio', name: 'A1 Source Audio' },
  ];
  const clip = { id: 'clip_harbour', assetId: 'asset_harbour', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 60, label: 'harbour' };
  writeFileSync(
    projectPath,
    JSON.stringify({
      id: 'project_export',
      name: 'harbour',
      fps: 30,
      styleGuide: { aspectRatio: '16:9', canvasSize: { width: 1920, height: 1080 } },
      tracks,
      assets: [asset],
      clips: [clip],
      markers: [],
    }),
  );
  return projectPath;
}

interface JobCardState {
  status: string;
  percent: string;
  path: string;
}

const READ_JOBS = `
  return [...document.querySelectorAll('[data-testid="export-panel"] .export-job')].map((card) => ({
    status: card.dataset.status,
    percent: card.querySelector('.export-job-percent')?.textContent ?? '',
    path: card.querySelector('.export-job-path')?.textContent ?? '',
  }));`;

// Clicks an element of the page with the real pointer.
function clickElement(editor: EditorSession, move: (x: number, y: number) => void, selector: string, text?: string): Promise<void> {
  return clickShown(app, editor, move, selector, text);
}

function probe(path: string): { width: number; height: number; rate: string; duration: number; codec: string } {
  const run = spawnSync(
    'ffprobe',
    ['-v', 'error', '-select_streams', 'v:0', '-show_entries', 'stream=width,height,r_frame_rate,codec_name:format=duration', '-of', 'json', path],
    {
      encoding: 'utf8',
    },
  );
  expect(run.status).toBe(0);
  const parsed = JSON.parse(run.stdout) as { streams: { width: number; height: number; r_frame_rate: string; codec_name: string }[]; format: { duration: string } };
  const [stream] = parsed.streams;
  return { width: stream.width, height: stream.height, rate: stream.r_frame_rate, codec: stream.codec_name, duration: Number(parsed.format.duration) };
}

it('exports the timeline for social media with an extra 9:16 file and a still of the frame at the playhead', { timeout: 300_000 }, async () => {
  const projectPath = writeExportProject(app.box.home);
  const editor = await app.launch([projectPath]);
  await waitInPage(editor, `return document.querySelector('[data-testid="editor-root"]') !== null && document.querySelector('[data-testid="export-panel"]') !== null;`);
  const move = await realPointer(app, editor);

  // Open 輸出: its tab in the docked workspace.
  await clickElement(editor, move, '.docked-tab[data-panel-id="export-panel"]');
  const badge = await waitInPage<string | null>(
    editor,
    `const text = document.querySelector('[data-testid="export-panel"] .export-badge')?.textContent; return text && text !== '檢查中' ? text : null;`,
    [],
    60_000,
  );
  expect(badge).toBe('可輸出');
  expect(await inPage<string>(editor, `return document.querySelector('[data-testid="export-panel"] .export-scope-summary').textContent;`)).toBe(
    '序列 1｜0.00秒–2.00秒｜含 影片 1 段',
  );

  // 社群使用 (H.264) with the extra 9:16 size, then start.
  await clickElement(editor, move, '[data-testid="export-panel"] .export-preset', '社群使用');
  await waitInPage(editor, `return document.querySelector('[data-testid="export-panel"] .export-summary').textContent.includes('MP4 · H.264 · 8 位元 · AAC');`);
  expect(await inPage<string>(editor, `return document.querySelector('[data-testid="export-panel"] input[aria-label="檔案名稱"]').value;`)).toBe('harbour_完整時間軸');
  await clickElement(editor, move, '[data-testid="export-panel"] .export-checks label', '直式 9:16');
  await waitInPage(editor, `return document.querySelector('[data-testid="export-panel"]').textContent.includes('會多輸出 1 個檔（檔名加 _9x16）');`);
  await screenshot(editor, 'export-panel-ready.png');
  await clickElement(editor, move, '[data-testid="export-panel"] .export-start', '開始輸出');

  // The cards appear with a percentage and end with the written files.
  const first = await waitInPage<JobCardState[] | null>(editor, `const jobs = (() => { ${READ_JOBS} })(); return jobs.length === 2 ? jobs : null;`, [], 30_000);
  expect(first!.every((job) => /^\d+%$/.test(job.percent))).toBe(true);
  const done = await waitInPage<JobCardState[] | null>(
    editor,
    `const jobs = (() => { ${READ_JOBS} })(); return jobs.length === 2 && jobs.every((job) => job.status !== 'queued' && job.status !== 'running') ? jobs : null;`,
    [],
    240_000,
  );
  await inPage(editor, `document.querySelector('[data-testid="export-panel"] .export-jobs').scrollIntoView({ block: 'end' }); return true;`);
  await screenshot(editor, 'export-panel-done.png');
  expect(done!.map((job) => [job.status, job.percent])).toEqual([
    ['succeeded', '100%'],
    ['succeeded', '100%'],
  ]);
  const main = done!.find((job) => job.path.endsWith('/harbour_完整時間軸.mp4'));
  const vertical = done!.find((job) => job.path.endsWith('/harbour_完整時間軸_9x16.mp4'));
  expect(main && vertical).toBeTruthy();
  expect(await inPage<string>(editor, `return document.querySelector('[data-testid="export-panel"] .export-job-checks summary')?.textContent ?? '';`)).toMatch(
    /輸出檢查/,
  );
  for (const [job, width, height] of [
    [main!, 1920, 1080],
    [vertical!, 1080, 1920],
  ] as const) {
    const movie = probe(job.path);
    expect(movie).toMatchObject({ width, height, rate: '30/1', codec: 'h264' });
    expect(movie.duration).toBeGreaterThan(1.9);
    expect(movie.duration).toBeLessThan(2.2);
  }
  // A frame of the vertical file beside the screenshots: the picture fills it, centred.
  spawnSync('ffmpeg', ['-v', 'error', '-ss', '1', '-i', vertical!.path, '-frames:v', '1', '-y', join(SCREENSHOT_DIR, 'export-9x16-frame.png')]);

  // The frame at the playhead (frame 0) as a PNG in the same folder.
  await clickElement(editor, move, '[data-testid="export-panel"] .export-frame', '輸出目前影格');
  const report = await waitInPage<string | null>(
    editor,
    `return document.querySelector('[data-testid="export-panel"] .export-frame-report')?.textContent || null;`,
    [],
    120_000,
  );
  expect(report).toBe('已輸出 1920×1080 圖片 →frame_000000.png');
  const folder = main!.path.slice(0, main!.path.lastIndexOf('/'));
  expect(existsSync(join(folder, 'frame_000000.png'))).toBe(true);
  copyFileSync(join(folder, 'frame_000000.png'), join(SCREENSHOT_DIR, 'export-frame_000000.png'));
  await screenshot(editor, 'export-panel-frame.png');
});

// The still frame does not need the monitor: with the 預覽 panel closed from its tab, 輸出目前影格
// still writes the PNG and releases the button.
it('exports the frame at the playhead with the 預覽 panel closed', { timeout: 180_000 }, async () => {
  const projectPath = writeExportProject(app.box.home);
  const editor = await app.launch([projectPath]);
  await waitInPage(editor, `return document.querySelector('[data-testid="editor-root"]') !== null && document.querySelector('[data-testid="export-panel"]') !== null;`);
  const move = await realPointer(app, editor);

  await clickElement(editor, move, '.docked-tab[data-panel-id="program-monitor"] .docked-tab-close');
  await waitInPage(
    editor,
    `return document.querySelector('.docked-tab[data-panel-id="program-monitor"]') === null && document.querySelector('[data-testid="program-viewer-canvas"]') === null;`,
  );

  await clickElement(editor, move, '.docked-tab[data-panel-id="export-panel"]');
  await waitInPage(editor, `return document.querySelector('[data-testid="export-panel"] .export-badge')?.textContent === '可輸出';`, [], 60_000);
  const folder = await inPage<string>(editor, `return document.querySelector('[data-testid="export-panel"] .export-destination').textContent;`);
  await clickElement(editor, move, '[data-testid="export-panel"] .export-frame', '輸出目前影格');
  const report = await waitInPage<string | null>(
    editor,
    `return document.querySelector('[data-testid="export-panel"] .export-frame-report')?.textContent || null;`,
    [],
    120_000,
  );
  await screenshot(editor, 'export-frame-without-preview.png');
  // The service names the file: frame_000000.png, or "frame_000000 2.png" beside an earlier one.
  const written = /^已輸出 1920×1080 圖片 →(frame_000000(?: \d+)?\.png)$/.exec(report ?? '');
  expect(written, report ?? '').not.toBeNull();
  expect(await inPage<string>(editor, `return document.querySelector('[data-testid="export-panel"] .export-frame').textContent;`)).toBe('輸出目前影格');
  expect(probe(join(folder, written![1]))).toMatchObject({ width: 1920, height: 1080, codec: 'png' });
});
