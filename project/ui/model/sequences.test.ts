import { describe, expect, it } from 'vitest';
import { normalizeProjectDocument, type ProjectDocument } from './document.ts';
import { createSequence, deleteSequence, newSequenceId, nextSequenceName, renameSequence, sequenceSummaries, sequenceView, switchSequence } from './sequences.ts';

const NOW = new Date('2026-03-01T00:00:00Z');

function documentWith(extra: Record<string, unknown>): ProjectDocument {
  return normalizeProjectDocument({ assets: [{ id: 'a', durationFrames: 300 }], ...extra }, NOW);
}

const threeSequences = documentWith({
  clips: [{ id: 'root', assetId: 'a', sourceOutFrame: 30 }],
  sequences: [
    { id: 's1', name: '序列 1' },
    { id: 's2', name: '序列 2', clips: [{ id: 'c2', assetId: 'a', sourceOutFrame: 10 }], playheadFrame: 42 },
    { id: 's3', name: '序列 3', tracks: [], playheadFrame: 7 },
  ],
  activeSequenceId: 's3',
});

describe('sequence normalising', () => {
  it('makes stored ids unique and names the blank ones by position', () => {
    const document = documentWith({ sequences: [{ id: 'a', name: 'x'.repeat(80) }, { id: 'a' }, 'junk', { name: ' ' }] });
    expect(document.sequences?.map((sequence) => [sequence.id, sequence.name])).toEqual([
      ['a', 'x'.repeat(60)],
      ['a_1', '序列 2'],
      ['seq_4', '序列 4'],
    ]);
    expect(document.activeSequenceId).toBe('a');
  });

  it('reduces the active entry to id, name and creation time', () => {
    const document = documentWith({ sequences: [{ id: 'a', name: 'A', createdAt: 't', clips: [], tracks: [], playheadFrame: 3 }] });
    expect(document.sequences).toEqual([{ id: 'a', name: 'A', createdAt: 't' }]);
  });

  it('reads a document without sequences as one "seq_main"', () => {
    const view = sequenceView(documentWith({}));
    expect(view).toEqual({ sequences: [{ id: 'seq_main', name: '序列 1' }], activeId: 'seq_main' });
  });
});

describe('sequence operations', () => {
  it.each([
    [['序列 1', '序列 3'], '序列 4'],
    [['序列 1', '序列 2'], '序列 3'],
    [['Other'], '序列 1'],
  ])('the next name after %j is %s', (names, expected) => {
    const document = documentWith({ sequences: names.map((name, index) => ({ id: `s${index}`, name })) });
    expect(nextSequenceName(document)).toBe(expected);
  });

  it('adds a counter to a taken new id', () => {
    const now = 1700000000000;
    const taken = documentWith({ sequences: [{ id: `seq_${now.toString(36)}`, name: 'x' }] });
    expect(newSequenceId(taken, now)).toBe(`seq_${now.toString(36)}_1`);
  });

  it('summarises the active sequence from the root and the others from their own clips', () => {
    expect(sequenceSummaries(threeSequences)).toEqual([
      { id: 's1', name: '序列 1', active: false, clipCount: 0, durationFrames: 0 },
      { id: 's2', name: '序列 2', active: false, clipCount: 1, durationFrames: 10 },
      { id: 's3', name: '序列 3', active: true, clipCount: 1, durationFrames: 30 },
    ]);
  });

  it('switches, storing the content and playhead of the sequence it leaves', () => {
    const locked = { ...threeSequences, tracks: threeSequences.tracks.map((track) => ({ ...track, locked: true, solo: true })) };
    const { document, playheadFrame } = switchSequence(locked, 's1', 12.6);
    expect(playheadFrame).toBe(0);
    expect(document.activeSequenceId).toBe('s1');
    expect(document.clips).toEqual([]);
    expect(document.tracks.every((track) => !track.locked && !track.solo && !track.muted)).toBe(true);
    const left = document.sequences?.find((sequence) => sequence.id === 's3');
    expect(left).toMatchObject({ playheadFrame: 13, clips: locked.clips, tracks: locked.tracks });
    expect(document.sequences?.find((sequence) => sequence.id === 's1')).toEqual({ id: 's1', name: '序列 1' });
    expect(normalizeProjectDocument(document, NOW)).toBe(normalizeProjectDocument(normalizeProjectDocument(document, NOW), NOW));
  });

  it('leaves the document alone for an unknown or active target', () => {
    expect(switchSequence(threeSequences, 'nope', 5)).toEqual({ document: threeSequences, playheadFrame: 5 });
    expect(switchSequence(threeSequences, 's3', 5).document).toBe(threeSequences);
  });

  it('deletes the active last sequence by switching to the one before it', () => {
    const result = deleteSequence(threeSequences, 's3', 9);
    expect(result.deleted).toBe(true);
    expect(result.playheadFrame).toBe(42);
    expect(result.document.activeSequenceId).toBe('s2');
    expect(result.document.sequences?.map((sequence) => sequence.id)).toEqual(['s1', 's2']);
    expect(result.document.clips.map((clip) => clip.id)).toEqual(['c2']);
  });

  it.each([
    ['the only sequence', documentWith({}), 'seq_main'],
    ['an unknown id', threeSequences, 'nope'],
  ])('refuses to delete %s', (_name, document, id) => {
    expect(deleteSequence(document, id, 3)).toEqual({ document, playheadFrame: 3, deleted: false });
  });

  it('duplicates the active sequence with the same clip ids, named after it, at frame 0', () => {
    const { document, playheadFrame } = createSequence(threeSequences, { duplicateOf: 's3', currentPlayheadFrame: 77, now: NOW });
    expect(playheadFrame).toBe(0);
    const created = document.sequences?.at(-1);
    expect(created).toEqual({ id: `seq_${NOW.getTime().toString(36)}`, name: '序列 3 複本', createdAt: NOW.toISOString() });
    expect(document.activeSequenceId).toBe(created?.id);
    expect(document.clips.map((clip) => clip.id)).toEqual(['root']);
    expect(document.clips[0]).not.toBe(threeSequences.clips[0]);
    expect(document.sequences?.find((sequence) => sequence.id === 's3')?.playheadFrame).toBe(77);
  });

  it('copies the root tracks, locks included, when the duplicated sequence has no tracks of its own', () => {
    const source = documentWith({
      tracks: [{ id: 'v1', locked: true }],
      sequences: [
        { id: 's1', name: '序列 1' },
        { id: 's2', name: '序列 2', tracks: [], clips: [] },
      ],
    });
    const { document } = createSequence(source, { duplicateOf: 's2', now: NOW });
    expect(document.tracks.find((track) => track.id === 'v1')?.locked).toBe(true);
  });

  it('creates an empty sequence with the next name on a document without sequences', () => {
    const { document } = createSequence(documentWith({ clips: [{ id: 'c', assetId: 'a' }] }), { name: '  ', now: NOW });
    expect(document.sequences?.map((sequence) => sequence.name)).toEqual(['序列 1', '序列 2']);
    expect(document.sequences?.[0].clips?.map((clip) => clip.id)).toEqual(['c']);
    expect(document.clips).toEqual([]);
  });

  it('renames with trimmed text cut to 60 characters and ignores blank names', () => {
    const renamed = renameSequence(threeSequences, 's2', `  ${'名'.repeat(70)} `);
    expect(renamed.sequences?.[1].name).toBe('名'.repeat(60));
    expect(renameSequence(threeSequences, 's2', '   ')).toBe(threeSequences);
  });
});
