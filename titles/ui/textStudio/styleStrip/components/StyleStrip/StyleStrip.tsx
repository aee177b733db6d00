// The strip of text styles above the studio stage: the user's own and the built-in styles of the
// visible categories. Hovering a chip previews it on the card, a click applies it (to the selected
// characters, the card, or every selected clip); a style can be loaded for editing with the studio's
// panels and saved back or as a copy, and the card's look can be saved as a new style.
import { useEffect, useMemo, useRef, useState, type ReactElement } from 'react';
import type { Clip } from '../../../../../../project/ui/model/clip.ts';
import { resolveApplyScope } from '../../../../../../pages/ui/styleLibrary/styleApplyScope.ts';
import { StyleApplyScopeControl } from '../../../../../../pages/ui/styleLibrary/StyleApplyScopeControl.tsx';
import { useStyleApplyScope, useStyleLibraryPrefs } from '../../../../../../pages/ui/styleLibrary/useStyleLibraryPrefs.ts';
import { removeStylePreset, type TextPresetLibrary } from '../../../../../../pages/ui/textPresets/textPresets.ts';
import type { TextRange } from '../../../../model/textRunEdits.ts';
import type { StudioCanvas } from '../../../studioPanel.ts';
import {
  applyStripItem,
  CARD_NOTE,
  EDIT_ENDED,
  EMPTY_CATEGORY,
  EMPTY_MINE,
  initialStripFilter,
  MINE_FILTER,
  resolveStripFilter,
  saveCurrentLook,
  saveStripEdit,
  selectedTextOf,
  startStripEdit,
  stripDisplayName,
  stripFilters,
  stripItems,
  stripItemsOf,
  stripTargetLine,
  type StripEditing,
} from '../../model/stripModel.ts';
import { StyleChip } from './StyleChip.tsx';
import './StyleStrip.css';

export interface StyleStripProps {
  /** Frames per second of the project (30 when absent). */
  readonly fps?: number;
  readonly clip: Clip;
  readonly library: TextPresetLibrary;
  readonly canvas: StudioCanvas;
  readonly selectedRange: TextRange | null;
  readonly onUpdateClip: (clip: Clip) => void;
  readonly onLibraryChange: (library: TextPresetLibrary) => void;
  readonly onPreviewClip: (clip: Clip | null) => void;
  /** Every selected text clip in batch mode (two or more), else empty. */
  readonly batchClips: readonly Clip[];
  readonly onUpdateClips: (clips: readonly Clip[]) => void;
  /** Shows the look section of the card (the studio selects "main/look"). */
  readonly onEditAppearance: () => void;
}

const FLASH_MS = 2400;
const SAVE_TITLE = `把目前這段字的樣式存進我的樣式（所有專案共用）。${CARD_NOTE}`;

