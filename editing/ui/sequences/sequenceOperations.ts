// The editor's sequence actions over its session: switching, creating, duplicating, renaming and
// deleting sequences; nesting clips; lining clips up by sound; multicam groups and angle cuts; and
// adding a person cutout. Each reads the session's document at the moment it runs, records history
// where the action is an edit, and reports on the status line or the background bubble.
import type { EditorSession } from '../editor/editorSession.ts';
import { shortcutText } from '../../../pages/ground/keys/keyTable.ts';
import { syncAudio } from '../../../pages/ui/render/renderRequests.ts';
import { openPluginWorkspace } from '../../../preview/ui/audioStudio/pluginWorkspaceRequest.ts';
import type { ProjectDocument } from '../../../project/ui/model/document.ts';
import { defaultPersonCutout, isPersonCutout } from '../../../project/ui/model/personCutout.ts';
import { createSequence, deleteSequence, renameSequence, sequenceView, switchSequence } from '../../../project/ui/model/sequences.ts';
import { linkedClipIdsOfMany } from '../timeline/ops/queries.ts';
import { alignClipsByAudioLag, alignmentMessage, audioSyncCandidates, TOO_FEW_SOUNDS_MESSAGE, type AudioLag } from './model/audioAlign.ts';
import { activeMulticam, createMulticamGroup, switchAngleAt } from './model/multicam.ts';
import { isNestedSequenceInUse, nestClips, nestShowsPicture, projectCanvas, TEXT_ONLY_NEST_WARNING } from './model/nesting.ts';
import { showBackgroundStatus } from './backgroundToast.ts';

export interface SequenceOperationServices {
  /** The audio offsets of files against the first one (the local service's audio sync). */
  readonly syncAudio?: (paths: readonly string[]) => Promise<unknown>;
}

export interface ActionOutcome {
  readonly ok: boolean;
  readonly message: string;
}

export interface SequenceOperations {
  switchTo(sequenceId: string): void;
  create(options?: { readonly name?: string; readonly duplicateOf?: string }): void;
  rename(sequenceId: string, text: string): void;
  remove(sequenceId: string): void;
  nest(clipIds: readonly string[]): void;
  syncByAudio(clipIds: readonly string[], referenceId?: string): Promise<ActionOutcome>;
  createMulticam(clipIds: readonly string[]): void;
  /** Cuts to an angle at the playhead; false (the key goes on) without an active group or such an angle. */
  switchAngle(index: number): boolean;
  endMulticam(): void;
  personMatte(clipId: string): ActionOutcome;
}

/** A message with its key symbols written the way this keyboard shows them. */
const keyed = (text: string): string => shortcutText(text);

function parseLags(reply: unknown, clipIds: readonly string[]): readonly AudioLag[] {
  const offsets =
    typeof reply === 'object' && reply !== null && Array.isArray((reply as { offsets?: unknown }).offsets)
      ? ((reply as { offsets: unknown[] }).offsets as unknown[])
      : [];
  return clipIds.map((clipId, index) => {
    const entry = offsets[index] as { lagSeconds?: unknown; confidence?: unknown } | undefined;
    const lagSeconds = typeof entry?.lagSeconds === 'number' && Number.isFinite(entry.lagSeconds) ? entry.lagSeconds : 0;
    const confidence = typeof entry?.confidence === 'number' && Number.isFinite(entry.confidence) ? entry.confidence : 0;
    return { clipId, lagSeconds, confidence };
  });
}

