import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { PROJECT_CHANGED_CODE } from '../../../project/ui/actions/projectSwitchGuard.ts';
import type { Asset } from '../../../project/ui/model/assets.ts';
import { createNewProject } from '../../../project/ui/model/document.ts';
import { newTrack } from '../../../project/ui/model/tracks.ts';
import { applyTranscriptRules, BUILT_IN_RULE_SETS, captionRulesOf } from '../../../project/ui/transcription/rules/transcriptRules.ts';
import type { TranscriptionClient, TranscriptionJob } from '../../../project/ui/transcription/transcriptionClient.ts';
import { createTranscriptionStatusStore } from '../../../project/ui/transcription/transcriptionStatus.ts';
import { makeClip } from '../timeline/ops/fixtures.ts';
import { createEditorSession } from './editorSession.ts';
import { transcribeAssetIntoProject, transcribeSelectedAsset, TRANSCRIPTION_SOURCE_CHANGED } from './srtImportTranscribe.ts';

const SRT = '1\n00:00:01,000 --> 00:00:02,000\n出發\n\n2\n00:00:02,000 --> 00:00:03,000\n到了\n';
const voice: Asset = { id: 'asset_voice', type: 'video', name: 'voice.mp4', path: '/m/voice.mp4', fps: 30, durationFrames: 300 };
const still: Asset = { id: 'asset_still', type: 'image', name: 'still.png', path: '/m/still.png', fps: 30, durationFrames: 150 };

function session(assets: readonly Asset[] = [voice]) {
  const project = { ...createNewProject(new Date(0)), fps: 30, tracks: ['v1', 'a1'].map(newTrack), assets };
  // The voice's frames 0..300 sit at timeline 60..360.
  return createEditorSession({ ...project, clips: [makeClip('c1', 'v1', 60, 0, 300, { assetId: voice.id })] }, { now: () => 1_700_000_000_000 });
}

/** A client whose jobs run through the given states, one a poll; what it was sent is kept. */
function fakeClient(states: readonly Partial<TranscriptionJob>[], options: { readonly recordFails?: boolean } = {}) {
  const polls: string[] = [];
  const records: unknown[] = [];
  const started: unknown[] = [];
  const client: TranscriptionClient = {
    async startTranscription(project, assetId, settings, snapshot) {
      started.push({ projectId: project.id, assetId, settings, snapshot });
      return { id: 'job_1', status: 'queued' };
    },
    async fetchTranscriptionJob(id) {
      polls.push(id);
      return { id, status: 'running', ...states[Math.min(polls.length, states.length) - 1] };
    },
    async postTranscriptionApplication(record) {
      if (options.recordFails) throw new Error('套用紀錄未寫入輸出資料夾；請先儲存專案保留紀錄。');
      records.push(record);
    },
  };
  return { client, polls, records, started };
}

const done = { status: 'succeeded', srtText: SRT, outputPath: '/out/voice/voice.srt', audioReviewMessage: '' };

