// Which controls of an extra text layer a user may change: all of them on a free clip; on a clip
// bound to a text pack only those whose domain the pack's author left editable for that layer.
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { MAX_GRAPHIC_LAYERS, type LayerDomain, type TextGraphicLayer } from '../../../../pages/ui/textCards/graphicLayers.ts';

export type LayerControl = 'enabled' | 'name' | 'delete' | 'source' | 'text' | 'fontSize' | 'color' | 'x' | 'y' | 'rotation' | 'width' | 'domains';

const CONTROL_DOMAIN: { readonly [control in LayerControl]?: LayerDomain } = {
  source: 'content',
  text: 'content',
  fontSize: 'typography',
  color: 'colors',
  x: 'layout',
  y: 'layout',
  rotation: 'layout',
  width: 'layout',
};

/** The domains a pack author can leave open, with their labels. */
export const EDITABLE_DOMAIN_CHOICES: readonly { readonly domain: LayerDomain; readonly label: string }[] = [
  { domain: 'content', label: '文字' },
  { domain: 'typography', label: '字型' },
  { domain: 'colors', label: '顏色' },
  { domain: 'layout', label: '位置' },
];

export function isPackBound(clip: Clip): boolean {
  return clip.textPackBinding !== undefined && clip.textPackBinding !== null;
}

/** Whether a control of a layer can be changed on this clip. */
export function layerControlEnabled(layer: TextGraphicLayer, control: LayerControl, packBound: boolean): boolean {
  if (!packBound) return true;
  const domain = CONTROL_DOMAIN[control];
  return domain !== undefined && layer.editableDomains.includes(domain);
}

/** Whether "＋ 新增文字層" is available. */
export function canAddLayer(layerCount: number, packBound: boolean): boolean {
  return !packBound && layerCount < MAX_GRAPHIC_LAYERS;
}

/** The layer colour as the colour input shows it: "#" and six hex digits, else white. */
export function layerColorValue(color: string): string {
  return /^#[0-9a-fA-F]{6}$/.test(color) ? color : '#ffffff';
}

/** The layer's editable domains with one switched on or off, in the record's own order. */
export function toggleDomain(domains: readonly LayerDomain[], domain: LayerDomain, on: boolean): readonly LayerDomain[] {
  const without = domains.filter((entry) => entry !== domain);
  return on ? [...without, domain] : without;
}
