import { describe, expect, it } from 'vitest';
import { createEditorSession, type EditorSession } from '../editor/editorSession';
import { createAgentCommandExecutor } from '../agent/commandExecutor';
import type { AgentCommand } from '../agent/agentCommand';
import { createNewProject } from '../../../project/ui/model/document';
import { newTrack } from '../../../project/ui/model/tracks';
import type { Clip } from '../../../project/ui/model/clip';
import { generateSpeech, speechClipLabel, SPEECH_TRACKS_BUSY, type SpeechServices } from './generateSpeech';
import { collectSpeechItems, pickSpeechTrack, speechText } from './model/speechItems';

const caption = (id: string, start: number, text: string, extra: Partial<Clip> = {}): Clip => ({
  id,
  assetId: 'asset_t',
  trackId: 't1',
  timelineStartFrame: start,
  sourceInFrame: 0,
  sourceOutFrame: 60,
  label: id,
  text,
  source: 'user',
  ...extra,
});
const sound = (id: string, trackId: string, start: number, length: number): Clip => ({
  id,
  assetId: 'asset_a',
  trackId,
  timelineStartFrame: start,
  sourceInFrame: 0,
  sourceOutFrame: length,
  label: id,
  source: 'user',
});
const music = sound('m', 'a1', 0, 90);

function session(clips: readonly Clip[], { locked = [] as readonly string[], media = '/p/trip/media', audio = ['a1', 'a2'] } = {}) {
  const tracks = [newTrack('t1'), ...audio.map((id) => ({ ...newTrack(id), locked: locked.includes(id) }))];
  const document = { ...createNewProject(new Date(0)), fps: 30, projectRootPath: '', mediaFolderPath: media, tracks, assets: [], clips };
  const editor = createEditorSession(document as never, { now: () => 1, later: (task) => task() });
  const statuses: string[] = [];
  const report = editor.timeline.context.report;
  editor.timeline.context.report = (tone, message) => {
    statuses.push(`${tone}:${message}`);
    report(tone, message);
  };
  return { editor, statuses };
}

/** The agent bus as the page's own loop runs it: each command applied by the page's executor. */
function pageBus(editor: EditorSession, sent: Record<string, unknown>[]): SpeechServices['runCommand'] {
  const executor = createAgentCommandExecutor({
    session: editor,
    current: () => editor.state.document,
    installProject: (document) => document,
    setSelection: () => undefined,
    saveProject: async () => ({ kind: 'cancelled' }),
  });
  return async (command, timeoutMs) => {
    sent.push({ ...command, timeoutMs });
    return executor.applyAgentAppCommand({ id: `dub_${sent.length}`, ...command } as AgentCommand);
  };
}

const spoken = (asked: Record<string, unknown>[], runCommand: SpeechServices['runCommand'] = async () => ({})): SpeechServices => ({
  voices: async () => [{ name: '臺灣華語', locale: 'zh_TW' }],
  synthesize: async (body) => {
    asked.push(body);
    return (body.items as { text: string }[]).map((_, index) => ({ path: `/p/trip/media/配音/line_${index}.wav`, durationSeconds: 1.5 }));
  },
  outputRoot: async () => '/srv/out',
  importPaths: async ({ paths }) => ({
    assets: paths.map((path, index) => ({ id: `asset_d${index}`, type: 'audio', name: `d${index}`, path, fps: 30, durationFrames: 45 })),
  }),
  runCommand,
});

const placedDubs = (editor: EditorSession) =>
  editor.state.document.clips.filter((clip) => clip.label.startsWith('配音')).map((clip) => [clip.trackId, clip.timelineStartFrame, clip.sourceOutFrame]);

