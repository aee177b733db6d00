// Small inspector controls of a title's raised surfaces: the bevel's drawing method and 3D profile,
// the direction and perspective of an extrusion, the layer a surface effect hangs on, moving an
// effect onto another layer by dragging, and the layer a lighting effect is anchored to. Each
// control reports a partial record; the host merges it.
import { useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { EXTRUSION_MODES } from './advancedText.ts';
import { BEVEL_ENGINES, BEVEL_PROFILES } from './bevelLayers.ts';
import { surfaceTargetChoices } from './surfaces.ts';

type Patch = Record<string, unknown>;
const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));
const numberOr = (value: unknown, fallback: number) => (typeof value === 'number' && Number.isFinite(value) ? value : fallback);

/** The bevel's drawing method as shown: "profile" only when it says so. */
export function bevelEngineOf(bevel: { readonly engine?: unknown } | undefined): 'simple' | 'profile' {
  return bevel?.engine === 'profile' ? 'profile' : 'simple';
}

/** The profile controls' values: an unknown profile shows the first, numbers within their sliders. */
export function bevelProfileValues(bevel: { readonly profile?: unknown; readonly shininess?: unknown; readonly specular?: unknown } | undefined) {
  return {
    profile: BEVEL_PROFILES.find((profile) => profile.id === bevel?.profile)?.id ?? BEVEL_PROFILES[0].id,
    shininess: clamp(numberOr(bevel?.shininess, 24), 1, 128),
    specular: clamp(numberOr(bevel?.specular, 0.6), 0, 3),
  };
}

interface LightingLike {
  readonly onFace?: boolean;
  readonly onBorder?: boolean;
  readonly onSides?: boolean;
  readonly anchor?: string;
}
interface StrokeLike {
  readonly id: string;
  readonly enabled: boolean;
}

/** The layers a lighting effect lights. */
export function lightingAnchors(lighting: LightingLike, strokes: readonly StrokeLike[], extrusionEnabled: boolean): string[] {
  return [
    ...(lighting.onFace ? ['fill'] : []),
    ...(lighting.onBorder ? strokes.filter((stroke) => stroke.enabled).map((stroke) => `stroke:${stroke.id}`) : []),
    ...(lighting.onSides && extrusionEnabled ? ['extrusion'] : []),
  ];
}

/** The anchor shown: the stored one when it is lit, else the first lit layer, else the fill. */
export function lightingAnchor(lighting: LightingLike, strokes: readonly StrokeLike[], extrusionEnabled: boolean): string {
  const anchors = lightingAnchors(lighting, strokes, extrusionEnabled);
  return lighting.anchor && anchors.includes(lighting.anchor) ? lighting.anchor : (anchors[0] ?? 'fill');
}

/** Choosing an anchor sets it and switches on the matching flag. */
export function chooseLightingAnchor(anchor: string): Patch {
  if (anchor === 'fill') return { anchor, onFace: true };
  if (anchor === 'extrusion') return { anchor, onSides: true };
  return { anchor, onBorder: true };
}

export function BevelEngineSelect({ bevel, onChange }: { readonly bevel?: { readonly engine?: unknown }; readonly onChange: (patch: Patch) => void }) {
  const engine = bevelEngineOf(bevel);
  const hint = BEVEL_ENGINES.find((entry) => entry.id === engine)?.hint;
  return (
    <label className="text-surface-control" title={hint}>
      <span>做法</span>
      <select aria-label="浮雕做法" value={engine} title={hint} onChange={(event) => onChange({ engine: event.target.value })}>
        {BEVEL_ENGINES.map((entry) => (
          <option key={entry.id} value={entry.id} title={entry.hint}>
            {entry.label}
          </option>
        ))}
      </select>
    </label>
  );
}

function Slider(props: {
  readonly label: string;
  readonly min: number;
  readonly max: number;
  readonly step: number;
  readonly value: number;
  readonly onValue: (value: number) => void;
}) {
  return (
    <label className="text-surface-control">
      <span>{props.label}</span>
      <input
        type="range"
        aria-label={props.label}
        min={props.min}
        max={props.max}
        step={props.step}
        value={props.value}
        onChange={(event) => props.onValue(Number(event.target.value))}
      />
    </label>
  );
}

export function BevelProfileControls({ bevel, onChange }: { readonly bevel?: Patch; readonly onChange: (patch: Patch) => void }) {
  if (bevelEngineOf(bevel) !== 'profile') return null;
  const values = bevelProfileValues(bevel);
  return (
    <>
      <label className="text-surface-control">
        <span>斷面</span>
        <select aria-label="浮雕斷面" value={values.profile} onChange={(event) => onChange({ profile: event.target.value })}>
          {BEVEL_PROFILES.map((profile) => (
            <option key={profile.id} value={profile.id} title={profile.hint}>
              {profile.label}
            </option>
          ))}
        </select>
      </label>
      <Slider label="光澤" min={1} max={128} step={1} value={values.shininess} onValue={(shininess) => onChange({ shininess })} />
      <Slider label="高光強度" min={0} max={3} step={0.05} value={values.specular} onValue={(specular) => onChange({ specular })} />
    </>
  );
}

