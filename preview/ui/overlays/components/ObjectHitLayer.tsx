// One transparent button over each sticker and visible text under the playhead: a press selects the
// clip, a double press on a text opens its inline editor.
import type { Asset } from '../../../../project/ui/model/assets.ts';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { isTitleClip } from '../../../../project/ui/model/clip.ts';
import type { ClipTransform } from '../../../../project/ui/model/clipTransform.ts';
import type { TextBoxStyle } from '../../../../project/ui/model/textBox.ts';
import { clipBox } from '../model/clipBoxes.ts';
import type { CanvasSize } from '../model/transformGesture.ts';
import { boxStyle } from './boxStyle.ts';

interface ObjectHitLayerProps {
  readonly clips: readonly Clip[];
  readonly assets: ReadonlyMap<string, Asset>;
  readonly canvas: CanvasSize;
  readonly transformOf: (clip: Clip) => ClipTransform;
  readonly styleOf: (clip: Clip) => TextBoxStyle;
  readonly onSelectClip: (clipId: string) => void;
  readonly onOpenTextEditor?: (clipId: string) => void;
}

export function ObjectHitLayer({ clips, assets, canvas, transformOf, styleOf, onSelectClip, onOpenTextEditor }: ObjectHitLayerProps) {
  return (
    <div className="preview-object-hit-layer">
      {clips.map((clip) => (
        <button
          key={clip.id}
          type="button"
          className="preview-object-hit"
          data-clip-id={clip.id}
          title={`選取「${clip.label}」`}
          aria-label={`選取「${clip.label}」`}
          style={boxStyle(clipBox(clip, assets.get(clip.assetId), transformOf(clip), canvas, isTitleClip(clip) ? styleOf(clip) : undefined), canvas)}
          onPointerDown={(event) => {
            if (event.button !== 0) return;
            event.stopPropagation();
            onSelectClip(clip.id);
          }}
          onDoubleClick={() => {
            if (isTitleClip(clip)) onOpenTextEditor?.(clip.id);
          }}
        />
      ))}
    </div>
  );
}
