import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../../project/ui/model/clip';
import { createNewProject, type ProjectDocument } from '../../../../project/ui/model/document';
import {
  buildTranscriptSequence,
  listTranscriptSentences,
  mergeTranscriptPicks,
  pickInSentence,
  picksInManuscriptOrder,
  transcriptTime,
  transcriptTracks,
  TRANSCRIPT_SEQUENCE_EMPTY,
  type TranscriptPick,
} from './transcriptSequence';

const clip = (id: string, trackId: string, start: number, source: [number, number], extra: Partial<Clip> = {}): Clip => ({
  id,
  assetId: `asset_${trackId}`,
  trackId,
  timelineStartFrame: start,
  sourceInFrame: source[0],
  sourceOutFrame: source[1],
  label: id,
  source: 'user',
  ...extra,
});

// Two sentences over one shot each: a picture and a sound clip starting with each caption.
const clips: readonly Clip[] = [
  clip('v_1', 'v1', 0, [0, 100]),
  clip('a_1', 'a1', 0, [0, 100]),
  clip('t_1', 't1', 0, [0, 100], { text: ' 一二三四五六七八九十 ' }),
  clip('v_2', 'v1', 200, [300, 360]),
  clip('a_2', 'a1', 201, [300, 360]),
  clip('t_2', 't1', 200, [0, 60], { text: '第二句' }),
];
const document: ProjectDocument = {
  ...createNewProject(new Date(0)),
  id: 'trip',
  name: '旅行',
  clips,
  projectFilePath: '/home/u/旅行/旅行.kvproj',
  projectRootPath: '/home/u/旅行',
  mediaFolderPath: '/home/u/旅行/media',
  cacheFolderPath: '/home/u/旅行/cache',
  renderJobs: [{ id: 'job' }] as never,
};
const now = new Date(Date.UTC(2026, 0, 2));
const pick = (clipId: string, startChar: number, endChar: number, isFullSentence = false): TranscriptPick => ({ clipId, startChar, endChar, isFullSentence });
const ranges = (built: ReturnType<typeof buildTranscriptSequence>) =>
  built.ok ? built.project.clips.map((entry) => [entry.id, entry.timelineStartFrame, entry.sourceInFrame, entry.sourceOutFrame]) : built.message;

describe('building a sequence from transcript picks', () => {
  it('cuts every clip of a half-picked caption to about half its source, as a new unsaved project', () => {
    const built = buildTranscriptSequence(document, [pick('t_1', 0, 5)], now);
    expect(ranges(built)).toEqual([
      ['v_1', 0, 0, 50],
      ['a_1', 0, 0, 50],
      ['t_1', 0, 0, 50],
    ]);
    if (!built.ok) throw new Error(built.message);
    expect(built.project).toMatchObject({ id: `trip_sequence_${now.getTime()}`, name: '旅行 · 字幕序列', updatedAt: now.toISOString(), renderJobs: [] });
    // Saving the copy must ask where it goes, never write over the open project or into its folders.
    for (const key of ['projectFilePath', 'projectRootPath', 'mediaFolderPath', 'cacheFolderPath']) expect(built.project).not.toHaveProperty(key);
    expect(built.project.assets).toBe(document.assets);
    expect(built.clipCount).toBe(3);
    expect(built.message).toBe('已建立新專案「旅行 · 字幕序列」：1 段、3 個 clip。');
  });

  it('lays the groups end to end 15 frames apart, in pick order, keeping offsets inside a group', () => {
    const built = buildTranscriptSequence(document, [pick('t_2', 0, 3, true), pick('t_1', 5, 10)], now);
    expect(ranges(built)).toEqual([
      ['v_2', 0, 300, 360],
      ['a_2', 1, 300, 360],
      ['t_2', 0, 0, 60],
      // The second group starts after the first one's latest end (61) and the gap.
      ['v_1', 76, 50, 100],
      ['a_1', 76, 50, 100],
      ['t_1', 76, 50, 100],
    ]);
  });

  it.each([
    ['a second caption of the same group', [pick('t_1', 0, 10, true), pick('t_1b', 0, 2, true)], ['v_1', 'a_1', 't_1', 't_1b']],
    ['a pick of a missing clip', [pick('gone', 0, 1, true), pick('t_2', 0, 3, true)], ['v_2', 'a_2', 't_2']],
    ['picks that are no picks', [{ clipId: 't_2' }, 'x', pick('t_2', 0, 3, true)], ['v_2', 'a_2', 't_2']],
  ])('skips %s', (_name, picks, ids) => {
    const withSecond = { ...document, clips: [...clips, clip('t_1b', 't2', 1, [0, 50], { text: '英文' })] };
    const built = buildTranscriptSequence(withSecond, picks, now);
    expect(built.ok && built.project.clips.map((entry) => entry.id)).toEqual(ids);
  });

  it('takes a link group as the group, and a pick at the very end of a sentence still keeps a frame', () => {
    const linked = {
      ...document,
      clips: [clip('v', 'v1', 0, [0, 100], { linkGroupId: 'g' }), clip('t', 't1', 40, [0, 10], { text: '好', linkGroupId: 'g' }), clip('a', 'a1', 40, [0, 100])],
    };
    expect(ranges(buildTranscriptSequence(linked, [pick('t', 1, 1)], now))).toEqual([
      ['v', 0, 99, 100],
      ['t', 40, 9, 10],
    ]);
  });

  it('refuses when nothing is left to lay out, and names a nameless project', () => {
    expect(buildTranscriptSequence(document, [pick('gone', 0, 1)], now)).toEqual({ ok: false, message: TRANSCRIPT_SEQUENCE_EMPTY });
    expect(buildTranscriptSequence(document, 'x', now)).toEqual({ ok: false, message: TRANSCRIPT_SEQUENCE_EMPTY });
    const nameless = buildTranscriptSequence({ ...document, name: '', id: '' }, [pick('t_2', 0, 3, true)], now);
    expect(nameless.ok && [nameless.project.name, nameless.project.id]).toEqual(['剪接 · 字幕序列', `project_sequence_${now.getTime()}`]);
  });
});