export function createSequenceOperations(session: EditorSession, services: SequenceOperationServices = {}): SequenceOperations {
  const context = () => session.timeline.context;
  const documentNow = (): ProjectDocument => session.state.document;
  const pushHistory = (): void => {
    const { history } = context();
    history.pushTimelineSnapshot(history.makeTimelineSnapshot(), { trim: true });
  };
  const nameOf = (document: ProjectDocument, id: string): string | undefined => sequenceView(document).sequences.find((entry) => entry.id === id)?.name;

  /** Puts a sequence result in place; a change of the active sequence resets selection, In/Out and playhead. */
  function apply(document: ProjectDocument, playheadFrame: number, message?: string): void {
    const before = sequenceView(documentNow()).activeId;
    context().replaceDocument(document);
    if (sequenceView(document).activeId !== before) {
      context().setSelection('', []);
      session.ranges.setTimelineRange(null, null);
      context().setPlayhead(playheadFrame);
    }
    if (message !== undefined) context().report('success', message);
  }

  return {
    switchTo(sequenceId) {
      const document = documentNow();
      const name = nameOf(document, sequenceId);
      const result = switchSequence(document, sequenceId, session.state.playheadFrame);
      apply(result.document, result.playheadFrame, name === undefined ? undefined : `切換到「${name}」。`);
    },
    create(options = {}) {
      const document = documentNow();
      pushHistory();
      const result = createSequence(document, { ...options, currentPlayheadFrame: session.state.playheadFrame, now: new Date(context().now()) });
      const view = sequenceView(result.document);
      const name = nameOf(result.document, view.activeId) ?? '';
      apply(result.document, result.playheadFrame, keyed(`已${options.duplicateOf === undefined ? '新增' : '複製'}「${name}」；不要的話按 ⌘Z。`));
    },
    rename(sequenceId, text) {
      pushHistory();
      context().replaceDocument(renameSequence(documentNow(), sequenceId, text));
    },
    remove(sequenceId) {
      const document = documentNow();
      const name = nameOf(document, sequenceId) ?? '';
      if (isNestedSequenceInUse(document, sequenceId)) {
        context().refuse(`「${name}」是巢狀片段的內容，還有片段在用，不能刪。先把外層的巢狀片段刪掉。`);
        return;
      }
      const result = deleteSequence(document, sequenceId, session.state.playheadFrame);
      if (!result.deleted) {
        context().refuse('至少要留一條序列。');
        return;
      }
      pushHistory();
      apply(result.document, result.playheadFrame, keyed(`已刪除「${name}」；按 ⌘Z 可以復原。`));
    },
    nest(clipIds) {
      const document = documentNow();
      const ids = linkedClipIdsOfMany(document, clipIds);
      const result = nestClips(document, ids, { canvas: projectCanvas(document), now: new Date(context().now()) });
      if ('error' in result) {
        context().refuse(result.error);
        return;
      }
      pushHistory();
      context().replaceDocument(result.project);
      context().setSelection(result.nestedClipId, [result.nestedClipId]);
      const message = keyed(`已把 ${ids.length} 段包成巢狀片段（正在算圖，好了會自動顯示）；雙擊可以打開裡面改，不要的話按 ⌘Z。`);
      if (nestShowsPicture(document, ids)) context().report('success', message);
      else context().report('error', `${message}${TEXT_ONLY_NEST_WARNING}`);
    },
    async syncByAudio(clipIds, referenceId) {
      const document = documentNow();
      const { clips, reference } = audioSyncCandidates(document, clipIds, referenceId);
      if (clips.length < 2 || !reference) {
        context().refuse(TOO_FEW_SOUNDS_MESSAGE);
        showBackgroundStatus(TOO_FEW_SOUNDS_MESSAGE, 'error');
        return { ok: false, message: TOO_FEW_SOUNDS_MESSAGE };
      }
      const ordered = [reference, ...clips.filter((clip) => clip.id !== reference.id)];
      const pathOf = (assetId: string) => document.assets.find((asset) => asset.id === assetId)?.path ?? '';
      showBackgroundStatus(`正在比對 ${ordered.length} 段的聲音…（長片會比較久）`, 'working');
      let lags: readonly AudioLag[];
      try {
        const reply = await (services.syncAudio ?? syncAudio)(ordered.map((clip) => pathOf(clip.assetId)));
        lags = parseLags(
          reply,
          ordered.map((clip) => clip.id),
        ).slice(1);
      } catch (error) {
        const detail = error instanceof Error && error.message !== '' ? error.message : '本機 FFmpeg render service 沒有回應。';
        const message = `用聲音對齊失敗：${detail}`;
        context().report('error', message);
        showBackgroundStatus(message, 'error');
        return { ok: false, message };
      }
      const current = documentNow();
      const aligned = alignClipsByAudioLag(current, reference.id, lags);
      if ('error' in aligned) {
        context().report('error', aligned.error);
        showBackgroundStatus(aligned.error, 'error');
        return { ok: false, message: aligned.error };
      }
      const labels = new Map(current.clips.map((clip) => [clip.id, clip.label]));
      const doubtful = lags.filter((lag) => lag.confidence < 0.3).length;
      const message = keyed(alignmentMessage(aligned.moved, labels, current.fps, doubtful));
      if (!context().commitTimelineClips(aligned.clips, reference.id, clipIds)) return { ok: false, message: session.state.statusMessage };
      context().report(doubtful > 0 ? 'error' : 'success', message);
      showBackgroundStatus(message, doubtful > 0 ? 'error' : 'done');
      return { ok: true, message };
    },
    createMulticam(clipIds) {
      const document = documentNow();
      const now = context().now();
      const result = createMulticamGroup(document, clipIds, { seed: now });
      if ('error' in result) {
        context().refuse(result.error);
        return;
      }
      pushHistory();
      context().replaceDocument({ ...result.project, multicam: { trackIds: result.settings.trackIds, sequenceId: sequenceView(document).activeId } });
      const n = result.angleCount;
      context().report('success', `已建立多機組（${n} 台）。聲音只留第 1 台；播放時按 1～${n} 切機位。`);
    },
    switchAngle(index) {
      const document = documentNow();
      const settings = activeMulticam(document);
      if (!settings || index < 0 || index >= settings.trackIds.length) return false;
      const result = switchAngleAt(document, settings, session.state.playheadFrame, index, context().now().toString(36));
      if ('error' in result) {
        context().refuse(result.error);
        return true;
      }
      context().commitTimelineClips(result.clips, session.state.selectedClipId, session.state.selectedClipIds);
      return true;
    },
    endMulticam() {
      const document = { ...documentNow() } as Record<string, unknown>;
      delete document.multicam;
      context().replaceDocument(document as ProjectDocument);
      context().report('success', '已結束多機模式；切好的片段都留著。');
    },
    personMatte(clipId) {
      const document = documentNow();
      const clip = document.clips.find((entry) => entry.id === clipId);
      const asset = clip ? document.assets.find((entry) => entry.id === clip.assetId) : undefined;
      if (!clip || asset?.type !== 'video') {
        const message = '人物去背只能用在影片片段。';
        showBackgroundStatus(message, 'error');
        return { ok: false, message };
      }
      const effects = clip.video?.effects ?? [];
      if (!effects.some(isPersonCutout)) {
        const next = { ...clip, video: { ...clip.video, effects: [...effects, defaultPersonCutout()] } };
        const clips = document.clips.map((entry) => (entry.id === clip.id ? next : entry));
        if (!context().commitTimelineClips(clips, clip.id, [clip.id])) return { ok: false, message: session.state.statusMessage };
      }
      openPluginWorkspace({ view: 'applied', pluginId: 'person-cutout' });
      const message = `已在「${clip.label}」加上「人物去背」外掛：正在背景找出畫面裡的人；要去掉背景，在外掛裡選「去掉背景」。`;
      showBackgroundStatus(message, 'working');
      return { ok: true, message };
    },
  };
}

const bySession = new WeakMap<EditorSession, SequenceOperations>();

/** The session's sequence operations, made once per session. */
export function sequenceOperations(session: EditorSession): SequenceOperations {
  let operations = bySession.get(session);
  if (!operations) {
    operations = createSequenceOperations(session);
    bySession.set(session, operations);
  }
  return operations;
}