describe('generating speech', () => {
  it('voices the chosen captions in time order onto A2, typed text ignored, all undone in one step', async () => {
    const { editor, statuses } = session([caption('c2', 120, '第二句'), caption('c1', 30, '  第一句是一段很長很長很長的開場白呢  '), music]);
    const asked: Record<string, unknown>[] = [];
    const sent: Record<string, unknown>[] = [];
    await generateSpeech(editor, { clipIds: ['c1', 'c2'], customText: '不要念這句', speed: 1.15 }, spoken(asked, pageBus(editor, sent)));
    expect(asked).toEqual([
      { items: [{ text: '第一句是一段很長很長很長的開場白呢' }, { text: '第二句' }], voice: '臺灣華語', speed: 1.15, outputDirectory: '/p/trip/media/配音' },
    ]);
    // The clips go in as one edit-plan command on the bus, which may take a minute.
    expect(sent).toEqual([
      {
        type: 'apply_operations',
        prompt: '文字轉語音',
        operations: [
          {
            op: 'add_audio',
            assetId: 'asset_d0',
            sourceInFrame: 0,
            sourceOutFrame: 45,
            trackId: 'a2',
            timelineStartFrame: 30,
            label: '配音：第一句是一段很長很長很長的開場白',
          },
          { op: 'add_audio', assetId: 'asset_d1', sourceInFrame: 0, sourceOutFrame: 45, trackId: 'a2', timelineStartFrame: 120, label: '配音：第二句' },
        ],
        timeoutMs: 60000,
      },
    ]);
    expect(placedDubs(editor)).toEqual([
      ['a2', 30, 45],
      ['a2', 120, 45],
    ]);
    expect([statuses[0], statuses.at(-1)]).toEqual(['loading:正在配音（2 段）……', 'success:已配音 2 段，放在 A2（檔案在 /p/trip/media/配音）；不滿意按 Ctrl+Z。']);
    editor.timeline.handleUndo();
    expect(editor.state.document.clips.map((clip) => clip.id)).toEqual(['c2', 'c1', 'm']);
  });

  it('voices typed text at the playhead, into the service output root when the project has no folder', async () => {
    const { editor } = session([], { media: '' });
    editor.state.playheadFrame = 75;
    const asked: Record<string, unknown>[] = [];
    await generateSpeech(editor, { customText: '  你好  ', voice: 'English (US)' }, spoken(asked, pageBus(editor, [])));
    expect(asked[0]).toMatchObject({ items: [{ text: '你好' }], voice: 'English (US)', outputDirectory: '/srv/out/配音' });
    expect(placedDubs(editor)).toEqual([['a2', 75, 45]]);
  });

  it('moves every voice to A3 when A2 is busy under one line, and refuses before any voice is made when every track is', async () => {
    const lines = [caption('c1', 0, '一'), caption('c2', 200, '二')];
    const moved = session([...lines, sound('busy', 'a2', 210, 30)], { audio: ['a1', 'a2', 'a3'] });
    await generateSpeech(moved.editor, { clipIds: ['c1', 'c2'] }, spoken([], pageBus(moved.editor, [])));
    expect(placedDubs(moved.editor)).toEqual([
      ['a3', 0, 45],
      ['a3', 200, 45],
    ]);

    const full = session([...lines, sound('x', 'a1', 0, 10), sound('y', 'a2', 200, 10), sound('z', 'a3', 0, 300)], { audio: ['a1', 'a2', 'a3'] });
    const asked: Record<string, unknown>[] = [];
    await generateSpeech(full.editor, { clipIds: ['c1', 'c2'] }, spoken(asked));
    expect(asked).toEqual([]);
    expect(full.statuses).toEqual([`error:${SPEECH_TRACKS_BUSY}`]);

    // Free where each line starts, busy once the voices' lengths are known: refused, nothing imported.
    const late = session([caption('c1', 0, '一'), sound('x', 'a1', 20, 10), sound('y', 'a2', 30, 10)]);
    let imported = false;
    await generateSpeech(late.editor, { clipIds: ['c1'] }, { ...spoken([]), importPaths: async () => ((imported = true), { assets: [] }) });
    expect([imported, late.statuses.at(-1)]).toEqual([false, `error:${SPEECH_TRACKS_BUSY}`]);
  });

  it('refuses with the locked-track text, and reports empty results, failed imports and service errors', async () => {
    const locked = session([caption('c1', 0, '哈囉')], { locked: ['a1', 'a2'] });
    await generateSpeech(locked.editor, { clipIds: ['c1'] }, spoken([]));
    expect(locked.statuses).toEqual(['error:聲音軌都鎖住了，先解除鎖定再配音。']);

    const empty = session([caption('c1', 0, '哈囉')]);
    await generateSpeech(empty.editor, { clipIds: ['c1'] }, { ...spoken([]), synthesize: async () => [{ durationSeconds: 1 }] });
    expect(empty.statuses.at(-1)).toBe('error:沒有產生任何配音。');

    const lost = session([caption('c1', 0, '哈囉')]);
    await generateSpeech(lost.editor, { clipIds: ['c1'] }, { ...spoken([]), importPaths: async () => ({ assets: [] }) });
    expect(lost.statuses.at(-1)).toBe('error:配音檔做好了，但沒有匯入成功。');

    const refused = session([caption('c1', 0, '哈囉')]);
    await generateSpeech(refused.editor, { clipIds: ['c1'] }, { ...spoken([]), synthesize: async () => Promise.reject(new Error('找不到這個聲音：x')) });
    expect(refused.statuses).toEqual(['loading:正在配音（1 段）……', 'error:找不到這個聲音：x']);

    const failed = session([caption('c1', 0, '哈囉')]);
    await generateSpeech(
      failed.editor,
      { clipIds: ['c1'] },
      spoken([], () => Promise.reject(new Error('Agent app command 執行逾時。'))),
    );
    expect(failed.statuses.at(-1)).toBe('error:Agent app command 執行逾時。');

    const nothing = session([music]);
    await generateSpeech(nothing.editor, { clipIds: ['m'], customText: '   ' }, spoken([]));
    expect(nothing.statuses).toEqual([]);
  });
});

