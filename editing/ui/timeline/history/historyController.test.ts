import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { createNewProject, type ProjectDocument } from '../../../../project/ui/model/document.ts';
import { createTimelineHistoryController, type TimelineEditorRefs } from './historyController.ts';
import { EMPTY_TIMELINE_HISTORY } from './timelineHistory.ts';

function clip(id: string, start: number, extra: Partial<Clip> = {}): Clip {
  return { id, assetId: 'asset_1', trackId: 'v1', timelineStartFrame: start, sourceInFrame: 0, sourceOutFrame: 10, label: id, source: 'user', ...extra };
}

/** A controller over a small document, with a clock the test moves by hand. */
function setup(clips: readonly Clip[] = [clip('a', 0), clip('b', 20)]) {
  const document: ProjectDocument = { ...createNewProject(new Date(0)), name: '旅行', projectFilePath: '/trip.kvcut', clips };
  const refs: TimelineEditorRefs = { document, selectedClipId: '', selectedClipIds: [], history: EMPTY_TIMELINE_HISTORY, mergeMarker: null };
  let clock = 1_000_000;
  let restores = 0;
  const history = createTimelineHistoryController({ refs, now: () => clock, afterRestore: () => void (restores += 1) });
  /** A timeline edit as the commit path makes it: snapshot first, then the new clips. */
  const edit = (next: readonly Clip[], key?: string) => {
    history.commitTimelineSnapshot(history.makeTimelineSnapshot(), key);
    refs.document = { ...refs.document, clips: next };
  };
  return { refs, history, edit, tick: (ms: number) => void (clock += ms), restores: () => restores };
}

describe('undo and redo', () => {
  it('undo then redo gives back the very same lists and leaves name, path and fps alone', () => {
    const { refs, history, edit } = setup();
    edit([clip('a', 5), clip('b', 20)]);
    const edited = refs.document;
    refs.selectedClipId = 'a';
    refs.selectedClipIds = ['a'];
    expect(history.applyTimelineUndo()).toBe(true);
    expect(refs.document.clips[0].timelineStartFrame).toBe(0);
    expect(history.applyTimelineRedo()).toBe(true);
    const redone = refs.document;
    for (const key of Object.keys(edited).filter((name) => name !== 'updatedAt')) {
      expect(redone[key], key).toBe(edited[key]);
    }
    expect(redone.name).toBe('旅行');
    expect(redone.projectFilePath).toBe('/trip.kvcut');
    expect(refs.selectedClipId).toBe('a');
    expect(refs.history.past).toHaveLength(1);
    expect(refs.history.future).toHaveLength(0);
  });

  it('reports false and changes nothing on empty lists', () => {
    const { refs, history } = setup();
    const before = refs.document;
    expect(history.applyTimelineUndo()).toBe(false);
    expect(history.applyTimelineRedo()).toBe(false);
    expect(refs.document).toBe(before);
  });

  it('merges a new edit into the redone entry when the lengths match again within 800 ms', () => {
    const { refs, history, edit, tick } = setup();
    edit([clip('a', 1), clip('b', 20)], 'update-clip:a');
    history.applyTimelineUndo();
    history.applyTimelineRedo();
    tick(300);
    edit([clip('a', 2), clip('b', 20)], 'update-clip:a');
    expect(refs.history.past).toHaveLength(1);
    history.applyTimelineUndo();
    expect(refs.document.clips[0].timelineStartFrame).toBe(0);
  });

  it('restores the recorded selection, falling back to the first clip with its link partners', () => {
    const linked = [clip('v', 0, { linkGroupId: 'g' }), clip('s', 0, { trackId: 'a1', linkGroupId: 'g' })];
    const { refs, history, edit, restores } = setup(linked);
    refs.selectedClipId = 'gone';
    refs.selectedClipIds = ['gone'];
    edit([]);
    history.applyTimelineUndo();
    expect([refs.selectedClipId, refs.selectedClipIds]).toEqual(['v', ['v', 's']]);
    expect(restores()).toBe(1);
  });

  it('empties both lists when the project is replaced', () => {
    const { refs, history, edit } = setup();
    edit([]);
    edit([clip('x', 0)]);
    history.applyTimelineUndo();
    history.clearTimelineHistory();
    expect(refs.history).toEqual({ past: [], future: [] });
  });
});

