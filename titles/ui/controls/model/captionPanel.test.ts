import { describe, expect, it } from 'vitest';
import { normalizeTextStyle } from '../../../../project/ui/model/text/textStyle.ts';
import { captionPanelState } from './captionPanel.ts';
import { swatchColorValue } from './swatchColor.ts';

describe('caption layout panel', () => {
  const vertical = { width: 1080, height: 1920 };
  const style = (captionLayout: object) => normalizeTextStyle({ fontSize: 60, widthPercent: 90, captionLayout });

  it('sums up an enabled layout and its measured capacity', () => {
    const state = captionPanelState(style({ enabled: true, maxLines: 1 }), '短句', vertical);
    expect(state.summary).toBe('直式社群 · 最多 1 行');
    expect(state.capacityLine).toMatch(/^1080×1920 · 直式社群安全區 · 目前約 \d+ 個中文字／行$/);
    expect(state.overflowNote).toBeUndefined();
  });

  it('says "關閉" while off, and notes an overflowing caption with its beat length', () => {
    expect(captionPanelState(style({}), '短句', vertical).summary).toBe('關閉');
    const long = captionPanelState(style({ enabled: true, maxLines: 2 }), '這是一段非常非常長的字幕'.repeat(6), vertical);
    expect(long.overflowNote).toBe('這段超過 2 行的舒適閱讀量。系統不會自動改動字幕。');
    const capacity = Number(/約 (\d+) 個/.exec(long.capacityLine)?.[1]);
    expect(long.beatCharacters).toBe(Math.max(4, capacity * 2));
  });

  it('names a switched-off safe area "關閉"', () => {
    expect(captionPanelState(style({ enabled: true, safeAreaMode: 'off' }), '短句', { width: 1920, height: 1080 }).capacityLine).toContain(' · 關閉安全區 · ');
  });
});

describe('colour swatch value', () => {
  it.each([
    ['#AABBCC', '#aabbcc'],
    ['#0Af', '#00aaff'],
    [' #123456 ', '#123456'],
    ['red', '#ffffff'],
    ['#12345', '#ffffff'],
    ['rgba(0,0,0,1)', '#ffffff'],
    [undefined, '#ffffff'],
  ])('%s shows as %s', (color, want) => {
    expect(swatchColorValue(color)).toBe(want);
  });
});
