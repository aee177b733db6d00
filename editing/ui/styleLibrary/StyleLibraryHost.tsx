// The style library panel over the editor session: its entries from the project's text presets and
// the installed packs, its targets from the selection, and every edit through the editor's handlers
// (one undo step each); a pack opens its apply preview first. A hovered card is shown by the program
// monitor without a commit.
import { useEffect, useMemo, useState, useSyncExternalStore } from 'react';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { textPackDomainLabel } from '../../../project/ui/model/textPackGuard.ts';
import { useTitleSelection } from '../../../pages/ui/textCards/titleSelection.ts';
import type { TextPackApplyPlan } from '../../../pages/ui/textPacks/textPackApply.ts';
import { projectTextPresets } from '../../../pages/ui/textPresets/projectTextPresets.ts';
import { styleThumbnail } from '../../../pages/ui/textPresets/presetPreview.ts';
import type { StyleTextRange } from '../../../pages/ui/styleLibrary/applyStyleLibraryItem.ts';
import { CAPTION_TEMPLATES } from '../../../pages/ui/styleLibrary/captionTemplates.ts';
import { buildStyleLibraryItems, defaultCaptionCategoryLabel, type StyleLibraryItem } from '../../../pages/ui/styleLibrary/styleLibraryItems.ts';
import { styleLibraryPrefs } from '../../../pages/ui/styleLibrary/styleLibraryPrefs.ts';
import { styleLibraryTargets } from '../../../pages/ui/styleLibrary/styleLibraryTargets.ts';
import type { StyleApplyMode } from '../../../pages/ui/styleLibrary/styleApplyScope.ts';
import type { EditorSession } from '../editor/editorSession.ts';
import { useSessionValue } from '../editor/useEditorSession.ts';
import { ApplyTextPackDialog } from '../textPacks/components/ApplyTextPackDialog.tsx';
import { confirmTextPackApply, detachTextPack, previewTextPackApply } from '../textPacks/textPackEditing.ts';
import { allTextPacks, ensureSystemFonts, ensureTextPackLibrary, fontStore, libraryStore, recordTextPackUsed } from '../textPacks/textPackStores.ts';
import type { LibraryDropTarget } from './drag/timelineDropTarget.ts';
import { handleInsertLibrarySubtitle } from './insertLibrarySubtitle.ts';
import { handleDeleteMineStyle, handleSaveStyleToLibrary } from './myStyleEdits.ts';
import { handleApplyStyleLibraryItem } from './styleLibraryEditing.ts';
import { setStyleHoverPreview } from './styleHoverPreviewStore.ts';
import { StyleLibraryPanel } from './StyleLibraryPanel/StyleLibraryPanel.tsx';

export interface StyleLibraryHostProps {
  readonly session: EditorSession;
  readonly onManagePacks: () => void;
  readonly onManagePresets: () => void;
  /** The panel inside the inspector over several selected text clips: no character range, no saving, no pack line. */
  readonly batch?: boolean;
}

const SAVE_NAME_LENGTH = 12;

/** The name the save form starts with: the first 12 characters of the clip's trimmed text. */
export function defaultSaveName(clip: Clip | undefined): string {
  const text = typeof clip?.text === 'string' ? clip.text.trim() : '';
  return text === '' ? '我的樣式' : Array.from(text).slice(0, SAVE_NAME_LENGTH).join('');
}

/** The characters selected in a clip (code point offsets) as a range of its text in UTF-16 units. */
export function textRangeOf(clip: Clip, range: { readonly start: number; readonly end: number }): { readonly label: string; readonly range: StyleTextRange } {
  const characters = Array.from(typeof clip.text === 'string' ? clip.text : '');
  const startOffset = characters.slice(0, range.start).join('').length;
  const label = characters.slice(range.start, range.end).join('');
  return { label, range: { clipId: clip.id, startOffset, endOffset: startOffset + label.length } };
}

/** Puts the keyboard on the new caption's block once the timeline has drawn it. */
function focusTimelineClip(clipId: string): void {
  requestAnimationFrame(() => {
    const block = document.querySelector<HTMLElement>(`.timeline-clip[data-clip-id="${CSS.escape(clipId)}"]`);
    (block ?? document.querySelector<HTMLElement>('.timeline-panel'))?.focus({ preventScroll: true });
  });
}

