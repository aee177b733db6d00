// The style library panel (樣式庫): every ready-made look as a card, put on timeline text by a
// click in the stored apply mode, by a partial pick from a card's menu, or dragged onto the timeline
// as a new caption; the selected text's look saved as the user's own; favourites and the default
// caption style; the text pack that protects the selection. The host owns every edit.
import { createPortal } from 'react-dom';
import { useCallback, useEffect, useMemo, useRef, useState, type FormEvent, type MouseEvent, type PointerEvent } from 'react';
import type { StyleApplyMode } from '../../../../pages/ui/styleLibrary/styleApplyScope.ts';
import {
  findStyleLibraryItem,
  isPartialCapable,
  isStyleLibraryItemShown,
  type StyleLibraryItem,
  type StyleLibraryTab,
} from '../../../../pages/ui/styleLibrary/styleLibraryItems.ts';
import type { StyleLibraryPrefsStore } from '../../../../pages/ui/styleLibrary/styleLibraryPrefs.ts';
import { startLibraryDrag } from '../drag/libraryDrag.ts';
import type { LibraryDropTarget } from '../drag/timelineDropTarget.ts';
import {
  activeTargetIds,
  cardSections,
  cardTitle,
  defaultApplyMode,
  effectiveTargetKind,
  emptyListMessage,
  filterTabs,
  groupsBySource,
  menuPosition,
  shownEntries,
  targetButtons,
  type TargetKind,
} from '../model/panelModel.ts';
import type { StyleHoverPreview } from '../styleLibraryEditing.ts';
import type { StyleLibraryTargets } from '../../../../pages/ui/styleLibrary/styleLibraryTargets.ts';
import { useStyleApplyScope, useStyleLibraryPrefs } from '../../../../pages/ui/styleLibrary/useStyleLibraryPrefs.ts';
import { StyleApplyScopeControl } from '../../../../pages/ui/styleLibrary/StyleApplyScopeControl.tsx';
import { StyleLibraryCard, type CardHandlers } from './StyleLibraryCard.tsx';
import { StyleLibraryMenu, type OpenMenu } from './StyleLibraryMenu.tsx';

export type { StyleLibraryTargets } from '../../../../pages/ui/styleLibrary/styleLibraryTargets.ts';

export interface PackBindingView {
  readonly packName: string;
  readonly domainsLabel: string;
  readonly onDetach: () => void;
}

export interface StyleLibraryPanelProps {
  readonly items: readonly StyleLibraryItem[];
  readonly prefs: StyleLibraryPrefsStore;
  readonly targets: StyleLibraryTargets;
  readonly textRangeLabel: string | null;
  /** Applies; may answer messages for the notice line. */
  readonly onApply: (item: StyleLibraryItem, targetIds: readonly string[], mode: StyleApplyMode) => readonly string[] | void;
  /** A card dropped on the timeline; true when a caption was made. Without it cards are not dragged. */
  readonly onInsertAt?: (item: StyleLibraryItem, target: LibraryDropTarget) => boolean;
  readonly onHoverPreview: (preview: StyleHoverPreview | null) => void;
  /** Saves the selected text's look under a name; true when saved. Without it saving is off. */
  readonly onSaveCurrentStyle?: (name: string) => boolean;
  readonly defaultSaveName?: string;
  readonly onDeleteMine: (item: StyleLibraryItem) => void;
  readonly onManagePresets: () => void;
  readonly onManagePacks: () => void;
  readonly packBinding: PackBindingView | null;
}

const HOVER_DELAY_MS = 140;
const NOTICE_MS = 3200;
const SAVE_NAME_LIMIT = 40;
const NO_TARGETS = '先在時間軸選一段文字或字幕，再點卡片套用。';
const DROP_ELSEWHERE = '請放到未鎖定的字幕軌或影片軌。';
const SAVE_NOTE = '✦ 一張卡＝一個完整樣式：字的外觀、星星等額外文字層、動畫、音效全部一起存，套用時一起帶走。';

function SearchIcon() {
  return (
    <svg viewBox="0 0 13 13" width="13" height="13" aria-hidden="true">
      <circle cx="5.5" cy="5.5" r="4" fill="none" stroke="currentColor" strokeWidth="1.5" />
      <line x1="8.5" y1="8.5" x2="12" y2="12" stroke="currentColor" strokeWidth="1.5" strokeLinecap="round" />
    </svg>
  );
}

