import { describe, expect, it, vi } from 'vitest';
import { createNewProject } from '../../../project/ui/model/document.ts';
import { newTrack } from '../../../project/ui/model/tracks.ts';
import { makeClip } from '../timeline/ops/fixtures.ts';
import { createEditorSession } from './editorSession.ts';
import type { SrtCue } from '../../../project/ui/model/srt.ts';
import { makeTranscriptionSnapshot, type TranscriptRuleSet } from '../../../project/ui/transcription/transcriptionRecord.ts';
import { importSrtFileObject, importSrtFromDialog, importSrtText, SRT_KEPT_ORIGINAL } from './srtImport.ts';

const SRT = '1\n00:00:01,000 --> 00:00:02,000\n出發\n\n2\n00:00:02,000 --> 00:00:03,500\n到了\n';

function session(clips = [makeClip('a', 'v1', 0, 0, 20)], trackIds = ['v1', 'a1'], convertSimplifiedToTraditional = false) {
  const project = createNewProject(new Date(0));
  const softwareSettings = { ...project.softwareSettings, transcription: { ...project.softwareSettings.transcription, convertSimplifiedToTraditional } };
  return createEditorSession({ ...project, fps: 30, softwareSettings, tracks: trackIds.map(newTrack), clips }, { now: () => 1_700_000_000_000 });
}

const captionsOf = (editor: ReturnType<typeof session>) => editor.state.document.clips.filter((clip) => typeof clip.text === 'string');

/** An SRT of `count` one-second cues, one a second from 0 s. */
function srtOf(count: number, text = (n: number) => `第${n}句`): string {
  const time = (seconds: number) => `00:00:${String(seconds).padStart(2, '0')},000`;
  return Array.from({ length: count }, (_, n) => `${n + 1}\n${time(n)} --> ${time(n + 1)}\n${text(n + 1)}\n`).join('\n');
}

// A rule that joins every two cues into one (an odd last cue stays alone).
const joinPairs = (cues: readonly SrtCue[]): readonly SrtCue[] =>
  cues.flatMap((cue, position) => {
    if (position % 2 === 1) return [];
    const next = cues[position + 1];
    return [next ? { ...cue, endFrame: next.endFrame, text: `${cue.text}${next.text}` } : cue];
  });

