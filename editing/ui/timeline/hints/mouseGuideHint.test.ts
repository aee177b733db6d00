// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { NO_MODIFIERS, type GestureModifiers } from '../trim/trimTools.ts';
import { actionKeySymbols } from '../../actions/actionKeys.ts';
import { createEditorActionRegistry } from '../../../../app/ui/root/editorActionList.ts';
import { hoverZoneOf, modifierNames, mouseGuideHint, quotedLabel, type HoverZone, type MouseGuideInput } from './mouseGuideHint.ts';

const registry = createEditorActionRegistry();
const defaultKeys = (action: string) => actionKeySymbols(registry, action);

const input = (tool: string, zone: HoverZone | null, mods: Partial<GestureModifiers> = {}, extra: Partial<MouseGuideInput> = {}): MouseGuideInput => ({
  tool,
  zone,
  mods: { ...NO_MODIFIERS, ...mods },
  clipLabel: 'Beach',
  selectedClipCount: 1,
  sourceEditMode: 'overwrite',
  actionKey: defaultKeys,
  ...extra,
});

describe('mouse guide hints', () => {
  it.each([
    ['select', 'trim-end', { shift: true }, {}, '波紋修剪「Beach」的結尾：後面的片段（每條軌）一起前移／後推', 'ripple', '放開 ⇧＝只修這一段'],
    ['select', 'trim-end', {}, {}, '拖：修剪「Beach」的結尾（只動這一段，碰到隔壁會停）', 'trim', '按住 ⇧ 拖＝波紋修剪（後面跟著移）'],
    ['select', 'trim-start', {}, { selectedClipCount: 3 }, '拖：一起修剪選取的 3 段 In 開頭（碰到邊界一起停）', 'trim', '按住 ⇧ 拖＝波紋修剪（後面跟著移）'],
    [
      'select',
      'trim-start',
      { shift: true },
      { selectedClipCount: 2 },
      '波紋修剪「Beach」的開頭：後面的片段（每條軌）一起前移／後推',
      'ripple',
      '放開 ⇧＝一起修剪選取片段',
    ],
    ['select', 'clip', { alt: true, meta: true }, {}, '外滑「Beach」：左右拖＝換用素材的另一段內容（位置、長度都不變）', 'neutral', undefined],
    ['select', 'clip', {}, { sourceEditMode: 'insert' }, '拖：移動「Beach」，放到別的片段上＝插入（後面往後推）', 'neutral', '⌥ 拖＝複製'],
    ['razor', 'clip', {}, {}, '點：在這裡切開「Beach」', 'neutral', '⇧ 點＝所有軌一起切'],
    ['ripple', 'trim-start', {}, {}, '波紋修剪「Beach」的開頭：後面的片段一起前移／後推', 'ripple', 'E 或 V＝回選取工具'],
    ['roll', 'roll', {}, {}, '滾動：前一段結尾、後一段開頭一起移，總長不變', 'roll', 'C 或 V＝回選取工具'],
    ['slide', 'lane', {}, {}, '內滑工具：拖片段', 'neutral', 'U 或 V＝回選取工具'],
    ['slip', 'fade', {}, {}, '拖：改淡入／淡出的長度', 'neutral', undefined],
  ] as const)('%s over %s %o', (tool, zone, mods, extra, action, tone, firstKey) => {
    const hint = mouseGuideHint(input(tool, zone, mods, extra));
    expect(hint).toMatchObject({ action, tone });
    expect(hint?.keys[0]).toBe(firstKey);
  });

  it("names the tools' keys as their action records hold them", () => {
    expect(mouseGuideHint(input('razor', 'lane'))?.keys).toEqual(['V＝回選取工具']);
    expect(mouseGuideHint(input('razor', 'clip'))?.keys).toEqual(['⇧ 點＝所有軌一起切', 'V＝回選取工具']);
    expect(mouseGuideHint(input('slip', 'clip'))?.keys).toEqual(['Y 或 V＝回選取工具']);
    // A remapped key shows as remapped; a tool without a key leaves only the select tool's.
    const remapped = (action: string) => ({ tool_select: '⇧V', tool_slip: '', tool_roll: 'R' })[action] ?? defaultKeys(action);
    expect(mouseGuideHint(input('slip', 'lane', {}, { actionKey: remapped }))?.keys).toEqual(['⇧V＝回選取工具']);
    expect(mouseGuideHint(input('roll', 'roll', {}, { actionKey: remapped }))?.keys).toEqual(['R 或 ⇧V＝回選取工具']);
    // Without any key there is no way back to name.
    expect(mouseGuideHint(input('razor', 'clip', {}, { actionKey: () => '' }))?.keys).toEqual(['⇧ 點＝所有軌一起切']);
  });

  it('has no hint over a track header or nowhere', () => {
    expect(mouseGuideHint(input('select', 'track-header'))).toBeNull();
    expect(mouseGuideHint(input('select', null))).toBeNull();
  });

  it('cuts a long label to its first 14 characters', () => {
    expect(quotedLabel('一二三四五六七八九十甲乙丙丁戊己庚辛壬癸')).toBe('「一二三四五六七八九十甲乙丙丁…」');
    expect(quotedLabel('')).toBe('');
  });

  it('names the held modifiers in a fixed order', () => {
    expect(modifierNames({ shift: true, alt: false, meta: true, ctrl: true })).toBe('shift meta ctrl');
    expect(modifierNames(NO_MODIFIERS)).toBe('');
  });
});

describe('hover zones', () => {
  it('finds the nearest part in order, with the clip or the edit point', () => {
    document.body.innerHTML = `
      <div class="timeline-track" data-track-id="v1"><div class="track-lane" data-track-id="v1">
        <button class="timeline-clip" data-clip-id="c1"><span class="timeline-clip-trim is-start"></span><span class="label"></span></button>
        <button class="timeline-roll" data-frame="90"></button>
      </div></div>
      <div class="timeline-track-label"><b></b></div>`;
    const at = (selector: string) => hoverZoneOf(document.querySelector(selector));
    expect(at('.timeline-clip-trim')).toEqual({ zone: 'trim-start', clipId: 'c1' });
    expect(at('.label')).toEqual({ zone: 'clip', clipId: 'c1' });
    expect(at('.timeline-roll')).toEqual({ zone: 'roll', clipId: 'v1:90' });
    expect(at('.track-lane')).toEqual({ zone: 'lane', clipId: null });
    expect(at('.timeline-track-label b')).toEqual({ zone: 'track-header', clipId: null });
    expect(hoverZoneOf(document.body)).toBeNull();
  });
});