export function StyleLibraryHost({ session, onManagePacks, onManagePresets, batch = false }: StyleLibraryHostProps) {
  const document = useSessionValue(session, (current) => current.state.document);
  const selectedClipId = useSessionValue(session, (current) => current.state.selectedClipId);
  const selectedClipIds = useSessionValue(session, (current) => current.state.selectedClipIds);
  useEffect(() => {
    ensureTextPackLibrary();
    ensureSystemFonts();
  }, []);
  const { library } = useSyncExternalStore(libraryStore.subscribe, libraryStore.get);
  const fonts = useSyncExternalStore(fontStore.subscribe, fontStore.get);
  const [packPreview, setPackPreview] = useState<{ readonly packId: string; readonly plan: TextPackApplyPlan<Clip> } | null>(null);

  const packs = useMemo(() => allTextPacks(library), [library]);
  const settings = document.softwareSettings;
  const presets = useMemo(() => projectTextPresets({ softwareSettings: settings }).textStyles, [settings]);
  const items = useMemo(
    () =>
      buildStyleLibraryItems({ captionTemplates: CAPTION_TEMPLATES, stylePresets: presets, packs, captionCategoryLabel: defaultCaptionCategoryLabel }, styleThumbnail),
    [presets, packs],
  );
  const clips = document.clips;
  const assets = document.assets;
  const targets = useMemo(
    () => styleLibraryTargets({ clips, assets }, selectedClipIds.length > 0 ? selectedClipIds : selectedClipId ? [selectedClipId] : [], selectedClipId),
    [clips, assets, selectedClipIds, selectedClipId],
  );

  const primary = clips.find((clip) => clip.id === selectedClipId);
  const primaryText = primary && typeof primary.text === 'string' ? primary : undefined;
  const saveFrom = !batch && primaryText && targets.selection.includes(primaryText.id) ? primaryText : undefined;
  const chosen = useTitleSelection(primaryText?.id ?? '', typeof primaryText?.text === 'string' ? primaryText.text : '');
  const selectedText = !batch && primaryText && chosen ? textRangeOf(primaryText, chosen) : null;

  const binding = primary?.textPackBinding;
  const packBinding =
    binding && !batch
      ? {
          packName: binding.packName,
          domainsLabel: binding.editableDomains.map(textPackDomainLabel).join('、'),
          onDetach: () => detachTextPack(session, targets.selection.length > 1 ? targets.selection : [session.state.selectedClipId]),
        }
      : null;

  const openPackPreview = (packId: string, targetIds: readonly string[]) => {
    const outcome = previewTextPackApply(session, packs, packId, fonts.status === 'ready' ? fonts.families : null, targetIds);
    if (!outcome.ok) {
      session.timeline.context.report('error', outcome.message);
      if (outcome.openMyPacks) onManagePacks();
      return;
    }
    setPackPreview({ packId, plan: outcome.plan });
  };
  const apply = (item: StyleLibraryItem, targetIds: readonly string[], mode: StyleApplyMode) => {
    const outcome = handleApplyStyleLibraryItem(session, item, targetIds, mode, selectedText?.range ?? null);
    if (outcome.kind === 'pack') openPackPreview(outcome.pack.id, outcome.targetIds);
  };
  const insert = (item: StyleLibraryItem, target: LibraryDropTarget) => {
    const made = handleInsertLibrarySubtitle(session, item, target);
    if (made) focusTimelineClip(session.state.selectedClipId);
    return made;
  };

  return (
    <>
      <StyleLibraryPanel
        items={items}
        prefs={styleLibraryPrefs}
        targets={targets}
        textRangeLabel={selectedText?.label ?? null}
        onApply={apply}
        onInsertAt={insert}
        onHoverPreview={(preview) => setStyleHoverPreview(preview, preview && preview.targetIds.length === 1 ? (selectedText?.range ?? null) : null)}
        {...(saveFrom ? { onSaveCurrentStyle: (name: string) => handleSaveStyleToLibrary(session, name) } : {})}
        defaultSaveName={defaultSaveName(saveFrom)}
        onDeleteMine={(item) => handleDeleteMineStyle(session, item)}
        onManagePresets={onManagePresets}
        onManagePacks={onManagePacks}
        packBinding={packBinding}
      />
      {packPreview ? (
        <ApplyTextPackDialog
          fps={document.fps}
          plan={packPreview.plan}
          onClose={() => setPackPreview(null)}
          onApply={() => {
            if (confirmTextPackApply(session, packs, packPreview.packId, packPreview.plan.targetIds, recordTextPackUsed)) setPackPreview(null);
          }}
        />
      ) : null}
    </>
  );
}
