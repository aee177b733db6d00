import { spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { editorTest, screenshot, waitInPage, type Area } from './editorTest';
import { realPointer } from './timelinePage';
import { inPage, type EditorSession } from './webdriver.mjs';

// The audio studio in the real window, as a new user would meet it: a project with one spoken clip
// opens, the user selects the clip and opens 外掛 › 開啟外掛區; the studio analyses the clip, levels
// it in one step, auditions an echo made by the render service and applies it, then measures the
// whole mix.

const app = editorTest('korvel-audio-studio-', { runtime: true });

function writeProject(): string {
  const media = join(app.box.home, 'Music');
  mkdirSync(media, { recursive: true });
  const sound = join(media, 'talk.wav');
  const made = spawnSync('ffmpeg', [
    '-v',
    'error',
    '-y',
    '-f',
    'lavfi',
    '-i',
    'sine=frequency=300:sample_rate=48000:duration=2',
    '-af',
    'volume=-12dB',
    '-ac',
    '2',
    sound,
  ]);
  expect(made.status).toBe(0);
  mkdirSync(join(app.box.home, 'Projects'), { recursive: true });
  const projectPath = join(app.box.home, 'Projects', 'studio.kvcut');
  const asset = { id: 'asset_talk', type: 'audio', name: 'talk', path: sound, sourcePath: sound, storage: 'referenced', fps: 30, durationFrames: 60, durationSeconds: 2 };
  const clip = { id: 'clip_talk', assetId: asset.id, trackId: 'a1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 60, label: '旁白一', source: 'user' };
  writeFileSync(
    projectPath,
    JSON.stringify({
      id: 'project_studio',
      name: 'studio',
      fps: 30,
      tracks: [
        { id: 'v1', type: 'video', name: 'V1' },
        { id: 'a1', type: 'audio', name: 'A1 旁白' },
      ],
      assets: [asset],
      clips: [clip],
      markers: [],
    }),
  );
  return projectPath;
}

async function menuItemArea(editor: EditorSession, id: string): Promise<Area | null> {
  return inPage<Area | null>(
    editor,
    `const bridge = window.__KORVEL_INTERNALS__;
     let answer;
     const answered = new Promise((done) => { answer = done; });
     const stop = await bridge.listen('automation-menu-probe-result', (message) => { if (message.payload.id === args[0]) answer(message.payload.area); });
     await bridge.emit('automation-menu-probe', { id: args[0] });
     const area = await answered;
     stop();
     return area;`,
    [id],
  );
}

async function chooseMenuItem(editor: EditorSession, menuId: string, itemId: string): Promise<void> {
  for (let attempt = 0; attempt < 3; attempt += 1) {
    const menu = await menuItemArea(editor, menuId);
    expect(menu).not.toBeNull();
    app.clickAt(menu!);
    for (let wait = 0; wait < 40; wait += 1) {
      const item = await menuItemArea(editor, itemId);
      if (item) return app.clickAt(item);
      await new Promise((r) => setTimeout(r, 100));
    }
    app.xdotool('key', 'Escape');
  }
  throw new Error(`the menu item ${itemId} never showed`);
}

async function press(editor: EditorSession, move: (x: number, y: number) => void, selector: string, text?: string): Promise<void> {
  const point = await waitInPage<{ x: number; y: number } | null>(
    editor,
    `const found = [...document.querySelectorAll(args[0])].find((el) => args[1] === null || el.textContent === args[1]);
     if (!found || found.disabled) return null;
     found.scrollIntoView({ block: 'center' });
     const box = found.getBoundingClientRect();
     return box.width > 0 ? { x: box.left + box.width / 2, y: box.top + box.height / 2 } : null;`,
    [selector, text ?? null],
    60_000,
  );
  expect(point, `${selector} ${text ?? ''}`).not.toBeNull();
  move(point!.x, point!.y);
  app.xdotool('click', '1');
}

const appliedText = `const t = document.querySelector('.audio-studio-status')?.textContent ?? ''; return t.startsWith('已套用') ? t : null;`;

it('levels a clip and applies an auditioned echo from the plug-in panel', { timeout: 240_000 }, async () => {
  const editor = await app.launch([writeProject()]);
  const move = await realPointer(app, editor);
  await press(editor, move, '.timeline-clip[data-clip-id="clip_talk"]');
  await chooseMenuItem(editor, 'plugins_menu', 'plugins_open');
  await waitInPage(editor, `return document.querySelector('.audio-studio-clip')?.textContent === '旁白一';`, [], 30_000);

  await press(editor, move, '.audio-studio button', '分析聲音');
  expect(
    await waitInPage<string | null>(
      editor,
      `const t = document.querySelector('.audio-studio-status')?.textContent ?? ''; return t.startsWith('分析完成') ? t : null;`,
      [],
      60_000,
    ),
  ).toBe('分析完成，尚未套用。');
  await press(editor, move, '.audio-studio button', '套用調整');
  expect(await waitInPage<string | null>(editor, appliedText, [], 10_000)).toBe('已套用 1 段，可用復原一次還原。');

  // The render service this editor started is the one that processes the audition.
  await waitInPage(editor, `const reply = await window.__KORVEL_INTERNALS__.invoke('local_service_token').catch(() => null); return Boolean(reply?.token);`, [], 30_000);
  await press(editor, move, '.audio-studio-tools button', '聲音效果');
  await press(editor, move, '.audio-studio-choices button', '回音');
  await press(editor, move, '.audio-studio button', '準備試聽');
  const ready = await waitInPage<string | null>(
    editor,
    `const t = document.querySelector('.audio-studio-status')?.textContent ?? ''; return t.startsWith('正在') ? null : t;`,
    [],
    60_000,
  );
  expect(ready).toBe('試聽已準備好，尚未套用。');
  expect(await inPage<boolean>(editor, `return Boolean(document.querySelector('audio.audio-studio-audition')?.src);`)).toBe(true);
  await screenshot(editor, 'audio-studio-audition.png');
  await press(editor, move, '.audio-studio button', '套用聲音效果');
  expect(
    await waitInPage<string | null>(
      editor,
      `const t = document.querySelector('.audio-studio-status')?.textContent ?? ''; return t.startsWith('已套用聲音') ? t : null;`,
      [],
      10_000,
    ),
  ).toBe('已套用聲音效果，可一次復原。');
  expect(
    await waitInPage<string | null>(
      editor,
      `const t = document.querySelector('.audio-studio .audio-studio-note:last-of-type')?.textContent ?? ''; return t.startsWith('目前套用') ? t : null;`,
      [],
      10_000,
    ),
  ).toBe('目前套用：回音 · 間隔 0.25 秒 · 衰減 0.4');

  // The whole mix, measured by the render service.
  await press(editor, move, '.audio-studio-mix button', '檢查整體混音');
  const report = await waitInPage<string | null>(
    editor,
    `const t = document.querySelector('.audio-studio-mix-report')?.textContent ?? ''; return t.startsWith('檢查完成') ? t : null;`,
    [],
    60_000,
  );
  expect(report).toMatch(/整體響度 -\d+\.\d LUFS/);
  expect(report).toContain('1 段聲音 · 2.0 秒');
  await screenshot(editor, 'audio-studio-applied.png');
});
