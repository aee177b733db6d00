import { describe, expect, it } from 'vitest';
import { copyTransition, pasteTransition } from './transitionClipboard.ts';
import {
  matchesTransitionSearch,
  moveTransitionInOrder,
  orderTransitions,
  PICKER_KEYS,
  readIdList,
  readPickerTab,
  rememberRecentTransition,
  toggleFavorite,
  transitionCategory,
} from './transitionPicker.ts';

function memoryStore(initial: Record<string, string> = {}) {
  const values = new Map(Object.entries(initial));
  return { getItem: (key: string) => values.get(key) ?? null, setItem: (key: string, value: string) => void values.set(key, value) };
}

describe('transition picker model', () => {
  it.each([
    ['declared 光 → 光效', { id: 'x', name: 'x', category: '光' }, '光效'],
    ['declared 3D stays', { id: 'x', name: 'x', category: ' 3D ' }, '3D'],
    ['nothing declared, unknown id → 其他', { id: 'x', name: 'x' }, '其他'],
    ['fixed id wins over an older name', { id: 'korvel.flash', name: '閃光', category: '動態' }, '光效'],
    ['built-in kind', { id: 'wipe', name: '擦除', category: '動態' }, '滑動／推入'],
    ['older 遮罩', { id: 'y', name: 'y', category: '遮罩' }, '形狀遮罩'],
  ])('%s', (_name, entry, want) => {
    expect(transitionCategory(entry)).toBe(want);
  });

  it('finds entries holding every word, across fields', () => {
    const flash = { id: 'korvel.flash', name: '閃光', description: '白光一閃' };
    expect(matchesTransitionSearch(flash, '  ')).toBe(true);
    expect(matchesTransitionSearch(flash, '光效 KORVEL')).toBe(true);
    expect(matchesTransitionSearch(flash, '光 推')).toBe(false);
  });

  it('orders, moves and toggles as the user asks', () => {
    const entries = ['a', 'b', 'c', 'd'].map((id) => ({ id }));
    expect(orderTransitions(entries, ['c', 'zz', 'a']).map((entry) => entry.id)).toEqual(['c', 'a', 'b', 'd']);
    expect(moveTransitionInOrder(['a', 'b', 'c'], ['x'], 'a', 'a', false)).toEqual(['x']);
    expect(moveTransitionInOrder(['a', 'b', 'c'], ['x', 'b'], 'a', 'c', true)).toEqual(['b', 'c', 'a', 'x']);
    expect(moveTransitionInOrder(['a', 'b', 'c'], [], 'c', 'a', false)).toEqual(['c', 'a', 'b']);
    expect(toggleFavorite(toggleFavorite(['a'], 'b'), 'a')).toEqual(['b']);
  });

  it('keeps three recent choices, newest first, and reads bad storage as empty', () => {
    const store = memoryStore({ [PICKER_KEYS.favorites]: '{"a":1}', [PICKER_KEYS.order]: '["a",2,"b"]' });
    for (const id of ['a', 'b', 'c', 'd']) rememberRecentTransition(id, store);
    expect(readIdList(PICKER_KEYS.recent, store)).toEqual(['d', 'c', 'b']);
    expect(rememberRecentTransition('c', store)).toEqual(['c', 'd', 'b']);
    expect(readIdList(PICKER_KEYS.favorites, store)).toEqual([]);
    expect(readIdList(PICKER_KEYS.order, store)).toEqual(['a', 'b']);
    expect(readPickerTab(store)).toBe('最近');
  });

  it('pastes a copy in seconds: 12 frames at 25 fps are 24 at 50', () => {
    copyTransition({ type: 'dissolve', durationFrames: 12, alignment: 'center' }, 25);
    expect(pasteTransition(50)).toEqual({ type: 'dissolve', durationFrames: 24, alignment: 'center' });
  });
});
