// The parameter rules of exec effect plug-in manifests that the in-page renderers need: every
// parameter's value read through its manifest, and the neighbouring frames a plug-in asks for.

export interface ExecPluginParam {
  readonly key: string;
  readonly label?: string;
  readonly group?: string;
  readonly type: string;
  readonly min?: number;
  readonly max?: number;
  readonly options?: readonly string[];
  readonly default?: unknown;
  /** Shown only while every named parameter holds one of its allowed values. */
  readonly showWhen?: { readonly [key: string]: readonly unknown[] };
}

export interface ExecPluginPreset {
  readonly name: string;
  readonly values: { readonly [key: string]: unknown };
}

/** An analysis plug-in first analyses the whole source. */
export interface ExecPluginAnalysis {
  readonly schema: number;
  readonly mode: string;
  readonly maxDimension: number;
  readonly fps: number;
}

export interface ExecPluginNeighbors {
  readonly param: string;
  readonly order: readonly number[];
  readonly countByValue: readonly number[];
  readonly onlyWhenParam?: { readonly [key: string]: number };
}

/** The keys of a plug-in manifest the renderers read. */
export interface ExecPluginManifest {
  readonly schema: number;
  readonly id: string;
  readonly name: string;
  readonly version: string;
  readonly kind: string;
  readonly groups: readonly string[];
  readonly params: readonly ExecPluginParam[];
  readonly neighbors?: ExecPluginNeighbors;
  readonly exec?: string;
  readonly vendor?: string;
  readonly presets?: readonly ExecPluginPreset[];
  readonly defaultPreset?: string;
  readonly analysis?: ExecPluginAnalysis;
}

export type ExecParamValue = number | boolean | readonly number[];

const finite = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);
const clamp = (value: number, min: number, max: number): number => Math.min(max, Math.max(min, value));

/**
 * One value for every parameter of the manifest: sliders clamped to their range, pop-ups to an
 * option index, check boxes booleans, colours three whole numbers 0..255; the default otherwise.
 */
export function normalizeExecPluginParams(manifest: Pick<ExecPluginManifest, 'params'>, params: { readonly [key: string]: unknown }): Record<string, ExecParamValue> {
  const values: Record<string, ExecParamValue> = {};
  for (const param of manifest.params) {
    const given = params[param.key];
    if (param.type === 'slider' || param.type === 'popup') {
      const min = param.type === 'popup' ? 0 : (param.min ?? 0);
      const max = param.type === 'popup' ? Math.max(0, (param.options?.length ?? 1) - 1) : (param.max ?? min);
      const fallback = finite(param.default) ? param.default : min;
      const value = clamp(finite(given) ? given : fallback, min, max);
      values[param.key] = param.type === 'popup' ? Math.round(value) : value;
    } else if (param.type === 'checkbox') {
      values[param.key] = typeof given === 'boolean' ? given : param.default === true;
    } else if (param.type === 'color') {
      const source = Array.isArray(given) && given.length >= 3 && given.slice(0, 3).every(finite) ? given : Array.isArray(param.default) ? param.default : [0, 0, 0];
      values[param.key] = source.slice(0, 3).map((entry: unknown) => clamp(Math.round(finite(entry) ? entry : 0), 0, 255));
    }
  }
  return values;
}

/**
 * The frame offsets the plug-in wants beside the current frame for these values: none without a
 * neighbour rule or when one of its conditions does not hold; else the first entries of its order,
 * as many as the count for the driving parameter's value says.
 */
export function execNeighborOffsets(manifest: Pick<ExecPluginManifest, 'neighbors'>, params: { readonly [key: string]: unknown }): readonly number[] {
  const rule = manifest.neighbors;
  if (!rule) return [];
  for (const [key, wanted] of Object.entries(rule.onlyWhenParam ?? {})) {
    if (params[key] !== wanted) return [];
  }
  const driver = params[rule.param];
  const index = finite(driver) ? Math.max(0, Math.round(driver)) : 0;
  const counts = rule.countByValue;
  const count = counts.length > 0 ? (counts[Math.min(index, counts.length - 1)] ?? 0) : 0;
  return rule.order.slice(0, count);
}
