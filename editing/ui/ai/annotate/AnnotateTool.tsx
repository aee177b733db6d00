// "AI 圈選修改" over the program viewer: the user circles, points at or scribbles over a problem in
// the picture, types one sentence and hands it to the AI. With the offline rule planner the plan shows
// at once; a real AI runs in the background while the panel closes, its job marked on the timeline.
// Every plan is validated and listed, and applied only on "套用（可 Undo）" as one agent edit.
import { useEffect, useLayoutEffect, useMemo, useRef, useState, useSyncExternalStore, type PointerEvent as ReactPointerEvent } from 'react';
import { createPortal } from 'react-dom';
import { AgentPlanQuestion, agentBridge } from '../../../../pages/ground/bridge/agentBridge.ts';
import { shortcutText } from '../../../../pages/ground/keys/keyTable.ts';
import { canvasSizeForStyleGuide } from '../../../../project/ui/model/canvas.ts';
import type { ProjectDocument } from '../../../../project/ui/model/document.ts';
import { isRecord } from '../../../../project/ui/model/records.ts';
import type { EditorSession } from '../../editor/editorSession.ts';
import { useSessionValue } from '../../editor/useEditorSession.ts';
import type { AiJob, AiJobStore } from '../model/aiJobStore.ts';
import { annotationPrompt, buildAnnotation, planFromAnnotationOffline, type AnnotationStroke, type StrokeTool } from '../model/annotationBrief.ts';
import { validateEditPlan, type EditPlan } from '../model/editPlans.ts';
import { describeReviewOperation } from '../model/workbenchReview.ts';
import { addQuickNote, annotateFailureMessage, ANNOTATE_TOOLS, answeredNote, extendStroke, finishStroke, NOTHING_DRAWN, QUICK_NOTES } from './annotateDrawing.ts';
import { aiAnnotateJobs, annotateMode, type AnnotateMode } from './annotateMode.ts';
import { captureAnnotationSnapshot } from './annotateSnapshot.ts';

export interface AnnotateServices {
  requestPlan(request: {
    readonly providerId: string;
    readonly model?: unknown;
    readonly project: ProjectDocument;
    readonly prompt: string;
    readonly selectedClipId: string | null;
    readonly annotation: unknown;
    readonly annotationImage?: string;
  }): Promise<EditPlan>;
  /** Applies the plan as one agent edit; the id stays the job's, so a retry never applies twice. */
  applyPlan(plan: EditPlan, commandId: string): Promise<void>;
}

export const pageAnnotateServices: AnnotateServices = {
  async requestPlan(request) {
    const reply = await agentBridge.requestAiPlan(request);
    return reply.plan as unknown as EditPlan;
  },
  async applyPlan(plan, commandId) {
    await agentBridge.runAgentCommand({ id: commandId, type: 'apply_operations', prompt: plan.prompt ?? 'AI 圈選修改', operations: plan.operations }, 60000);
  },
};

type PanelView =
  | { readonly kind: 'drawing' }
  | { readonly kind: 'thinking' }
  | { readonly kind: 'result'; readonly plan: EditPlan }
  | { readonly kind: 'reply'; readonly question: string }
  | { readonly kind: 'error'; readonly message: string; readonly canFallback: boolean };

function viewOf(job: AiJob | undefined, own: PanelView): PanelView {
  if (!job) return own;
  if (job.status === 'running') return { kind: 'thinking' };
  if (job.status === 'done' && isRecord(job.plan)) return { kind: 'result', plan: job.plan as unknown as EditPlan };
  if (job.status === 'reply') return { kind: 'reply', question: String(job.message ?? '') };
  return { kind: 'error', message: typeof job.message === 'string' && job.message !== '' ? job.message : 'AI 沒有回應。', canFallback: job.canFallback === true };
}

function useMode(mode: AnnotateMode): boolean {
  return useSyncExternalStore(mode.subscribe, mode.isOn);
}

/** Whether the annotate tool is on over the program viewer (the viewer's own handles stand aside). */
export function useAnnotating(mode: AnnotateMode = annotateMode): boolean {
  return useMode(mode);
}

