import { describe, expect, it } from 'vitest';
import type { EditorSession } from '../../../editing/ui/editor/editorSession';
import { createAgentCommandExecutor } from '../../../editing/ui/agent/commandExecutor';
import type { AgentCommand } from '../../../editing/ui/agent/agentCommand';
import { createNewProject } from '../../../project/ui/model/document';
import { newTrack } from '../../../project/ui/model/tracks';
import type { Clip } from '../../../project/ui/model/clip';
import { sessionWithStatuses } from './statusSessionFixture';
import { dubLabel, dubSpeech, freeSoundTrackFor, spokenLinePlacements, type DubServices } from './dubSpeech';

const caption = (id: string, start: number, text: string): Clip => ({
  id,
  assetId: 'asset_t',
  trackId: 't1',
  timelineStartFrame: start,
  sourceInFrame: 0,
  sourceOutFrame: 60,
  label: id,
  text,
  source: 'user',
});
const music: Clip = { id: 'm', assetId: 'asset_a', trackId: 'a1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 90, label: '音樂', source: 'user' };

function session(clips: readonly Clip[], locked: readonly string[] = [], media = '/p/trip/media') {
  const tracks = [newTrack('t1'), ...['a1', 'a2'].map((id) => ({ ...newTrack(id), locked: locked.includes(id) }))];
  const document = { ...createNewProject(new Date(0)), fps: 30, projectRootPath: '', mediaFolderPath: media, tracks, assets: [], clips };
  return sessionWithStatuses(document as never);
}

/** The agent bus as the page's own loop runs it: each command applied by the page's executor. */
function pageBus(editor: EditorSession, sent: Record<string, unknown>[]): DubServices['runCommand'] {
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

const spoken = (asked: Record<string, unknown>[], runCommand: DubServices['runCommand'] = async () => ({})): DubServices => ({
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

describe('dubbing text with speech', () => {
  it('speaks the chosen captions in time order onto the first free sound track, all undone in one step', async () => {
    const { editor, statuses } = session([caption('c2', 120, '第二句'), caption('c1', 30, '  第一句是一段很長很長很長的開場白呢  '), music]);
    const asked: Record<string, unknown>[] = [];
    const sent: Record<string, unknown>[] = [];
    await dubSpeech(editor, { clipIds: ['c1', 'c2'], speed: 1.2 }, spoken(asked, pageBus(editor, sent)));
    expect(asked).toEqual([
      { items: [{ text: '第一句是一段很長很長很長的開場白呢' }, { text: '第二句' }], voice: '臺灣華語', speed: 1.2, outputDirectory: '/p/trip/media/配音' },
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
    const dubs = editor.state.document.clips.filter((clip) => clip.label.startsWith('配音'));
    expect(dubs.map((clip) => [clip.trackId, clip.timelineStartFrame, clip.sourceInFrame, clip.sourceOutFrame, clip.label, clip.assetId])).toEqual([
      ['a2', 30, 0, 45, '配音：第一句是一段很長很長很長的開場白', 'asset_d0'],
      ['a2', 120, 0, 45, '配音：第二句', 'asset_d1'],
    ]);
    expect(statuses.at(-1)).toBe('success:已配音 2 段，放在 A2（檔案在 /p/trip/media/配音）；不滿意按 Ctrl+Z。');
    editor.timeline.handleUndo();
    expect(editor.state.document.clips.map((clip) => clip.id)).toEqual(['c2', 'c1', 'm']);
  });

  it('speaks typed text at the playhead, into the service output root when the project has no folder', async () => {
    const { editor } = session([], [], '');
    editor.state.playheadFrame = 75;
    const asked: Record<string, unknown>[] = [];
    await dubSpeech(editor, { text: '  你好  ', voice: 'English (US)' }, spoken(asked, pageBus(editor, [])));
    expect(asked[0]).toMatchObject({ items: [{ text: '你好' }], voice: 'English (US)', outputDirectory: '/srv/out/配音' });
    expect(editor.state.document.clips.map((clip) => [clip.trackId, clip.timelineStartFrame])).toEqual([['a1', 75]]);
  });

  it('refuses with the locked-track text, and reports empty results, failed imports and service errors', async () => {
    const locked = session([caption('c1', 0, '哈囉')], ['a1', 'a2']);
    await dubSpeech(locked.editor, { clipIds: ['c1'] }, spoken([]));
    expect(locked.statuses.at(-1)).toBe('error:聲音軌都鎖住了，先解除鎖定再配音。');
    expect(locked.editor.state.document.clips).toHaveLength(1);

    const empty = session([caption('c1', 0, '哈囉')]);
    await dubSpeech(empty.editor, { clipIds: ['c1'] }, { ...spoken([]), synthesize: async () => [{ durationSeconds: 1 }] });
    expect(empty.statuses.at(-1)).toBe('error:沒有產生任何配音。');

    const lost = session([caption('c1', 0, '哈囉')]);
    await dubSpeech(lost.editor, { clipIds: ['c1'] }, { ...spoken([]), importPaths: async () => ({ assets: [] }) });
    expect(lost.statuses.at(-1)).toBe('error:配音檔做好了，但沒有匯入成功。');

    const refused = session([caption('c1', 0, '哈囉')]);
    await dubSpeech(refused.editor, { clipIds: ['c1'] }, { ...spoken([]), synthesize: async () => Promise.reject(new Error('找不到這個聲音：x')) });
    expect(refused.statuses).toEqual(['loading:正在配音（1 段）……', 'error:找不到這個聲音：x']);

    const failed = session([caption('c1', 0, '哈囉')]);
    await dubSpeech(
      failed.editor,
      { clipIds: ['c1'] },
      spoken([], () => Promise.reject(new Error('Agent app command 執行逾時。'))),
    );
    expect(failed.statuses.at(-1)).toBe('error:Agent app command 執行逾時。');

    const nothing = session([music]);
    await dubSpeech(nothing.editor, { clipIds: ['m'], text: '   ' }, spoken([]));
    expect(nothing.statuses).toEqual([]);
  });

  it('picks a sound track free under every span, skipping locked and busy ones', () => {
    const tracks = [newTrack('v1'), { ...newTrack('a1'), locked: true }, newTrack('a2'), newTrack('a3')];
    const busy = { ...music, trackId: 'a2', timelineStartFrame: 100, sourceOutFrame: 10 };
    const cases: [readonly { start: number; end: number }[], string | undefined][] = [
      [[{ start: 0, end: 50 }], 'a2'],
      [
        [
          { start: 0, end: 50 },
          { start: 105, end: 120 },
        ],
        'a3',
      ],
      [[{ start: 109, end: 111 }], 'a3'],
      [[{ start: 110, end: 111 }], 'a2'],
    ];
    for (const [spans, expected] of cases) expect(freeSoundTrackFor({ tracks, clips: [busy] } as never, spans)).toBe(expected);
    expect(freeSoundTrackFor({ tracks: tracks.filter((track) => track.id !== 'a2' && track.id !== 'a3'), clips: [] } as never, [{ start: 0, end: 1 }])).toBeUndefined();
  });

  it('keeps lines with words only and labels by the first sixteen characters', () => {
    expect(spokenLinePlacements([caption('b', 9, '後'), caption('blank', 0, '  '), caption('a', 3, '前')]).map((line) => line.text)).toEqual(['前', '後']);
    expect(dubLabel('😀'.repeat(20))).toBe(`配音：${'😀'.repeat(16)}`);
  });
});