describe('transcription into the project', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('polls each second, then imports the SRT anchored to the clip on a track of its own and sends the record', async () => {
    const editor = session();
    const fake = fakeClient([{ progress: 0.4 }, done]);
    const status = createTranscriptionStatusStore();
    const seen: string[] = [];
    status.subscribe(() => seen.push(status.get().message.split('\n')[0]!));
    const running = transcribeSelectedAsset(editor, { client: fake.client, status });
    await vi.advanceTimersByTimeAsync(999);
    expect(fake.polls).toEqual([]);
    await vi.advanceTimersByTimeAsync(1001);
    await running;
    expect(fake.polls).toEqual(['job_1', 'job_1']);
    expect(seen).toEqual([
      '正在聽打：voice.mp4',
      '正在聽打：voice.mp4（40%）',
      '正在聽打：voice.mp4（100%）',
      '聽打完成，已新增字幕。套用「」。 SRT：/out/voice/voice.srt',
    ]);
    expect(status.get()).toEqual({
      status: 'success',
      message: expect.stringMatching(/\n辨識：local_whisper／small；語言：zh；簡轉繁：開啟\n固定設定時間：.*；App .*\n套用紀錄：\/out\/voice\/application\.json$/u),
      // Where the new captions are, for the subtitle result card's view.
      captions: { firstClipId: editor.state.document.clips.find((clip) => clip.text === '出發')!.id, trackId: 'v2' },
    });
    const captions = editor.state.document.clips.filter((clip) => clip.text !== undefined);
    expect(captions.map((clip) => [clip.trackId, clip.timelineStartFrame, clip.text])).toEqual([
      ['v2', 90, '出發'],
      ['v2', 120, '到了'],
    ]);
    expect(editor.state.document.assets.at(-1)).toMatchObject({ name: 'voice.mp4.srt', transcriptionRecord: { jobId: 'job_1', sourcePath: '/m/voice.mp4' } });
    expect(fake.records).toMatchObject([{ jobId: 'job_1', sourceAssetId: 'asset_voice', cues: [{ startFrame: 90 }, { startFrame: 120 }] }]);
    expect(fake.started).toMatchObject([{ assetId: 'asset_voice', settings: { providerId: 'local_whisper' }, snapshot: { ruleSet: null } }]);
  });

  it.each([
    ['deleted', (assets: readonly Asset[]) => assets.filter((asset) => asset.id !== voice.id)],
    ['pointed at another file', (assets: readonly Asset[]) => assets.map((asset) => (asset.id === voice.id ? { ...asset, path: '/m/other.mp4' } : asset))],
  ])('a source %s while the job runs stops it at the next poll and imports nothing', async (_name, change) => {
    const editor = session();
    const fake = fakeClient([{ progress: 0.2 }, done]);
    const outcome = transcribeAssetIntoProject(editor, voice, undefined, { client: fake.client }).catch((error: unknown) => error);
    await vi.advanceTimersByTimeAsync(1000);
    expect(fake.polls).toHaveLength(1);
    const document = editor.state.document;
    editor.state.document = { ...document, assets: change(document.assets) };
    const before = editor.state.document;
    await vi.advanceTimersByTimeAsync(5000);
    const error = (await outcome) as { message: string; code: string; data: unknown };
    expect(fake.polls).toHaveLength(1);
    expect([error.message, error.code]).toEqual([TRANSCRIPTION_SOURCE_CHANGED, PROJECT_CHANGED_CODE]);
    expect(error.data).toEqual({ projectId: document.id, transcriptionJob: { id: 'job_1', assetId: 'asset_voice', status: 'running', outputPath: undefined } });
    expect(editor.state.document).toBe(before);
    expect(fake.records).toEqual([]);
  });

  it.each([
    ['a failed job says its error', [{ status: 'failed', error: '模型載入失敗' }], {}, '模型載入失敗'],
    ['a job without SRT text', [{ status: 'succeeded', srtText: '' }], {}, '聽打沒有產生 SRT。'],
  ])('%s', async (_name, states, options, want) => {
    const fake = fakeClient(states, options);
    const outcome = transcribeAssetIntoProject(session(), voice, undefined, { client: fake.client }).catch((error: Error) => error.message);
    await vi.advanceTimersByTimeAsync(1000);
    expect(await outcome).toBe(want);
  });

  it('keeps the import when the record cannot be written, and says so', async () => {
    const editor = session();
    const fake = fakeClient([done], { recordFails: true });
    const outcome = transcribeAssetIntoProject(editor, voice, undefined, { client: fake.client });
    await vi.advanceTimersByTimeAsync(1000);
    expect(await outcome).toMatchObject({ recordWarning: ' 套用紀錄未寫入輸出資料夾，請儲存專案保留紀錄。', importResult: { cueCount: 2, trackId: 'v2' } });
  });

  it.each([
    ['an image chosen in the bin', [voice, still], 'asset_still', '請先選取 video 或 audio 素材。'],
    ['an asset without a file', [{ ...voice, path: '' }], null, '聽打來源缺少檔案路徑。'],
    ['the service that cannot transcribe', [voice], null, '這台電腦沒有語音辨識模型'],
  ])('refuses %s on the transcription status', async (_name, assets, selected, want) => {
    const status = createTranscriptionStatusStore();
    const client: TranscriptionClient = {
      startTranscription: () => Promise.reject(new Error('這台電腦沒有語音辨識模型')),
      fetchTranscriptionJob: () => Promise.reject(new Error('unused')),
      postTranscriptionApplication: () => Promise.reject(new Error('unused')),
    };
    const editor = session(assets);
    const before = editor.state.document;
    await transcribeSelectedAsset(editor, { client, status, selectedAssetId: () => selected });
    expect(status.get()).toEqual({ status: 'error', message: want });
    expect(editor.state.document).toBe(before);
  });
});

describe('transcription with the caption tools', () => {
  it('converts the SRT and the tokens in one go before the import, then runs the active set', async () => {
    const editor = session();
    const settings = editor.state.document.softwareSettings.transcription;
    editor.state.document = {
      ...editor.state.document,
      softwareSettings: { ...editor.state.document.softwareSettings, transcription: { ...settings, convertSimplifiedToTraditional: true } },
    };
    const speech = '1\n00:00:00,000 --> 00:00:05,000\n他说：「我不会，也不想学。」然后就走了。\n';
    const fake = fakeClient([]);
    fake.client.startTranscription = async () => ({ id: 'job_2', status: 'succeeded', srtText: speech, alignedTokens: [{ start: 0, end: 1, text: '他说' }] });
    const convert = vi.fn(async (texts: readonly string[]) =>
      texts.map((text) => text.replaceAll('说', '說').replaceAll('会', '會').replaceAll('学', '學').replaceAll('后', '後')),
    );
    const outcome = await transcribeAssetIntoProject(editor, voice, undefined, {
      client: fake.client,
      activeTranscriptRuleSet: () => BUILT_IN_RULE_SETS[0]!,
      applyTranscriptRules: (cues, ruleSet, fps) => applyTranscriptRules(cues, captionRulesOf(ruleSet), fps),
      convertToTraditional: convert,
    });
    expect(convert).toHaveBeenCalledTimes(1);
    expect(convert.mock.calls[0]![0]).toEqual([speech, '他说']);
    expect(outcome.importResult.record?.cues.map((cue) => cue.text)).toEqual(['他說：「我不會，也不想學。」', '然後就走了。']);
    expect(outcome.importResult.message).toContain('（用指令集「示範：標點斷句＋補空隙」整理，原本 1 段）');
  });
});
