// The bevel of a title as drawn: its vocabulary (contour profiles, styles, directions, techniques)
// and settings, the cheap drawing as offset strokes, the parameters of the exact drawing on the
// GPU, and the cast groups that let a shadow or glow fall only on the text surfaces above it.
import { isRecord } from '../../../project/ui/model/records.ts';
import type { PaintChild, PaintElement } from './markup.ts';
import type { ProfileBevelParams } from './profileBevel.ts';

export type BevelProfileId = 'round' | 'chamfer' | 'step' | 'groove' | 'inflate' | 'cove';
export type BevelStyleId = 'inner' | 'outer' | 'emboss' | 'pillow';

const smooth = (a: number, b: number, t: number): number => {
  const u = Math.min(1, Math.max(0, (t - a) / (b - a)));
  return u * u * (3 - 2 * u);
};

export interface BevelProfile {
  readonly id: BevelProfileId;
  readonly label: string;
  readonly hint: string;
  readonly height: (t: number) => number;
}

export const BEVEL_PROFILES: readonly BevelProfile[] = [
  { id: 'round', label: '圓弧', hint: '邊緣圓圓的，像圓角的塑膠、軟糖', height: (t) => Math.sqrt(Math.max(0, 1 - (1 - t) ** 2)) },
  { id: 'chamfer', label: '斜切', hint: '一刀切出來的平斜面，像金屬徽章、石刻', height: (t) => t },
  { id: 'step', label: '階梯', hint: '兩層台階，像獎牌、招牌的邊框', height: (t) => 0.5 * smooth(0, 0.18, t) + 0.5 * smooth(0.5, 0.68, t) },
  {
    id: 'groove',
    label: '內凹溝',
    hint: '邊緣凸起、裡面一道溝，像錢幣或印章的字',
    height: (t) => smooth(0, 0.25, t) * (1 - 0.65 * Math.exp(-(((t - 0.6) / 0.13) ** 2))),
  },
  { id: 'inflate', label: '膨脹', hint: '整個字鼓起來，像氣球字、泡泡字', height: (t) => Math.sqrt(Math.max(0, t)) },
  { id: 'cove', label: '內凹弧', hint: '邊緣往內凹的弧，像古典木框的線腳', height: (t) => 1 - Math.sqrt(Math.max(0, 1 - t * t)) },
];

interface LitStroke {
  readonly region: 'inside' | 'outside';
  readonly side: 1 | -1;
  readonly widthScale: number;
}

export const BEVEL_STYLES: readonly { readonly id: BevelStyleId; readonly label: string; readonly hint: string; readonly strokes: readonly LitStroke[] }[] = [
  { id: 'inner', label: '內斜角', hint: '斜面在字裡面，字面往外凸', strokes: [{ region: 'inside', side: 1, widthScale: 1 }] },
  { id: 'outer', label: '外斜角', hint: '斜面長在字外面，像字放在凸起的台子上', strokes: [{ region: 'outside', side: 1, widthScale: 1 }] },
  {
    id: 'emboss',
    label: '浮雕',
    hint: '斜面跨在邊緣兩側，裡外都有，最立體',
    strokes: [
      { region: 'inside', side: 1, widthScale: 0.5 },
      { region: 'outside', side: 1, widthScale: 0.5 },
    ],
  },
  {
    id: 'pillow',
    label: '枕狀',
    hint: '邊緣往下壓、中間鼓起，像抱枕或軟糖',
    strokes: [
      { region: 'inside', side: -1, widthScale: 0.5 },
      { region: 'outside', side: 1, widthScale: 0.5 },
    ],
  },
];

export const BEVEL_DIRECTIONS = [
  { id: 'up', label: '凸起' },
  { id: 'down', label: '凹下（刻進去）' },
] as const;
export const BEVEL_TECHNIQUES = [
  { id: 'smooth', label: '平滑' },
  { id: 'chisel', label: '硬切' },
] as const;

export const BEVEL_ENGINES = [
  { id: 'simple', label: '簡易', hint: '亮暗兩片陰影疊出來，有內斜角、外斜角、浮雕、枕狀可選' },
  { id: 'profile', label: '3D 斷面', hint: '照斷面曲線真的算出高低，再用光打出亮暗和反光（顯示卡計算）' },
] as const;

export function bevelProfile(id: unknown): BevelProfile {
  return BEVEL_PROFILES.find((profile) => profile.id === id) ?? BEVEL_PROFILES[0];
}

/** A scene-wide light: its angle and height. */
export interface GlobalLight {
  readonly angle: number;
  readonly height: number;
}

