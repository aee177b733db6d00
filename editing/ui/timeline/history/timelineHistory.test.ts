import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { createNewProject, type ProjectDocument } from '../../../../project/ui/model/document.ts';
import {
  commitWithMerge,
  documentWithSnapshot,
  EMPTY_TIMELINE_HISTORY,
  pushSnapshot,
  selectionOfSnapshot,
  snapshotOfDocument,
  transactionHistory,
  transactionHistoryKeepingOthers,
  type HistoryMergeMarker,
  type TimelineHistory,
  type TimelineSnapshot,
} from './timelineHistory.ts';

function clip(id: string, start = 0): Clip {
  return { id, assetId: 'asset_1', trackId: 'v1', timelineStartFrame: start, sourceInFrame: 0, sourceOutFrame: 10, label: id, source: 'user' };
}

function snapshot(name: string): TimelineSnapshot {
  return { clips: [clip(name)], markers: [], tracks: [], selectedClipId: '', selectedClipIds: [] };
}

/** Runs commits as (key, time) pairs and answers the history and marker after the last. */
function commits(steps: readonly (readonly [string | undefined, number])[], start: TimelineHistory = EMPTY_TIMELINE_HISTORY) {
  let history = start;
  let marker: HistoryMergeMarker | null = null;
  steps.forEach(([key, now], index) => {
    const outcome = commitWithMerge(history, snapshot(`s${index}`), { coalesceKey: key, last: marker, now });
    history = outcome.history;
    marker = outcome.marker;
  });
  return { history, marker };
}

describe('commit with merge', () => {
  it.each([
    [
      'three edits of one clip 500 ms apart make one entry',
      [
        ['update-clip:a', 0],
        ['update-clip:a', 500],
        ['update-clip:a', 1000],
      ],
      1,
    ],
    [
      'a burst stays merged while each edit follows within 800 ms',
      [
        ['k', 0],
        ['k', 800],
        ['k', 1600],
        ['k', 2400],
      ],
      1,
    ],
    [
      'two edits 900 ms apart make two entries',
      [
        ['k', 0],
        ['k', 900],
      ],
      2,
    ],
    [
      'different keys never merge',
      [
        ['update-clip:a', 0],
        ['update-clip:b', 100],
      ],
      2,
    ],
    [
      'a key-less commit between two keyed commits prevents their merge',
      [
        ['k', 0],
        [undefined, 100],
        ['k', 200],
      ],
      3,
    ],
    [
      'key-less commits never merge',
      [
        [undefined, 0],
        [undefined, 1],
      ],
      2,
    ],
    ['the first commit on an empty history pushes even with a key', [['k', 0]], 1],
  ] as const)('%s', (_name, steps, entries) => {
    expect(commits(steps).history.past).toHaveLength(entries);
  });

  it('keeps the first snapshot of a merged burst, so one undo returns to the state before it', () => {
    const { history, marker } = commits([
      ['k', 0],
      ['k', 500],
      ['k', 1000],
    ]);
    expect(history.past[0].clips[0].id).toBe('s0');
    expect(marker).toEqual({ key: 'k', at: 1000, pastLength: 1 });
  });

  it('does not merge when another path pushed an entry in between', () => {
    const first = commits([['k', 0]]);
    const pushed = pushSnapshot(first.history, snapshot('agent'), false);
    const outcome = commitWithMerge(pushed, snapshot('late'), { coalesceKey: 'k', last: first.marker, now: 100 });
    expect(outcome.merged).toBe(false);
    expect(outcome.history.past.map((entry) => entry.clips[0].id)).toEqual(['s0', 'agent', 'late']);
  });

  it('empties the future on every commit, merged or not', () => {
    const withFuture: TimelineHistory = { past: [snapshot('p')], future: [snapshot('f')] };
    const marker: HistoryMergeMarker = { key: 'k', at: 0, pastLength: 1 };
    const merged = commitWithMerge(withFuture, snapshot('x'), { coalesceKey: 'k', last: marker, now: 10 });
    expect(merged.merged).toBe(true);
    expect(merged.history.future).toEqual([]);
    expect(commitWithMerge(withFuture, snapshot('x'), { last: null, now: 10 }).history.future).toEqual([]);
  });

  it('keeps the newest 200 entries: 201 pushes drop the first, 250 drop the oldest 50', () => {
    const many = (count: number) => commits(Array.from({ length: count }, (_, i) => [undefined, i] as const)).history.past;
    const after201 = many(201);
    expect(after201).toHaveLength(200);
    expect(after201[0].clips[0].id).toBe('s1');
    const after250 = many(250);
    expect(after250).toHaveLength(200);
    expect(after250[0].clips[0].id).toBe('s50');
    expect(after250.at(-1)?.clips[0].id).toBe('s249');
  });

  it('at the 200 bound a burst still merges by key and time, and a new key still separates', () => {
    const full = commits(Array.from({ length: 200 }, (_, i) => [undefined, i] as const)).history;
    const { history } = commits(
      [
        ['k', 1000],
        ['k', 1500],
        ['j', 1600],
      ],
      full,
    );
    expect(history.past).toHaveLength(200);
    expect(history.past.slice(-2).map((entry) => entry.clips[0].id)).toEqual(['s0', 's2']);
  });
});

describe('plain pushes', () => {
  it('trim only when asked, so agent pushes can leave more than 200 entries', () => {
    const full: TimelineHistory = { past: Array.from({ length: 200 }, (_, i) => snapshot(`p${i}`)), future: [snapshot('f')] };
    expect(pushSnapshot(full, snapshot('n'), false).past).toHaveLength(201);
    const trimmed = pushSnapshot(full, snapshot('n'), true);
    expect(trimmed.past).toHaveLength(200);
    expect(trimmed.future).toEqual([]);
  });
});

