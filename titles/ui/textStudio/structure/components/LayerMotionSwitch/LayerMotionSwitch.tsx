// 圖層動畫: whether an extra text layer follows the main text's motion or has its own. Switching to
// independent copies the main text's enter, exit and loop into the layer; follow drops the layer's own.
import type { ReactElement } from 'react';
import { setLayerMotionMode } from '../../../../../../pages/ui/textCards/graphicLayers.ts';
import { findCardLayer } from '../../../frame/model/layerView.ts';
import type { StudioPanelProps } from '../../../studioPanel.ts';
import './LayerMotionSwitch.css';

export interface LayerMotionSwitchProps extends Pick<StudioPanelProps, 'cardClip' | 'onUpdateClip'> {
  readonly layerId: string;
}

const MODES = [
  { mode: 'follow', label: '跟隨主文字' },
  { mode: 'independent', label: '獨立' },
] as const;

export function LayerMotionSwitch({ cardClip, onUpdateClip, layerId }: LayerMotionSwitchProps): ReactElement | null {
  const layer = findCardLayer(cardClip, layerId);
  if (!layer) return null;
  const current = layer.motionMode === 'independent' ? 'independent' : 'follow';
  return (
    <div className="studio-layer-motion" role="group" aria-label="圖層動畫">
      <span className="studio-layer-motion-label">動畫</span>
      <div className="studio-layer-motion-modes">
        {MODES.map(({ mode, label }) => (
          <button
            key={mode}
            type="button"
            className={mode === current ? 'is-on' : undefined}
            aria-pressed={mode === current}
            onClick={() => {
              const next = setLayerMotionMode(cardClip, layerId, mode);
              if (next !== cardClip) onUpdateClip(next);
            }}
          >
            {label}
          </button>
        ))}
      </div>
    </div>
  );
}
