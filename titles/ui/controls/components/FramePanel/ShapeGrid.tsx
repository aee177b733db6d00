// The grid of the six callout shapes, each with its drawn preview, label and description.
import type { ReactElement } from 'react';
import { CALLOUT_SHAPES, type CalloutShape } from '../../../../../project/ui/model/text/callout.ts';
import { PREVIEW_SIZE, shapePreviewMarkup } from '../../model/calloutFrame.ts';

const PREVIEWS = new Map<CalloutShape, string>();

function previewOf(shape: CalloutShape): string {
  let markup = PREVIEWS.get(shape);
  if (markup === undefined) {
    markup = shapePreviewMarkup(shape);
    PREVIEWS.set(shape, markup);
  }
  return markup;
}

export interface ShapeGridProps {
  readonly isChosen: (shape: CalloutShape) => boolean;
  readonly disabled?: boolean;
  readonly onChoose: (shape: CalloutShape) => void;
}

export function ShapeGrid({ isChosen, disabled = false, onChoose }: ShapeGridProps): ReactElement {
  return (
    <div className="frame-shape-grid" role="group" aria-label="六種框形狀">
      {CALLOUT_SHAPES.map(([shape, label, description]) => (
        <button key={shape} type="button" className="frame-shape" aria-pressed={isChosen(shape)} data-shape={shape} disabled={disabled} onClick={() => onChoose(shape)}>
          <span className="frame-shape-preview" aria-hidden="true" style={{ width: PREVIEW_SIZE.width, height: PREVIEW_SIZE.height }}>
            <span dangerouslySetInnerHTML={{ __html: previewOf(shape) }} />
            <span
              className="frame-shape-content"
              style={{
                left: (PREVIEW_SIZE.width - PREVIEW_SIZE.contentWidth) / 2,
                top: (PREVIEW_SIZE.height - PREVIEW_SIZE.contentHeight) / 2,
                width: PREVIEW_SIZE.contentWidth,
                height: PREVIEW_SIZE.contentHeight,
              }}
            />
          </span>
          <span className="frame-shape-label">{label}</span>
          <span className="frame-shape-description">{description}</span>
        </button>
      ))}
    </div>
  );
}
