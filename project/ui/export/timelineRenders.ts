// The File menu's three renders (the selected clip, the In/Out range, the whole timeline) and their
// keys: one request to the render service with the export panel's current choices, the answered job
// stored in the project (the 輸出 panel shows its card and follows it), and one status message.
import { defaultFileName, selectedClips, selectionRange, timelineRange, type ExportTarget, type FrameSpan } from './model/exportModel.ts';
import { purposePreset } from './model/presets.ts';
import { asJobRecord, buildRenderOptions, failureText } from './model/requests.ts';
import { currentExportInputs } from './exportOperations.ts';
import type { ExportPanelStore } from './state/exportPanelStore.ts';
import type { ProjectDocument } from '../model/document.ts';
import { isRecord } from '../model/records.ts';

/** Where the render reports: the editor's status line. */
export type RenderReport = (tone: 'success' | 'error', message: string) => void;

interface TargetTexts {
  readonly sent: string;
  readonly failed: string;
  /** Said when there is nothing of this kind to render. */
  readonly missing?: string;
}

export const TIMELINE_RENDER_TEXTS: Readonly<Record<ExportTarget, TargetTexts>> = {
  full_timeline: { sent: '已送出完整時間軸輸出。', failed: '完整時間軸輸出失敗。' },
  selected_clip: { sent: '已送出選取片段輸出。', failed: '選取片段輸出失敗。', missing: '沒有選取 clip 可輸出。' },
  timeline_range: { sent: '已送出 In/Out 範圍輸出。', failed: 'In/Out 範圍輸出失敗。', missing: '沒有有效的 Timeline In/Out 範圍可輸出。' },
};

/** The frames a target covers: none for the whole timeline, undefined when there is nothing to render. */
function targetSpan(store: ExportPanelStore, target: ExportTarget): FrameSpan | null | undefined {
  const inputs = currentExportInputs(store);
  if (target === 'full_timeline') return null;
  if (target === 'selected_clip') return selectionRange(selectedClips(inputs.project, inputs.selectedClipId, inputs.selectedClipIds));
  return timelineRange(inputs.inFrame, inputs.outFrame);
}

/**
 * Sends one render of `target` and stores the job the service answers. The purpose, quality, colour,
 * loudness and folder are the export panel's choices; the file name is the target's default name.
 * Answers whether a job was stored.
 */
export async function sendTimelineRender(store: ExportPanelStore, target: ExportTarget, report: RenderReport): Promise<boolean> {
  const texts = TIMELINE_RENDER_TEXTS[target];
  const span = targetSpan(store, target);
  if (span === undefined) {
    report('error', texts.missing ?? texts.failed);
    return false;
  }
  const state = store.getState();
  const { project } = currentExportInputs(store);
  const purpose = purposePreset(state.purposeId);
  const options = buildRenderOptions({
    quality: state.quality,
    purpose,
    matchPreview: state.matchPreview,
    gpuToggle: state.gpuToggle,
    gpuAvailable: state.status?.gpuAvailable === true,
    loudnorm: state.loudnorm,
    fileName: '',
    defaultFileName: defaultFileName(project.name, target),
    chosenDirectory: state.chosenDirectory,
  });
  const { client } = store.sources;
  try {
    const reply = span
      ? await client.renderRange(project, span.inFrame, span.outFrame, purpose.extension, options)
      : await client.renderFull(project, purpose.extension, options);
    const job = asJobRecord(reply);
    if (!job) {
      report('error', failureText(reply, texts.failed));
      return false;
    }
    store.sources.storeJob(job);
    report('success', texts.sent);
    return true;
  } catch (reason) {
    report('error', failureText(reason, texts.failed));
    return false;
  }
}

/** Asks the render service for a Remotion manifest of the whole timeline, reported on the status line. */
export async function sendRemotionManifest(project: ProjectDocument, request: (project: ProjectDocument) => Promise<unknown>, report: RenderReport): Promise<void> {
  try {
    const reply = await request(project);
    const path = isRecord(reply) && typeof reply.relativeOutputPath === 'string' ? reply.relativeOutputPath : '';
    report('success', `已產生 Remotion manifest：${path}`);
  } catch (reason) {
    report('error', failureText(reason, 'Remotion manifest 產生失敗。'));
  }
}
