import { spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { editorTest, screenshot, waitInPage, type Area } from './editorTest';
import { clickShown, realPointer, shownCentre } from './timelinePage';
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
  // The workspace opens on the sound tools only for a selected sound clip: select it first.
  await clickShown(app, editor, move, '.timeline-clip[data-clip-id="clip_talk"]');
  await waitInPage(editor, `return document.querySelector('.timeline-clip.selected[data-clip-id="clip_talk"]') ? true : null;`, [], 10_000);
  await chooseMenuItem(editor, 'plugins_menu', 'plugins_open');
  await waitInPage(editor, `return document.querySelector('.audio-studio-clip')?.textContent === '旁白一' ? true : null;`, [], 30_000);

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
    // Until the click is taken the status still reads what the applied levelling left.
    `const t = document.querySelector('.audio-studio-status')?.textContent ?? ''; return t.startsWith('正在') || t === args[0] ? null : t;`,
    ['已套用 1 段，可用復原一次還原。'],
    60_000,
  );
  expect(ready).toBe('試聽已準備好，尚未套用。');
  expect(await inPage<boolean>(editor, `return Boolean(document.querySelector('audio.audio-studio-audition')?.src);`)).toBe(true);
  // The audition plays the clip's stretch of the processed file, looping.
  await press(editor, move, '.audio-studio-player button', '試聽片段');
  expect(
    await waitInPage<boolean | null>(
      editor,
      `const audio = document.querySelector('audio.audio-studio-audition'); return audio && !audio.paused && audio.currentTime > 0 ? true : null;`,
      [],
      15_000,
    ),
  ).toBe(true);
  await press(editor, move, '.audio-studio-player button', '停止試聽');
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

  // The program monitor makes the echo's processed sound in the background and then plays it.
  expect(
    await waitInPage<boolean>(
      editor,
      `const notes = [...document.querySelectorAll('.program-monitor .monitor-note, .program-monitor .monitor-error')].map((el) => el.textContent);
       return notes.some((text) => text.startsWith('聲音處理失敗')) ? false : notes.every((text) => !text.startsWith('正在準備聲音處理')) ? true : null;`,
      [],
      60_000,
    ),
  ).toBe(true);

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

function ffmpeg(args: readonly string[]): void {
  const made = spawnSync('ffmpeg', ['-v', 'error', '-y', ...args]);
  expect(made.status, made.stderr?.toString()).toBe(0);
}

function writeProjectFile(name: string, document: Record<string, unknown>): string {
  mkdirSync(join(app.box.home, 'Projects'), { recursive: true });
  const projectPath = join(app.box.home, 'Projects', `${name}.kvcut`);
  writeFileSync(projectPath, JSON.stringify({ id: `project_${name}`, name, fps: 30, markers: [], ...document }));
  return projectPath;
}

async function openPluginMenuEntry(editor: EditorSession, offset: number): Promise<void> {
  // 外掛 lists the picture effects first, then the sound group: the studio and its seven tools.
  const probe = (id: string) =>
    inPage<{ area: Area | null; shown: string[] | null }>(
      editor,
      `const bridge = window.__KORVEL_INTERNALS__;
       let answer;
       const answered = new Promise((done) => { answer = done; });
       const stop = await bridge.listen('automation-menu-probe-result', (message) => { if (message.payload.id === args[0]) answer(message.payload); });
       await bridge.emit('automation-menu-probe', { id: args[0] });
       const reply = await answered;
       stop();
       return reply;`,
      [id],
    );
  const menu = await probe('plugins_menu');
  app.clickAt(menu.area!);
  let shown: string[] | null = null;
  for (let wait = 0; wait < 50 && !shown?.includes('聲音（8）'); wait += 1) {
    shown = (await probe('plugins_menu')).shown;
    await new Promise((r) => setTimeout(r, 100));
  }
  expect(shown).toContain('聲音（8）');
  const pictures = Number(/^畫面效果（(\d+)）$/.exec(shown!.find((label) => label.startsWith('畫面效果')) ?? '')?.[1] ?? 0);
  const group = await probe('plugin_group_聲音');
  app.clickAt(group.area!);
  let item: Area | null = null;
  for (let wait = 0; wait < 50 && !item; wait += 1) {
    item = (await probe(`plugin_apply_${pictures + offset}`)).area;
    await new Promise((r) => setTimeout(r, 100));
  }
  expect(item).not.toBeNull();
  app.clickAt(item!);
}

