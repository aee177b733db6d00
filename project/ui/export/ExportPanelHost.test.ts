import { describe, expect, it } from 'vitest';
import { createEditorSession } from '../../../editing/ui/editor/editorSession';
import { fixtureVideo, videoClip } from '../../../editing/ui/timeline/commands/commandFixture';
import { createNewProject } from '../model/document';
import { storeRenderJob } from './ExportPanelHost';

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
