// The monitor's side of the still-frame export: each new request renders the program frame at the
// playhead through the render service and reports the result once.
import { useEffect, useRef } from 'react';
import type { ProjectDocument } from '../model/document.ts';
import { exportProgramFrame, type FrameExportReport, type FrameExportRequest, type RenderStill } from './model/frameExport.ts';
import { renderServiceStill } from './renderServiceClient.ts';

// The last request carried out, page-wide: a monitor that mounts again (another workspace layout)
// does not export the same frame a second time.
let lastHandledId: number | undefined;

export function useProgramFrameExport(
  project: ProjectDocument,
  playheadFrame: number,
  request: FrameExportRequest | undefined,
  onReport: ((report: FrameExportReport) => void) | undefined,
  renderStill: RenderStill = renderServiceStill,
): void {
  const latest = useRef({ project, playheadFrame, onReport, renderStill });
  latest.current = { project, playheadFrame, onReport, renderStill };
  useEffect(() => {
    if (!request || lastHandledId === request.id) return;
    lastHandledId = request.id;
    const { project: current, playheadFrame: frame, renderStill: still } = latest.current;
    void exportProgramFrame(current, frame, request, still).then((report) => latest.current.onReport?.(report));
  }, [request]);
}