it('opens on 配樂退後 from the 外掛 menu, ducks the music under the narration and edits the stored curve', { timeout: 240_000 }, async () => {
  const media = join(app.box.home, 'Music');
  mkdirSync(media, { recursive: true });
  const speech = join(media, 'speech.wav');
  const music = join(media, 'music.wav');
  // Narration: one second of voice, one of silence, one of voice; music under all three seconds.
  ffmpeg(['-f', 'lavfi', '-i', "aevalsrc='if(between(t,1,2),0,0.3*sin(2*PI*220*t))':s=48000:d=3", '-ac', '1', speech]);
  ffmpeg(['-f', 'lavfi', '-i', 'sine=frequency=500:sample_rate=48000:duration=3', '-af', 'volume=-20dB', '-ac', '2', music]);
  const asset = (id: string, path: string) => ({
    id,
    type: 'audio',
    name: id,
    path,
    sourcePath: path,
    storage: 'referenced',
    fps: 30,
    durationFrames: 90,
    durationSeconds: 3,
  });
  const clip = (id: string, assetId: string, trackId: string, label: string) => ({
    id,
    assetId,
    trackId,
    timelineStartFrame: 0,
    sourceInFrame: 0,
    sourceOutFrame: 90,
    label,
    source: 'user',
  });
  const editor = await app.launch([
    writeProjectFile('duck', {
      tracks: [
        { id: 'v1', type: 'video', name: 'V1' },
        { id: 'a1', type: 'audio', name: 'A1 旁白' },
        { id: 'a2', type: 'audio', name: 'A2 配樂' },
      ],
      assets: [asset('speech', speech), asset('music', music)],
      clips: [clip('clip_speech', 'speech', 'a1', '旁白'), clip('clip_music', 'music', 'a2', '配樂')],
    }),
  ]);
  const move = await realPointer(app, editor);
  await clickShown(app, editor, move, '.timeline-clip[data-clip-id="clip_music"]');
  await openPluginMenuEntry(editor, 3);
  expect(
    await waitInPage<string | null>(editor, `return document.querySelector('.audio-studio-tools button[aria-pressed="true"]')?.textContent ?? null;`, [], 30_000),
  ).toBe('配樂退後');

  await clickShown(app, editor, move, '.audio-studio button', '分析聲音');
  expect(
    await waitInPage<string | null>(
      editor,
      `const t = document.querySelector('.audio-studio-status')?.textContent ?? ''; return t.startsWith('分析完成') ? t : null;`,
      [],
      60_000,
    ),
  ).toBe('分析完成，尚未套用。');
  // The sketch dips to the depth while the narration is silent... and under the voice.
  const sketch = await inPage<string>(editor, `return document.querySelector('svg.audio-studio-sketch polyline')?.getAttribute('points') ?? '';`);
  expect(sketch.split(' ').some((point) => point.endsWith(',76.0'))).toBe(true);
  await screenshot(editor, 'audio-studio-duck-preview.png');
  await clickShown(app, editor, move, '.audio-studio button', '套用調整');
  expect(await waitInPage<string | null>(editor, appliedText, [], 10_000)).toBe('已套用 1 段，可用復原一次還原。');

  // The stored curve: its fold-out, then one point dragged down with the pointer.
  await clickShown(app, editor, move, '.audio-studio-curve summary');
  const options = `return [...document.querySelectorAll('.duck-curve-editor select option')].map((o) => o.textContent).join('|');`;
  const before = await waitInPage<string>(editor, `const t = (() => { ${options} })(); return t.includes('秒') ? t : null;`);
  const point = await shownCentre(editor, '.duck-curve-point[data-index="1"]');
  move(point.x, point.y);
  app.xdotool('mousedown', '1');
  move(point.x + 2, point.y + 10);
  move(point.x + 4, point.y + 30);
  app.xdotool('mouseup', '1');
  const after = await waitInPage<string | null>(editor, `const t = (() => { ${options} })(); return t !== args[0] ? t : null;`, [before], 10_000);
  expect(after).not.toBe(before);
  await screenshot(editor, 'audio-studio-duck-curve.png');

  // Switched off in the applied list, the plug-in stays stored but no longer ducks.
  await clickShown(app, editor, move, '.audio-studio-applied-item[data-plugin-id="korvel.audio.duck"] label', '啟用');
  expect(
    await waitInPage<boolean | null>(
      editor,
      `const box = document.querySelector('.audio-studio-applied-item[data-plugin-id="korvel.audio.duck"] input[type="checkbox"]'); return box && !box.checked ? true : null;`,
    ),
  ).toBe(true);
});

