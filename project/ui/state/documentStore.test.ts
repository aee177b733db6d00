import { describe, expect, it } from 'vitest';
import { createNewProject, type ProjectDocument } from '../model/document.ts';
import { createEditorSession, prepareEditorDocument } from '../../../editing/ui/editor/editorSession.ts';
import { fixtureVideo, videoClip } from '../../../editing/ui/timeline/commands/commandFixture.ts';
import { createDocumentStore, type DocumentAction, type DocumentState } from './documentStore.ts';

const base = (): ProjectDocument => ({ ...createNewProject(new Date(0)), assets: [fixtureVideo], clips: [videoClip('clip_a', 0, 30)] });

describe('document store', () => {
  const renamed = (document: ProjectDocument) => ({ ...document, name: 'B' });
  it.each<[string, (document: ProjectDocument) => DocumentAction, Partial<DocumentState>, number]>([
    ['an edit makes the document dirty and counts', (document) => ({ type: 'edit', update: renamed(document) }), { dirty: true, changeCount: 2, replacements: 0 }, 1],
    ['an update function edits the latest document', () => ({ type: 'edit', update: renamed }), { dirty: true, changeCount: 2 }, 1],
    [
      'a replacement is clean, counted and without undo steps',
      (document) => ({ type: 'replace', document: renamed(document) }),
      { dirty: false, replacements: 1, mergeMarker: null },
      0,
    ],
    [
      'a saved document taken over is clean',
      (document) => ({ type: 'take-over-saved', document: renamed(document) }),
      { dirty: false, changeCount: 2, replacements: 0 },
      1,
    ],
  ])('%s', (_name, action, want, undoSteps) => {
    const store = createDocumentStore(base(), { prepare: prepareEditorDocument });
    // One edit first, so the history and dirty flag have something to clear.
    store.dispatch({ type: 'edit', update: { ...store.getState().document, name: 'A' } });
    store.dispatch({ type: 'history', history: { past: [{ clips: [] } as never], future: [] }, mergeMarker: null });
    store.dispatch(action(store.getState().document));
    expect(store.getState()).toMatchObject(want);
    expect(store.getState().document.name).toBe('B');
    expect(store.getState().history.past).toHaveLength(undoSteps);
  });

  it('tells no one of an edit that hands back the same document, and marks a save clean without touching the document', () => {
    const store = createDocumentStore(base());
    let told = 0;
    store.subscribe(() => (told += 1));
    store.dispatch({ type: 'edit', update: (latest) => latest });
    store.dispatch({ type: 'set-dirty', dirty: false });
    expect(told).toBe(0);
    store.dispatch({ type: 'edit', update: (latest) => ({ ...latest, name: 'C' }) });
    const edited = store.getState().document;
    store.dispatch({ type: 'set-dirty', dirty: false });
    expect(store.getState()).toMatchObject({ dirty: false, changeCount: 1 });
    expect(store.getState().document).toBe(edited);
    expect(told).toBe(2);
  });
});

describe('editor session over the document store', () => {
  it('commits into the store with an undo step, and undo restores from the store', () => {
    const store = createDocumentStore(base(), { prepare: prepareEditorDocument });
    const session = createEditorSession(store, { now: () => 1_700_000_000_000 });
    session.timeline.commitTimelineClips([videoClip('clip_a', 0, 30), videoClip('clip_b', 30, 30)], 'clip_b');
    expect(store.getState().document.clips.map((clip) => clip.id)).toEqual(['clip_a', 'clip_b']);
    expect(store.getState()).toMatchObject({ dirty: true });
    expect(store.getState().history.past).toHaveLength(1);
    expect(session.state.document).toBe(store.getState().document);

    session.timeline.handleUndo();
    expect(store.getState().document.clips.map((clip) => clip.id)).toEqual(['clip_a']);
    expect(store.getState().history.future).toHaveLength(1);
  });

  it('follows edits made elsewhere, and starts afresh when the store holds another project', () => {
    const store = createDocumentStore(base());
    const session = createEditorSession(store, { now: () => 1_700_000_000_000 });
    session.timeline.commitTimelineClips([videoClip('clip_a', 0, 30), videoClip('clip_b', 30, 30)], 'clip_b');
    session.timeline.context.setPlayhead(40);
    const revision = session.revision();

    store.dispatch({ type: 'edit', update: (latest) => ({ ...latest, name: 'elsewhere' }) });
    expect(session.state.document.name).toBe('elsewhere');
    expect(session.revision()).toBeGreaterThan(revision);
    expect(session.state).toMatchObject({ selectedClipId: 'clip_b', playheadFrame: 40 });

    store.dispatch({ type: 'edit', update: { ...base(), id: 'project_other' } });
    expect(session.state).toMatchObject({ selectedClipId: '', selectedClipIds: [], playheadFrame: 0 });
    expect(store.getState().history.past).toHaveLength(0);
  });
});
