// The transport's time slot over the editor session: shows the playhead in the page's time display
// mode and moves it to a typed or pasted time.
import { sequenceEndFrame } from '../../../../project/ui/model/clipTiming.ts';
import type { EditorSession } from '../../editor/editorSession.ts';
import { TransportTimeSlot } from '../../../../preview/ui/monitor/TransportTimeSlot.tsx';
import { formatTimelineTime, useTimeDisplayMode } from '../../../../project/ui/state/useTimeDisplay.ts';

export function SessionTransportTimeSlot({ session }: { readonly session: EditorSession; readonly revision: number }) {
  const mode = useTimeDisplayMode();
  const { document, playheadFrame } = session.state;
  const fps = typeof document.fps === 'number' && document.fps > 0 ? document.fps : 30;
  return (
    <TransportTimeSlot
      displayText={formatTimelineTime(playheadFrame, fps, mode, 2, true)}
      fps={fps}
      frame={playheadFrame}
      durationFrames={sequenceEndFrame(document.clips)}
      mode={mode}
      onSeek={session.transport.handleTimelinePlayheadChange}
    />
  );
}