describe('gesture transactions', () => {
  it('fold every change of a committed gesture into one undo step', () => {
    const { refs, history, edit } = setup();
    edit([clip('a', 1)]);
    const transaction = history.beginTimelineTransaction();
    edit([clip('a', 2)]);
    edit([clip('a', 3)]);
    history.endTimelineTransaction(transaction, 'commit');
    expect(refs.history.past).toHaveLength(2);
    history.applyTimelineUndo();
    expect(refs.document.clips[0].timelineStartFrame).toBe(1);
  });

  it('leave the history as it was after a cancel, or when the clips end where they began', () => {
    const { refs, history, edit } = setup();
    edit([clip('a', 1)]);
    const start = refs.history;
    const cancelled = history.beginTimelineTransaction();
    edit([clip('a', 2)]);
    history.endTimelineTransaction(cancelled, 'cancel');
    expect(refs.history).toBe(start);

    const untouched = history.beginTimelineTransaction();
    history.endTimelineTransaction(untouched, 'commit');
    expect(refs.history).toBe(start);
  });

  it('keep the entries other edit paths pushed while the gesture was open', () => {
    const { refs, history, edit } = setup();
    const transaction = history.beginTimelineTransaction();
    edit([clip('a', 2)]);
    // An agent command records its own step while the menu is open.
    history.pushTimelineSnapshot(history.makeTimelineSnapshot(), { trim: false });
    refs.document = { ...refs.document, markers: [{ id: 'marker_1', frame: 4 }] };
    edit([clip('a', 3)]);
    history.endTimelineTransaction(transaction, 'commit');
    expect(refs.history.past).toHaveLength(2);
    history.applyTimelineUndo();
    expect(refs.document.markers).toEqual([]);
    history.applyTimelineUndo();
    expect(refs.document.clips).toHaveLength(2);

    const { refs: other, history: otherHistory, edit: otherEdit } = setup();
    const cancelled = otherHistory.beginTimelineTransaction();
    otherEdit([clip('a', 2)]);
    otherHistory.pushTimelineSnapshot(otherHistory.makeTimelineSnapshot(), { trim: true });
    otherHistory.endTimelineTransaction(cancelled, 'cancel');
    expect(other.history.past).toHaveLength(1);
    expect(other.history.past[0].clips).toHaveLength(1);
  });

  it('end only once: a second end does not roll back later edits', () => {
    const { refs, history, edit } = setup();
    const transaction = history.beginTimelineTransaction();
    edit([clip('a', 2)]);
    history.endTimelineTransaction(transaction, 'commit');
    edit([clip('a', 3)]);
    history.endTimelineTransaction(transaction, 'cancel');
    expect(refs.history.past).toHaveLength(2);
  });

  it("count a keyed commit that merged inside the gesture as the gesture's own", () => {
    const { refs, history, edit, tick } = setup();
    edit([clip('a', 1)]);
    const start = refs.history;
    const transaction = history.beginTimelineTransaction();
    edit([clip('a', 2)], 'k');
    tick(100);
    edit([clip('a', 3)], 'k');
    history.endTimelineTransaction(transaction, 'cancel');
    expect(refs.history).toBe(start);
  });

  it('break merging across the gesture start', () => {
    const { refs, history, edit, tick } = setup();
    edit([clip('a', 1)], 'k');
    const transaction = history.beginTimelineTransaction();
    tick(100);
    edit([clip('a', 2)], 'k');
    history.endTimelineTransaction(transaction, 'commit');
    expect(refs.history.past).toHaveLength(2);
  });
});
