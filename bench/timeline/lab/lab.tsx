// A page with the timeline panel alone over an editor session, for the browser tests and the panel
// benchmark. The document comes from `window.__timelineLabDocument` when a test sets it before the
// page loads, else from the seeded generator (`?clips=5000&seed=6`). With `?strips=1` the blocks show
// their filmstrips and waveforms from a stand-in shell (see stripStandIn.ts).
import { LAB_PROJECT_ROOT, stripsShown } from './stripStandIn.ts';
import { useEffect, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { editorDispatcher, withEditorActions } from '../../../app/ui/root/testing/withEditorActions.tsx';
import type { ActionDispatcher } from '../../../editing/ui/actions/index.ts';
import { createEditorSession, type EditorSession } from '../../../editing/ui/editor/editorSession.ts';
import { generateTimeline } from '../../../editing/ui/timeline/ops/fixtures.ts';
import { SessionTimelinePanel } from '../../../editing/ui/timeline/panel/SessionTimelinePanel.tsx';
import { createNewProject, normalizeProjectDocument, type ProjectDocument } from '../../../project/ui/model/document.ts';

interface LabWindow {
  __timelineLabDocument?: unknown;
  /** The session, and the editor's action dispatcher the panel runs its gestures through (tests run actions on it too). */
  __timelineLab?: { session: EditorSession; dispatcher: ActionDispatcher; ready: boolean };
}

function labDocument(): ProjectDocument {
  const given = (window as LabWindow).__timelineLabDocument;
  if (given !== undefined) return normalizeProjectDocument(given);
  const query = new URLSearchParams(location.search);
  const { clips, tracks, assetLengths } = generateTimeline(Number(query.get('seed') ?? 6), Number(query.get('clips') ?? 200));
  // One asset per source the generator used, long enough for every clip that reads it.
  const lengths = new Map<string, { length: number; sound: boolean }>();
  for (const clip of clips) {
    if (typeof clip.text === 'string') continue;
    const known = lengths.get(clip.assetId);
    const length = Math.max(known?.length ?? 0, assetLengths[clip.id] ?? clip.sourceOutFrame);
    lengths.set(clip.assetId, { length, sound: (known?.sound ?? true) && clip.trackId.startsWith('a') });
  }
  const assets = [...lengths].map(([id, { length, sound }]) => ({
    id,
    type: sound ? 'audio' : 'video',
    name: id,
    path: `/media/${id}.${sound ? 'wav' : 'mp4'}`,
    durationFrames: length,
    durationSeconds: length / 30,
    // As the core records them once it probed the file and drew the waveform.
    ...(stripsShown && {
      ...(!sound && { width: 1920, height: 1080 }),
      audioStreams: [{ codecName: sound ? 'pcm_s16le' : 'aac', channels: 2 }],
      waveformPath: `${LAB_PROJECT_ROOT}/cache/waveforms/${id}.v3.png`,
    }),
  }));
  const project = { ...createNewProject(), tracks, assets, clips };
  return normalizeProjectDocument(stripsShown ? { ...project, projectRootPath: LAB_PROJECT_ROOT } : project);
}

function Lab({ session }: { readonly session: EditorSession }) {
  const [revision, setRevision] = useState(0);
  useEffect(() => {
    // Every change of the session (edits, selection, view switches, zoom requests) draws the panel again.
    const unsubscribe = session.subscribe(() => setRevision((value) => value + 1));
    const lab = (window as LabWindow).__timelineLab;
    if (lab) lab.ready = true;
    performance.mark('timeline-lab-mounted');
    return unsubscribe;
  }, [session]);
  // `?layer=0` draws the panel without the transition layer, for the benchmark's comparison.
  const layer = new URLSearchParams(location.search).get('layer') !== '0';
  return withEditorActions(session, <SessionTimelinePanel session={session} revision={revision} transitionLayer={layer} />, dispatcher);
}

const session = createEditorSession(labDocument(), { now: () => Date.now() });
const dispatcher = editorDispatcher(session);
(window as LabWindow).__timelineLab = { session, dispatcher, ready: false };
performance.mark('timeline-lab-start');
createRoot(document.getElementById('root') as HTMLElement).render(<Lab session={session} />);
