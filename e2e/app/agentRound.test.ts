import { spawnSync } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { busClient, cutAndRestore } from '../../runtime/examples/agent-cut-and-restore.mjs';
import { editorTest, screenshot, waitInPage, type EditorTest } from './editorTest';
import { realPointer } from './timelinePage';
import { inPage, serviceTokenOf, type EditorSession } from './webdriver.mjs';

// An outside agent on the real editor: the example script reads the service's secret, cuts a clip
// and removes its right half through the bus, and takes the round back with undo_ai_round; the
// timeline and the AI round notice show each step.

const app = editorTest('korvel-agent-round-');
const SERVICE = 'http://127.0.0.1:5174';

const CLIP_IDS = `[...document.querySelectorAll('.timeline-panel .timeline-clip[data-clip-id]')].map((clip) => clip.getAttribute('data-clip-id')).sort()`;
const CLIPS = `return ${CLIP_IDS};`;
// The text of the notice's `part` once it reads `text`, else what it reads when the wait ends: the notice
// shows each step a moment after the bus reports it (one change while only the cut has shown, the
// round's summary until the question replaces it).
async function noticeOnceItReads(editor: EditorSession, text: string, part = 'strong'): Promise<string> {
  const read = `document.querySelector('[data-testid="ai-round-notice"] ' + args[0])?.textContent ?? ''`;
  const shown = await waitInPage<string | null>(editor, `const text = ${read}; return text === args[1] ? text : null;`, [part, text], 10_000);
  return shown ?? (await inPage<string>(editor, `return ${read};`, [part]));
}

// Clicks the button of the AI round notice that reads `text`, with the real pointer.
async function clickNoticeButton(app: EditorTest, editor: EditorSession, move: (x: number, y: number) => void, text: string): Promise<void> {
  const point = await waitInPage<{ x: number; y: number } | null>(
    editor,
    `const button = [...document.querySelectorAll('[data-testid="ai-round-notice"] button')].find((b) => b.textContent === args[0]);
     const box = button?.getBoundingClientRect();
     return box && box.width > 0 ? { x: box.left + box.width / 2, y: box.top + box.height / 2 } : null;`,
    [text],
    10_000,
  );
  expect(point).not.toBeNull();
  move(point!.x, point!.y);
  app.xdotool('click', '1');
}

// The summary of this editor once it has published its project.
async function waitForSummary(bus: ReturnType<typeof busClient>, session: string) {
  for (let attempt = 0; ; attempt += 1) {
    try {
      return await bus.summary(session);
    } catch (error) {
      if (attempt > 50) throw error;
      await new Promise((resolve) => setTimeout(resolve, 200));
    }
  }
}

function tinyMovie(): string {
  const file = join(mkdtempSync(join(tmpdir(), 'korvel-agent-media-')), 'interview.mp4');
  const run = spawnSync('ffmpeg', [
    '-v',
    'error',
    '-f',
    'lavfi',
    '-i',
    'testsrc2=size=320x180:rate=30:duration=4',
    '-f',
    'lavfi',
    '-i',
    'sine=frequency=440:duration=4',
    '-c:v',
    'libx264',
    '-pix_fmt',
    'yuv420p',
    '-c:a',
    'aac',
    '-shortest',
    file,
  ]);
  if (run.status !== 0) throw new Error(`ffmpeg failed: ${run.stderr}`);
  return file;
}

