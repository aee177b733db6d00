// A card's menu: apply whole, the partial list (a grid of every group, remembered as ticked), the
// default caption style, the favourite and, for the user's own styles, delete. It opens at the
// pointer, kept inside the window, and closes on a press outside it, Escape or a window resize.
import { useEffect, useRef } from 'react';
import { shortcutText } from '../../../../pages/ground/keys/keyTable.ts';
import { styleApplyGroups, type StyleApplyAttribute } from '../../../../pages/ui/textCards/graphicLayers.ts';
import { isPartialCapable, type StyleLibraryItem } from '../../../../pages/ui/styleLibrary/styleLibraryItems.ts';
import { toggledAttributes } from '../model/panelModel.ts';

export interface OpenMenu {
  readonly item: StyleLibraryItem;
  readonly x: number;
  readonly y: number;
  readonly partialOpen: boolean;
}

export interface StyleLibraryMenuProps {
  readonly menu: OpenMenu;
  readonly hasTargets: boolean;
  readonly isDefault: boolean;
  readonly isFavorite: boolean;
  readonly partialAttributes: readonly StyleApplyAttribute[];
  readonly onPartialAttributes: (list: readonly StyleApplyAttribute[]) => void;
  readonly onTogglePartial: () => void;
  readonly onApplyWhole: () => void;
  readonly onApplyPartial: (attributes: readonly StyleApplyAttribute[]) => void;
  readonly onSetDefault: () => void;
  readonly onToggleFavorite: () => void;
  readonly onDelete: () => void;
  readonly onClose: () => void;
}

export function StyleLibraryMenu(props: StyleLibraryMenuProps) {
  const { menu, hasTargets, partialAttributes, onClose } = props;
  const { item } = menu;
  const box = useRef<HTMLDivElement>(null);
  const close = useRef(onClose);
  close.current = onClose;
  useEffect(() => {
    const press = (event: PointerEvent) => {
      if (box.current && event.target instanceof Node && box.current.contains(event.target)) return;
      close.current();
    };
    const key = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.stopPropagation();
      close.current();
    };
    const resize = () => close.current();
    window.addEventListener('pointerdown', press, true);
    window.addEventListener('keydown', key, true);
    window.addEventListener('resize', resize);
    return () => {
      window.removeEventListener('pointerdown', press, true);
      window.removeEventListener('keydown', key, true);
      window.removeEventListener('resize', resize);
    };
  }, []);
  const partial = isPartialCapable(item);
  const ticked = partialAttributes.length;
  return (
    <div ref={box} className="style-library-menu" role="menu" aria-label={`${item.name} 選項`} style={{ left: menu.x, top: menu.y }}>
      <div className="style-library-menu-title">{item.name}</div>
      <button type="button" role="menuitem" disabled={!hasTargets} onClick={props.onApplyWhole}>
        <span>{item.source === 'pack' ? '預覽並套用…' : '套用整段'}</span>
        <span className="style-library-menu-key">點一下</span>
      </button>
      {partial ? (
        <button type="button" role="menuitem" aria-expanded={menu.partialOpen} onClick={props.onTogglePartial}>
          <span>只套部分屬性…</span>
          <span className="style-library-menu-key">{shortcutText('⌥ 點一下')}</span>
        </button>
      ) : null}
      {partial && menu.partialOpen ? (
        <div className="style-library-partial">
          <div className="style-library-partial-grid">
            {styleApplyGroups().map((group) => (
              <label key={group.key}>
                <input
                  type="checkbox"
                  checked={partialAttributes.includes(group.key)}
                  onChange={(event) => props.onPartialAttributes(toggledAttributes(partialAttributes, group.key, event.currentTarget.checked))}
                />
                {group.label}
              </label>
            ))}
          </div>
          <button type="button" className="is-primary" disabled={!hasTargets || ticked === 0} onClick={() => props.onApplyPartial(partialAttributes)}>
            套用勾選的 {ticked} 項
          </button>
          <p className="style-library-partial-note">會記住這次勾的組合</p>
        </div>
      ) : null}
      <div role="separator" />
      {partial ? (
        <button type="button" role="menuitem" disabled={props.isDefault} onClick={props.onSetDefault}>
          {props.isDefault ? '已是預設字幕樣式' : '設為預設字幕樣式'}
        </button>
      ) : null}
      <button type="button" role="menuitem" onClick={props.onToggleFavorite}>
        {props.isFavorite ? '從最愛移除' : '加到最愛'}
      </button>
      {item.source === 'mine' ? (
        <>
          <div role="separator" />
          <button type="button" role="menuitem" className="is-danger" onClick={props.onDelete}>
            刪除這個樣式
          </button>
        </>
      ) : null}
    </div>
  );
}
