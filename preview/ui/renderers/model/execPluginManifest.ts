// The pages' check of exec effect plug-in manifests (no manifest the core lists is trusted before it
// passes here), the check of parameter values against a manifest, presets and the frame cache key.
import { normalizeExecPluginParams, type ExecPluginManifest, type ExecPluginParam } from './execPluginParams.ts';

export interface ManifestError {
  readonly path: string;
  readonly message: string;
}

export interface ManifestValidation {
  readonly valid: boolean;
  readonly errors: readonly ManifestError[];
}

type Json = { readonly [key: string]: unknown };

const ID_PATTERN = /^[A-Za-z0-9][A-Za-z0-9._-]*$/;
const PARAM_TYPES = new Set(['slider', 'popup', 'checkbox', 'color']);
const RESERVED_KEYS = new Set(['__proto__', 'constructor', 'prototype']);

const isObject = (value: unknown): value is Json => typeof value === 'object' && value !== null && !Array.isArray(value);
const nonBlank = (value: unknown): value is string => typeof value === 'string' && value.trim().length > 0;
const finite = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

/** Whether a value fits a parameter: slider range, popup index, boolean, or three channels 0..255. */
export function valueFitsParam(param: Json, value: unknown): boolean {
  switch (param.type) {
    case 'slider':
      return finite(value) && finite(param.min) && finite(param.max) && value >= param.min && value <= param.max;
    case 'popup':
      return Number.isInteger(value) && (value as number) >= 0 && Array.isArray(param.options) && (value as number) < param.options.length;
    case 'checkbox':
      return typeof value === 'boolean';
    case 'color':
      return Array.isArray(value) && value.length === 3 && value.every((channel) => finite(channel) && channel >= 0 && channel <= 255);
    default:
      return false;
  }
}

function validAnalysis(value: unknown): boolean {
  if (!isObject(value)) return false;
  const { schema, mode, maxDimension, fps } = value;
  return (
    schema === 1 &&
    mode === 'whole-source' &&
    Number.isInteger(maxDimension) &&
    (maxDimension as number) >= 128 &&
    (maxDimension as number) <= 1280 &&
    finite(fps) &&
    fps > 0 &&
    fps <= 60
  );
}

