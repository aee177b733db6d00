// The menu under an outline row: the compact presets of a motion slot, hide or show and remove for an
// effect, delete for a text layer. It closes on a press outside it, on Escape and after a choice.
import { useEffect, useRef, type ReactElement } from 'react';
import { closeOnOutsidePress } from '../../../../controls/hooks/closeOnOutsidePress.ts';
import type { StudioPanelProps } from '../../../studioPanel.ts';
import type { OutlineMenuKind } from '../../model/outlineEdits.ts';
import type { StudioNode } from '../../model/outlineNode.ts';

export interface OutlineMenuProps {
  readonly node: StudioNode;
  readonly kind: OutlineMenuKind;
  /** What the studio hands its panels; the slot presets edit the row's object through it. */
  readonly panel: StudioPanelProps;
  readonly onClose: () => void;
  readonly onToggle: () => void;
  readonly onRemove: () => void;
  readonly onDelete: () => void;
}

export function OutlineMenu({ node, kind, onClose, onToggle, onRemove, onDelete }: OutlineMenuProps): ReactElement {
  const menu = useRef<HTMLDivElement>(null);
  const close = useRef(onClose);
  close.current = onClose;
  useEffect(() => closeOnOutsidePress([menu.current], () => close.current()), []);
  const choose = (action: () => void) => () => {
    onClose();
    action();
  };
  return (
    <div className="studio-outline-menu" role="menu" aria-label={`${node.label}選單`} ref={menu}>
      {kind === 'look' ? (
        <>
          {node.canHide ? (
            <button type="button" role="menuitem" onClick={choose(onToggle)}>
              {node.visible === false ? '顯示' : '暫時隱藏'}
            </button>
          ) : null}
          {node.canRemove ? (
            <button type="button" role="menuitem" onClick={choose(onRemove)}>
              移除
            </button>
          ) : null}
        </>
      ) : null}
      {kind === 'layer' ? (
        <button type="button" role="menuitem" className="is-danger" onClick={choose(onDelete)}>
          刪除這個圖層
        </button>
      ) : null}
      {kind !== 'motion' ? (
        <button type="button" role="menuitem" onClick={onClose}>
          取消
        </button>
      ) : null}
    </div>
  );
}