function useJobs(jobs: AiJobStore, projectKey: string): readonly AiJob[] {
  const [, setTick] = useState(0);
  useEffect(() => jobs.subscribe(() => setTick((tick) => tick + 1)), [jobs]);
  return jobs.jobs(projectKey);
}

function pathOf(stroke: AnnotationStroke): string {
  return stroke.points.map((point, index) => `${index === 0 ? 'M' : 'L'}${point.x} ${point.y}`).join(' ');
}

function arrowHead(stroke: AnnotationStroke): string | null {
  if (stroke.tool !== 'arrow' || stroke.points.length < 2) return null;
  const a = stroke.points[stroke.points.length - 2];
  const b = stroke.points[stroke.points.length - 1];
  const back = Math.atan2(a.y - b.y, a.x - b.x);
  const side = 3;
  return `M${b.x} ${b.y} L${b.x + side * Math.cos(back + 0.45)} ${b.y + side * Math.sin(back + 0.45)} L${b.x + side * Math.cos(back - 0.45)} ${b.y + side * Math.sin(back - 0.45)} Z`;
}

export interface AnnotateToolProps {
  readonly session: EditorSession;
  readonly report: (tone: 'success' | 'error', message: string) => void;
  readonly services?: AnnotateServices;
  readonly jobs?: AiJobStore;
  readonly mode?: AnnotateMode;
}