describe('the manuscript and its picks', () => {
  it('lists trimmed sentences by start, per track, and the tracks with text in clip order', () => {
    const mixed = { clips: [clip('late', 't2', 90, [0, 1], { text: '後' }), ...clips, clip('blank', 't3', 0, [0, 1], { text: '  ' })] };
    expect(listTranscriptSentences(mixed).map((sentence) => [sentence.clipId, sentence.text])).toEqual([
      ['t_1', '一二三四五六七八九十'],
      ['late', '後'],
      ['t_2', '第二句'],
    ]);
    expect(listTranscriptSentences(mixed, 't2').map((sentence) => sentence.clipId)).toEqual(['late']);
    expect(transcriptTracks(mixed)).toEqual(['t2', 't1']);
    expect(transcriptTracks({ clips })).toEqual(['t1']);
  });

  it.each([
    ['inside one sentence', 2, 5, { startChar: 2, endChar: 5, isFullSentence: false }],
    ['from an earlier sentence', undefined, 4, { startChar: 0, endChar: 4, isFullSentence: false }],
    ['into a later sentence', 1, undefined, { startChar: 1, endChar: 10, isFullSentence: false }],
    ['across the whole sentence', undefined, undefined, { startChar: 0, endChar: 10, isFullSentence: true }],
    ['past the text, backwards', 12, -3, { startChar: 10, endChar: 10, isFullSentence: false }],
  ])('picks %s', (_name, start, end, want) => {
    const [sentence] = listTranscriptSentences({ clips });
    expect(pickInSentence(sentence!, start, end)).toEqual({ clipId: 't_1', ...want });
  });

  it('replaces picks, adds with the modifier (newest offsets win), and takes away sentences picked again', () => {
    const old = [pick('a', 0, 1), pick('b', 0, 2)];
    expect(mergeTranscriptPicks(old, [pick('c', 0, 1)], false)).toEqual([pick('c', 0, 1)]);
    expect(mergeTranscriptPicks(old, [pick('c', 0, 1), pick('b', 1, 2)], true)).toEqual([pick('a', 0, 1), pick('b', 1, 2), pick('c', 0, 1)]);
    expect(mergeTranscriptPicks(old, [pick('b', 0, 1)], true)).toEqual([pick('a', 0, 1)]);
    const sentences = listTranscriptSentences({ clips });
    expect(picksInManuscriptOrder([pick('t_2', 0, 1), pick('gone', 0, 1), pick('t_1', 0, 1)], sentences).map((entry) => entry.clipId)).toEqual(['t_1', 't_2']);
    expect([transcriptTime(0, 30), transcriptTime(1950, 30)]).toEqual(['0:00', '1:05']);
  });
});
