// The quick motion menu: one row of one-click combos and one row each for the enter, loop and exit slots,
// every row with its unit tool ("怎麼動", "順序"). Each choice hands a patch of the animation slots to the
// caller with a short description for its status or history label.
import { useState } from 'react';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import type { UnitFields } from '../../../../../pages/ui/textMotion/index.ts';
import {
  activeMotionTypes,
  BACKWARD_ORDER,
  comboPatch,
  isComboActive,
  LINE_MODE,
  MODE_CAPTIONS,
  motionCombos,
  presetPatchForSlot,
  SLOT_PRESETS,
  slotPatch,
  slotUnits,
  unitMode,
  unitModes,
  unitMotionCombos,
  unitOrders,
  unitsForMode,
  unitsPatchForSlot,
  unitsWithOrder,
  type AnimationPatch,
  type MotionSlot,
  type ShownOrder,
  type UnitMode,
} from '../../model/textMotionPresets.ts';

export interface QuickMotionMenuProps {
  readonly clip: Clip;
  readonly onApply: (patch: AnimationPatch, description: string) => void;
}

const ROWS: readonly { readonly slot: MotionSlot; readonly label: string; readonly caption: string }[] = [
  { slot: 'enter', label: '出現', caption: '進場' },
  { slot: 'loop', label: '中間', caption: '停留' },
  { slot: 'exit', label: '尾巴', caption: '退場' },
];

export function QuickMotionMenu({ clip, onApply }: QuickMotionMenuProps) {
  const types = activeMotionTypes(clip);
  return (
    <div className="quick-motion-menu">
      <div className="quick-motion-row">
        <span className="quick-motion-row-label">
          一鍵<small>組合</small>
        </span>
        <div className="quick-motion-chips">
          {[...motionCombos, ...unitMotionCombos].map((entry) => (
            <button
              key={entry.id}
              type="button"
              className="quick-motion-chip quick-motion-chip-wide"
              aria-pressed={isComboActive(entry, clip)}
              title={`${entry.label}：${entry.hint}`}
              onClick={() => onApply(comboPatch(entry), `動作組合「${entry.label}」`)}
            >
              {entry.label}
            </button>
          ))}
        </div>
      </div>
      {ROWS.map((row) => (
        <SlotRow key={row.slot} clip={clip} {...row} current={types[row.slot]} onApply={onApply} />
      ))}
    </div>
  );
}

interface SlotRowProps extends QuickMotionMenuProps {
  readonly slot: MotionSlot;
  readonly label: string;
  readonly caption: string;
  readonly current: string | null;
}

function SlotRow({ clip, slot, label, caption, current, onApply }: SlotRowProps) {
  const [remembered, setRemembered] = useState<UnitFields | undefined>(undefined);
  const own = slotUnits(clip)[slot];
  const shown = current ? own : remembered;
  const mode = unitMode(shown);
  const modes = mode === 'line' ? [...unitModes, LINE_MODE] : unitModes;
  const orders = shown?.order === 'backward' ? [...unitOrders, BACKWARD_ORDER] : unitOrders;
  const shownOrder: ShownOrder = shown?.order ?? 'forward';

  const chooseUnits = (units: UnitFields) => {
    setRemembered(units);
    if (!current) return;
    const chosen = unitMode(units);
    onApply(unitsPatchForSlot(clip, slot, units), `${label}：${chosen === 'card' ? '字卡' : MODE_CAPTIONS[chosen]}`);
  };

  return (
    <div className="quick-motion-row" data-slot={slot}>
      <span className="quick-motion-row-label">
        {label}
        <small>{mode === 'card' ? caption : MODE_CAPTIONS[mode]}</small>
      </span>
      <div className="quick-motion-units">
        <div role="radiogroup" aria-label="怎麼動" className="quick-motion-segment">
          {modes.map((entry) => (
            <button
              key={entry.mode}
              type="button"
              role="radio"
              aria-checked={mode === entry.mode}
              title={entry.tooltip}
              onClick={() => chooseUnits(unitsForMode(entry.mode as UnitMode, shown))}
            >
              {entry.label}
            </button>
          ))}
        </div>
        {mode === 'sequence' || mode === 'word' || mode === 'line' ? (
          <div role="radiogroup" aria-label="順序" className="quick-motion-segment">
            {orders.map((entry) => (
              <button
                key={entry.order}
                type="button"
                role="radio"
                aria-checked={shownOrder === entry.order}
                title={entry.tooltip}
                onClick={() => chooseUnits(unitsWithOrder(shown, entry.order))}
              >
                {entry.label}
              </button>
            ))}
          </div>
        ) : null}
      </div>
      <div className="quick-motion-chips">
        <button
          type="button"
          className="quick-motion-chip"
          aria-pressed={current === null}
          title={`${label}：不使用動作`}
          onClick={() => onApply(slotPatch(slot, null), `${label}：無`)}
        >
          無
        </button>
        {SLOT_PRESETS[slot].map((entry) => (
          <button
            key={entry.type}
            type="button"
            className="quick-motion-chip"
            aria-pressed={current === entry.type}
            title={`${label}・${entry.label}：${entry.hint}`}
            onClick={() => onApply(presetPatchForSlot(clip, slot, entry.type, remembered), `${label}「${entry.label}」`)}
          >
            {entry.label}
          </button>
        ))}
      </div>
    </div>
  );
}
