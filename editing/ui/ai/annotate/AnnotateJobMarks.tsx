// The annotate jobs of the open project as marks on the timeline ruler: "AI 處理中…" while a job
// runs, then its outcome; a click moves the playhead to the job's frame and brings its panel back.
import { useEffect, useLayoutEffect, useState } from 'react';
import { createPortal } from 'react-dom';
import type { EditorSession } from '../../editor/editorSession.ts';
import { useSessionRevision } from '../../editor/useEditorSession.ts';
import type { AiJob, AiJobStore } from '../model/aiJobStore.ts';
import { aiAnnotateJobs, annotateMode, type AnnotateMode } from './annotateMode.ts';

const MARK_TEXT: Readonly<Record<AiJob['status'], string>> = { running: 'AI 處理中…', done: 'AI 完成', reply: 'AI 問你', error: 'AI 失敗' };

/** Opens the annotate tool on a job: the playhead to its frame, the tool on, the job focused. */
export function reopenAnnotateJob(session: EditorSession, job: AiJob, jobs: AiJobStore = aiAnnotateJobs, mode: AnnotateMode = annotateMode): void {
  if (typeof job.frame === 'number') session.transport.handleTimelinePlayheadChange(job.frame);
  session.transport.handlePausePlayback();
  jobs.focus(job.id);
  mode.set(true);
}

export function AnnotateJobMarks({ session, jobs = aiAnnotateJobs }: { readonly session: EditorSession; readonly jobs?: AiJobStore }) {
  const revision = useSessionRevision(session);
  const [, setTick] = useState(0);
  useEffect(() => jobs.subscribe(() => setTick((tick) => tick + 1)), [jobs]);
  const [scale, setScale] = useState<{ element: HTMLElement; frames: number } | null>(null);
  useLayoutEffect(() => {
    const element = document.querySelector<HTMLElement>('.timeline-ruler-scale[data-duration-frames]');
    const frames = Number(element?.dataset.durationFrames);
    setScale((old) => (element && frames > 0 ? (old?.element === element && old.frames === frames ? old : { element, frames }) : null));
  });
  const list = jobs.jobs(session.state.document.id);
  if (!scale || list.length === 0) return null;
  return createPortal(
    <>
      {list.map((job) => (
        <button
          key={job.id}
          type="button"
          className={`ai-job-mark is-${job.status}${job.seen ? '' : ' is-unseen'}`}
          data-job-status={job.status}
          data-revision={revision}
          style={{ left: `${(Number(job.frame ?? 0) / scale.frames) * 100}%` }}
          title={typeof job.note === 'string' && job.note !== '' ? job.note : MARK_TEXT[job.status]}
          onMouseDown={(event) => event.stopPropagation()}
          onClick={() => reopenAnnotateJob(session, job, jobs)}
        >
          {MARK_TEXT[job.status]}
        </button>
      ))}
    </>,
    scale.element,
  );
}