export interface BevelSettings {
  readonly style: BevelStyleId;
  readonly direction: 'up' | 'down';
  readonly technique: 'smooth' | 'chisel';
  readonly width: number;
  readonly strength: number;
  readonly soften: number;
  readonly angle: number;
  readonly altitude: number;
  readonly highlightOpacity: number;
  readonly shadowOpacity: number;
  readonly useGlobalLight: boolean;
  readonly highlightColor: string;
  readonly shadowColor: string;
  readonly profile: BevelProfileId;
  readonly engine: 'simple' | 'profile';
  readonly shininess: number;
  readonly specular: number;
}

const num = (value: unknown): number | undefined => (typeof value === 'number' && Number.isFinite(value) ? value : undefined);
const clamp = (value: number, low: number, high: number): number => Math.min(high, Math.max(low, value));

/** The bevel's settings as drawn, from any stored bevel. */
export function bevelSettings(value: unknown): BevelSettings {
  const bevel = isRecord(value) ? value : {};
  const opacity = num(bevel.opacity);
  return {
    style: BEVEL_STYLES.find((style) => style.id === bevel.style)?.id ?? 'inner',
    direction: bevel.direction === 'down' ? 'down' : 'up',
    technique: bevel.technique === 'chisel' ? 'chisel' : 'smooth',
    width: Math.max(0.5, num(bevel.width) ?? num(bevel.depth) ?? 4),
    strength: clamp(num(bevel.strength) ?? 100, 0, 300),
    soften: Math.max(0, num(bevel.size) ?? 0),
    angle: num(bevel.angle) ?? 45,
    altitude: clamp(num(bevel.altitude) ?? 30, 0, 90),
    highlightOpacity: clamp(num(bevel.highlightOpacity) ?? opacity ?? 0.6, 0, 1),
    shadowOpacity: clamp(num(bevel.shadowOpacity) ?? opacity ?? 0.6, 0, 1),
    useGlobalLight: bevel.useGlobalLight === true,
    highlightColor: typeof bevel.highlightColor === 'string' ? bevel.highlightColor : '#ffffff',
    shadowColor: typeof bevel.shadowColor === 'string' ? bevel.shadowColor : '#000000',
    profile: bevelProfile(bevel.profile).id,
    engine: bevel.engine === 'profile' ? 'profile' : 'simple',
    shininess: clamp(num(bevel.shininess) ?? 24, 1, 128),
    specular: clamp(num(bevel.specular) ?? 0.6, 0, 3),
  };
}

/** A light's angle turned into the bevel's azimuth. */
export function lightAzimuth(angle: number): number {
  return (((angle - 90) % 360) + 360) % 360;
}

/** The bevel's light direction and height, from the global light when it follows one. */
function bevelLight(settings: BevelSettings, light: GlobalLight | undefined): { azimuth: number; altitude: number } {
  if (settings.useGlobalLight && light) return { azimuth: lightAzimuth(light.angle), altitude: light.height };
  return { azimuth: settings.angle, altitude: settings.altitude };
}

/** Strength in whole layers and a remainder: 250 → 1, 1, 0.5; at most three. */
export function bevelStrengthLayers(strength: number): number[] {
  const layers: number[] = [];
  for (let x = strength / 100; x > 0.001 && layers.length < 3; x -= 1) layers.push(Math.min(1, x));
  return layers;
}

export interface BevelSurfacePart {
  readonly region: 'inside' | 'outside';
  readonly dx: number;
  readonly dy: number;
  readonly blur: number;
  readonly color: string;
  readonly opacity: number;
}

/** The cheap bevel: highlight and shadow strokes offset along the light, per strength layer. */
export function bevelSurfaceParts(bevel: unknown, light?: GlobalLight): BevelSurfacePart[] {
  const settings = bevelSettings(bevel);
  const { azimuth, altitude } = bevelLight(settings, light);
  const intensity = clamp(Math.cos((altitude * Math.PI) / 180) * 1.15, 0.15, 1);
  const a = (azimuth * Math.PI) / 180;
  const strokes = BEVEL_STYLES.find((style) => style.id === settings.style)?.strokes ?? BEVEL_STYLES[0].strokes;
  const parts: BevelSurfacePart[] = [];
  for (const x of bevelStrengthLayers(settings.strength)) {
    for (const highlight of [true, false]) {
      for (const stroke of strokes) {
        const f = settings.width * stroke.widthScale;
        let sign = stroke.side * (highlight ? 1 : -1) * (settings.direction === 'down' ? -1 : 1);
        if (stroke.region === 'inside') sign = -sign;
        parts.push({
          region: stroke.region,
          dx: Math.cos(a) * f * sign,
          dy: Math.sin(a) * f * sign,
          blur: settings.technique === 'chisel' ? settings.soften : f + settings.soften,
          color: highlight ? settings.highlightColor : settings.shadowColor,
          opacity: (highlight ? settings.highlightOpacity : settings.shadowOpacity) * intensity * x,
        });
      }
    }
  }
  return parts;
}

