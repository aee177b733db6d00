// The root page's "AI 剪接對話" dialog: the workbench over the open project, with the page's services
// (the local service's AI and bus clients, the loudness and shot analyses, renders) and the editor's
// own handlers for the conversation, the provider, the vertical format and reviewing an operation.
import { agentBridge } from '../../../../pages/ground/bridge/agentBridge.ts';
import { TopLayerModal } from '../../../../pages/ground/modal/TopLayerModal.tsx';
import { listSystemFontFamilies } from '../../../../pages/ground/bridge/commands/titleCommands.ts';
import { renderFull } from '../../../../pages/ui/render/index.ts';
import { fetchLibraryIndex, fetchTextCardFile } from '../../../../project/ui/objectLibrary/bridge/libraryClient.ts';
import { changeProjectFormat } from '../../../../project/ui/actions/documentActions.ts';
import { formatLabel } from '../../../../project/ui/model/canvas.ts';
import { analyzeClipAudio } from '../../../../project/ui/audio/audioJobs.ts';
import { stampUpdatedAt, upsertRenderJob, type ProjectDocument } from '../../../../project/ui/model/document.ts';
import { isRecord } from '../../../../project/ui/model/records.ts';
import { analyzeShotSpan } from '../../../../preview/ui/shots/shotAnalysisClient.ts';
import { useOptionalActionDispatcher } from '../../actions/dispatcher.tsx';
import type { EditorSession } from '../../editor/editorSession.ts';
import { useSessionValue } from '../../editor/useEditorSession.ts';
import { AiWorkbenchPanel, type WorkbenchServices } from './AiWorkbenchPanel.tsx';
import { handleReviewAIOperation } from './reviewOperation.ts';
import { generateSpeech } from '../../speech/generateSpeech.ts';
import type { QuickToolPanels } from './quickTools.ts';
import { workbenchToolPanels } from './workbenchToolPanels.tsx';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { useSyncExternalStore } from 'react';
import { transcriptionStatus, type TranscriptionStatus, type TranscriptionStatusStore } from '../../../../project/ui/transcription/transcriptionStatus.ts';
import type { SubtitleResult } from './SubtitleResultCard.tsx';

export const pageWorkbenchServices: WorkbenchServices = {
  requestAiChat: (request) => agentBridge.requestAiChat(request),
  loadAiProviders: () => agentBridge.loadAiProviders(),
  openProviderDocs: () => agentBridge.openProviderDocs(),
  runAgentCommand: (command, timeoutMs) => agentBridge.runAgentCommand(command, timeoutMs),
  analyzeClipAudio: (project, clip) =>
    analyzeClipAudio(
      project,
      clip,
      project.assets.find((asset) => asset.id === clip.assetId),
    ),
  analyzeShotRange: (span) => analyzeShotSpan(span, 10),
  requestFullRender: (project, format, options) => renderFull(project, format, options),
  aiResources: {
    libraryIndex: () => fetchLibraryIndex(),
    fontFamilies: () => listSystemFontFamilies(),
    textCardFile: (object) => fetchTextCardFile(object),
  },
};

export interface AiWorkbenchDialogProps {
  readonly session: EditorSession;
  readonly onClose: () => void;
  readonly report: (tone: 'success' | 'error', message: string) => void;
  readonly services?: WorkbenchServices;
  readonly toolPanels?: QuickToolPanels;
  /** The page's transcription status, shown as the subtitle result card. */
  readonly transcription?: TranscriptionStatusStore;
}

/**
 * The subtitle result card's data: the transcription's status, and after a success whose captions
 * are still there a view that selects them all and moves the playhead to the first.
 */
export function subtitleResultOf(session: EditorSession, transcribed: TranscriptionStatus): SubtitleResult {
  const { status, message, captions } = transcribed;
  const first = captions && session.state.document.clips.find((clip) => clip.id === captions.firstClipId);
  if (!captions || !first) return { status, message };
  return {
    status,
    message,
    onView: () => {
      const ids = session.state.document.clips.filter((clip) => clip.trackId === captions.trackId).map((clip) => clip.id);
      session.timeline.context.setPlayhead(first.timelineStartFrame);
      session.timeline.context.setSelection(first.id, ids.includes(first.id) ? ids : [first.id]);
    },
  };
}

