// One style of the strip: its artwork and name (a click applies, hover and focus preview), the edit
// button, and for the user's styles a delete button that asks once more before it deletes.
import { memo, useMemo, type ReactElement } from 'react';
import type { PresetStyleLibraryItem } from '../../../../../../pages/ui/styleLibrary/styleLibraryItems.ts';
import { RecipeArtwork } from '../../../../../../pages/ui/presetArtwork/RecipeArtwork.tsx';
import { TextStylePreview } from '../../../../../../pages/ui/presetArtwork/TextStylePreview.tsx';
import { isValidRecipe } from '../../../../../../pages/ui/textCards/styleRecipes.ts';
import { designScaleFactor, scaleStyleToCanvas } from '../../../../../../pages/ui/textPaint/scaleStyle.ts';
import { scaleExtrusion } from '../../../../../../pages/ui/textPaint/advancedText.ts';
import type { StudioCanvas } from '../../../studioPanel.ts';

export interface StyleChipProps {
  readonly item: PresetStyleLibraryItem;
  /** The name as shown (without a leading "POP·"). */
  readonly name: string;
  readonly canvas: StudioCanvas;
  readonly armed: boolean;
  readonly editing: boolean;
  readonly onPreview: () => void;
  readonly onPreviewEnd: () => void;
  readonly onApply: () => void;
  readonly onEdit: () => void;
  readonly onDelete: () => void;
  readonly onDisarm: () => void;
}

const ART_WIDTH = 112;
const ART_HEIGHT = 62;
const BUILTIN_DESIGN_CANVAS = { width: 3840, height: 2160 };

/** A recipe preset's own artwork, else its style drawn as it lands on the canvas. */
const ChipArtwork = memo(function ChipArtwork({ item, canvas }: { readonly item: PresetStyleLibraryItem; readonly canvas: StudioCanvas }): ReactElement {
  const { preset } = item;
  const plain = useMemo(() => {
    if (isValidRecipe(preset.recipe)) return undefined;
    const design = item.source === 'builtin' ? BUILTIN_DESIGN_CANVAS : preset.designCanvas;
    const factor = design ? designScaleFactor(design, canvas) : 1;
    return {
      style: scaleStyleToCanvas(design ?? canvas, preset.style, canvas),
      advancedText: preset.advancedText === undefined ? undefined : scaleExtrusion(preset.advancedText, factor),
    };
  }, [item.source, preset, canvas]);
  if (!plain) return <RecipeArtwork preset={preset} width={ART_WIDTH} height={ART_HEIGHT} />;
  return (
    <TextStylePreview sampleText={preset.preview.sampleText || item.name} style={plain.style} advancedText={plain.advancedText} width={ART_WIDTH} height={ART_HEIGHT} />
  );
});

export function StyleChip(props: StyleChipProps): ReactElement {
  const { item, name, canvas, armed, editing } = props;
  const mine = item.source === 'mine';
  return (
    <li className={editing ? 'style-strip-chip is-editing' : 'style-strip-chip'}>
      <button
        type="button"
        className="style-strip-chip-apply"
        title={name}
        onMouseEnter={props.onPreview}
        onFocus={props.onPreview}
        onMouseLeave={props.onPreviewEnd}
        onBlur={props.onPreviewEnd}
        onClick={props.onApply}
      >
        <span className="style-strip-chip-art" aria-hidden="true">
          <ChipArtwork item={item} canvas={canvas} />
        </span>
        <span className="style-strip-chip-name">{name}</span>
      </button>
      <button type="button" className="style-strip-chip-edit" aria-label={`編輯樣式「${name}」`} onClick={props.onEdit}>
        {mine ? '編輯樣式' : '編輯副本'}
      </button>
      {mine ? (
        <button
          type="button"
          className={armed ? 'style-strip-chip-delete is-armed' : 'style-strip-chip-delete'}
          aria-label={`刪除「${name}」`}
          title={armed ? '再按一次刪除' : '刪除這個樣式'}
          onClick={props.onDelete}
          onBlur={props.onDisarm}
        >
          {armed ? '刪除？' : '×'}
        </button>
      ) : null}
    </li>
  );
}