describe('snapshots', () => {
  const clips = [clip('a'), clip('b', 20)];
  const document: ProjectDocument = { ...createNewProject(new Date(0)), clips, markers: [{ id: 'm' }], colorStandard: undefined, multicam: { trackIds: ['v1'] } };

  it('share the document lists and keep only selected ids present in the chosen clips', () => {
    const taken = snapshotOfDocument(document, { selectedClipId: 'b', selectedClipIds: ['b', 'gone'] });
    expect(taken.clips).toBe(clips);
    expect(taken.tracks).toBe(document.tracks);
    expect(taken.multicam).toBe(document.multicam);
    expect(taken.selectedClipIds).toEqual(['b']);
    expect('colorStandard' in taken).toBe(true);
    const before = snapshotOfDocument(document, { selectedClipId: 'b', selectedClipIds: ['a', 'b'] }, { clips: [clips[0]] });
    expect(before.selectedClipIds).toEqual(['a']);
  });

  it('restore only the timeline fields, never name, paths, settings or fps', () => {
    const other: ProjectDocument = {
      ...document,
      name: '另一個',
      fps: 25,
      projectFilePath: '/p.kvcut',
      clips: [],
      sequences: [{ id: 'seq_x', name: 'x' }],
      activeSequenceId: 'seq_x',
      colorStandard: { transfer: 'pq' },
    };
    const taken = snapshotOfDocument(document, { selectedClipId: '', selectedClipIds: [] });
    const restored = documentWithSnapshot(other, taken, Date.UTC(2026, 0, 2));
    expect(restored.clips).toBe(clips);
    expect(restored.markers).toBe(document.markers);
    expect(restored.name).toBe('另一個');
    expect(restored.fps).toBe(25);
    expect(restored.projectFilePath).toBe('/p.kvcut');
    expect(restored.softwareSettings).toBe(other.softwareSettings);
    expect('sequences' in restored).toBe(false);
    expect('activeSequenceId' in restored).toBe(false);
    // The snapshot recorded "no colour standard", which is written back as such.
    expect(restored.colorStandard).toBeUndefined();
    expect(restored.updatedAt).toBe('2026-01-02T00:00:00.000Z');
  });

  it('leave colour standard, assets and style guide alone when an older snapshot lacks them', () => {
    const bare: TimelineSnapshot = { clips, markers: [], tracks: document.tracks, selectedClipId: '', selectedClipIds: [] };
    const current: ProjectDocument = { ...document, colorStandard: { transfer: 'hlg' } };
    const restored = documentWithSnapshot(current, bare, 0);
    expect(restored.colorStandard).toBe(current.colorStandard);
    expect(restored.assets).toBe(current.assets);
    expect(restored.styleGuide).toBe(current.styleGuide);
  });

  it.each([
    ['the recorded selection when its clips exist', 'b', ['a', 'b'], { selectedClipId: 'b', selectedClipIds: ['a', 'b'] }],
    ['the first candidate when the primary clip is gone', 'gone', ['b'], { selectedClipId: 'b', selectedClipIds: ['b'] }],
    ['the first clip with its partners when nothing selected exists', 'gone', ['gone'], { selectedClipId: 'a', selectedClipIds: ['a', 'a-sound'] }],
    ['the primary clip with its partners without selected ids', 'b', [], { selectedClipId: 'b', selectedClipIds: ['b'] }],
  ] as const)('select %s', (_name, selectedClipId, selectedClipIds, want) => {
    const taken: TimelineSnapshot = { clips, markers: [], tracks: [], selectedClipId, selectedClipIds };
    const partners = (id: string) => (id === 'a' ? ['a', 'a-sound'] : [id]);
    expect(selectionOfSnapshot(taken, partners)).toEqual(want);
  });

  it('select nothing for an empty clip list', () => {
    const empty: TimelineSnapshot = { clips: [], markers: [], tracks: [], selectedClipId: 'x', selectedClipIds: ['x'] };
    expect(selectionOfSnapshot(empty, () => [])).toEqual({ selectedClipId: '', selectedClipIds: [] });
  });
});

describe('transaction history', () => {
  const start: TimelineHistory = { past: [snapshot('old')], future: [snapshot('redo')] };
  const transaction = { history: start, before: snapshot('before'), clipsAtStart: [] };

  it('keeps the start history after a cancel or without a clip change, else adds one step', () => {
    expect(transactionHistory(transaction, true, 'cancel')).toBe(start);
    expect(transactionHistory(transaction, false, 'commit')).toBe(start);
    const committed = transactionHistory(transaction, true, 'commit');
    expect(committed.past.map((entry) => entry.clips[0].id)).toEqual(['old', 'before']);
    expect(committed.future).toEqual([]);
  });

  it('keeps what other paths pushed and folds the gesture into its first own entry', () => {
    const own1 = snapshot('own1');
    const agent = snapshot('agent');
    const own2 = snapshot('own2');
    const current: TimelineHistory = { past: [start.past[0], own1, agent, own2], future: [] };
    const owned = new Set([own1, own2]);
    const ids = (history: TimelineHistory) => history.past.map((entry) => entry.clips[0].id);
    expect(ids(transactionHistoryKeepingOthers(current, owned, true, 'commit'))).toEqual(['old', 'own1', 'agent']);
    expect(ids(transactionHistoryKeepingOthers(current, owned, true, 'cancel'))).toEqual(['old', 'agent']);
    expect(ids(transactionHistoryKeepingOthers(current, owned, false, 'commit'))).toEqual(['old', 'agent']);
  });
});
