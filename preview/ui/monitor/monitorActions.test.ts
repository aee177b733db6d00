import { describe, expect, it } from 'vitest';
import { createEditorActionRegistry } from '../../../app/ui/root/editorActionList.ts';
import { createEditorSession } from '../../../editing/ui/editor/editorSession.ts';
import { installTimelineMenuServices } from '../../../editing/ui/timeline/menus/menuServices.ts';
import { makeClip } from '../../../editing/ui/timeline/ops/fixtures.ts';
import type { Asset } from '../../../project/ui/model/assets.ts';
import { createNewProject } from '../../../project/ui/model/document.ts';
import { newTrack } from '../../../project/ui/model/tracks.ts';
import { guidesHidden, objectAdjustmentOn } from './guidesHidden.ts';
import { previewMaximizeStore } from './previewMaximize.ts';

const cam: Asset = { id: 'cam', type: 'video', name: 'cam.mp4', path: '/m/cam.mp4', fps: 30, durationFrames: 300 };

// An editor with one 90-frame clip on V1 and the registry the page uses.
function editor() {
  const clip = makeClip('c1', 'v1', 0, 0, 90, { assetId: 'cam' });
  const document = { ...createNewProject(new Date(0)), tracks: ['v1', 'a1'].map(newTrack), assets: [cam], clips: [clip] };
  const session = createEditorSession(document, { now: () => 1_700_000_000_000, later: () => undefined });
  const source = installTimelineMenuServices(session, { selectAsset: () => undefined }).source;
  const registry = createEditorActionRegistry();
  const run = (id: string, args?: Record<string, unknown>) => registry.dispatch(id, { editor: session, timeline: session.timeline }, args);
  return { session, source, run };
}

describe('monitor actions', () => {
  it('jump and step the program inside 0..duration, pausing first', () => {
    const { session, run } = editor();
    session.transport.handleTogglePlayback();
    run('monitor_jump_end');
    expect([session.state.playheadFrame, session.view.isPlaying, session.view.playbackRequest?.action]).toEqual([89, false, 'pause']);
    run('monitor_step', { frames: 15 });
    expect(session.state.playheadFrame).toBe(90);
    run('monitor_jump_start');
    run('monitor_step', { frames: -15 });
    expect(session.state.playheadFrame).toBe(0);
  });

  it('in the source mode step the source frame, mark In/Out bounded, and arm or cancel a placement', () => {
    const { session, source, run } = editor();
    source.handleOpenAssetInSource(cam);
    run('monitor_jump_end');
    expect(source.state.sourceFrame).toBe(299);
    run('source_mark_in');
    // In past Out is held one before Out (Out is the asset's end, 300).
    expect([source.state.sourceInFrame, source.state.sourceOutFrame]).toEqual([299, 300]);
    run('monitor_jump_start');
    run('monitor_step', { frames: 15 });
    run('source_mark_out');
    // Out before In is held one after In.
    expect([source.state.sourceInFrame, source.state.sourceOutFrame]).toEqual([299, 300]);
    source.handleSourceRangeChange({ inFrame: 0, outFrame: 300 });
    run('source_mark_out');
    expect([source.state.sourceInFrame, source.state.sourceOutFrame]).toEqual([0, 15]);
    run('source_place_toggle');
    expect(source.state.sourceInsertDrag).toEqual({ type: 'source-clip', assetId: 'cam', sourceInFrame: 0, sourceOutFrame: 15 });
    run('source_place_toggle');
    expect(source.state.sourceInsertDrag).toBeNull();
    expect(session.view.monitorMode).toBe('source');
  });

  it('I and O mark the source range while the source monitor is shown, and the timeline otherwise', () => {
    const { session, source, run } = editor();
    session.transport.handleTimelinePlayheadChange(20);
    source.handleOpenAssetInSource(cam);
    run('monitor_jump_start');
    run('monitor_step', { frames: 40 });
    const key = (chord: string) => {
      const match = createEditorActionRegistry().forChord('editor', chord)!;
      run(match.action.id, match.args);
    };
    key('i');
    run('monitor_step', { frames: 50 });
    key('o');
    expect([source.state.sourceInFrame, source.state.sourceOutFrame]).toEqual([40, 90]);
    expect([session.view.marks.inFrame, session.view.marks.outFrame]).toEqual([null, null]);

    session.view.monitorMode = 'timeline';
    key('i');
    session.transport.handleTimelinePlayheadChange(60);
    key('o');
    expect([session.view.marks.inFrame, session.view.marks.outFrame]).toEqual([20, 60]);
    expect([source.state.sourceInFrame, source.state.sourceOutFrame]).toEqual([40, 90]);
  });

  it('sets the preview quality of the project, refusing an unknown one', () => {
    const { session, run } = editor();
    run('preview_quality', { quality: 'low' });
    expect(session.state.document.softwareSettings.playback.previewQuality).toBe('low');
    run('preview_quality', { quality: 'ultra' });
    expect(session.state.document.softwareSettings.playback.previewQuality).toBe('low');
  });

  it('toggles the maximised preview and stores the choice', () => {
    const { run } = editor();
    const store = previewMaximizeStore();
    const before = store.maximized();
    run('preview_toggle_maximize');
    expect(store.maximized()).toBe(!before);
    run('preview_toggle_maximize');
    expect(store.maximized()).toBe(before);
  });

  it('toggles the guides and the object adjustment', () => {
    const { run } = editor();
    const [guides, objects] = [guidesHidden(), objectAdjustmentOn()];
    run('preview_toggle_guides');
    run('preview_toggle_object_adjustment');
    expect([guidesHidden(), objectAdjustmentOn()]).toEqual([!guides, !objects]);
    run('preview_toggle_guides');
    run('preview_toggle_object_adjustment');
    expect([guidesHidden(), objectAdjustmentOn()]).toEqual([guides, objects]);
  });
});
