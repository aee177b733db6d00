// Lighting of a text: a light at an angle and height over a surface made from the blurred glyph
// shape, shading the side away from it and brightening the side towards it, drawn by one
// hash-named SVG filter per parameter set.
import type { TextLighting } from '../../../project/ui/model/text/paintLayers.ts';
import { fixed, hashedId } from './hash.ts';
import { el, type PaintElement } from './markup.ts';
import { hexChannels } from './glow.ts';
import { uniqueFilters } from './shadows.ts';

export interface LightingParams {
  readonly std: number;
  readonly surfaceScale: number;
  readonly azimuth: number;
  readonly elevation: number;
  readonly specularConstant: number;
  readonly specularExponent: number;
  readonly highlight: string;
  readonly shade: string;
  readonly shadeAlpha: number;
  readonly litAlpha: number;
  readonly litGain: number;
  readonly merge: boolean;
}

export interface LightingOverrides {
  readonly std?: number;
  readonly depth?: number;
  readonly surfaceScale?: number;
  readonly highlight?: string;
  readonly shade?: string;
  readonly ambient?: number;
  readonly merge?: boolean;
}

const clamp = (value: number, min: number, max: number) => Math.min(max, Math.max(min, value));

export function lightingParams(lighting: TextLighting, overrides: LightingOverrides = {}): LightingParams {
  const std = Math.max(0.5, overrides.std ?? lighting.width);
  const depth = clamp(overrides.depth ?? lighting.depth, 0, 100);
  const roughness = clamp(lighting.roughness / 100, 0, 1);
  return {
    std,
    surfaceScale: overrides.surfaceScale ?? (depth / 100) * 5 * std,
    azimuth: (((lighting.angle - 90) % 360) + 360) % 360,
    elevation: lighting.height,
    specularConstant: lighting.intensity,
    specularExponent: 1 + 127 * (1 - roughness) ** 2,
    highlight: overrides.highlight ?? lighting.highlightColor,
    shade: overrides.shade ?? lighting.shadeColor,
    shadeAlpha: clamp(overrides.ambient ?? lighting.ambient, 0, 1),
    litAlpha: Math.min(1, 0.55 * lighting.intensity),
    litGain: Math.max(1, 0.55 * lighting.intensity),
    merge: overrides.merge === true,
  };
}

/** Lighting is drawn when it is enabled and lights at least one part. */
export function isLightingActive(lighting: TextLighting | undefined | null): lighting is TextLighting {
  return Boolean(lighting && lighting.enabled && (lighting.onFace || lighting.onBorder || lighting.onSides || lighting.onBevel));
}

export function scaleLighting(lighting: TextLighting, factor: number): TextLighting {
  return { ...lighting, width: lighting.width * factor };
}

/** The lighting of each lit part as the layer stack draws it; lengths are layer pixels. */
export function faceLightingParams(lighting: TextLighting): LightingParams {
  return lightingParams(lighting);
}

export function borderLightingParams(lighting: TextLighting, strokeWidth: number): LightingParams {
  return lightingParams(lighting, { merge: true, std: Math.max(0.5, Math.min(lighting.width, strokeWidth * 0.5)) });
}

export function sidesLightingParams(lighting: TextLighting, extrusionDepth: number, scale: number): LightingParams {
  return lightingParams(lighting, { merge: true, std: Math.max(0.5, Math.min(lighting.width, extrusionDepth * scale * 0.5)) });
}

export function bevelLightingParams(
  lighting: TextLighting,
  bevel: { size: number; depth: number; highlightColor: string; shadowColor: string },
  scale: number,
): LightingParams {
  return lightingParams(lighting, {
    std: Math.max(0.5, bevel.size * scale),
    surfaceScale: Math.max(0.1, bevel.depth * scale * 2.5),
    highlight: bevel.highlightColor,
    shade: bevel.shadowColor,
  });
}

