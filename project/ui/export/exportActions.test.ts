import { describe, expect, it, vi } from 'vitest';
import { createActionRegistry } from '../../../editing/ui/actions/registry.ts';
import { normalizeProjectDocument, upsertRenderJob, type ProjectDocument } from '../model/document.ts';
import { exportActions } from './exportActions.ts';
import type { ExportRenderClient } from './model/requests.ts';
import { createExportPanelStore } from './state/exportPanelStore.ts';

// The export actions over a store with no panel drawn: what they send comes from the store's choices.
function setUp() {
  let project: ProjectDocument = normalizeProjectDocument({
    id: 'project_1',
    name: 'Trip',
    fps: 30,
    styleGuide: { aspectRatio: '16:9' },
    tracks: [{ id: 'v1', type: 'video' }],
    assets: [{ id: 'asset_v', type: 'video', name: 'v', path: '/m/v.mp4', durationFrames: 900, fps: 30 }],
    clips: [{ id: 'clip_a', assetId: 'asset_v', trackId: 'v1', timelineStartFrame: 10, sourceInFrame: 0, sourceOutFrame: 30 }],
  });
  const sent: unknown[][] = [];
  const answer = async (...args: unknown[]) => {
    sent.push(args);
    return { id: `render_job_${sent.length}`, status: 'queued' };
  };
  const client: ExportRenderClient = {
    renderStatus: async () => ({ ready: true }),
    renderFull: answer,
    renderRange: answer,
    getRenderJob: async (id) => ({ id }),
    cancelRenderJob: async (id) => ({ id }),
    retryRenderJob: answer,
  };
  const store = createExportPanelStore({
    project: () => project,
    selection: () => ({ selectedClipId: 'clip_a', selectedClipIds: ['clip_a'] }),
    marks: () => ({ inFrame: 30, outFrame: 90 }),
    storeJob: (job) => (project = upsertRenderJob(project, job)),
    requestFrameExport: () => undefined,
    lastFrameExport: () => undefined,
    client,
    commands: { isDesktop: () => true, chooseExportDirectory: async () => null, revealInFinder: async () => undefined },
    storage: { getItem: () => null, setItem: () => undefined, removeItem: () => undefined },
    now: () => 1,
  });
  const registry = createActionRegistry(exportActions);
  return { store, sent, registry, project: () => project };
}

describe('export actions', () => {
  it('are disabled while no export panel is shown, and start reads the scope, purpose, name and folder from the store', async () => {
    const { store, sent, registry, project } = setUp();
    store.update({ status: { ready: true, gpuAvailable: false, gpuEncoder: '', outputRoot: '/srv/out' }, checking: false });
    expect(registry.isEnabled('export_start', { exportPanel: store })).toBe(false);
    registry.dispatch('export_start', { exportPanel: store });
    expect(sent).toEqual([]);

    store.open();
    store.update({ target: 'timeline_range', purposeId: 'audio_wav', fileName: '旅行', chosenDirectory: '/home/me/exports', loudnorm: true });
    expect(registry.isEnabled('export_start', { exportPanel: store })).toBe(true);
    registry.dispatch('export_start', { exportPanel: store });
    await vi.waitFor(() => expect(project().renderJobs).toHaveLength(1));
    expect(sent).toHaveLength(1);
    const [, inFrame, outFrame, format, options] = sent[0];
    expect([inFrame, outFrame, format]).toEqual([30, 90, 'wav']);
    expect(options).toMatchObject({ fileName: '旅行', outputDirectory: '/home/me/exports', loudnorm: true });

    // A panel that goes away takes its choices with it: the next one starts from the defaults.
    store.close();
    expect(store.getState()).toMatchObject({ mounted: false, target: 'full_timeline', fileName: 'Trip_完整時間軸', chosenDirectory: '' });
    expect(registry.isEnabled('export_start', { exportPanel: store })).toBe(false);
  });
});
