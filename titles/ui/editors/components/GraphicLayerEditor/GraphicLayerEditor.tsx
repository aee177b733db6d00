// The extra text layers of a title clip: add, switch off, rename and remove layers, and edit each
// one's words, size, colour and place. On a clip bound to a text pack only the controls the pack
// leaves open for a layer can change, and layers can be neither added nor removed.
import type { ReactElement } from 'react';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import {
  addGraphicLayer,
  normalizeGraphicLayers,
  removeGraphicLayer,
  updateGraphicLayer,
  type TextGraphicLayer,
} from '../../../../../pages/ui/textCards/graphicLayers.ts';
import { ColorSwatch, RangeControl } from '../../../controls/index.ts';
import { EDITABLE_DOMAIN_CHOICES, canAddLayer, isPackBound, layerColorValue, layerControlEnabled, toggleDomain, type LayerControl } from '../../model/layerControls.ts';
import './GraphicLayerEditor.css';

export interface GraphicLayerEditorProps {
  readonly clip: Clip;
  readonly onChange: (clip: Clip) => void;
}

const PACK_NOTE = 'Pack 作者只開放每層勾選的控制項；新增或刪除圖層需先解除 Pack 保護。';

function LayerCard({
  clip,
  layer,
  position,
  bound,
  onChange,
}: {
  clip: Clip;
  layer: TextGraphicLayer;
  position: number;
  bound: boolean;
  onChange: (clip: Clip) => void;
}): ReactElement {
  const open = (control: LayerControl) => layerControlEnabled(layer, control, bound);
  const update = (patch: Partial<TextGraphicLayer>) => onChange(updateGraphicLayer(clip, layer.id, patch));
  const styled = (patch: Partial<TextGraphicLayer['style']>) => update({ style: { ...layer.style, ...patch } });
  return (
    <div className={layer.enabled ? 'graphic-layer-editor-card' : 'graphic-layer-editor-card is-off'}>
      <div className="graphic-layer-editor-head">
        <label>
          <input type="checkbox" checked={layer.enabled} disabled={!open('enabled')} onChange={(event) => update({ enabled: event.currentTarget.checked })} />
          <span>{`第 ${position + 2} 層`}</span>
        </label>
        <button type="button" aria-label={`刪除 ${layer.name}`} disabled={!open('delete')} onClick={() => onChange(removeGraphicLayer(clip, layer.id))}>
          刪除
        </button>
      </div>
      <label className="graphic-layer-editor-row">
        <span>圖層名稱</span>
        <input
          type="text"
          aria-label="圖層名稱"
          maxLength={48}
          value={layer.name}
          disabled={!open('name')}
          onChange={(event) => update({ name: event.currentTarget.value })}
        />
      </label>
      <label className="graphic-layer-editor-row">
        <span>內容來源</span>
        <select
          aria-label="內容來源"
          value={layer.contentSource}
          disabled={!open('source')}
          onChange={(event) => update({ contentSource: event.currentTarget.value === 'clip' ? 'clip' : 'custom' })}
        >
          <option value="custom">獨立文字</option>
          <option value="clip">跟隨主文字</option>
        </select>
      </label>
      {layer.contentSource === 'custom' ? (
        <label className="graphic-layer-editor-row">
          <span>文字內容</span>
          <textarea
            aria-label="文字內容"
            maxLength={1000}
            value={layer.text ?? ''}
            disabled={!open('text')}
            onChange={(event) => update({ text: event.currentTarget.value })}
          />
        </label>
      ) : null}
      <RangeControl label="字體大小" value={layer.style.fontSize} min={8} max={2000} disabled={!open('fontSize')} onChange={(fontSize) => styled({ fontSize })} />
      <label className="graphic-layer-editor-row">
        <span>顏色</span>
        <ColorSwatch label="顏色" color={layerColorValue(layer.style.color)} disabled={!open('color')} onChange={(color) => styled({ color })} />
      </label>
      <RangeControl label="X %" value={layer.style.xPercent} min={0} max={100} disabled={!open('x')} onChange={(xPercent) => styled({ xPercent })} />
      <RangeControl label="Y %" value={layer.style.yPercent} min={0} max={100} disabled={!open('y')} onChange={(yPercent) => styled({ yPercent })} />
      <RangeControl label="旋轉°" value={layer.rotation ?? 0} min={-180} max={180} disabled={!open('rotation')} onChange={(rotation) => update({ rotation })} />
      <RangeControl label="寬度 %" value={layer.style.widthPercent} min={20} max={100} disabled={!open('width')} onChange={(widthPercent) => styled({ widthPercent })} />
      {bound ? null : (
        <fieldset className="graphic-layer-editor-domains">
          <legend>套成 Pack 後允許修改</legend>
          {EDITABLE_DOMAIN_CHOICES.map((choice) => (
            <label key={choice.domain}>
              <input
                type="checkbox"
                checked={layer.editableDomains.includes(choice.domain)}
                onChange={(event) => update({ editableDomains: toggleDomain(layer.editableDomains, choice.domain, event.currentTarget.checked) })}
              />
              <span>{choice.label}</span>
            </label>
          ))}
        </fieldset>
      )}
    </div>
  );
}

export function GraphicLayerEditor({ clip, onChange }: GraphicLayerEditorProps): ReactElement {
  const layers = normalizeGraphicLayers(clip.textGraphicLayers, clip.textStyle) ?? [];
  const bound = isPackBound(clip);
  return (
    <details className="graphic-layer-editor" open={layers.length > 0}>
      <summary>
        <span>組合文字圖層</span>
        <span className="graphic-layer-editor-count">{`${layers.length + 1} 層 · 共用同一片段`}</span>
      </summary>
      <p className="graphic-layer-editor-note">主文字是第 1 層；補充層會跟著同一段時間、動作、追蹤與 Undo，輸出時仍走相同文字渲染器。</p>
      <button type="button" className="graphic-layer-editor-add" disabled={!canAddLayer(layers.length, bound)} onClick={() => onChange(addGraphicLayer(clip))}>
        ＋ 新增文字層
      </button>
      {bound ? <p className="graphic-layer-editor-note">{PACK_NOTE}</p> : null}
      {layers.map((layer, position) => (
        <LayerCard key={layer.id} clip={clip} layer={layer} position={position} bound={bound} onChange={onChange} />
      ))}
    </details>
  );
}
