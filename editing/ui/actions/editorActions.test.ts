import { describe, expect, it, vi } from 'vitest';
import { createNewProject } from '../../../project/ui/model/document.ts';
import type { Marker } from '../../../project/ui/model/markers.ts';
import { newTrack } from '../../../project/ui/model/tracks.ts';
import { createEditorSession, type EditorSession } from '../editor/editorSession.ts';
import { fixtureVideo, videoClip } from '../timeline/commands/commandFixture.ts';
import { createEditorActionRegistry } from '../../../app/ui/root/editorActionList.ts';
import type { EditorUiServices } from './index.ts';

function makeSession(): EditorSession {
  const tracks = ['v2', 'v1', 'a1'].map((id) => newTrack(id));
  const clips = [videoClip('a', 0, 30), videoClip('b', 30, 30), videoClip('c', 90, 30, { trackId: 'v2' })];
  let clock = 1_700_000_000_000;
  return createEditorSession({ ...createNewProject(new Date(0)), tracks, assets: [fixtureVideo], clips }, { now: () => (clock += 1) });
}

const ids = (s: EditorSession) => s.state.document.clips.map((clip) => clip.id);

describe('native menu events', () => {
  const ui: Required<Pick<EditorUiServices, 'openPalette' | 'openSettings' | 'openAiWorkbench' | 'showStyleLibrary' | 'openTextMotionLibrary'>> = {
    openPalette: vi.fn(),
    openSettings: vi.fn(),
    openAiWorkbench: vi.fn(),
    showStyleLibrary: vi.fn(),
    openTextMotionLibrary: vi.fn(),
  };
  const cases: [string, (s: EditorSession) => void, (s: EditorSession) => unknown, unknown][] = [
    ['edit-undo-requested', (s) => s.timeline.handleDeleteSelectedClip(), (s) => ids(s), ['a', 'b', 'c']],
    ['edit-redo-requested', (s) => (s.timeline.handleDeleteSelectedClip(), s.timeline.handleUndo()), (s) => ids(s), ['b', 'c']],
    ['edit-duplicate-requested', (s) => s.selection.handleSelectClip('c'), (s) => s.state.document.clips.length, 4],
    ['edit-select-all-requested', () => {}, (s) => s.state.selectedClipIds, ['a', 'b', 'c']],
    ['edit-clear-selection-requested', () => {}, (s) => s.state.selectedClipIds, []],
    ['edit-link-requested', (s) => s.selection.handleSelectClips(['a', 'c']), (s) => typeof s.state.document.clips[2].linkGroupId, 'string'],
    ['edit-unlink-requested', () => {}, (s) => s.state.document.clips[0].linkGroupId, null],
    ['view-fit-all-requested', () => {}, (s) => s.view.zoomRequest, { id: 1, type: 'fit', startFrame: 0, endFrame: 120 }],
    ['view-fit-selection-requested', () => {}, (s) => s.view.zoomRequest, { id: 1, type: 'fit', startFrame: 0, endFrame: 30 }],
    ['view-toggle-snap-requested', () => {}, (s) => s.view.snapEnabled, false],
    ['view-toggle-follow-requested', () => {}, (s) => s.view.followPlayhead, false],
    ['view-toggle-center-point-requested', () => {}, (s) => s.view.previewGuides.centerPoint, false],
    ['view-toggle-crosshair-requested', () => {}, (s) => s.view.previewGuides.crosshair, false],
    ['view-toggle-third-grid-requested', () => {}, (s) => s.view.previewGuides.thirdGrid, false],
    ['view-toggle-magnetic-snap-requested', () => {}, (s) => s.view.magneticSnap, false],
    ['timeline-blade-requested', (s) => (s.state.playheadFrame = 10), (s) => s.state.document.clips.length, 4],
    ['timeline-blade-all-requested', (s) => (s.state.playheadFrame = 100), (s) => s.state.document.clips.length, 4],
    ['timeline-range-to-selection-requested', () => {}, (s) => s.view.marks, { inFrame: 0, outFrame: 30 }],
    ['timeline-clear-range-requested', (s) => s.ranges.setTimelineRange(5, 9), (s) => s.view.marks, { inFrame: null, outFrame: null }],
    ['timeline-extract-range-requested', (s) => s.ranges.setTimelineRange(0, 30), (s) => ids(s), ['b', 'c']],
    ['timeline-lift-range-requested', (s) => s.ranges.setTimelineRange(0, 30), (s) => ids(s), ['b', 'c']],
    ['timeline-add-video-track-requested', () => {}, (s) => s.state.document.tracks.map((t) => t.id), ['v3', 'v2', 'v1', 'a1']],
    ['timeline-add-audio-track-requested', () => {}, (s) => s.state.document.tracks.map((t) => t.id), ['v2', 'v1', 'a1', 'a2']],
    ['text-add-marker-requested', (s) => (s.state.playheadFrame = 7), (s) => (s.state.document.markers as Marker[]).map((m) => m.frame), [7]],
    ['text-add-text-requested', (s) => (s.state.playheadFrame = 60), (s) => s.state.document.clips.find((c) => c.text === '文字')?.timelineStartFrame, 60],
    ['text-style-library-requested', () => {}, () => ui.showStyleLibrary, 'called'],
    ['text-motion-library-requested', () => {}, () => ui.openTextMotionLibrary, 'called'],
    ['window-ai-api-panel-requested', () => {}, () => ui.openAiWorkbench, 'called'],
    ['settings-open-requested', () => {}, () => ui.openSettings, 'called'],
    ['command-palette-requested', () => {}, () => ui.openPalette, 'called'],
  ];

  it.each(cases)('%s reaches its operation', (event, arrange, read, want) => {
    vi.clearAllMocks();
    const session = makeSession();
    session.selection.handleSelectClip('a');
    arrange(session);
    const registry = createEditorActionRegistry();
    const match = registry.forMenuEvent(event, null)!;
    expect(match).toBeDefined();
    expect(registry.dispatch(match.action.id, { editor: session, timeline: session.timeline, ui }, match.args).status).toBe('done');
    const value = read(session);
    if (want === 'called') expect(value).toHaveBeenCalledTimes(1);
    else expect(value).toEqual(want);
  });

  it('ignore an event no action answers', () => {
    expect(createEditorActionRegistry().forMenuEvent('view-toggle-nothing-requested', null)).toBeUndefined();
  });
});

describe('the track header action', () => {
  // From a v1 row 120 px high: a drag stores a height, the handle's double-click (an empty height) clears it.
  it.each([
    ['a dragged height', { height: 64 }, 64],
    ['an empty height', { height: undefined }, undefined],
    ['a null height', { height: null }, undefined],
    ['a height that is no number', { height: 'tall' }, 120],
    ['a flag beside it', { muted: true }, 120],
  ])('%s', (_name, patch, want) => {
    const session = makeSession();
    session.timeline.handleTrackStateChange('v1', { height: 120 });
    const result = createEditorActionRegistry().dispatch('track_state', { editor: session, timeline: session.timeline }, { trackId: 'v1', patch });
    expect(result.status).toBe('done');
    expect(session.state.document.tracks.find((track) => track.id === 'v1')?.height).toBe(want);
  });
});
