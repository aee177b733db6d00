// The editor's text pack handlers: preview an apply on the selected text clips, commit it as one
// undo step, and detach pack protection.
import { canvasSizeForStyleGuide } from '../../../project/ui/model/canvas.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { findTextPack, type TextPack } from '../../../pages/ui/textPacks/textPack.ts';
import { planTextPackApply, type TextPackApplyPlan } from '../../../pages/ui/textPacks/textPackApply.ts';
import { checkTextPackFonts } from '../../../pages/ui/textPacks/textPackFonts.ts';
import type { EditorSession } from '../editor/editorSession.ts';

export type PreviewOutcome =
  { readonly ok: true; readonly plan: TextPackApplyPlan<Clip> } | { readonly ok: false; readonly message: string; readonly openMyPacks?: boolean };

export function selectedTextClipIds(session: EditorSession): string[] {
  const { state } = session;
  const ids = state.selectedClipIds.length > 0 ? state.selectedClipIds : state.selectedClipId ? [state.selectedClipId] : [];
  return ids.filter((id) => typeof state.document.clips.find((clip) => clip.id === id)?.text === 'string');
}

function plan(session: EditorSession, pack: TextPack, targetIds: readonly string[]): TextPackApplyPlan<Clip> {
  const document = session.state.document;
  return planTextPackApply(document.clips, targetIds, pack, { canvasSize: canvasSizeForStyleGuide(document.styleGuide) });
}

/** The apply preview of a pack for the target clips (the selected text clips unless given). */
export function previewTextPackApply(
  session: EditorSession,
  packs: readonly TextPack[],
  packId: string,
  installedFonts: readonly string[] | null,
  targetIds: readonly string[] = selectedTextClipIds(session),
): PreviewOutcome {
  const pack = findTextPack(packs, packId);
  if (!pack) return { ok: false, message: '這個成套文字效果已不存在，請重新選擇。' };
  const report = checkTextPackFonts(pack, installedFonts);
  if (report.status === 'unknown') return { ok: false, message: '正在檢查這台電腦的字型，請稍後再預覽。若持續出現，可到 My Packs 重新檢查。' };
  if (report.status === 'missing')
    return {
      ok: false,
      message: `「${pack.name}」缺少字型 ${report.missingFonts.join('、')}。請先到 My Packs 修正字型，避免排版跑掉。`,
      openMyPacks: pack.origin === 'user',
    };
  const clips = new Map(session.state.document.clips.map((clip) => [clip.id, clip]));
  const targets = targetIds.filter((id) => typeof clips.get(id)?.text === 'string');
  if (targets.length === 0) return { ok: false, message: '請先選取至少一個文字片段。' };
  return { ok: true, plan: plan(session, pack, targets) };
}

/** Commits the apply made again for the stored targets; answers whether the dialog may close. */
export function confirmTextPackApply(
  session: EditorSession,
  packs: readonly TextPack[],
  packId: string,
  targetIds: readonly string[],
  recordUsed: (id: string) => void,
): boolean {
  const { context } = session.timeline;
  const pack = findTextPack(packs, packId);
  if (!pack) {
    context.report('error', '這個成套文字效果已不存在，請重新選擇。');
    return true;
  }
  const fresh = plan(session, pack, targetIds);
  if (fresh.targetIds.length === 0) {
    context.report('error', '文字片段已變更，請重新預覽成套效果。');
    return true;
  }
  if (fresh.changedClipIds.length === 0) {
    recordUsed(pack.id);
    context.report('success', `目前文字已經是「${pack.name}」。`);
    return true;
  }
  // The commit refuses a change on a locked track with its own message, replacing this one.
  const message = `已把「${pack.name}」套用到 ${fresh.changedClipIds.length} 段文字；可用一次 Undo 全部還原。`;
  session.state.statusTone = 'success';
  session.state.statusMessage = message;
  const committed = session.timeline.commitTimelineClips(fresh.nextClips, fresh.targetIds[0], fresh.targetIds, { allowTextPackReplacement: true });
  if (committed) recordUsed(pack.id);
  return committed;
}

export function detachTextPack(session: EditorSession, clipIds: readonly string[]): boolean {
  const { context } = session.timeline;
  const wanted = new Set(clipIds);
  const bound = session.state.document.clips.filter((clip) => wanted.has(clip.id) && clip.textPackBinding);
  if (bound.length === 0) {
    context.report('success', '選取的文字沒有 Pack 保護。');
    return false;
  }
  const next = session.state.document.clips.map((clip) => {
    if (!wanted.has(clip.id) || !clip.textPackBinding) return clip;
    const { textPackBinding: _binding, ...rest } = clip;
    return rest;
  });
  session.state.statusTone = 'success';
  session.state.statusMessage = `已解除 ${bound.length} 段文字的 Pack 保護；可用一次 Undo 還原。`;
  return session.timeline.commitTimelineClips(next, session.state.selectedClipId, session.state.selectedClipIds, { allowTextPackReplacement: true });
}