export function lightingFilterId(params: LightingParams): string {
  const parts = [
    fixed(params.std, 2),
    fixed(params.surfaceScale, 2),
    fixed(params.azimuth, 1),
    fixed(params.elevation, 1),
    fixed(params.specularConstant, 2),
    fixed(params.specularExponent, 1),
    params.highlight,
    params.shade,
    fixed(params.shadeAlpha, 2),
    fixed(params.litAlpha, 2),
    fixed(params.litGain, 2),
    params.merge ? 'm' : 'o',
  ];
  return hashedId('tlight-', parts.join('|'));
}

function unitChannels(color: string, fallback: number): [string, string, string] {
  return hexChannels(color).map((channel) => fixed((channel ?? fallback) / 255, 4)) as [string, string, string];
}

/** The shade and lit colour matrices: shade where the surface faces away from the light, lit where it faces it. */
export function lightingMatrices(params: LightingParams): { shade: string; lit: string } {
  const t = clamp(Math.sin((params.elevation * Math.PI) / 180), 0.02, 0.98);
  const valid = /^#[0-9a-fA-F]{6}$/;
  const s = valid.test(params.shade) ? unitChannels(params.shade, 0) : ['0', '0', '0'];
  const h = valid.test(params.highlight) ? unitChannels(params.highlight, 255) : ['1', '1', '1'];
  const f = params.shadeAlpha / t;
  const g = (params.litAlpha * Math.max(1, params.litGain)) / (1 - t);
  const rows = (color: readonly string[], alphaRow: string) => [`0 0 0 0 ${color[0]}`, `0 0 0 0 ${color[1]}`, `0 0 0 0 ${color[2]}`, alphaRow].join(' ');
  return {
    shade: rows(s, `${fixed(-f, 4)} 0 0 0 ${fixed(params.shadeAlpha, 4)}`),
    lit: rows(h, `${fixed(g, 4)} 0 0 0 ${fixed(-g * t, 4)}`),
  };
}

function lightingFilter(id: string, params: LightingParams): PaintElement {
  const light = () => el('feDistantLight', { azimuth: fixed(params.azimuth, 2), elevation: fixed(params.elevation, 2) });
  const matrices = lightingMatrices(params);
  const surface = fixed(params.surfaceScale, 3);
  return el('filter', { id, filterUnits: 'objectBoundingBox', x: '-10%', y: '-10%', width: '120%', height: '120%', 'color-interpolation-filters': 'sRGB' }, [
    el('feGaussianBlur', { in: 'SourceAlpha', stdDeviation: fixed(params.std, 3), result: 'height' }),
    el('feDiffuseLighting', { in: 'height', diffuseConstant: 1, surfaceScale: surface, 'lighting-color': '#ffffff', result: 'diffuse' }, [light()]),
    el(
      'feSpecularLighting',
      {
        in: 'height',
        surfaceScale: surface,
        specularConstant: fixed(params.specularConstant, 3),
        specularExponent: fixed(params.specularExponent, 3),
        'lighting-color': params.highlight,
        result: 'specular',
      },
      [light()],
    ),
    el('feColorMatrix', { in: 'diffuse', type: 'matrix', values: matrices.shade, result: 'shade' }),
    el('feColorMatrix', { in: 'diffuse', type: 'matrix', values: matrices.lit, result: 'lit' }),
    el('feMerge', { result: 'light' }, [el('feMergeNode', { in: 'shade' }), el('feMergeNode', { in: 'lit' }), el('feMergeNode', { in: 'specular' })]),
    el('feComposite', { in: 'light', in2: 'SourceAlpha', operator: 'in', result: 'lightInShape' }),
    ...(params.merge ? [el('feMerge', {}, [el('feMergeNode', { in: 'SourceGraphic' }), el('feMergeNode', { in: 'lightInShape' })])] : []),
  ]);
}

/** One filter per distinct lighting parameter set. */
export function LightingFilters(specs: readonly (LightingParams | undefined)[]): PaintElement[] {
  return uniqueFilters(specs, lightingFilterId, lightingFilter);
}
