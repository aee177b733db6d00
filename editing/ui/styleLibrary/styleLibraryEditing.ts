// The editor's style library handlers: an entry put on clips as one undo step with the status line
// saying what changed, a caption template on a caption group, and the project as the preview shows
// it while the pointer rests on a card (nothing committed, the history untouched).
import { canvasSizeForStyleGuide } from '../../../project/ui/model/canvas.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import type { ProjectDocument } from '../../../project/ui/model/document.ts';
import { shortcutText } from '../../../pages/ground/keys/keyTable.ts';
import type { TextPack } from '../../../pages/ui/textPacks/textPack.ts';
import { applyStyleLibraryItem, styleLibrarySampleText, type StyleTextRange } from '../../../pages/ui/styleLibrary/applyStyleLibraryItem.ts';
import { applyCaptionTemplate, type CaptionTemplate } from '../../../pages/ui/styleLibrary/captionTemplates.ts';
import type { StyleApplyMode } from '../../../pages/ui/styleLibrary/styleApplyScope.ts';
import type { StyleLibraryItem } from '../../../pages/ui/styleLibrary/styleLibraryItems.ts';
import type { EditorSession } from '../editor/editorSession.ts';
import { lockedTrackMessage } from '../timeline/ops/locks.ts';

export const NO_STYLE_TARGET = '請先在時間軸選一段文字或字幕。';

/** What an apply did: committed, refused (with the status shown) or handed to the pack preview. */
export type StyleApplyOutcome =
  | { readonly kind: 'applied'; readonly message: string }
  | { readonly kind: 'unchanged'; readonly message: string }
  | { readonly kind: 'refused'; readonly message: string }
  | { readonly kind: 'pack'; readonly pack: TextPack; readonly targetIds: readonly string[] };

/** The project canvas and fps an apply works with. */
export function styleApplyContextOf(document: ProjectDocument) {
  return { canvasSize: canvasSizeForStyleGuide(document.styleGuide), fps: document.fps > 0 ? document.fps : 30 };
}

function existingTargets(document: ProjectDocument, targetIds: readonly string[]): string[] {
  const present = new Set(document.clips.map((clip) => clip.id));
  return [...new Set(targetIds)].filter((id) => present.has(id));
}

/** The locked tracks the targets sit on, by id. */
function lockedTargetTracks(document: ProjectDocument, targets: readonly string[]): string[] {
  const locked = new Set(document.tracks.filter((track) => track.locked === true).map((track) => track.id));
  const wanted = new Set(targets);
  return [...new Set(document.clips.filter((clip) => wanted.has(clip.id) && locked.has(clip.trackId)).map((clip) => clip.trackId))];
}

/** The status line after an apply that changed clips. */
export function styleAppliedMessage(item: StyleLibraryItem, mode: StyleApplyMode, changedCount: number, replacedText: boolean, warnings: readonly string[]): string {
  const groups = mode.kind === 'partial' ? `的 ${mode.attributes.length} 項屬性` : '';
  const text = replacedText ? `，文字換成「${styleLibrarySampleText(item)}」` : '';
  return shortcutText(`已把「${item.name}」${groups}套用到 ${changedCount} 段文字${text}；可用 ⌘Z 復原。`) + warnings.join('；');
}

/**
 * Puts an entry on the target clips as one undo step. A pack entry is not applied here: the outcome
 * hands it to the pack's apply preview. Every outcome but the pack one is also shown in the status line.
 */
export function handleApplyStyleLibraryItem(
  session: EditorSession,
  item: StyleLibraryItem,
  targetIds: readonly string[],
  mode: StyleApplyMode,
  textRange: StyleTextRange | null = null,
): StyleApplyOutcome {
  const { context } = session.timeline;
  const document = session.state.document;
  const targets = existingTargets(document, targetIds);
  if (item.source === 'pack') return { kind: 'pack', pack: item.pack, targetIds: targets };
  const refuse = (message: string): StyleApplyOutcome => {
    context.report('error', message);
    return { kind: 'refused', message };
  };
  if (targets.length === 0) return refuse(NO_STYLE_TARGET);
  const locked = lockedTargetTracks(document, targets);
  if (locked.length > 0) return refuse(lockedTrackMessage(document, locked));
  const result = applyStyleLibraryItem(item, document.clips, targets, mode, {
    ...styleApplyContextOf(document),
    textRange: targets.length === 1 ? textRange : null,
  });
  const warnings = result.warnings ?? [];
  if (result.changedClipIds.length === 0) {
    if (warnings.length > 0) return refuse(warnings.join('；'));
    const message = `目前文字已經是「${item.name}」。`;
    context.report('success', message);
    return { kind: 'unchanged', message };
  }
  const before = new Map(document.clips.map((clip) => [clip.id, clip]));
  const replacedText = result.nextClips.some((clip) => result.changedClipIds.includes(clip.id) && before.get(clip.id)?.text !== clip.text);
  const message = styleAppliedMessage(item, mode, result.changedClipIds.length, replacedText, warnings);
  const { selectedClipId, selectedClipIds } = session.state;
  if (!context.commitTimelineClips(result.nextClips, selectedClipId || undefined, selectedClipIds)) {
    return { kind: 'refused', message: session.state.statusMessage };
  }
  context.report('success', message);
  return { kind: 'applied', message };
}

/** A hover preview: the entry, the clips it goes on and the mode of the card. */
export interface StyleHoverPreview {
  readonly item: StyleLibraryItem;
  readonly targetIds: readonly string[];
  readonly mode: StyleApplyMode;
}

/**
 * The project the preview shows while a card is hovered: the entry applied to the targets (the text
 * range only with exactly one target). An apply that fails or changes nothing answers the project as
 * it is. Nothing is committed.
 */
export function styleHoverPreviewProject(document: ProjectDocument, hover: StyleHoverPreview | null, textRange: StyleTextRange | null = null): ProjectDocument {
  if (!hover) return document;
  try {
    const targets = existingTargets(document, hover.targetIds);
    const result = applyStyleLibraryItem(hover.item, document.clips, targets, hover.mode, {
      ...styleApplyContextOf(document),
      textRange: targets.length === 1 ? textRange : null,
    });
    return result.changedClipIds.length > 0 ? { ...document, clips: result.nextClips as readonly Clip[] } : document;
  } catch {
    return document;
  }
}

/** Puts a caption template on the captions as one undo step, after the locked-track check. */
export function handleApplyCaptionTemplate(session: EditorSession, clipIds: readonly string[], template: CaptionTemplate): boolean {
  const { context } = session.timeline;
  const document = session.state.document;
  const targets = existingTargets(document, clipIds);
  if (targets.length === 0) return context.refuse(NO_STYLE_TARGET);
  const locked = lockedTargetTracks(document, targets);
  if (locked.length > 0) return context.refuse(lockedTrackMessage(document, locked));
  const next = applyCaptionTemplate(document.clips, targets, template, { canvasSize: canvasSizeForStyleGuide(document.styleGuide) });
  const { selectedClipId, selectedClipIds } = session.state;
  if (!context.commitTimelineClips(next, selectedClipId || undefined, selectedClipIds)) return false;
  context.report('success', targets.length > 1 ? `已把「${template.name}」套用到同組 ${targets.length} 段字幕。` : `已把「${template.name}」套用到目前字幕。`);
  return true;
}