/** The manifest's errors in the order the checks run; valid when there are none. */
export function validateExecPluginManifest(manifest: unknown): ManifestValidation {
  const errors: ManifestError[] = [];
  const add = (path: string, message: string) => errors.push({ path, message });
  if (!isObject(manifest)) {
    add('$', '外掛說明必須是物件。');
    return { valid: false, errors };
  }
  if (manifest.schema !== 1) add('schema', '目前只支援 schema 1。');
  for (const key of ['id', 'name', 'version']) {
    if (!nonBlank(manifest[key])) add(key, '必須是非空白文字。');
  }
  if (nonBlank(manifest.id) && !ID_PATTERN.test(manifest.id)) add('id', '只能使用英文、數字、點、底線、減號。');
  if (manifest.kind !== 'video-effect') add('kind', '目前只支援 video-effect。');
  if ('exec' in manifest) {
    const exec = manifest.exec;
    if (!nonBlank(exec) || exec.includes('/') || exec.includes('\\') || exec === '.' || exec === '..') {
      add('exec', '執行檔必須位於外掛目錄，使用單一檔名。');
    }
  }
  const groups = Array.isArray(manifest.groups) ? manifest.groups : undefined;
  if (!groups || !groups.every(nonBlank)) add('groups', '必須是區塊名稱陣列。');
  const listedGroups = new Set(Array.isArray(manifest.groups) ? manifest.groups.filter((group): group is string => typeof group === 'string') : []);
  if (!Array.isArray(manifest.params)) add('params', '必須是參數陣列。');
  const params: readonly unknown[] = Array.isArray(manifest.params) ? manifest.params : [];

  const seen = new Set<string>();
  params.forEach((param, index) => {
    const path = `params[${index}]`;
    if (!isObject(param)) {
      add(path, '參數必須是物件。');
      return;
    }
    const key = param.key;
    if (nonBlank(key)) {
      if (RESERVED_KEYS.has(key) || key.startsWith('_')) add(`${path}.key`, '此參數 ID 保留給宿主使用。');
      else if (seen.has(key)) add(`${path}.key`, '參數 ID 重複。');
      else seen.add(key);
    } else {
      add(`${path}.key`, '缺少固定參數 ID。');
    }
    if (!nonBlank(param.label)) add(`${path}.label`, '缺少參數名稱。');
    if (!nonBlank(param.group) || !listedGroups.has(param.group)) add(`${path}.group`, '區塊名稱必須列在 groups。');
    if (typeof param.type !== 'string' || !PARAM_TYPES.has(param.type)) add(`${path}.type`, '不支援的參數類型。');
    if (param.type === 'slider' && (!finite(param.min) || !finite(param.max) || param.min > param.max)) add(path, '數字範圍必須有限且 min 不大於 max。');
    if (param.type === 'popup' && (!Array.isArray(param.options) || param.options.length === 0 || !param.options.every(nonBlank))) {
      add(`${path}.options`, '下拉選項必須是非空白文字陣列。');
    }
    if (!valueFitsParam(param, param.default)) add(`${path}.default`, '預設值不符合參數類型或範圍。');
  });

  // The first parameter object with a key is the one a condition names.
  const byKey = new Map<string, Json>();
  for (const param of params) {
    if (isObject(param) && typeof param.key === 'string' && !byKey.has(param.key)) byKey.set(param.key, param);
  }
  params.forEach((param, index) => {
    if (!isObject(param) || !('showWhen' in param)) return;
    const path = `params[${index}].showWhen`;
    if (!isObject(param.showWhen)) {
      add(path, '顯示條件必須是物件。');
      return;
    }
    for (const [key, allowed] of Object.entries(param.showWhen)) {
      const named = byKey.get(key);
      const fits =
        named !== undefined && named.type !== 'color' && Array.isArray(allowed) && allowed.length > 0 && allowed.every((value) => valueFitsParam(named, value));
      if (!fits) add(path, '顯示條件需要有效的參數及允許值陣列。');
    }
  });

  const presets = manifest.presets === undefined ? [] : manifest.presets;
  const presetNames = new Set<string>();
  if (!Array.isArray(presets)) add('presets', '必須是預設陣列。');
  else {
    presets.forEach((preset, index) => {
      const path = `presets[${index}]`;
      if (!isObject(preset) || !nonBlank(preset.name) || !isObject(preset.values)) {
        add(path, '預設需要 name 和 values。');
        return;
      }
      if (presetNames.has(preset.name)) add(`${path}.name`, '預設名稱重複。');
      presetNames.add(preset.name);
      for (const [key, value] of Object.entries(preset.values)) {
        const named = byKey.get(key);
        if (!named || !valueFitsParam(named, value)) add(`${path}.values.${key}`, '找不到參數，或數值不符合參數定義。');
      }
    });
  }
  if ('defaultPreset' in manifest && !(typeof manifest.defaultPreset === 'string' && presetNames.has(manifest.defaultPreset))) {
    add('defaultPreset', '找不到指定的預設。');
  }
  if ('analysis' in manifest && !validAnalysis(manifest.analysis)) add('analysis', '需要 schema 1、whole-source、128–1280 的分析尺寸及 0–60 的正格率。');

  if ('neighbors' in manifest) {
    const neighbors = manifest.neighbors;
    if (!isObject(neighbors)) add('neighbors', '前後格定義必須是物件。');
    else {
      const driver = typeof neighbors.param === 'string' ? byKey.get(neighbors.param) : undefined;
      if (!driver || (driver.type !== 'popup' && driver.type !== 'slider')) add('neighbors.param', '需要數字或下拉控制參數。');
      const order = neighbors.order;
      const orderValid =
        Array.isArray(order) && order.length <= 4 && order.every((offset) => Number.isInteger(offset) && offset !== 0) && new Set(order).size === order.length;
      if (!orderValid) add('neighbors.order', '最多 4 個不重複、非零的整數影格位移。');
      const orderLength = Array.isArray(order) ? order.length : 0;
      const counts = neighbors.countByValue;
      if (!Array.isArray(counts) || counts.length === 0 || !counts.every((count) => Number.isInteger(count) && count >= 0 && count <= orderLength)) {
        add('neighbors.countByValue', '前後格數量超出提供的位移範圍。');
      }
      if ('onlyWhenParam' in neighbors) {
        const only = neighbors.onlyWhenParam;
        if (!isObject(only)) add('neighbors.onlyWhenParam', '條件必須是參數和值的物件。');
        else {
          for (const [key, value] of Object.entries(only)) {
            const named = byKey.get(key);
            if (!named || !finite(value) || !valueFitsParam(named, value)) add(`neighbors.onlyWhenParam.${key}`, '條件需要合法的數字參數值。');
          }
        }
      }
    }
  }
  if ('protocol' in manifest) {
    const protocol = manifest.protocol;
    if (!isObject(protocol) || protocol.magic !== 'BTFX' || protocol.serve !== '--serve' || protocol.pixelFormat !== 'bgra8-straight') {
      add('protocol', '需要 BTFX、--serve 與 bgra8-straight 協定。');
    }
  }
  return { valid: errors.length === 0, errors };
}

