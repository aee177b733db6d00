import { readFileSync, existsSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { execPluginParamsKey, matchExecPluginPreset, validateExecPluginManifest, validateExecPluginParams } from './execPluginManifest.ts';
import { execNeighborOffsets, normalizeExecPluginParams, type ExecPluginManifest } from './execPluginParams.ts';

const base = {
  schema: 1,
  id: 'korvel.test',
  name: '測試',
  version: '1',
  kind: 'video-effect',
  exec: 'run',
  groups: ['基本'],
  params: [
    { key: 'amount', label: '強度', group: '基本', type: 'slider', min: 0, max: 1, default: 0.5 },
    { key: 'mode', label: '模式', group: '基本', type: 'popup', options: ['a', 'b', 'c'], default: 0 },
    { key: 'tint', label: '色', group: '基本', type: 'color', default: [0, 0, 0] },
  ],
};

const messages = (manifest: unknown) => validateExecPluginManifest(manifest).errors.map((error) => `${error.path}: ${error.message}`);

describe('validateExecPluginManifest', () => {
  it('a manifest of only schema 1 has six errors in order', () => {
    expect(validateExecPluginManifest({ schema: 1 }).errors.map((error) => error.path)).toEqual(['id', 'name', 'version', 'kind', 'groups', 'params']);
  });

  it('a full manifest and one without exec are valid', () => {
    expect(validateExecPluginManifest(base)).toEqual({ valid: true, errors: [] });
    const { exec: _exec, ...noExec } = base;
    expect(validateExecPluginManifest(noExec).valid).toBe(true);
  });

  it.each<[string, unknown, string[]]>([
    ['not an object', [base], ['$: 外掛說明必須是物件。']],
    ['bad id', { ...base, id: 'a b' }, ['id: 只能使用英文、數字、點、底線、減號。']],
    ['exec with a folder', { ...base, exec: 'bin/run' }, ['exec: 執行檔必須位於外掛目錄，使用單一檔名。']],
    [
      'reserved and repeated keys',
      { ...base, params: [{ ...base.params[0], key: '_x' }, base.params[1], { ...base.params[1] }] },
      ['params[0].key: 此參數 ID 保留給宿主使用。', 'params[2].key: 參數 ID 重複。'],
    ],
    [
      'showWhen on a colour',
      { ...base, params: [...base.params, { ...base.params[0], key: 'k', showWhen: { tint: [[1, 2, 3]] } }] },
      ['params[3].showWhen: 顯示條件需要有效的參數及允許值陣列。'],
    ],
    ['preset value out of range', { ...base, presets: [{ name: 'p', values: { amount: 2 } }] }, ['presets[0].values.amount: 找不到參數，或數值不符合參數定義。']],
    ['default preset missing', { ...base, defaultPreset: 'none' }, ['defaultPreset: 找不到指定的預設。']],
    [
      'bad analysis',
      { ...base, analysis: { schema: 1, mode: 'whole-source', maxDimension: 100, fps: 30 } },
      ['analysis: 需要 schema 1、whole-source、128–1280 的分析尺寸及 0–60 的正格率。'],
    ],
    [
      'neighbours',
      { ...base, neighbors: { param: 'tint', order: [1, 1], countByValue: [3] } },
      ['neighbors.param: 需要數字或下拉控制參數。', 'neighbors.order: 最多 4 個不重複、非零的整數影格位移。', 'neighbors.countByValue: 前後格數量超出提供的位移範圍。'],
    ],
    ['protocol', { ...base, protocol: { magic: 'BTFX', serve: '--serve', pixelFormat: 'rgba8' } }, ['protocol: 需要 BTFX、--serve 與 bgra8-straight 協定。']],
  ])('%s', (_name, manifest, want) => {
    expect(messages(manifest)).toEqual(want);
  });

  it('valid neighbours send none at 0 and both offsets from 1', () => {
    const manifest = { ...base, neighbors: { param: 'mode', order: [1, -1], countByValue: [0, 2] } } as unknown as ExecPluginManifest;
    expect(validateExecPluginManifest(manifest).valid).toBe(true);
    expect(execNeighborOffsets(manifest, { mode: 0 })).toEqual([]);
    expect(execNeighborOffsets(manifest, { mode: 2 })).toEqual([1, -1]);
  });

  it('the built skin plug-in manifest validates with one parameter per settings row', () => {
    const build = process.env.KORVEL_BUILD_DIR ?? resolve(import.meta.dirname, '../../../../build');
    const file = join(build, 'Resources', 'runtime', 'plugins', 'korvel.skin.brisktrim', 'plugin.json');
    expect(existsSync(file), `${file} is made by the native build`).toBe(true);
    const manifest = JSON.parse(readFileSync(file, 'utf8')) as ExecPluginManifest;
    expect(validateExecPluginManifest(manifest).errors).toEqual([]);
    expect(manifest.params).toHaveLength(29);
    expect(new Set(manifest.params.map((param) => param.type))).toEqual(new Set(['slider', 'popup', 'checkbox', 'color']));
  });
});

describe('parameter values', () => {
  const manifest = { ...base, presets: [{ name: '柔', values: { amount: 0.5 } }] } as unknown as ExecPluginManifest;

  it('normalises a popup, a slider and a colour', () => {
    expect(normalizeExecPluginParams(manifest, { mode: 7, amount: 'x', tint: [300, -2, 12.6, 9] })).toEqual({ amount: 0.5, mode: 2, tint: [255, 0, 13] });
  });

  it('checks values against the manifest', () => {
    expect(validateExecPluginParams(manifest, 3).errors).toEqual([{ path: 'params', message: '參數必須是物件。' }]);
    expect(validateExecPluginParams(manifest, { amount: 2, mode: 1 }).errors.map((error) => error.path)).toEqual(['params.amount']);
  });

  it('matches presets within 0.11 and keys values in order', () => {
    expect(matchExecPluginPreset(manifest, { amount: 0.6 })).toBe('柔');
    expect(matchExecPluginPreset(manifest, { amount: 0.62 })).toBeUndefined();
    expect(execPluginParamsKey('p', { mode: 1, amount: 0.5 })).toBe('p|amount=0.5&mode=1');
  });
});
