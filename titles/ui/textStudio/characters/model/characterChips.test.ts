import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { titleClip } from '../testing/titleClip.ts';
import { characterChips, chipClick, selectionRunColor, withCharacterColor, withCharacterSize, withoutSelectionStyles } from './characterChips.ts';

const clip = (text: string, extra: Partial<Clip> = {}): Clip => titleClip(text, extra);

describe('character chips and the runs they write', () => {
  it.each([
    { name: '200 characters make 120 chips', text: 'a'.repeat(200), count: 120, last: { startOffset: 119, endOffset: 120 } },
    { name: 'an emoji is one chip of two units', text: 'x😀y', count: 3, last: { startOffset: 3, endOffset: 4 }, emoji: { startOffset: 1, endOffset: 3 } },
  ])('$name', ({ text, count, last, emoji }) => {
    const chips = characterChips(text, undefined);
    expect(chips).toHaveLength(count);
    expect(chips.at(-1)).toMatchObject(last);
    if (emoji) expect(chips[1]).toMatchObject({ text: '😀', ...emoji });
  });

  it('marks a chip whose start a run covers', () => {
    const runs = [{ id: 'r', startOffset: 1, endOffset: 3, style: { color: '#ff0000' } }];
    expect(characterChips('abcd', runs).map((chip) => chip.marked)).toEqual([false, true, true, false]);
  });

  it.each([
    { factor: 2, size: 200, want: 400 },
    { factor: 0.8, size: 9, want: 8 },
    { factor: 1.25, size: 37, want: 46 },
  ])('×$factor on a $size px text writes a run of $want', ({ factor, size, want }) => {
    const sized = withCharacterSize(clip('你好世界', { textStyle: { fontSize: size } as Clip['textStyle'] }), { startOffset: 1, endOffset: 3 }, factor);
    expect(sized.textRuns).toEqual([expect.objectContaining({ startOffset: 1, endOffset: 3, style: { fontSize: want }, label: '逐字大小' })]);
  });

  it('a colour run shows its colour; clearing the selection removes only the runs it touches', () => {
    const coloured = withCharacterSize(withCharacterColor(clip('abcdef'), { startOffset: 0, endOffset: 2 }, '#12ab34'), { startOffset: 4, endOffset: 6 }, 2);
    expect(selectionRunColor('abcdef', coloured.textRuns, { startOffset: 1, endOffset: 2 })).toBe('#12ab34');
    expect(selectionRunColor('abcdef', coloured.textRuns, { startOffset: 2, endOffset: 3 })).toBe('#ffffff');
    expect(selectionRunColor('abcdef', [{ id: 'r', startOffset: 0, endOffset: 2, style: { color: 'red' } }], { startOffset: 0, endOffset: 1 })).toBe('#ffffff');
    const cleared = withoutSelectionStyles(coloured, { startOffset: 1, endOffset: 2 });
    expect(cleared.textRuns).toEqual([expect.objectContaining({ startOffset: 4, endOffset: 6 })]);
    expect('textRuns' in withoutSelectionStyles(cleared, { startOffset: 4, endOffset: 5 })).toBe(false);
  });

  it('a click selects one chip and clears it when it is all that is selected; Shift spans from the anchor', () => {
    const chips = characterChips('a😀bc', undefined);
    const first = chipClick(chips, 2, false, null, null);
    expect(first).toEqual({ range: { startOffset: 3, endOffset: 4 }, anchor: 2 });
    expect(chipClick(chips, 1, true, first.anchor, first.range)).toEqual({ range: { startOffset: 1, endOffset: 4 }, anchor: 2 });
    expect(chipClick(chips, 3, true, first.anchor, first.range)).toEqual({ range: { startOffset: 3, endOffset: 5 }, anchor: 2 });
    expect(chipClick(chips, 2, false, 2, first.range).range).toBeNull();
    expect(chipClick(chips, 2, false, 1, { startOffset: 1, endOffset: 4 }).range).toEqual({ startOffset: 3, endOffset: 4 });
  });
});