it('turns the beats of a click track into red and blue markers from 節拍偵測…, and offers 畫質增強… on a picture', { timeout: 240_000 }, async () => {
  const media = join(app.box.home, 'Music');
  mkdirSync(media, { recursive: true });
  const clicks = join(media, 'clicks.wav');
  const picture = join(media, 'card.png');
  // 120 BPM clicks, every fourth one a low, loud accent.
  const click = 'if(lt(mod(t,0.5),0.05), exp(-60*mod(t,0.5))*if(lt(mod(t,2),0.05), 0.9*sin(2*PI*100*t), 0.5*sin(2*PI*1500*t)), 0)';
  ffmpeg(['-f', 'lavfi', '-i', `aevalsrc='${click}':s=44100:d=8`, '-ac', '1', clicks]);
  ffmpeg(['-f', 'lavfi', '-i', 'testsrc2=size=320x180', '-frames:v', '1', picture]);
  const editor = await app.launch([
    writeProjectFile('beats', {
      tracks: [
        { id: 'v1', type: 'video', name: 'V1' },
        { id: 'a1', type: 'audio', name: 'A1 音樂' },
      ],
      assets: [
        { id: 'clicks', type: 'audio', name: 'clicks', path: clicks, sourcePath: clicks, storage: 'referenced', fps: 30, durationFrames: 240, durationSeconds: 8 },
        { id: 'card', type: 'image', name: 'card', path: picture, sourcePath: picture, storage: 'referenced', fps: 30, durationFrames: 150, width: 320, height: 180 },
      ],
      clips: [
        { id: 'clip_clicks', assetId: 'clicks', trackId: 'a1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 240, label: '節拍器', source: 'user' },
        { id: 'clip_card', assetId: 'card', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 90, label: '圖卡', source: 'user' },
      ],
    }),
  ]);
  const move = await realPointer(app, editor);
  const openMenuItem = async (clipId: string, title: string) => {
    const block = await shownCentre(editor, `.timeline-clip[data-clip-id="${clipId}"]`);
    move(block.x, block.y);
    app.xdotool('click', '3');
    await clickShown(app, editor, move, '.timeline-context-menu .timeline-context-item', title);
  };

  await openMenuItem('clip_clicks', '節拍偵測…');
  await waitInPage(editor, `return document.querySelector('[data-testid="beat-detection-dialog"]') !== null;`);
  // Every beat, so both the bars' first beats (red) and the others (blue) are marked.
  await inPage(
    editor,
    `const select = document.querySelector('[data-testid="beat-detection-dialog"] select');
     Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(select, 'beats');
     select.dispatchEvent(new Event('change', { bubbles: true }));
     return true;`,
  );
  await clickShown(app, editor, move, '[data-testid="beat-detection-dialog"] button', '偵測節拍');
  const found = await waitInPage<string | null>(
    editor,
    `const t = document.querySelector('.clip-tool-dialog-result')?.textContent ?? ''; return t.startsWith('速度約') ? t : null;`,
    [],
    90_000,
  );
  expect(found).toMatch(/^速度約 120 BPM · 整支素材 \d+ 拍、4 個小節（節拍來源：aubio）$/);
  await screenshot(editor, 'beat-detection-dialog.png');
  await clickShown(app, editor, move, '[data-testid="beat-detection-dialog"] button', '加到時間軸');
  const status = await waitInPage<string | null>(
    editor,
    `const t = document.querySelector('.app-status-line')?.textContent ?? ''; return t.startsWith('節拍偵測') ? t : null;`,
  );
  expect(status).toMatch(/^節拍偵測：放了 \d+ 個標記（約 120 BPM）；不滿意按 Ctrl\+Z。$/);
  const colours = await inPage<{ red: number; blue: number }>(
    editor,
    `return { red: document.querySelectorAll('.timeline-marker.is-red').length, blue: document.querySelectorAll('.timeline-marker.is-blue').length };`,
  );
  expect(colours.red).toBe(4);
  expect(colours.blue).toBeGreaterThan(0);
  await screenshot(editor, 'beat-markers.png');

  // Enhance has no model here: the dialog says so and offers the download.
  await openMenuItem('clip_card', '畫質增強…');
  expect(
    await waitInPage<string | null>(
      editor,
      `const note = [...document.querySelectorAll('[data-testid="video-enhance-dialog"] .clip-tool-dialog-note')].find((el) => el.textContent.startsWith('要先下載模型'));
       return note ? note.textContent : null;`,
    ),
  ).toMatch(/^要先下載模型（4\.7 MB）。下載/);
  await screenshot(editor, 'video-enhance-dialog.png');
  await clickShown(app, editor, move, '[data-testid="video-enhance-dialog"] button', '關閉');
});
