// While the main text is selected and has chunks, a badge at its box's top left says that a drag
// moves the whole card, chunks included, and how to move a chunk alone.
import type { ReactElement } from 'react';
import type { StudioPanelProps, StudioStageGeometry } from '../../../studioPanel.ts';
import { chunkText, clipChunks } from '../../model/chunkEdits.ts';
import { measureTextBox } from '../ChunkTool/cardMeasure.ts';
import { useStageMeasure } from '../ChunkTool/useStageMeasure.ts';
import './ChunkScopeBadge.css';

export interface ChunkScopeBadgeProps extends StudioPanelProps {
  readonly geometry: StudioStageGeometry;
}

export function ChunkScopeBadge(props: ChunkScopeBadgeProps): ReactElement | null {
  const { cardClip: main, canvas, geometry } = props;
  const chunks = clipChunks(main);
  const shown = props.clip.id === main.id && chunks.length > 0 && !geometry.inlineEditing;
  const scene = geometry.sceneElement;
  const key = `${main.id}|${JSON.stringify(main.textChunks ?? null)}|${JSON.stringify(main.textStyle ?? null)}|${JSON.stringify(main.transform ?? null)}|${props.frame}|${canvas.width}x${canvas.height}|${geometry.scale}|${shown}|${scene ? 'scene' : ''}`;
  const box = useStageMeasure(() => (scene && shown ? measureTextBox(scene, main.id, canvas) : undefined), undefined, key);
  if (!shown || !box) return null;
  const list = chunks.map((chunk) => `「${chunkText(main, chunk)}」`).join('');
  return (
    <div className="studio-chunk-scope" style={{ left: `${(box.x / canvas.width) * 100}%`, top: `${(box.y / canvas.height) * 100}%` }}>
      <span className="studio-chunk-scope-badge" title={`現在拖的是整張字卡，字塊${list}會一起跟著走。只要動字塊，請直接點那幾個字。`}>
        整張字卡
      </span>
    </div>
  );
}