describe('what is voiced and where', () => {
  it.each([
    ['a plain caption', { text: '  你好  ' }, '你好'],
    ['two lines as one sentence', { text: '第一行 \n  第二行\r\n第三行' }, '第一行，第二行，第三行'],
    ['a bilingual caption by its source line', { text: '早安\nGood morning', translation: { source: '早安', target: 'en', mode: 'bilingual' } }, '早安'],
    ['no text', { text: 3 }, ''],
  ])('%s', (_name, clip, want) => {
    expect(speechText(clip)).toBe(want);
  });

  it('collects the captions with words, earliest first', () => {
    expect(collectSpeechItems([caption('b', 9, '後'), caption('blank', 0, '  '), caption('a', 3, '前')])).toEqual([
      { text: '前', startFrame: 3 },
      { text: '後', startFrame: 9 },
    ]);
    expect(speechClipLabel('😀'.repeat(20))).toBe(`配音：${'😀'.repeat(16)}`);
  });

  it('tries a2, a3, a4, a1 for all spans at once, skipping locked tracks', () => {
    const tracks = [newTrack('v1'), newTrack('a1'), { ...newTrack('a2'), locked: true }, newTrack('a3'), newTrack('a4')];
    const clips = [sound('x', 'a3', 100, 10), sound('y', 'a4', 0, 10)];
    const cases: [string, readonly { start: number; end: number }[], ReturnType<typeof pickSpeechTrack>][] = [
      ['a free a3', [{ start: 0, end: 50 }], { kind: 'free', trackId: 'a3' }],
      ['a clip ending where the span starts does not count', [{ start: 110, end: 120 }], { kind: 'free', trackId: 'a3' }],
      [
        'a3 busy under one span',
        [
          { start: 20, end: 30 },
          { start: 105, end: 120 },
        ],
        { kind: 'free', trackId: 'a4' },
      ],
      [
        'a1 last',
        [
          { start: 5, end: 6 },
          { start: 105, end: 106 },
        ],
        { kind: 'free', trackId: 'a1' },
      ],
    ];
    for (const [name, spans, want] of cases) expect([name, pickSpeechTrack({ tracks, clips }, spans)]).toEqual([name, want]);
    expect(
      pickSpeechTrack({ tracks, clips: [...clips, sound('z', 'a1', 0, 200)] }, [
        { start: 5, end: 6 },
        { start: 105, end: 106 },
      ]),
    ).toEqual({ kind: 'busy' });
    expect(pickSpeechTrack({ tracks: tracks.map((track) => ({ ...track, locked: true })), clips: [] }, [{ start: 0, end: 1 }])).toEqual({ kind: 'locked' });
    expect(pickSpeechTrack({ tracks: [newTrack('v1')], clips: [] }, [{ start: 0, end: 1 }])).toEqual({ kind: 'free', trackId: 'a2' });
  });
});