/** The drawing layer over the viewer and the panel under it, while the tool is on. */
export function AnnotateTool({ session, report, services = pageAnnotateServices, jobs = aiAnnotateJobs, mode = annotateMode }: AnnotateToolProps) {
  const on = useMode(mode);
  const project = useSessionValue(session, (current) => current.state.document);
  const frame = useSessionValue(session, (current) => current.state.playheadFrame);
  const jobList = useJobs(jobs, project.id);
  const [tool, setTool] = useState<StrokeTool>('circle');
  const [strokes, setStrokes] = useState<readonly AnnotationStroke[]>([]);
  const [drawing, setDrawing] = useState<AnnotationStroke | null>(null);
  const [note, setNote] = useState('');
  const [jobId, setJobId] = useState<string | null>(null);
  const [own, setOwn] = useState<PanelView>({ kind: 'drawing' });
  const [placement, setPlacement] = useState<{ left: number; top: number; width: number } | null>(null);
  const layerRef = useRef<HTMLDivElement>(null);
  const noteRef = useRef<HTMLInputElement>(null);
  const job = jobList.find((entry) => entry.id === jobId);
  const view = viewOf(job, own);
  const canvas = useMemo(() => canvasSizeForStyleGuide(project.styleGuide), [project.styleGuide]);
  const providerId = project.aiConnection.providerId;
  const providerName = project.aiConnection.providerName || providerId;
  const shown = drawing ? [...strokes, finishStroke(drawing) ?? drawing] : strokes;
  const brief = useMemo(() => buildAnnotation(project, { frame, note, strokes: shown, canvas }), [project, frame, note, shown, canvas]);

  // A job taken up again from its timeline mark.
  useEffect(() => {
    if (!on) return;
    const focus = jobs.focused();
    const wanted = focus ? jobList.find((entry) => entry.id === focus.jobId) : undefined;
    if (!wanted || wanted.id === jobId) return;
    setJobId(wanted.id);
    setStrokes((wanted.strokes as readonly AnnotationStroke[] | undefined) ?? []);
    setNote(wanted.status === 'error' ? String(wanted.note ?? '') : '');
    jobs.markSeen(wanted.id);
  }, [on, jobList, jobs, jobId]);

  // Escape anywhere closes the tool, before other handlers see it.
  useEffect(() => {
    if (!on) return;
    const close = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      event.stopImmediatePropagation();
      mode.set(false);
    };
    window.addEventListener('keydown', close, true);
    return () => window.removeEventListener('keydown', close, true);
  }, [on, mode]);

  // The panel sits under the viewer, inside the window.
  useLayoutEffect(() => {
    if (!on) return;
    const place = () => {
      const layer = layerRef.current;
      const viewer = (layer?.closest('.program-viewer') as HTMLElement | null) ?? layer;
      if (!viewer) return;
      const box = viewer.getBoundingClientRect();
      const width = Math.min(620, window.innerWidth - 16);
      const left = Math.min(Math.max(8, box.left + box.width / 2 - width / 2), window.innerWidth - width - 8);
      const top = Math.min(Math.max(8, box.bottom + 6), window.innerHeight - 220);
      setPlacement({ left, top, width });
    };
    place();
    window.addEventListener('resize', place);
    return () => window.removeEventListener('resize', place);
  }, [on]);

  if (!on) return null;

  const pointAt = (event: ReactPointerEvent) => {
    const box = event.currentTarget.getBoundingClientRect();
    return { x: ((event.clientX - box.left) / Math.max(1, box.width)) * 100, y: ((event.clientY - box.top) / Math.max(1, box.height)) * 100 };
  };
  const forgetFinishedJob = () => {
    if (job && (job.status === 'done' || job.status === 'error')) {
      jobs.remove(job.id);
      setJobId(null);
    }
  };
  const discardJob = () => {
    if (job) jobs.remove(job.id);
    setJobId(null);
    setOwn({ kind: 'drawing' });
  };

  const submit = async (offline = false) => {
    if (view.kind === 'thinking') return;
    if (strokes.length === 0 && note.trim() === '') {
      discardJob();
      setOwn({ kind: 'error', message: NOTHING_DRAWN, canFallback: false });
      return;
    }
    const useOffline = offline || providerId === 'mock';
    const answering = job?.status === 'reply' && isRecord(job.pendingQuestion) ? job.pendingQuestion : undefined;
    const firstRequest = answering ? String(answering.note ?? '') : note.trim();
    const annotation = buildAnnotation(project, {
      frame,
      note: answering && !useOffline ? answeredNote(note.trim(), firstRequest, String(answering.question ?? '')) : note,
      strokes,
      canvas,
    });
    const fields = { frame, timecode: annotation.timecode, note: firstRequest, strokes, providerName: useOffline ? '離線規則版' : providerName };
    let id: string;
    if (job && (job.status === 'reply' || job.status === 'error')) {
      jobs.restart(job.id);
      jobs.update(job.id, { ...fields, startedAt: Date.now(), seen: false, pendingQuestion: undefined });
      id = job.id;
    } else {
      id = jobs.start(project.id, fields).id;
      setJobId(id);
    }
    setOwn({ kind: 'drawing' });
    // Whether a panel still shows the job when it finishes.
    const watching = () => mode.isOn() && jobs.jobs(project.id).some((entry) => entry.id === id);
    if (useOffline) {
      const offlineBrief = buildAnnotation(project, { frame, note: firstRequest, strokes, canvas });
      jobs.finish(id, { status: 'done', plan: planFromAnnotationOffline(project, offlineBrief) }, true);
      return;
    }
    const picture = layerRef.current?.closest('.program-viewer-canvas')?.querySelector('canvas, video') as HTMLCanvasElement | HTMLVideoElement | null;
    const image = captureAnnotationSnapshot(project, frame, canvas, strokes, picture ?? undefined);
    mode.set(false);
    try {
      const plan = await services.requestPlan({
        providerId,
        model: project.aiConnection.model,
        project,
        prompt: annotationPrompt(annotation),
        selectedClipId: annotation.targets[0]?.clipId ?? null,
        annotation,
        ...(image ? { annotationImage: image } : {}),
      });
      if (!jobs.jobs(project.id).some((entry) => entry.id === id)) return;
      jobs.finish(id, { status: 'done', plan }, watching());
    } catch (error) {
      if (!jobs.jobs(project.id).some((entry) => entry.id === id)) return;
      if (error instanceof AgentPlanQuestion) {
        jobs.finish(id, { status: 'reply', message: error.question, pendingQuestion: { note: firstRequest, question: error.question } }, watching());
        return;
      }
      jobs.finish(id, { status: 'error', message: annotateFailureMessage(error, providerName), canFallback: providerId !== 'mock' }, watching());
    }
  };

  const apply = async (plan: EditPlan) => {
    try {
      await services.applyPlan(plan, `annotate_${job?.id ?? plan.id}`);
      report('success', shortcutText(`已套用 AI 圈選修改（${plan.operations.length} 個操作）；可 ⌘Z 復原。`));
      if (job) jobs.remove(job.id);
      setJobId(null);
      setStrokes([]);
      setNote('');
      mode.set(false);
    } catch (error) {
      const message = error instanceof Error && error.message !== '' ? error.message : '套用失敗。';
      if (job) jobs.finish(job.id, { status: 'error', message, canFallback: false }, true);
      else setOwn({ kind: 'error', message, canFallback: false });
    }
  };

  // Release or cancel finishes the stroke; one that survives is kept and the note takes the focus.
  const endStroke = () => {
    const finished = drawing ? finishStroke(drawing) : null;
    setDrawing(null);
    if (finished) setStrokes((list) => [...list, finished]);
    noteRef.current?.focus();
  };

  const validation = view.kind === 'result' ? validateEditPlan(project, view.plan) : null;
  const target = brief.targets[0];
  const context = `${brief.region || brief.arrowTip ? `圈在${brief.regionLabel}` : '還沒圈選'}${
    target ? ` → 對象：${target.kind === 'text' ? '文字' : '畫面'}「${[...(target.text ?? target.label)].slice(0, 16).join('')}」` : ''
  } · ${brief.timecode}`;

  const panel = (
    <div
      className="ai-annotate-panel"
      role="dialog"
      aria-label="AI 圈選修改"
      style={placement ? { left: placement.left, top: placement.top, width: placement.width } : undefined}
      onPointerDown={(event) => event.stopPropagation()}
      onClick={(event) => event.stopPropagation()}
    >
      <div className="ai-annotate-row">
        <strong>✦ AI 圈選修改</strong>
        {ANNOTATE_TOOLS.map((entry) => (
          <button key={entry.id} type="button" title={entry.tooltip} aria-pressed={tool === entry.id} onClick={() => setTool(entry.id)}>
            {entry.label}
          </button>
        ))}
        <button type="button" disabled={strokes.length === 0} onClick={() => setStrokes((list) => list.slice(0, -1))}>
          復原筆畫
        </button>
        <button
          type="button"
          disabled={strokes.length === 0}
          onClick={() => {
            setStrokes([]);
            discardJob();
          }}
        >
          清除
        </button>
        <span className="ai-annotate-provider" title="在「軟體設定」切換 AI 服務">
          {providerName}
        </span>
        <button type="button" title="關閉（Esc）" onClick={() => mode.set(false)}>
          ✕
        </button>
      </div>
      <div className="ai-annotate-row">
        <input
          ref={noteRef}
          aria-label="哪裡不 OK"
          value={note}
          placeholder={job?.status === 'reply' ? '回答 AI 的問題（Enter 送出）' : '哪裡不 OK？例：字太小、擋到臉、不夠吸睛（Enter 送出）'}
          onChange={(event) => setNote(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter' && !event.nativeEvent.isComposing) {
              event.preventDefault();
              void submit();
            }
          }}
        />
        <button type="button" className="ai-annotate-submit" disabled={view.kind === 'thinking'} onClick={() => void submit()}>
          {view.kind === 'thinking' ? 'AI 處理中…' : '交給 AI'}
        </button>
      </div>
      <div className="ai-annotate-chips">
        {QUICK_NOTES.map((phrase) => (
          <button key={phrase} type="button" onClick={() => setNote((text) => addQuickNote(text, phrase))}>
            {phrase}
          </button>
        ))}
      </div>
      <p className="ai-annotate-context">{context}</p>
      {view.kind === 'thinking' && (
        <div className="ai-annotate-view">
          <strong>✦ {providerName} 還在背景處理…</strong>
          <p>不用等，可以先關掉繼續圈下一個。時間軸上這個位置有「AI 處理中」標記，完成後會變綠色，點它就回到結果。</p>
          <button type="button" onClick={discardJob}>
            取消這次
          </button>
        </div>
      )}
      {view.kind === 'reply' && (
        <div className="ai-annotate-view">
          <strong>{providerName} 回覆</strong>
          <p>{view.question}</p>
          <p className="ai-muted">直接在上面的輸入框回答，按 Enter 繼續；不想回答就按 ✕ 關閉。</p>
        </div>
      )}
      {view.kind === 'error' && (
        <div className="ai-annotate-view ai-annotate-error" role="alert">
          <p>{view.message}</p>
          {job && providerId !== 'mock' && (
            <button type="button" onClick={() => void submit()}>
              再交給 AI 一次
            </button>
          )}
          {job && view.canFallback && (
            <button type="button" onClick={() => void submit(true)}>
              改用離線規則版再試
            </button>
          )}
        </div>
      )}
      {view.kind === 'result' && validation && (
        <div className="ai-annotate-view">
          <strong>{view.plan.summary ?? ''}</strong>
          <ol>
            {view.plan.operations.map((operation, index) => {
              const result = validation.operationResults[index];
              return (
                <li key={index}>
                  {describeReviewOperation(operation)}
                  {result && !result.valid && <span className="ai-annotate-invalid">無法套用：{result.message}</span>}
                </li>
              );
            })}
          </ol>
          <div className="ai-annotate-row">
            <button type="button" className="ai-annotate-apply" disabled={!validation.valid} onClick={() => void apply(view.plan)}>
              套用（可 Undo）
            </button>
            <button type="button" onClick={discardJob}>
              不要，重新圈
            </button>
          </div>
        </div>
      )}
    </div>
  );

  return (
    <>
      <div
        ref={layerRef}
        className="ai-annotate-layer"
        aria-label="AI 圈選畫布"
        onPointerDown={(event) => {
          if (event.button !== 0 || view.kind === 'thinking') return;
          // No native drag or text selection: either would cancel the pointer mid-stroke.
          event.preventDefault();
          event.stopPropagation();
          event.currentTarget.setPointerCapture?.(event.pointerId);
          forgetFinishedJob();
          setOwn({ kind: 'drawing' });
          setDrawing({ id: `stroke_${Date.now()}`, tool, points: [pointAt(event)] });
        }}
        onPointerMove={(event) => {
          if (drawing) setDrawing(extendStroke(drawing, pointAt(event)));
        }}
        onPointerUp={endStroke}
        onPointerCancel={endStroke}
      >
        <svg viewBox="0 0 100 100" preserveAspectRatio="none">
          {brief.targets.slice(0, 2).map((entry, index) => (
            <rect
              key={entry.clipId}
              className={index === 0 ? 'ai-annotate-target primary' : 'ai-annotate-target'}
              x={entry.box.x}
              y={entry.box.y}
              width={Math.max(0.5, entry.box.width)}
              height={Math.max(0.5, entry.box.height)}
            />
          ))}
          {shown.map((stroke) => (
            <g key={stroke.id} className="ai-annotate-stroke">
              <path d={pathOf(stroke)} />
              {arrowHead(stroke) && <path className="ai-annotate-arrow" d={arrowHead(stroke)!} />}
            </g>
          ))}
        </svg>
      </div>
      {createPortal(panel, document.body)}
    </>
  );
}

/** The monitor header's switch of the annotate tool, pressed while the tool is on. */
export function AnnotateButton({ onToggle, mode = annotateMode }: { readonly onToggle: () => void; readonly mode?: AnnotateMode }) {
  const on = useMode(mode);
  return (
    <button
      type="button"
      className={on ? 'monitor-header-action is-active' : 'monitor-header-action'}
      aria-pressed={on}
      title="AI 圈選修改：在畫面上圈出問題交給 AI（P）"
      onClick={onToggle}
    >
      ✎
    </button>
  );
}
