import { describe, expect, it } from 'vitest';
import { BUILT_IN_TRANSITIONS, readTransitionList, readTransitionParams, transitionName } from './transitionCatalogue.ts';

describe('transition catalogue', () => {
  it('keeps the ten built-in kinds when the list is empty or unreadable', () => {
    expect(readTransitionList({ plugins: [] })).toBe(BUILT_IN_TRANSITIONS);
    expect(readTransitionList(null)).toHaveLength(10);
  });

  it('orders built-in before user plug-ins, then by order (999 when missing), then by name', () => {
    const list = readTransitionList({
      plugins: [
        { id: 'u', name: 'U', source: 'user', order: 0, ok: true },
        { id: 'b2', name: 'B', source: 'builtin', ok: true },
        { id: 'b1', name: 'A', source: 'builtin', order: 5, ok: 1 },
        { id: 'b3', name: 'A', source: 'builtin', ok: false, error: '編譯失敗' },
      ],
    });
    expect(list.map((entry) => entry.id)).toEqual(['b1', 'b3', 'b2', 'u']);
    expect(list[1]).toMatchObject({ ok: false, error: '編譯失敗' });
  });

  it('names a kind by its built-in name, else the fallback, else the id', () => {
    expect([transitionName('dissolve', 'x'), transitionName('korvel.flash', '閃光'), transitionName('korvel.flash')]).toEqual(['交叉淡化', '閃光', 'korvel.flash']);
  });

  it('reads the parameters a plug-in declares, leaving out entries without a key or type', () => {
    const [wipe] = readTransitionList({
      plugins: [
        {
          id: 'wipe',
          name: '擦除',
          ok: 1,
          params: [
            { key: 'direction', type: 'direction', label: '方向', default: 'left' },
            { key: 'softness', type: 'number', default: 0.15, min: 0, max: 0.5, step: 'x' },
            { key: 'shape', type: 'select', options: ['line', { value: 'star', label: '星形' }, { label: 'no value' }] },
            { type: 'bool' },
          ],
        },
      ],
    });
    expect(wipe.params).toEqual([
      { key: 'direction', type: 'direction', label: '方向', default: 'left' },
      { key: 'softness', type: 'number', default: 0.15, min: 0, max: 0.5 },
      { key: 'shape', type: 'select', options: ['line', { value: 'star', label: '星形' }] },
    ]);
    expect(readTransitionParams('not a list')).toEqual([]);
  });
});
