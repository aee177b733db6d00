// Runs the page's background jobs of sequences: nested renders and person mattes, each restarted a
// while after every change of the document, reporting in the background bubble.
import { useEffect } from 'react';
import type { EditorSession } from '../editor/editorSession.ts';
import { cancelRenderJob, getPersonMatteJob, getRenderJob, probeMedia, renderFull, startPersonMatte } from '../../../pages/ui/render/renderRequests.ts';
import { showBackgroundStatus } from './backgroundToast.ts';
import { createNestedRenderLoop } from './nestedRenderLoop.ts';
import { createPersonMatteLoop } from './personMatteLoop.ts';

export function useSequenceJobs(session: EditorSession): void {
  useEffect(() => {
    const host = {
      getProject: () => session.state.document,
      updateProject: (update: (current: typeof session.state.document) => typeof session.state.document) => {
        const current = session.state.document;
        const next = update(current);
        if (next !== current) session.timeline.context.replaceDocument(next);
      },
      status: showBackgroundStatus,
    };
    const nested = createNestedRenderLoop({ ...host, services: { renderFull, getRenderJob, cancelRenderJob, probeMedia } });
    const mattes = createPersonMatteLoop({ ...host, services: { start: startPersonMatte, get: getPersonMatteJob } });
    let seen = session.state.document;
    const changed = () => {
      if (session.state.document === seen) return;
      seen = session.state.document;
      nested.documentChanged();
      mattes.documentChanged();
    };
    nested.documentChanged();
    mattes.documentChanged();
    const stop = session.subscribe(changed);
    return () => {
      stop();
      nested.dispose();
      mattes.dispose();
    };
  }, [session]);
}
