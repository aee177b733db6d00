// The decoration list's picker: one button per kind with a small drawn sample. A choice adds a new
// decoration of that kind beside the text and asks the host to select it.
import type { ReactElement } from 'react';
import { DECORATION_KINDS, type DecorationKind } from '../../../../../project/ui/model/text/callout.ts';
import type { TextStyle } from '../../../../../project/ui/model/text/textStyle.ts';
import type { DecorationContext } from '../../../../../pages/ui/textPaint/decorations.ts';
import { DECORATION_PICKER_HINT, addDecoration } from '../../model/decorationEdits.ts';
import './DecorationPicker.css';

export interface DecorationPickerProps {
  readonly style: TextStyle;
  /** The clip as drawn on the canvas (its style is the one to add to). */
  readonly context: DecorationContext;
  readonly onChange: (style: TextStyle) => void;
  /** Selects the new decoration's section ("decoration:" and its id). */
  readonly onSelect?: (sectionId: string) => void;
}

const SAMPLE_PATHS: { readonly [kind in DecorationKind]: string } = {
  arrow: 'M6 26 Q18 6 34 10 M28 5 L34 10 L28 15',
  circle: 'M20 6 C34 6 36 26 20 27 C4 28 4 7 22 8',
  reaction: 'M12 22 L8 10 M20 20 L20 6 M28 22 L32 10',
  underline: 'M4 22 Q20 27 36 21',
  speaker: 'M6 8 H34 V22 H16 L10 28 V22 H6 Z',
};

function DecorationSample({ kind }: { kind: DecorationKind }): ReactElement {
  return (
    <svg className="decoration-picker-sample" viewBox="0 0 40 32" aria-hidden="true">
      <path d={SAMPLE_PATHS[kind]} />
    </svg>
  );
}

export function DecorationPicker({ style, context, onChange, onSelect }: DecorationPickerProps): ReactElement {
  return (
    <div className="decoration-picker">
      <p className="decoration-picker-hint">{DECORATION_PICKER_HINT}</p>
      <div className="decoration-picker-kinds">
        {DECORATION_KINDS.map(([kind, label]) => (
          <button
            key={kind}
            type="button"
            className="decoration-picker-kind"
            onClick={() => {
              const added = addDecoration(style, kind, context);
              onChange(added.style);
              onSelect?.(added.sectionId);
            }}
          >
            <DecorationSample kind={kind} />
            <span>{label}</span>
          </button>
        ))}
      </div>
    </div>
  );
}