function rgbOf(color: string, fallback: [number, number, number]): [number, number, number] {
  const hex = /^#([0-9a-f]{3}|[0-9a-f]{6})$/i.exec(color.trim());
  if (hex) {
    const digits = hex[1].length === 3 ? [...hex[1]].map((c) => c + c).join('') : hex[1];
    return [0, 2, 4].map((at) => parseInt(digits.slice(at, at + 2), 16) / 255) as [number, number, number];
  }
  const rgb = /^rgba?\(\s*([\d.]+)\s*,\s*([\d.]+)\s*,\s*([\d.]+)/i.exec(color.trim());
  if (rgb) return [rgb[1], rgb[2], rgb[3]].map((part) => clamp(Number(part) / 255, 0, 1)) as [number, number, number];
  return fallback;
}

/** The exact bevel's width in CSS pixels and its GPU parameters. */
export function bevelProfileParams(bevel: unknown, light?: GlobalLight, scale = 1): { widthCss: number; params: ProfileBevelParams } {
  const settings = bevelSettings(bevel);
  const { azimuth, altitude } = bevelLight(settings, light);
  const height = bevelProfile(settings.profile).height;
  const profile = Array.from({ length: 65 }, (_, k) => Math.round(clamp(height(k / 64), 0, 1) * 10000) / 10000);
  return {
    widthCss: Math.max(0.5, settings.width * (scale > 0 ? scale : 1)),
    params: {
      profile,
      invert: settings.direction === 'down',
      strength: settings.strength / 100,
      azimuth,
      elevation: clamp(altitude, 1, 89),
      highlight: rgbOf(settings.highlightColor, [1, 1, 1]),
      shade: rgbOf(settings.shadowColor, [0, 0, 0]),
      highlightOpacity: settings.highlightOpacity,
      shadeOpacity: settings.shadowOpacity,
      shininess: settings.shininess,
      specular: settings.specular,
    },
  };
}

// Keys in a layer key, at its start or right after a "$" (keys of nested lists are joined by "$").
const CAST_KEY = /(?:^|\$)(?:ordered-shadow(?::|=2)|glow-cast|glow-gradient)/;
const NOT_SURFACE_KEY = /(?:^|\$)(?:ordered-shadow(?::|=2)|ordered-bevel|glow-|effects-underlay|group-surface-|surface-)/;

function zIndexOf(layer: PaintElement): number | undefined {
  const value = layer.style?.['z-index'];
  const number = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : NaN;
  return Number.isFinite(number) ? number : undefined;
}

/** A surface layer copied into a cast: the same paint, but neither the title's fill nor its selectable text. */
function castCopy(surface: PaintElement, castKey: string): PaintElement {
  const classes = String(surface.attrs?.class ?? '')
    .split(/\s+/)
    .filter((name) => name !== '' && name !== 'subtitle-text-fill' && name !== 'selectable-subtitle-text');
  const attrs = { ...surface.attrs, class: [...new Set(['subtitle-text-stroke', ...classes])].join(' '), 'aria-hidden': 'true' };
  return { ...surface, key: `${castKey}~${surface.key!}`, attrs };
}

/**
 * A subtitle's layers with each shadow or glow cast wrapped so it falls only on the text surfaces
 * above it: the cast becomes a hidden group holding copies of every surface layer with a higher
 * stacking index, drawn through the cast's filter. Without casts the list is returned as it is.
 */
export function castGroups(layers: readonly PaintChild[]): readonly PaintChild[] {
  const isCast = (layer: PaintChild): layer is PaintElement => typeof layer !== 'string' && layer.key !== undefined && CAST_KEY.test(layer.key);
  if (!layers.some(isCast)) return layers;
  const surfaces = layers.filter(
    (layer): layer is PaintElement => typeof layer !== 'string' && layer.key !== undefined && zIndexOf(layer) !== undefined && !NOT_SURFACE_KEY.test(layer.key),
  );
  return layers.map((layer) => {
    if (!isCast(layer)) return layer;
    const key = layer.key!;
    const index = zIndexOf(layer) ?? 0;
    const above = surfaces.filter((surface) => (zIndexOf(surface) ?? 0) > index).map((surface) => castCopy(surface, key));
    return {
      tag: 'span',
      key,
      attrs: {
        class: 'subtitle-text-cast-group',
        'aria-hidden': 'true',
        'data-cast-layer': key.replace(/^\.\$/, '').replace(/=2/g, ':').replace(/=0/g, '='),
      },
      style: {
        'grid-area': '1 / 1',
        display: 'grid',
        position: 'relative',
        'z-index': index,
        'pointer-events': 'none',
        filter: layer.style?.filter,
        opacity: layer.style?.opacity,
      },
      children: above,
    } satisfies PaintElement;
  });
}
