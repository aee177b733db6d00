// The menu under an outline row: the compact presets of a motion slot, hide or show and remove for an
// effect, delete for a text layer. It closes on a press outside it, on Escape and after a choice.
import { useEffect, useRef, type ReactElement } from 'react';
import { closeOnOutsidePress } from '../../../../controls/hooks/closeOnOutsidePress.ts';
import { layerStudioClip } from '../../../frame/model/layerView.ts';
import { MotionSlotPresets } from '../../../motion/index.ts';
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

export function OutlineMenu({ node, kind, panel, onClose, onToggle, onRemove, onDelete }: OutlineMenuProps): ReactElement {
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
      {kind === 'motion' ? <SlotPresets node={node} panel={panel} onClose={onClose} /> : null}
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

const SLOTS = { enter: 'enter', hold: 'hold', exit: 'exit' } as const;

/** The slot's compact presets for the row's object: the card, or the clip view of its text layer. */
function SlotPresets({ node, panel, onClose }: { readonly node: StudioNode; readonly panel: StudioPanelProps; readonly onClose: () => void }): ReactElement | null {
  const slot = SLOTS[node.kind as keyof typeof SLOTS];
  const clip = node.target?.kind === 'layer' ? layerStudioClip(panel.cardClip, node.target.layerId) : panel.cardClip;
  if (!slot || !clip) return null;
  return (
    <MotionSlotPresets
      slot={slot}
      clip={clip}
      library={panel.library}
      compact
      onApply={(next) => {
        onClose();
        if (next !== clip) panel.onUpdateClip(next);
      }}
      onLibraryChange={panel.onLibraryChange}
    />
  );
}