describe('an outside agent on the editor', () => {
  it('cuts and removes through the bus, shows the round, and restores it; without the secret nothing is queued', async () => {
    const editor = await app.launch();
    const token = serviceTokenOf(app.box.env);
    expect(token).toBeTruthy();
    const bus = busClient({ baseUrl: SERVICE, token: token! });
    const movie = tinyMovie();
    const project = {
      id: 'project_agent_round',
      name: 'Agent round',
      fps: 30,
      tracks: [
        { id: 'v1', type: 'video', name: 'V1 Main Video' },
        { id: 'a1', type: 'audio', name: 'A1 Source Audio' },
      ],
      assets: [
        {
          id: 'asset_movie',
          type: 'video',
          name: 'interview.mp4',
          path: movie,
          sourcePath: movie,
          fps: 30,
          durationFrames: 120,
          width: 320,
          height: 180,
          audioStreams: [{ index: 1 }],
        },
      ],
      clips: [
        {
          id: 'clip_v',
          assetId: 'asset_movie',
          trackId: 'v1',
          linkGroupId: 'g1',
          timelineStartFrame: 0,
          sourceInFrame: 0,
          sourceOutFrame: 120,
          label: 'interview',
          source: 'user',
        },
        {
          id: 'clip_a',
          assetId: 'asset_movie',
          trackId: 'a1',
          linkGroupId: 'g1',
          timelineStartFrame: 0,
          sourceInFrame: 0,
          sourceOutFrame: 120,
          label: 'interview audio',
          source: 'user',
        },
      ],
    };
    // Other editors may share the service: every command goes to this one through its context.
    const session = await waitInPage<string | null>(editor, `return document.documentElement.dataset.agentSession ?? null;`);
    const before = await waitForSummary(bus, session!);
    const loaded = await bus.runAndWait({ type: 'set_project', project, target: before.commandContext }, 30_000);
    expect(loaded.results[0]).toMatchObject({ status: 'completed', result: { message: '已載入專案：Agent round' } });
    expect(await waitInPage<string[] | null>(editor, `const ids = ${CLIP_IDS}; return ids.length === 2 ? ids : null;`, [], 20_000)).toEqual(['clip_a', 'clip_v']);
    await screenshot(editor, 'agent-round-before.png');

    const seen: string[] = [];
    const result = await cutAndRestore({
      baseUrl: SERVICE,
      token: token!,
      session: session!,
      onStep: async (step) => {
        seen.push(step);
        if (step === 'removed') {
          expect(await noticeOnceItReads(editor, 'AI 剛改了 2 處')).toBe('AI 剛改了 2 處');
          expect((await waitInPage<string[]>(editor, CLIPS, [], 5_000)).length).toBe(2);
          await screenshot(editor, 'agent-round-cut.png');
        }
      },
    });
    expect(seen).toEqual(['summary', 'split', 'removed', 'restored']);
    expect(result.split.message).toBe('已在 frame 60 切開 clip：clip_v。');
    expect(result.removed.message).toBe('已移除 2 個 clips。');
    expect(result.restored?.message).toMatch(/^已復原 AI 這一輪的 2 個修改（按 .+ 可以再改回來）。$/);

    // The timeline is back to the two whole clips and the notice is gone.
    expect(await waitInPage<string[] | null>(editor, `const ids = ${CLIP_IDS}; return ids.join() === 'clip_a,clip_v' ? ids : null;`, [], 10_000)).toEqual([
      'clip_a',
      'clip_v',
    ]);
    expect(await waitInPage<boolean>(editor, `return document.querySelector('[data-testid="ai-round-notice"]') === null;`, [], 5_000)).toBe(true);
    await screenshot(editor, 'agent-round-restored.png');

    // A second round, then the user trims by hand: the notice asks before it takes both back.
    await cutAndRestore({ baseUrl: SERVICE, token: token!, session: session!, undo: false });
    expect(await noticeOnceItReads(editor, 'AI 剛改了 2 處')).toBe('AI 剛改了 2 處');
    const move = await realPointer(app, editor);
    // Focus the page with a click on the notice's text (the selection stays), then delete the selected clip.
    const text = await inPage<{ x: number; y: number }>(
      editor,
      `const box = document.querySelector('[data-testid="ai-round-notice"] strong').getBoundingClientRect(); return { x: box.left + box.width / 2, y: box.top + box.height / 2 };`,
    );
    move(text.x, text.y);
    app.xdotool('click', '1');
    app.xdotool('key', 'BackSpace');
    expect(await waitInPage<boolean>(editor, `return document.querySelector('[data-testid="ai-round-notice"]') !== null && (${CLIP_IDS}).length === 1;`, [], 5_000)).toBe(
      true,
    );
    await clickNoticeButton(app, editor, move, '復原這一輪');
    expect(await noticeOnceItReads(editor, '你之後也改過時間軸，會一起退回到 AI 改之前', 'small')).toBe('你之後也改過時間軸，會一起退回到 AI 改之前');
    await screenshot(editor, 'agent-round-confirm.png');
    await clickNoticeButton(app, editor, move, '確定退回');
    expect(await waitInPage<string[] | null>(editor, `const ids = ${CLIP_IDS}; return ids.join() === 'clip_a,clip_v' ? ids : null;`, [], 10_000)).toEqual([
      'clip_a',
      'clip_v',
    ]);

    // The same request without the secret is refused, and nothing was queued.
    const bare = await fetch(`${SERVICE}/agent/app/commands/run-and-wait`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ command: { type: 'undo_ai_round' } }),
    });
    expect(bare.status).toBe(401);
    const queued = await fetch(`${SERVICE}/agent/app/commands`, { headers: { Authorization: `Bearer ${token}` } });
    expect(((await queued.json()) as { commands: unknown[] }).commands).toEqual([]);
  });
});