/** A notice line that clears itself 3200 ms after the last notice. */
function useNotice(): [string, (text: string) => void] {
  const [notice, setNotice] = useState('');
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const show = useCallback((text: string) => {
    clearTimeout(timer.current);
    setNotice(text);
    timer.current = setTimeout(() => setNotice(''), NOTICE_MS);
  }, []);
  useEffect(() => () => clearTimeout(timer.current), []);
  return [notice, show];
}

export function StyleLibraryPanel(props: StyleLibraryPanelProps) {
  const { items, prefs, targets, textRangeLabel, packBinding } = props;
  const snapshot = useStyleLibraryPrefs(prefs);
  const scope = useStyleApplyScope();
  const [tab, setTab] = useState<StyleLibraryTab>('all');
  const [category, setCategory] = useState<string | null>(null);
  const [query, setQuery] = useState('');
  const [targetKind, setTargetKind] = useState<TargetKind>('selection');
  const [menu, setMenu] = useState<OpenMenu | null>(null);
  const [saveName, setSaveName] = useState<string | null>(null);
  const [notice, showNotice] = useNotice();

  // A group that shrank to one clip, or a track left without text, falls back to the selection.
  const kind = effectiveTargetKind(targetKind, targets);
  useEffect(() => {
    if (kind !== targetKind) setTargetKind(kind);
  }, [kind, targetKind]);
  const active = activeTargetIds(kind, targets);
  const hasTargets = active.length > 0;
  const draggable = props.onInsertAt !== undefined;

  // The handlers the cards keep read the latest of everything through this.
  const latest = useRef({ props, active, scope, menu, showNotice });
  latest.current = { props, active, scope, menu, showNotice };
  const hover = useRef<{ timer: ReturnType<typeof setTimeout> | undefined; previewing: boolean }>({ timer: undefined, previewing: false });
  const endHover = useCallback(() => {
    clearTimeout(hover.current.timer);
    hover.current.timer = undefined;
    if (hover.current.previewing) {
      hover.current.previewing = false;
      latest.current.props.onHoverPreview(null);
    }
  }, []);
  useEffect(() => endHover, [endHover]);

  const apply = useCallback(
    (item: StyleLibraryItem, mode: StyleApplyMode) => {
      endHover();
      setMenu(null);
      const now = latest.current;
      if (now.active.length === 0) {
        now.showNotice(NO_TARGETS);
        return;
      }
      now.props.prefs.recordUsed(item.id);
      const messages = now.props.onApply(item, now.active, mode);
      if (messages && messages.length > 0) now.showNotice(messages.join('；'));
    },
    [endHover],
  );

  const openMenu = useCallback(
    (item: StyleLibraryItem, x: number, y: number, partialOpen: boolean) => {
      endHover();
      setMenu({ item, ...menuPosition(x, y, partialOpen, { width: window.innerWidth, height: window.innerHeight }), partialOpen });
    },
    [endHover],
  );

  const handlers = useMemo<CardHandlers>(
    () => ({
      onPress: (item: StyleLibraryItem, event: PointerEvent<HTMLButtonElement>) => {
        endHover();
        const insert = latest.current.props.onInsertAt;
        if (!insert || event.button !== 0) return;
        startLibraryDrag(event, {
          label: item.name,
          onDrop: (target) => {
            if (!target) {
              latest.current.showNotice(DROP_ELSEWHERE);
              return;
            }
            if (insert(item, target)) latest.current.props.prefs.recordUsed(item.id);
          },
        });
      },
      onClick: (item: StyleLibraryItem, event: MouseEvent<HTMLButtonElement>) => {
        if (event.altKey && isPartialCapable(item)) openMenu(item, event.clientX, event.clientY, true);
        else apply(item, defaultApplyMode(item, latest.current.scope));
      },
      onMenu: (item: StyleLibraryItem, x: number, y: number) => openMenu(item, x, y, false),
      onEnter: (item: StyleLibraryItem) => {
        const now = latest.current;
        if (now.active.length === 0 || now.menu !== null) return;
        clearTimeout(hover.current.timer);
        hover.current.timer = setTimeout(() => {
          hover.current.timer = undefined;
          const then = latest.current;
          hover.current.previewing = true;
          then.props.onHoverPreview({ item, targetIds: then.active, mode: defaultApplyMode(item, then.scope) });
        }, HOVER_DELAY_MS);
      },
      onLeave: () => endHover(),
      onToggleFavorite: (item: StyleLibraryItem) => latest.current.props.prefs.toggleFavorite(item.id),
    }),
    [apply, endHover, openMenu],
  );

  const { shown, categories, category: chosenCategory, entries } = shownEntries(items, snapshot, tab, query, category);
  const tabs = filterTabs(shown, snapshot, tab);
  const defaultItem = findStyleLibraryItem(items, snapshot.defaultCaptionItemId);
  const favourites = new Set(snapshot.favoriteIds);
  const sections = groupsBySource(tab, query) ? cardSections(entries) : null;
  const card = (item: StyleLibraryItem) => (
    <StyleLibraryCard
      key={item.id}
      item={item}
      title={cardTitle(item, { draggable, hasTargets })}
      isDefault={item.id === snapshot.defaultCaptionItemId}
      isFavorite={favourites.has(item.id)}
      idle={!hasTargets}
      handlers={handlers}
    />
  );

  const submitSave = (event: FormEvent) => {
    event.preventDefault();
    const name = (saveName ?? '').trim();
    if (name === '' || !props.onSaveCurrentStyle) return;
    if (!props.onSaveCurrentStyle(name)) return;
    setSaveName(null);
    setTab('mine');
    showNotice(`已存成「${name}」。`);
  };

  return (
    <div className="style-library">
      <div className="style-library-controls">
        <div className="style-library-target" role="group" aria-label="套用到">
          <span className="style-library-target-label">套用到</span>
          <div className="style-library-segmented">
            {targetButtons(targets).map((button) => (
              <button
                key={button.kind}
                type="button"
                data-target={button.kind}
                className={kind === button.kind ? 'is-on' : undefined}
                aria-pressed={kind === button.kind}
                disabled={button.disabled}
                title={button.title}
                onClick={() => setTargetKind(button.kind)}
              >
                {button.label}
              </button>
            ))}
          </div>
        </div>
        {draggable && !hasTargets ? <p className="style-library-hint">拖曳樣式到時間軸即可新增字幕。</p> : null}
        <StyleApplyScopeControl />
        {categories.length > 0 ? (
          <div className="style-category-tabs style-library-filters" role="group" aria-label="已顯示的字幕分類">
            <button type="button" className={chosenCategory === null ? 'is-on' : undefined} aria-pressed={chosenCategory === null} onClick={() => setCategory(null)}>
              已勾選的全部分類
            </button>
            {categories.map((entry) => (
              <button
                key={entry.id}
                type="button"
                data-category={entry.id}
                className={chosenCategory === entry.id ? 'is-on' : undefined}
                aria-pressed={chosenCategory === entry.id}
                onClick={() => setCategory(entry.id)}
              >
                {entry.label}
              </button>
            ))}
          </div>
        ) : null}
        {textRangeLabel !== null && kind === 'selection' ? (
          <p className="style-library-hint">文字樣式只套到選取的字「{textRangeLabel}」；字幕模板與字卡包仍套整段。</p>
        ) : null}
        <div className="style-library-search">
          <SearchIcon />
          <input type="text" value={query} placeholder="搜尋樣式（青綠、發光、口播…）" aria-label="搜尋樣式" onChange={(event) => setQuery(event.currentTarget.value)} />
          {query !== '' ? (
            <button type="button" className="style-library-search-clear" aria-label="清除搜尋" onClick={() => setQuery('')}>
              ✕
            </button>
          ) : null}
        </div>
        <div className="style-library-filters" role="group" aria-label="篩選">
          {tabs.map((entry) => (
            <button
              key={entry.id}
              type="button"
              data-tab={entry.id}
              className={tab === entry.id ? 'is-on' : undefined}
              aria-pressed={tab === entry.id}
              onClick={() => setTab(entry.id)}
            >
              {entry.label}
            </button>
          ))}
        </div>
        {packBinding ? (
          <div className="style-library-binding">
            <span>來源：{packBinding.packName}</span>
            <span>開放修改：{packBinding.domainsLabel !== '' ? packBinding.domainsLabel : '無（完整保護）'}</span>
            <button type="button" onClick={packBinding.onDetach}>
              解除保護
            </button>
          </div>
        ) : null}
        {defaultItem ? (
          <div className="style-library-default">
            {defaultItem.source !== 'pack' && defaultItem.thumbnailSvg !== '' ? (
              <img className="style-library-default-thumb" src={defaultItem.thumbnailSvg} alt="" />
            ) : null}
            <div className="style-library-default-text">
              <span className="style-library-default-label">預設字幕樣式</span>
              <strong>{defaultItem.name}</strong>
              <span>匯入的 SRT／聽打字幕會自動套用{isStyleLibraryItemShown(defaultItem, snapshot.visibleCategoryIds) ? '' : '（所屬分類目前隱藏）'}</span>
            </div>
            <button type="button" title="新匯入的字幕不再自動套用" onClick={() => prefs.setDefaultCaptionItem(null)}>
              取消
            </button>
          </div>
        ) : (
          <p className="style-library-default is-empty">還沒有預設字幕樣式：在卡片的 ⋯ 選單選「設為預設字幕樣式」，之後匯入的字幕就會自動套用。</p>
        )}
        {notice !== '' ? (
          <p className="style-library-notice" role="status">
            {notice}
          </p>
        ) : null}
      </div>
      <div className="style-library-scroll">
        {entries.length === 0 ? <p className="style-library-empty">{emptyListMessage(tab)}</p> : null}
        {sections
          ? sections.map((section) => (
              <section key={section.source} className="style-library-section" data-source={section.source}>
                <h3 className="style-library-section-title">
                  {section.label} <span>{section.items.length}</span>
                </h3>
                <div className="style-library-grid">{section.items.map(card)}</div>
              </section>
            ))
          : entries.length > 0 && <div className="style-library-grid">{entries.map(card)}</div>}
      </div>
      {saveName !== null ? (
        <div className="style-library-footer is-saving">
          <p className="style-library-save-note">{SAVE_NOTE}</p>
          <form className="style-library-save" onSubmit={submitSave}>
            <input
              className="style-library-save-name"
              autoFocus
              maxLength={SAVE_NAME_LIMIT}
              value={saveName}
              placeholder="樣式名稱"
              aria-label="樣式名稱"
              onChange={(event) => setSaveName(event.currentTarget.value)}
              onKeyDown={(event) => {
                if (event.key !== 'Escape') return;
                event.preventDefault();
                event.stopPropagation();
                setSaveName(null);
              }}
            />
            <button type="submit" className="is-primary" disabled={saveName.trim() === ''}>
              儲存
            </button>
            <button type="button" onClick={() => setSaveName(null)}>
              取消
            </button>
          </form>
        </div>
      ) : (
        <div className="style-library-footer">
          <button
            type="button"
            className="is-primary"
            disabled={!props.onSaveCurrentStyle}
            title={props.onSaveCurrentStyle ? `把選取文字目前的樣式存進「我的樣式」。${SAVE_NOTE.slice(2)}` : '先選一段文字'}
            onClick={() => setSaveName(props.defaultSaveName ?? '我的樣式')}
          >
            ＋ 把目前樣式存起來
          </button>
          <button type="button" title="匯入／匯出樣式、文字動作" onClick={props.onManagePresets}>
            管理…
          </button>
          <button type="button" title="管理字卡包" onClick={props.onManagePacks}>
            字卡包…
          </button>
        </div>
      )}
      {menu
        ? createPortal(
            <StyleLibraryMenu
              menu={menu}
              hasTargets={hasTargets}
              isDefault={menu.item.id === snapshot.defaultCaptionItemId}
              isFavorite={favourites.has(menu.item.id)}
              partialAttributes={snapshot.partialAttributes}
              onPartialAttributes={(list) => prefs.setPartialAttributes(list)}
              onTogglePartial={() => setMenu({ ...menu, partialOpen: !menu.partialOpen })}
              onApplyWhole={() => apply(menu.item, { kind: 'whole' })}
              onApplyPartial={(attributes) => apply(menu.item, { kind: 'partial', attributes: [...attributes] })}
              onSetDefault={() => {
                prefs.setDefaultCaptionItem(menu.item.id);
                setMenu(null);
                showNotice(`之後匯入的字幕會自動套用「${menu.item.name}」。`);
              }}
              onToggleFavorite={() => {
                prefs.toggleFavorite(menu.item.id);
                setMenu(null);
              }}
              onDelete={() => {
                const item = menu.item;
                setMenu(null);
                if (snapshot.defaultCaptionItemId === item.id) prefs.setDefaultCaptionItem(null);
                props.onDeleteMine(item);
              }}
              onClose={() => setMenu(null)}
            />,
            document.body,
          )
        : null}
    </div>
  );
}
