// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { mount } from '../../../../../app/ui/root/testing/mount.tsx';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { addGraphicLayer, normalizeGraphicLayers } from '../../../../../pages/ui/textCards/graphicLayers.ts';
import { button, click, named, typeAndLeave } from '../../testing/fields.ts';
import { GraphicLayerEditor } from './GraphicLayerEditor.tsx';

afterEach(() => {
  document.body.innerHTML = '';
});

const base = { id: 'c', text: '主標題', textStyle: { fontSize: 100, color: '#FFFFFF' } } as unknown as Clip;
const withLayers = (count: number, extra: Record<string, unknown> = {}): Clip => {
  let clip = base;
  for (let n = 0; n < count; n += 1) clip = addGraphicLayer(clip);
  return { ...clip, ...extra };
};
const layersOf = (clip: Clip) => normalizeGraphicLayers(clip.textGraphicLayers, clip.textStyle) ?? [];

async function layerEditor(clip: Clip) {
  const changes: Clip[] = [];
  const mounted = await mount(<GraphicLayerEditor clip={clip} onChange={(next) => changes.push(next)} />);
  return { root: mounted.container, changes };
}

const CONTROLS = ['圖層名稱', '內容來源', '文字內容', '字體大小數值', '顏色', 'X %數值', 'Y %數值', '旋轉°數值', '寬度 %數值'];

describe('GraphicLayerEditor', () => {
  it('counts the main text as the first layer, adds, edits and removes layers', async () => {
    const empty = await layerEditor(base);
    expect(empty.root.querySelector('summary')!.textContent).toContain('1 層 · 共用同一片段');
    expect(empty.root.querySelector('details')!.open).toBe(false);
    click(button(empty.root, '＋ 新增文字層'));
    expect(layersOf(empty.changes[0])).toHaveLength(1);
    document.body.innerHTML = '';
    const two = await layerEditor(withLayers(2));
    expect(two.root.textContent).toContain('第 3 層');
    typeAndLeave(named(two.root.querySelectorAll('.graphic-layer-editor-card')[0], '字體大小數值'), '5');
    expect(layersOf(two.changes.at(-1)!)[0].style.fontSize).toBe(8);
    click(named(two.root, `刪除 ${layersOf(withLayers(2))[1].name}`));
    expect(layersOf(two.changes.at(-1)!).map((layer) => layer.id)).toEqual(['layer_1']);
  });

  it('refuses an eighth layer', async () => {
    const { root } = await layerEditor(withLayers(7));
    expect(button(root, '＋ 新增文字層').disabled).toBe(true);
  });

  it('a layer whose pack allows only colours has every control but "顏色" disabled', async () => {
    const clip = withLayers(1, { textPackBinding: { packId: 'p', version: 1 } });
    const bound = { ...clip, textGraphicLayers: [{ ...layersOf(clip)[0], editableDomains: ['colors'] }] } as Clip;
    const { root } = await layerEditor(bound);
    expect(root.textContent).toContain('Pack 作者只開放每層勾選的控制項');
    expect(button(root, '＋ 新增文字層').disabled).toBe(true);
    const card = root.querySelector('.graphic-layer-editor-card')!;
    for (const name of CONTROLS) expect(named<HTMLInputElement>(card, name).disabled, name).toBe(name !== '顏色');
    expect(card.querySelector<HTMLInputElement>('input[type="checkbox"]')!.disabled).toBe(true);
    expect(named<HTMLButtonElement>(card, `刪除 ${layersOf(bound)[0].name}`).disabled).toBe(true);
    expect(card.textContent).not.toContain('套成 Pack 後允許修改');
  });

  it('without a pack the domain boxes edit what a pack will allow', async () => {
    const { root, changes } = await layerEditor(withLayers(1));
    const domains = root.querySelector('fieldset')!;
    const typography = Array.from(domains.querySelectorAll('label')).find((label) => label.textContent === '字型')!;
    click(typography.querySelector('input')!);
    expect(layersOf(changes.at(-1)!)[0].editableDomains).not.toContain('typography');
    for (const name of CONTROLS) expect(named<HTMLInputElement>(root, name).disabled, name).toBe(false);
  });
});
