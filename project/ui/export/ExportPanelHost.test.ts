import { describe, expect, it, vi } from 'vitest';
import { createEditorSession } from '../../../editing/ui/editor/editorSession';
import { fixtureVideo, videoClip } from '../../../editing/ui/timeline/commands/commandFixture';
import { createNewProject } from '../model/document';
import { createSessionExportStore, storeRenderJob } from './ExportPanelHost';
import { exportFrame } from './exportOperations';
import { lastFrameExportReport } from './frameExportChannel';
import type { RenderStill } from './model/frameExport';

describe('storing render jobs from the export panel', () => {
  it('merges jobs by id into the document without an undo entry, and an undo keeps them', () => {
    const document = { ...createNewProject(new Date(0)), assets: [fixtureVideo], clips: [videoClip('clip_a', 0, 30)] };
    const session = createEditorSession(document, { now: () => 1_700_000_000_000, later: () => undefined });
    session.timeline.commitTimelineClips([videoClip('clip_a', 0, 30), videoClip('clip_b', 30, 30)], 'clip_b');
    expect(session.state.history.past).toHaveLength(1);

    storeRenderJob(session, { id: 'render_job_1', status: 'queued', createdAt: '2026-01-01T00:00:01Z' });
    storeRenderJob(session, { id: 'render_job_1', status: 'running', progress: 30 });
    expect(session.state.document.renderJobs).toEqual([{ id: 'render_job_1', status: 'running', progress: 30, createdAt: '2026-01-01T00:00:01Z' }]);
    expect(session.state.history.past).toHaveLength(1);

    session.timeline.handleUndo();
    expect(session.state.document.clips.map((clip) => clip.id)).toEqual(['clip_a']);
    expect(session.state.document.renderJobs).toHaveLength(1);
  });
});

describe('the still-frame export of the session', () => {
  // No preview monitor is mounted here, as when the 預覽 panel is hidden: the export renders the frame
  // at the session's playhead itself and releases the button with its report.
  it('renders the frame at the playhead and reports it without a monitor', async () => {
    const document = { ...createNewProject(new Date(0)), assets: [fixtureVideo], clips: [videoClip('clip_a', 0, 60)] };
    const session = createEditorSession(document, { now: () => 1_700_000_000_000, later: () => undefined });
    session.state.playheadFrame = 12;
    const asked: { frame: number; outputPath: string }[] = [];
    const still: RenderStill = async (_project, fields) => {
      asked.push({ frame: fields.frame, outputPath: fields.outputPath });
      return fields.outputPath;
    };
    const store = createSessionExportStore(session, still);
    store.update({ chosenDirectory: '/out', stillFormat: 'png' });
    exportFrame(store);
    const id = store.getState().frameRequestId;
    expect(id).toBeDefined();
    await vi.waitFor(() => expect(lastFrameExportReport()?.requestId).toBe(id));
    expect(asked).toEqual([{ frame: 12, outputPath: '/out/frame_000012.png' }]);
    expect(lastFrameExportReport()).toMatchObject({ path: '/out/frame_000012.png' });
    expect(lastFrameExportReport()?.error).toBeUndefined();
  });
});
