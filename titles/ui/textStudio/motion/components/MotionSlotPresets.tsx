// The preset choices of one motion slot. Full (the options panel): the unit chooser, chips playing
// a demo of each choice on the clip, and saving the slot as a preset. Compact (the structure panel's
// context menu): plain buttons with the hints as tool tips.
import { useState, type ReactElement } from 'react';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import type { TextPresetLibrary } from '../../../../../pages/ui/textPresets/textPresets.ts';
import { MotionUnitChooser, setSlotUnits, slotUnitsOf, type MotionUnits } from '../../../editors/index.ts';
import { isOptionActive, motionSlotOptions, OPTION_GROUPS, saveSlotPreset, SLOT_LABEL, type StudioMotionSlot } from '../model/slotOptions.ts';
import { MotionDemo, MotionDemoChip } from './MotionDemo.tsx';
import './MotionPanels.css';

export interface MotionSlotPresetsProps {
  readonly slot: StudioMotionSlot;
  readonly clip: Clip;
  readonly library: TextPresetLibrary;
  readonly compact?: boolean;
  readonly onApply: (clip: Clip) => void;
  readonly onLibraryChange: (library: TextPresetLibrary) => void;
}

const UNIT_SLOT = { enter: 'enter', hold: 'loop', exit: 'exit' } as const;
const WHOLE: MotionUnits = { unit: 'whole', order: 'forward' };

function SaveSlotForm({
  slot,
  clip,
  library,
  onLibraryChange,
}: {
  slot: 'enter' | 'exit';
  clip: Clip;
  library: TextPresetLibrary;
  onLibraryChange: (library: TextPresetLibrary) => void;
}) {
  const [name, setName] = useState('');
  return (
    <form
      className="motion-save-form"
      onSubmit={(event) => {
        event.preventDefault();
        onLibraryChange(saveSlotPreset(library, clip, slot, name));
        setName('');
      }}
    >
      <input
        aria-label={`我的${SLOT_LABEL[slot]}預設名稱`}
        placeholder={`把目前的${SLOT_LABEL[slot]}存成…`}
        value={name}
        onChange={(event) => setName(event.currentTarget.value)}
      />
      <button type="submit">存</button>
    </form>
  );
}

export function MotionSlotPresets({ slot, clip, library, compact = false, onApply, onLibraryChange }: MotionSlotPresetsProps): ReactElement {
  const [remembered, setRemembered] = useState<MotionUnits | undefined>(undefined);
  const own = slotUnitsOf(clip)[UNIT_SLOT[slot]];
  const options = motionSlotOptions(slot, library, own ? undefined : remembered);

  if (compact) {
    return (
      <div className="motion-slot-presets is-compact" role="group" aria-label={`${SLOT_LABEL[slot]}的預設`}>
        {options.map((option) => (
          <button key={option.id} type="button" role="menuitem" title={option.hint} onClick={() => onApply(option.apply(clip))}>
            {option.label}
          </button>
        ))}
      </div>
    );
  }

  const chooseUnits = (units: MotionUnits) => {
    setRemembered(units);
    if (own) onApply({ ...clip, ...setSlotUnits(clip, UNIT_SLOT[slot], units) });
  };
  const on = own !== undefined;

  return (
    <div className="motion-slot-presets">
      <div className="motion-slot-row">
        <span className="motion-slot-row-label">怎麼動</span>
        <MotionUnitChooser value={own ?? remembered ?? WHOLE} onChange={chooseUnits} />
      </div>
      {OPTION_GROUPS.map(([group, groupLabel]) => {
        const entries = options.filter((option) => option.group === group);
        if (entries.length === 0) return null;
        return (
          <section key={group} className="motion-slot-group" aria-label={groupLabel}>
            <h4>{groupLabel}</h4>
            <div className="motion-slot-chips">
              {entries.map((option) => (
                <MotionDemoChip
                  key={option.id}
                  active={isOptionActive(option, clip, slot)}
                  label={option.label}
                  title={option.hint}
                  demo={<MotionDemo slot={slot} clip={option.apply(clip)} />}
                  onClick={() => onApply(option.apply(clip))}
                />
              ))}
            </div>
          </section>
        );
      })}
      {on && slot !== 'hold' ? <SaveSlotForm slot={slot} clip={clip} library={library} onLibraryChange={onLibraryChange} /> : null}
    </div>
  );
}
