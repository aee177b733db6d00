import { describe, expect, it } from 'vitest';
import { buildStyleLibraryItems } from '../../../../pages/ui/styleLibrary/styleLibraryItems.ts';
import { builtInTextPacks } from '../../../../pages/ui/textPacks/builtInTextPacks.ts';
import { normalizeTextStyle } from '../../../../project/ui/model/text/textStyle.ts';
import { cardTitle, customSummary, menuPosition, targetButtons } from './panelModel.ts';

const [mine, pack] = buildStyleLibraryItems({
  captionTemplates: [],
  stylePresets: [{ presetId: 'text_style_9', presetName: '藍字', style: normalizeTextStyle({}), preview: { sampleText: '藍', summary: [] } }],
  packs: builtInTextPacks().slice(0, 1),
});

describe('style library panel model', () => {
  it.each([
    ['at the pointer', 100, 100, false, { x: 100, y: 100 }],
    ['near the bottom right', 1270, 790, false, { x: 1280 - 248 - 8, y: 800 - 240 - 8 }],
    ['near the bottom right with the partial list', 1270, 790, true, { x: 1280 - 248 - 8, y: 800 - 420 - 8 }],
    ['past the top left', -20, 2, true, { x: 8, y: 8 }],
  ])('menu opens %s', (_name, x, y, partial, want) => {
    expect(menuPosition(x, y, partial, { width: 1280, height: 800 })).toEqual(want);
  });

  it('names the targets', () => {
    expect(targetButtons({ selection: [], group: [], track: [], trackLabel: '' }).map((button) => [button.label, button.disabled])).toEqual([
      ['未選取', true],
      ['同組 —', true],
      ['整條 軌', true],
    ]);
    expect(targetButtons({ selection: ['a', 'b'], group: ['a', 'b'], track: ['a'], trackLabel: 'V3' }).map((button) => button.label)).toEqual([
      '選取的 2 段',
      '同組 2 段',
      '整條 V3',
    ]);
  });

  it('titles a card by what a click does', () => {
    expect(cardTitle(mine!, { draggable: true, hasTargets: false })).toBe('拖到時間軸新增字幕。 藍字：先選一段文字再套用');
    expect(cardTitle(mine!, { draggable: false, hasTargets: true })).toBe('藍字：點一下套用，Alt+點一下只套部分屬性');
    expect(cardTitle(pack!, { draggable: false, hasTargets: true })).toBe(`${pack!.name}：點一下套用（會先顯示預覽確認）`);
  });

  it('sums up the custom mode', () => {
    expect(customSummary({ mode: 'custom', custom: [] })).toBe('還沒勾（當作只換外觀）');
    expect(customSummary({ mode: 'custom', custom: ['fontFamily', 'glow'], customReplaceText: true })).toBe('字型、暈光、文字替換');
  });
});