export function StyleStrip(props: StyleStripProps): ReactElement {
  const { clip: shownClip, library, canvas, selectedRange, batchClips, onUpdateClip, onLibraryChange, onPreviewClip, onUpdateClips, onEditAppearance } = props;
  const fps = props.fps && props.fps > 0 ? props.fps : 30;
  const prefs = useStyleLibraryPrefs();
  const scope = useStyleApplyScope();
  // Built again only when the library changes, so a preview or a clip edit keeps the chips (and their memoised artwork) as they are.
  const items = useMemo(() => stripItems(library), [library]);
  const visible = prefs.visibleCategoryIds;
  const [chosenFilter, setFilter] = useState<string | null>(() => initialStripFilter(items, visible));
  const filter = resolveStripFilter(chosenFilter, visible);
  const [armedId, setArmedId] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [editing, setEditing] = useState<StripEditing | null>(null);
  const [editName, setEditName] = useState('');
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const previewing = useRef(false);
  // The studio shows a previewed clip in place of the card; styles apply to the card as it really is.
  const sentPreview = useRef<Clip | null>(null);
  const realClip = useRef(shownClip);
  if (shownClip !== sentPreview.current) realClip.current = shownClip;
  const clip = realClip.current;

  const say = (text: string | null, flash = false) => {
    clearTimeout(timer.current);
    setNotice(text);
    if (flash && text !== null) timer.current = setTimeout(() => setNotice((current) => (current === text ? null : current)), FLASH_MS);
  };
  useEffect(() => () => clearTimeout(timer.current), []);

  const preview = (next: Clip | null) => {
    if (next === null && !previewing.current) return;
    previewing.current = next !== null;
    sentPreview.current = next;
    onPreviewClip(next);
  };
  // Another clip in the studio ends an edit and any preview.
  const clipId = clip.id;
  useEffect(() => {
    setEditing(null);
    setArmedId(null);
  }, [clipId]);

  const apply = (item: (typeof items)[number], commit: boolean) => {
    const result = applyStripItem({ item, clip, batchClips, range: selectedRange, mode: resolveApplyScope(scope), canvas, fps });
    if (!commit) {
      if (result.kind === 'clip') preview(result.clip === clip ? null : result.clip);
      return;
    }
    preview(null);
    setEditing(null);
    if (result.kind === 'batch') {
      if (result.clips.length > 0) onUpdateClips(result.clips);
      say(result.notice, true);
      return;
    }
    if (result.clip !== clip) onUpdateClip(result.clip);
    say(result.notice);
  };

  const startEdit = (item: (typeof items)[number]) => {
    preview(null);
    const started = startStripEdit(item, clip, library, canvas, fps);
    say(started.notice);
    if (!started.ok) return;
    setEditing(started.editing);
    setEditName(item.name);
    onUpdateClip(started.clip);
    onEditAppearance();
  };

  const saveEdit = (asCopy: boolean) => {
    if (!editing) return;
    let result: ReturnType<typeof saveStripEdit>;
    try {
      result = saveStripEdit({ library, editing, name: editName, clip, canvas, asCopy });
    } catch {
      say('無法儲存樣式');
      return;
    }
    say(result.notice);
    if (!result.ok) return;
    onLibraryChange(result.library);
    setEditing(null);
    setFilter(MINE_FILTER);
  };

  const endEdit = () => {
    setEditing(null);
    preview(null);
    say(EDIT_ENDED);
  };

  const saveLook = () => {
    const saved = saveCurrentLook(library, clip, canvas, fps);
    onLibraryChange(saved.library);
    setFilter(MINE_FILTER);
    say(`已存成「${saved.name}」`, true);
  };

  const remove = (presetId: string, itemId: string) => {
    if (armedId !== itemId) {
      setArmedId(itemId);
      return;
    }
    setArmedId(null);
    onLibraryChange(removeStylePreset(library, presetId));
  };

  const shown = stripItemsOf(items, filter);
  const selectedText = selectedTextOf(clip, selectedRange);
  return (
    <div className="style-strip" onMouseLeave={() => preview(null)}>
      <div className="style-strip-bar">
        <div className="style-strip-filters" role="tablist" aria-label="樣式分類">
          {stripFilters(visible).map((entry) => (
            <button
              key={entry.id}
              type="button"
              role="tab"
              aria-selected={entry.id === filter}
              className={entry.id === filter ? 'is-on' : undefined}
              onClick={() => setFilter(entry.id)}
            >
              {entry.label}
            </button>
          ))}
        </div>
        <p className="style-strip-target" aria-live="polite">
          {stripTargetLine({ notice, selectedText, batchCount: batchClips.length })}
        </p>
        {editing ? (
          <div className="style-strip-editing" role="group" aria-label="編輯樣式外觀">
            <button type="button" onClick={onEditAppearance}>
              編輯本體樣式
            </button>
            <input aria-label="編輯樣式名稱" value={editName} onChange={(event) => setEditName(event.currentTarget.value)} />
            {editing.item.source === 'mine' ? (
              <button type="button" onClick={() => saveEdit(false)}>
                更新原樣式
              </button>
            ) : null}
            <button type="button" onClick={() => saveEdit(true)}>
              另存我的樣式
            </button>
            <button type="button" onClick={endEdit}>
              結束編輯
            </button>
            <span className="style-strip-note">用目前字幕預覽；左側調整字型與外觀，存回後供下次套用。其他字幕不會一起變更。</span>
          </div>
        ) : (
          <StyleApplyScopeControl compact />
        )}
      </div>
      <div className="style-strip-row">
        <button type="button" className="style-strip-save" title={SAVE_TITLE} onClick={saveLook}>
          <span aria-hidden="true">＋</span> 存目前樣式
        </button>
        {shown.length > 0 ? (
          <ul className="style-strip-chips">
            {shown.map((item) => (
              <StyleChip
                key={item.id}
                item={item}
                name={stripDisplayName(item.name)}
                canvas={canvas}
                armed={armedId === item.id}
                editing={editing?.item.id === item.id}
                onPreview={() => {
                  if (!editing) apply(item, false);
                }}
                onPreviewEnd={() => preview(null)}
                onApply={() => apply(item, true)}
                onEdit={() => startEdit(item)}
                onDelete={() => remove(item.preset.presetId, item.id)}
                onDisarm={() => setArmedId((current) => (current === item.id ? null : current))}
              />
            ))}
          </ul>
        ) : (
          <p className="style-strip-empty">{filter === MINE_FILTER ? EMPTY_MINE : EMPTY_CATEGORY}</p>
        )}
      </div>
      {filter === MINE_FILTER ? <p className="style-strip-card-note">✦ {CARD_NOTE}</p> : null}
    </div>
  );
}