describe('SRT import', () => {
  it.each([
    ['V1 is free where the cues are', [makeClip('a', 'v1', 0, 0, 20)], ['v1', 'a1'], 'v1'],
    ['V1 is taken there, V2 is free', [makeClip('a', 'v1', 0, 0, 90)], ['v2', 'v1', 'a1'], 'v2'],
    ['no visual track is free: a new one', [makeClip('a', 'v1', 0, 0, 90)], ['v1', 'a1'], 'v2'],
  ])('places the captions on the first free visual track: %s', (_name, clips, tracks, want) => {
    const editor = session(clips, tracks);
    expect(importSrtText(editor, SRT, 'trip.srt', { path: '/m/trip.srt' })).toMatchObject({
      ok: true,
      message: `已導入 2 段字幕到 ${want.toUpperCase()}。`,
      cueCount: 2,
      trackId: want,
      subtitleAssetId: 'asset_srt_1700000000000',
      firstClipId: 'srt_1700000000000_1_30',
    });
    const captions = editor.state.document.clips.filter((clip) => typeof clip.text === 'string');
    expect(captions.map((clip) => [clip.id, clip.trackId, clip.timelineStartFrame, clip.sourceOutFrame, clip.text])).toEqual([
      ['srt_1700000000000_1_30', want, 30, 30, '出發'],
      ['srt_1700000000000_2_60', want, 60, 45, '到了'],
    ]);
    // 64 px on a 1080-line canvas, scaled to the project's 2160 lines.
    expect(captions[0]!.textStyle).toMatchObject({ fontSize: 128, yPercent: 82, widthPercent: 82, align: 'center', color: '#ffffff' });
    // Nothing behind the letters: the box stays off until the user turns it on.
    expect(captions[0]!.textStyle).toMatchObject({ backgroundColor: 'transparent', backgroundBox: { enabled: false, opacity: 0.62, borderRadius: 10 } });
    expect(editor.state.document.assets.at(-1)).toMatchObject({ id: 'asset_srt_1700000000000', type: 'subtitle', name: 'trip.srt', durationFrames: 105 });
    expect(editor.state.selectedClipIds).toEqual(['srt_1700000000000_1_30']);
    editor.timeline.handleUndo();
    expect(editor.state.document.clips.some((clip) => typeof clip.text === 'string')).toBe(false);
  });

  it('refuses a file without cues and changes nothing', () => {
    const editor = session();
    const before = editor.state.document;
    expect(importSrtText(editor, 'not subtitles', 'x.srt')).toEqual({ ok: false, message: '這個 SRT 沒有可用字幕段落。' });
    expect(editor.state.document).toBe(before);
  });

  it("puts the user's default caption style on the imported captions and names it", () => {
    const three = `${SRT}\n3\n00:00:04,000 --> 00:00:05,000\n回家\n`;
    const editor = session();
    expect(importSrtText(editor, three, 'trip.srt', { path: '/m/trip.srt', defaultCaptionItemId: 'builtin:korvel4k_style_subtitle_stroke' })).toMatchObject({
      ok: true,
      message: '已導入 3 段字幕到 V1，並套用預設字幕樣式「字幕·白字黑邊」。',
    });
    const captions = editor.state.document.clips.filter((clip) => typeof clip.text === 'string');
    expect(captions.map((clip) => clip.textStyle?.strokes.length)).toEqual([1, 1, 1]);
    // The captions keep where the import placed them.
    expect(captions[0]!.textStyle).toMatchObject({ yPercent: 82, widthPercent: 82 });
    editor.timeline.handleUndo();
    expect(editor.state.document.clips.some((clip) => typeof clip.text === 'string')).toBe(false);
    expect(importSrtText(session(), SRT, 'trip.srt', { path: '/m/trip.srt', defaultCaptionItemId: 'mine:gone' }).message).toBe('已導入 2 段字幕到 V1。');
  });

  it('from the dialog: a cancelled dialog says nothing, a failure says why', async () => {
    const editor = session();
    await importSrtFromDialog(editor, async () => null);
    expect([editor.state.statusTone, editor.state.statusMessage]).toEqual(['idle', '']);
    await importSrtFromDialog(
      editor,
      vi.fn(async () => Promise.reject('導入 SRT 需要桌面版。')),
    );
    expect([editor.state.statusTone, editor.state.statusMessage]).toEqual(['error', '導入 SRT 需要桌面版。']);
  });

  it('reads a file the page’s own chooser hands over', async () => {
    const editor = session();
    await importSrtFileObject(editor, { name: 'trip.srt', text: async () => SRT });
    expect(editor.state.statusMessage).toBe('已導入 2 段字幕到 V1。');
    await importSrtFileObject(editor, { name: 'bad.srt', text: () => Promise.reject(new Error('')) });
    expect([editor.state.statusTone, editor.state.statusMessage]).toEqual(['error', 'SRT 導入失敗。']);
  });

  it.each([
    ['V1 is free, but the transcript gets a new track', ['v1', 'a1'], [makeClip('a', 'v1', 0, 0, 20)], 'v2', 3],
    ['the lowest empty track other than V1', ['v1', 'v2', 'v4', 'v3', 'a1'], [makeClip('a', 'v1', 0, 0, 20), makeClip('b', 'v2', 500, 0, 20)], 'v3', 5],
  ])('with forceNewTrack: %s', (_name, tracks, clips, want, trackCount) => {
    const editor = session(clips, tracks);
    expect(importSrtText(editor, SRT, 'trip.srt', { forceNewTrack: true })).toMatchObject({
      ok: true,
      trackId: want,
      message: `已導入 2 段字幕到 ${want.toUpperCase()}。`,
    });
    expect(editor.state.document.tracks).toHaveLength(trackCount);
    expect(captionsOf(editor).map((clip) => clip.trackId)).toEqual([want, want]);
  });

  it("moves anchored cues from the source's time to its earliest clip and clips them to it", () => {
    // The asset's frames 30..90 sit at timeline 100..160 (its earlier-placed clip wins over the later one).
    const clips = [makeClip('late', 'v1', 400, 0, 300, { assetId: 'asset_src' }), makeClip('early', 'v1', 100, 30, 90, { assetId: 'asset_src' })];
    const editor = session(clips, ['v1', 'a1']);
    // Cues at 0-1 s (before the clip's source range), 1-2 s (inside), 2.5-3.5 s (runs past its end).
    const srt = '1\n00:00:00,000 --> 00:00:01,000\n之前\n\n2\n00:00:01,000 --> 00:00:02,000\n裡面\n\n3\n00:00:02,500 --> 00:00:03,500\n跨出去\n';
    expect(importSrtText(editor, srt, 'src.srt', { anchorAssetId: 'asset_src', forceNewTrack: true }).ok).toBe(true);
    expect(captionsOf(editor).map((clip) => [clip.text, clip.timelineStartFrame, clip.sourceOutFrame])).toEqual([
      ['裡面', 100, 30],
      ['跨出去', 145, 15],
    ]);
    // Nothing of the cues inside the clip: refused, and the project stays.
    const outside = session(clips, ['v1', 'a1']);
    const before = outside.state.document;
    expect(importSrtText(outside, '1\n00:01:00,000 --> 00:01:02,000\n太晚\n', 'src.srt', { anchorAssetId: 'asset_src' })).toEqual({
      ok: false,
      message: '這個 SRT 沒有可用字幕段落。',
    });
    expect(outside.state.document).toBe(before);
  });

  it('runs a rule set with a rule turned on and says how many cues there were before it', () => {
    const merge: TranscriptRuleSet = { id: 'merge', name: '合併短句', rules: [{ id: 'pairs', enabled: true }] };
    // The first eight cues joined two by two, the last two left: 10 cues become 6.
    const applyTranscriptRules = (cues: readonly SrtCue[]) => [...joinPairs(cues.slice(0, 8)), ...cues.slice(8)];
    const editor = session([], ['v1', 'a1']);
    expect(importSrtText(editor, srtOf(10), 'ten.srt', { ruleSet: merge, applyTranscriptRules })).toMatchObject({
      ok: true,
      cueCount: 6,
      message: '已導入 6 段字幕到 V1（用指令集「合併短句」整理，原本 10 段）。',
    });
    expect(captionsOf(editor).map((clip) => [clip.text, clip.timelineStartFrame, clip.sourceOutFrame])).toEqual([
      ['第1句第2句', 0, 60],
      ['第3句第4句', 60, 60],
      ['第5句第6句', 120, 60],
      ['第7句第8句', 180, 60],
      ['第9句', 240, 30],
      ['第10句', 270, 30],
    ]);
    // A set whose rules are all off changes nothing and is not named.
    const off: TranscriptRuleSet = { ...merge, rules: [{ id: 'pairs', enabled: false }] };
    expect(importSrtText(session([], ['v1', 'a1']), srtOf(10), 'ten.srt', { ruleSet: off, applyTranscriptRules }).message).toBe('已導入 10 段字幕到 V1。');
  });

  it('converts to Traditional Chinese only when the settings ask and a converter is given, word timings included', () => {
    const toTraditionalChinese = (text: string) => text.replaceAll('出发', '出發').replaceAll('发', '發');
    const srt = '1\n00:00:01,000 --> 00:00:02,000\n出发\n';
    const tokens = [
      { start: 1, end: 1.5, text: '出' },
      { start: 1.5, end: 2, text: '发' },
    ];
    const asking = session([], ['v1', 'a1'], true);
    importSrtText(asking, srt, 'a.srt', { toTraditionalChinese, alignedTokens: tokens });
    const [caption] = captionsOf(asking);
    expect(caption!.text).toBe('出發');
    // The tokens were converted the same way, so they match the caption letter by letter.
    expect((caption!.dynamicCaption as { timings?: unknown[] }).timings).toMatchObject([
      { startOffset: 0, endOffset: 1, startFrame: 0, endFrame: 15 },
      { startOffset: 1, endOffset: 2, startFrame: 15, endFrame: 30 },
    ]);
    const notAsking = session([], ['v1', 'a1'], false);
    importSrtText(notAsking, srt, 'a.srt', { toTraditionalChinese });
    expect(captionsOf(notAsking)[0]!.text).toBe('出发');
  });

  it('a file import converts ahead when the settings ask, and keeps the original text whole when it cannot', async () => {
    const srt = '1\n00:00:01,000 --> 00:00:02,000\n软件设置\n\n2\n00:00:02,000 --> 00:00:03,000\n视频\n';
    const pick = async () => ({ name: 'zh.srt', path: '/m/zh.srt', text: srt });
    const convert = vi.fn(async (texts: readonly string[]) => texts.map((text) => text.replaceAll('软件设置', '軟體設定').replaceAll('视频', '影片')));
    const asking = session([], ['v1', 'a1'], true);
    await importSrtFromDialog(asking, pick, { convertToTraditional: convert });
    expect(captionsOf(asking).map((clip) => clip.text)).toEqual(['軟體設定', '影片']);
    const off = session([], ['v1', 'a1'], false);
    await importSrtFromDialog(off, pick, { convertToTraditional: convert });
    expect(convert).toHaveBeenCalledTimes(1);
    expect(captionsOf(off).map((clip) => clip.text)).toEqual(['软件设置', '视频']);
    const unreachable = session([], ['v1', 'a1'], true);
    const report = vi.spyOn(unreachable.timeline.context, 'report');
    await importSrtFromDialog(unreachable, pick, { convertToTraditional: () => Promise.reject(new Error('down')) });
    expect(captionsOf(unreachable).map((clip) => clip.text)).toEqual(['软件设置', '视频']);
    expect(report).toHaveBeenLastCalledWith('success', `已導入 2 段字幕到 V1。${SRT_KEPT_ORIGINAL}`);
  });

  it('keeps the transcription record, cues after the rules, with the subtitle asset', () => {
    const editor = session([makeClip('a', 'v1', 0, 0, 200, { assetId: 'asset_voice' })], ['v1', 'a1']);
    const snapshot = makeTranscriptionSnapshot(null, { providerId: 'local_whisper', convertSimplifiedToTraditional: false }, '1.0.0', new Date(0));
    const voice = { id: 'asset_voice', type: 'audio', name: 'voice.wav', path: '/m/voice.wav', fps: 30, durationFrames: 200 };
    const result = importSrtText(editor, SRT, 'voice.wav.srt', {
      forceNewTrack: true,
      anchorAssetId: 'asset_voice',
      transcription: { snapshot, jobId: 'job_7', asset: voice, sourcePath: '/m/voice.wav', audioReviewMessage: '聲音有點小。' },
    });
    const want = {
      appVersion: '1.0.0',
      jobId: 'job_7',
      sourceAssetId: 'asset_voice',
      sourceName: 'voice.wav',
      sourcePath: '/m/voice.wav',
      fps: 30,
      audioReviewMessage: '聲音有點小。',
      appliedAt: new Date(1_700_000_000_000).toISOString(),
      cues: [
        { index: 1, startFrame: 30, endFrame: 60, text: '出發' },
        { index: 2, startFrame: 60, endFrame: 105, text: '到了' },
      ],
    };
    expect(result).toMatchObject({ ok: true, trackId: 'v2', record: want });
    expect(editor.state.document.assets.at(-1)).toMatchObject({ type: 'subtitle', name: 'voice.wav.srt', transcriptionRecord: want });
  });
});
