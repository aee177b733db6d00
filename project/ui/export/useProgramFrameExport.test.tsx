// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { mount, settle } from '../../../app/ui/root/testing/mount';
import { normalizeProjectDocument } from '../model/document';
import type { FrameExportReport, FrameExportRequest, RenderStill } from './model/frameExport';
import { useProgramFrameExport } from './useProgramFrameExport';

const project = normalizeProjectDocument({
  id: 'project_1',
  fps: 30,
  styleGuide: { aspectRatio: '9:16' },
  tracks: [{ id: 'v1', type: 'video' }],
  assets: [{ id: 'asset_v', type: 'video', name: 'v', path: '/m/v.mp4', durationFrames: 300, fps: 30 }],
  clips: [{ id: 'clip_a', assetId: 'asset_v', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 300 }],
});

function Monitor(props: { request: FrameExportRequest | undefined; playhead: number; still: RenderStill; onReport: (report: FrameExportReport) => void }) {
  useProgramFrameExport(project, props.playhead, props.request, props.onReport, props.still);
  return null;
}

describe('the monitor side of the frame export', () => {
  it('renders each request once at the playhead of that moment, also across a remount', async () => {
    const paths: string[] = [];
    const reports: FrameExportReport[] = [];
    const still: RenderStill = async (_doc, fields) => {
      paths.push(fields.outputPath);
      return fields.outputPath;
    };
    const request = { id: 42, format: 'jpg' as const, directory: '/out' };
    const first = await mount(<Monitor request={request} playhead={75} still={still} onReport={(report) => reports.push(report)} />);
    await settle();
    await first.rerender(<Monitor request={request} playhead={80} still={still} onReport={(report) => reports.push(report)} />);
    await first.unmount();
    const again = await mount(<Monitor request={request} playhead={90} still={still} onReport={(report) => reports.push(report)} />);
    await settle();
    expect(paths).toEqual(['/out/frame_000075.jpg']);
    expect(reports).toEqual([{ requestId: 42, path: '/out/frame_000075.jpg', width: 1080, height: 1920, bytes: 0 }]);
    await again.rerender(<Monitor request={{ ...request, id: 43 }} playhead={90} still={still} onReport={(report) => reports.push(report)} />);
    await settle();
    expect(paths).toEqual(['/out/frame_000075.jpg', '/out/frame_000090.jpg']);
    await again.unmount();
  });
});
