// The program monitor as the workspace shows it, linked to the export panel's still-frame requests:
// the monitor takes the latest request from the frame channel and posts its report back there.
import { SessionPreviewMonitor, type SessionPreviewMonitorProps } from './SessionPreviewMonitor.tsx';
import { reportFrameExport, useFrameExportRequest } from '../../../project/ui/export/frameExportChannel.ts';

export function ProgramMonitorWithFrameExport(props: Omit<SessionPreviewMonitorProps, 'frameExportRequest' | 'onFrameExported'>) {
  const request = useFrameExportRequest();
  return <SessionPreviewMonitor {...props} frameExportRequest={request} onFrameExported={reportFrameExport} />;
}
