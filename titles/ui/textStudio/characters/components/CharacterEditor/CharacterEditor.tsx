// The per-character editor at the top of the font panel: the main text as chips to pick characters
// from, and for the picked ones their own colour and size as text runs. The pick is the studio's
// character range, which the font panel's edits then apply to as well.
import { useRef, type ReactElement } from 'react';
import { deepEqual } from '../../../../../../project/ui/model/records.ts';
import type { Clip } from '../../../../../../project/ui/model/clip.ts';
import { clipRangeText } from '../../../../../../project/ui/model/text/textRuns.ts';
import { ColorSwatch } from '../../../../controls/index.ts';
import type { StudioPanelProps } from '../../../studioPanel.ts';
import {
  characterChips,
  chipClick,
  chipFace,
  chipSelected,
  hasTextRuns,
  selectionRunColor,
  SIZE_FACTORS,
  withCharacterColor,
  withCharacterSize,
  withoutCharacterStyles,
  withoutSelectionStyles,
} from '../../model/characterChips.ts';
import './CharacterEditor.css';

export function CharacterEditor(props: StudioPanelProps): ReactElement | null {
  const { clip, selectedRange } = props;
  const anchor = useRef<number | null>(null);
  const text = clipRangeText(clip);
  if (props.batchClips.length > 0 || clip.id !== props.cardClip.id || text === '') return null;
  const chips = characterChips(text, clip.textRuns);
  const styled = hasTextRuns(clip);
  const selected = selectedRange ? text.slice(selectedRange.startOffset, selectedRange.endOffset) : '';

  // An edit that leaves the runs as they are is no edit (and no undo step).
  const update = (next: Clip) => {
    if (!deepEqual(next.textRuns, clip.textRuns)) props.onUpdateClip(next);
  };

  const onChip = (index: number, shift: boolean) => {
    const next = chipClick(chips, index, shift, anchor.current, selectedRange);
    anchor.current = next.anchor;
    props.onSelectedRangeChange(next.range);
  };

  return (
    <section className="studio-characters" aria-label="逐字調整">
      <h3 className="studio-characters-heading">逐字調整</h3>
      <p className="studio-characters-hint">
        {selectedRange && selected !== '' ? `已選「${selected}」，下方與這裡的調整只改這幾個字` : '點一個字選取，Shift+點可選一段'}
      </p>
      <div className="studio-characters-chips" role="group" aria-label="逐字選取">
        {chips.map((chip, index) => (
          <button
            key={chip.startOffset}
            type="button"
            className={`studio-character-chip${chip.marked ? ' is-styled' : ''}`}
            aria-pressed={chipSelected(chip, selectedRange)}
            title={chip.marked ? '這個字有單獨的樣式' : undefined}
            onClick={(event) => onChip(index, event.shiftKey)}
          >
            {chipFace(chip)}
          </button>
        ))}
      </div>
      {selectedRange && (
        <div className="studio-characters-tools">
          <label className="studio-characters-color">
            <span>顏色</span>
            <ColorSwatch
              label="顏色"
              color={selectionRunColor(text, clip.textRuns, selectedRange)}
              onChange={(color) => update(withCharacterColor(clip, selectedRange, color))}
            />
          </label>
          <div className="studio-characters-sizes">
            {SIZE_FACTORS.map((factor) => (
              <button key={factor} type="button" title={`字級 ×${factor}（以整段字級為準）`} onClick={() => update(withCharacterSize(clip, selectedRange, factor))}>
                ×{factor}
              </button>
            ))}
          </div>
          {styled && (
            <button type="button" className="studio-characters-clear" onClick={() => update(withoutSelectionStyles(clip, selectedRange))}>
              清除這幾個字的樣式
            </button>
          )}
        </div>
      )}
      {styled && (
        <button type="button" className="studio-characters-clear" onClick={() => update(withoutCharacterStyles(clip))}>
          清除全部逐字樣式
        </button>
      )}
    </section>
  );
}