/** Every key of `params` must be a parameter of the manifest whose rule its value fits. */
export function validateExecPluginParams(manifest: ExecPluginManifest, params: unknown): ManifestValidation {
  if (!isObject(params)) return { valid: false, errors: [{ path: 'params', message: '參數必須是物件。' }] };
  const errors: ManifestError[] = [];
  for (const [key, value] of Object.entries(params)) {
    const param = manifest.params.find((candidate) => candidate.key === key);
    if (!param || !valueFitsParam(param as unknown as Json, value)) errors.push({ path: `params.${key}`, message: '找不到參數，或數值不符合參數類型及範圍。' });
  }
  return { valid: errors.length === 0, errors };
}

const copyDefault = (param: ExecPluginParam): unknown => (Array.isArray(param.default) ? [...(param.default as unknown[])] : param.default);

/** Every parameter's default (colours copied). */
export function execPluginDefaultParams(manifest: Pick<ExecPluginManifest, 'params'>): Record<string, unknown> {
  const values: Record<string, unknown> = {};
  for (const param of manifest.params) values[param.key] = copyDefault(param);
  return values;
}

function presetValues(manifest: ExecPluginManifest, name: string): Json | undefined {
  const preset = manifest.presets?.find((candidate) => candidate.name === name);
  return preset ? preset.values : undefined;
}

/** The values of a new effect: the defaults, merged with the default preset's values when it names one. */
export function initialExecPluginParams(manifest: ExecPluginManifest): Record<string, unknown> {
  const defaults = execPluginDefaultParams(manifest);
  const preset = manifest.defaultPreset === undefined ? undefined : presetValues(manifest, manifest.defaultPreset);
  return preset ? normalizeExecPluginParams(manifest, { ...defaults, ...preset }) : defaults;
}

/** The current values merged with a preset's, normalised; nothing when there is no such preset. */
export function execPluginPresetParams(manifest: ExecPluginManifest, current: Json, presetName: string): Record<string, unknown> | undefined {
  const preset = presetValues(manifest, presetName);
  return preset ? normalizeExecPluginParams(manifest, { ...current, ...preset }) : undefined;
}

function sameValue(preset: unknown, value: unknown): boolean {
  if (typeof preset === 'number' && typeof value === 'number') return Math.abs(preset - value) < 0.11;
  if (Array.isArray(preset) && Array.isArray(value)) return preset.length === value.length && preset.every((entry, index) => entry === value[index]);
  return preset === value;
}

/** The first preset all of whose values the given ones equal (numbers within 0.11). */
export function matchExecPluginPreset(manifest: ExecPluginManifest, params: Json): string | undefined {
  return manifest.presets?.find((preset) => Object.entries(preset.values).every(([key, value]) => sameValue(value, params[key])))?.name;
}

/** The cache key of rendered frames: the id, then the values sorted by key as key=JSON, joined by "&". */
export function execPluginParamsKey(pluginId: string, params: Json): string {
  const parts = Object.keys(params)
    .sort()
    .map((key) => `${key}=${JSON.stringify(params[key])}`);
  return `${pluginId}|${parts.join('&')}`;
}

/** Whether every parameter a control's condition names currently has one of its allowed values. */
export function execParamVisible(param: ExecPluginParam, values: Json): boolean {
  const conditions = param.showWhen;
  if (!conditions) return true;
  return Object.entries(conditions).every(([key, allowed]) => allowed.some((value) => value === values[key]));
}