export function ExtrusionDirectionSelect({ layout, onChange }: { readonly layout?: { readonly extrusionMode?: unknown }; readonly onChange: (patch: Patch) => void }) {
  const mode = layout?.extrusionMode === 'perspective' ? 'perspective' : 'oblique';
  return (
    <label className="text-surface-control">
      <span>方向</span>
      <select aria-label="立體邊方向" value={mode} onChange={(event) => onChange({ extrusionMode: event.target.value })}>
        {EXTRUSION_MODES.map((entry) => (
          <option key={entry.id} value={entry.id} title={entry.hint}>
            {entry.label}
          </option>
        ))}
      </select>
    </label>
  );
}

export function ExtrusionPerspectiveControls({ layout, onChange }: { readonly layout?: Patch; readonly onChange: (patch: Patch) => void }) {
  if (layout?.extrusionMode !== 'perspective') return null;
  return (
    <>
      <Slider
        label="深度"
        min={10}
        max={2000}
        step={5}
        value={numberOr(layout.extrusionPerspectiveDepth, 400)}
        onValue={(value) => onChange({ extrusionPerspectiveDepth: value })}
      />
      <Slider
        label="消失點 左右 %"
        min={-50}
        max={150}
        step={1}
        value={numberOr(layout.extrusionVanishX, 50)}
        onValue={(value) => onChange({ extrusionVanishX: value })}
      />
      <Slider
        label="消失點 上下 %"
        min={-50}
        max={150}
        step={1}
        value={numberOr(layout.extrusionVanishY, 50)}
        onValue={(value) => onChange({ extrusionVanishY: value })}
      />
    </>
  );
}

export function SurfaceTargetSelect(props: {
  readonly style: Parameters<typeof surfaceTargetChoices>[0];
  readonly extrusionEnabled: boolean;
  readonly value: string;
  readonly onChange: (target: string) => void;
}) {
  const choices = surfaceTargetChoices(props.style, props.extrusionEnabled);
  return (
    <label className="text-surface-control" title="這個效果作用在哪一層：只畫在那一層的形狀裡面">
      <span>掛在</span>
      <select aria-label="掛在哪一層" value={props.value} onChange={(event) => props.onChange(event.target.value)}>
        {choices.map((choice) => (
          <option key={choice.value} value={choice.value}>
            {choice.label}
          </option>
        ))}
      </select>
    </label>
  );
}

/** Effects that can be dragged onto another layer. */
export const SURFACE_DRAG_EFFECTS = ['bevel', 'innerShadow', 'lighting'] as const;

export interface SurfaceDrag {
  readonly group: string;
  readonly key: string;
  readonly overHost?: string;
}

/**
 * Dragging an effect row onto another layer's row: the host under the pointer is the element of the
 * same group (`data-surface-host-group`, `data-surface-host`) whose height spans the pointer; a
 * release over a host other than the current one moves the effect there.
 */
export function useSurfaceHostDrag(onMove: (group: string, key: string, host: string) => void) {
  const [drag, setDrag] = useState<SurfaceDrag | undefined>();
  const current = useRef<{ host: string; drag: SurfaceDrag } | undefined>(undefined);
  const startDrag = (event: ReactPointerEvent<HTMLElement>, group: string, key: string, currentHost: string) => {
    if (event.button !== 0) return;
    const target = event.currentTarget;
    target.setPointerCapture(event.pointerId);
    const started: SurfaceDrag = { group, key };
    current.current = { host: currentHost, drag: started };
    setDrag(started);
    const hostAt = (y: number) =>
      [...document.querySelectorAll<HTMLElement>('[data-surface-host-group][data-surface-host]')]
        .filter((element) => element.dataset.surfaceHostGroup === group)
        .find((element) => {
          const box = element.getBoundingClientRect();
          return y >= box.top && y <= box.bottom;
        })?.dataset.surfaceHost;
    const move = (moved: PointerEvent) => {
      const next = { group, key, overHost: hostAt(moved.clientY) };
      if (current.current) current.current.drag = next;
      setDrag(next);
    };
    const end = (ended: PointerEvent) => {
      target.removeEventListener('pointermove', move);
      target.removeEventListener('pointerup', end);
      target.removeEventListener('pointercancel', end);
      const host = ended.type === 'pointerup' ? hostAt(ended.clientY) : undefined;
      const from = current.current?.host;
      current.current = undefined;
      setDrag(undefined);
      if (host && host !== from) onMove(group, key, host);
    };
    target.addEventListener('pointermove', move);
    target.addEventListener('pointerup', end);
    target.addEventListener('pointercancel', end);
  };
  return { drag, startDrag };
}
