import { describe, expect, it } from 'vitest';
import { columnWidthAfterDrag, columnWidthAfterKey, readStudioColumns } from './studioColumns.ts';

describe('studio column widths', () => {
  it.each([
    ['nothing stored', undefined, { left: 250, right: 360 }],
    ['a list', [1, 2], { left: 250, right: 360 }],
    ['text widths', { left: '300', right: 'wide' }, { left: 250, right: 360 }],
    ['out of range', { left: 5, right: 9000 }, { left: 180, right: 560 }],
    ['fine', { left: 300, right: 400 }, { left: 300, right: 400 }],
  ])('%s', (_name, stored, want) => {
    expect(readStudioColumns(stored)).toEqual(want);
  });

  it('widens towards the centre by 10 px a key, within the limits', () => {
    expect(columnWidthAfterKey('left', 250, 'ArrowRight')).toBe(260);
    expect(columnWidthAfterKey('right', 360, 'ArrowLeft')).toBe(370);
    expect(columnWidthAfterKey('right', 260, 'ArrowRight')).toBe(260);
    expect(columnWidthAfterKey('left', 250, 'ArrowUp')).toBeUndefined();
    expect(columnWidthAfterDrag('right', 360, 1000, 900)).toBe(460);
    expect(columnWidthAfterDrag('left', 250, 100, 1000)).toBe(420);
  });
});