export function AiWorkbenchDialog({
  session,
  onClose,
  report,
  services = pageWorkbenchServices,
  toolPanels = workbenchToolPanels,
  transcription = transcriptionStatus,
}: AiWorkbenchDialogProps) {
  const transcribed = useSyncExternalStore(transcription.subscribe, transcription.get, transcription.get);
  const project = useSessionValue(session, (current) => current.state.document);
  const selectedClipIds = useSessionValue(session, (current) => current.state.selectedClipIds);
  const selectedClipId = useSessionValue(session, (current) => current.state.selectedClipId);
  const dispatcher = useOptionalActionDispatcher();
  const current = () => session.state.document;
  // Writes outside the timeline's undo history: the conversation and the provider choice.
  const write = (update: (document: ProjectDocument) => ProjectDocument) => session.document.dispatch({ type: 'edit', update: stampUpdatedAt(update(current())) });
  const makeVertical = () => {
    const { history } = session.timeline.context;
    history.pushTimelineSnapshot(history.makeTimelineSnapshot(), { trim: true });
    const vertical = { aspectRatio: '9:16', canvasSize: { width: 1080, height: 1920 } } as const;
    const edit = changeProjectFormat(current(), vertical);
    session.state.document = edit.document;
    if (edit.message) report('success', edit.message);
    // Clips whose shape now differs from the canvas: the reframe dialog offers to follow their subject.
    dispatcher?.context().ui?.offerReframeAfterFormatChange?.(edit.document, formatLabel(vertical.aspectRatio, vertical.canvasSize));
  };
  // The tools' edits: each is one timeline edit (one undo step); a locked track refuses it.
  const updateClips = (clips: readonly Clip[]) => {
    const existing = current().clips;
    const byId = new Map(clips.filter((clip) => existing.some((entry) => entry.id === clip.id)).map((clip) => [clip.id, clip]));
    if (byId.size === 0) return false;
    return session.timeline.commitTimelineClips(
      existing.map((entry) => byId.get(entry.id) ?? entry),
      session.state.selectedClipId,
      session.state.selectedClipIds,
    );
  };
  const replaceSubtitles = (removeIds: readonly string[], clips: readonly Clip[]) => {
    const removed = new Set(removeIds);
    const next = [...current().clips.filter((clip) => !removed.has(clip.id)), ...clips];
    const ids = clips.map((clip) => clip.id);
    return session.timeline.commitTimelineClips(next, ids[0] ?? '', ids);
  };
  return (
    <TopLayerModal label="AI 剪接對話" onDismiss={onClose}>
      <div className="ai-workbench-dialog" role="dialog" aria-label="AI 剪接對話">
        <header className="ai-workbench-dialog-head">
          <div>
            <h2>AI 剪接對話</h2>
            <p className="ai-muted">跟 AI 討論目前專案；剪輯計畫確認後才會套用。</p>
          </div>
          <button type="button" onClick={onClose}>
            關閉
          </button>
        </header>
        <AiWorkbenchPanel
          project={project}
          currentProject={current}
          selectedClipIds={selectedClipIds}
          selectedClipId={selectedClipId}
          services={services}
          onChatHistoryChange={(messages) => write((document) => ({ ...document, aiChatHistory: messages }))}
          onAIConnectionChange={(connection) => write((document) => ({ ...document, aiConnection: connection }))}
          onReviewOperation={(operation, mode) => handleReviewAIOperation(session, operation, mode, report)}
          onMakeVertical={makeVertical}
          onAutoSubtitle={dispatcher ? () => void dispatcher.dispatch('transcribe_selected') : undefined}
          onUpdateClips={updateClips}
          onReplaceSubtitles={replaceSubtitles}
          onTextToSpeech={(request) => generateSpeech(session, request)}
          toolPanels={toolPanels}
          subtitleResult={subtitleResultOf(session, transcribed)}
          onRenderJob={(job) => {
            if (isRecord(job)) write((document) => upsertRenderJob(document, job));
          }}
        />
      </div>
    </TopLayerModal>
  );
}
