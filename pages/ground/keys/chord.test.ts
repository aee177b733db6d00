import { describe, expect, it } from 'vitest';
import { normalizeChord } from './chord.ts';

describe('chords', () => {
  it.each([
    ['a single letter', 'v', 'v'],
    ['modifiers put in their fixed order', 'shift+cmd+z', 'cmd+shift+z'],
    ['upper case and white space around', ' Alt+Shift+Left ', 'alt+shift+left'],
    ['a function key', 'ctrl+f12', 'ctrl+f12'],
    ['a digit', 'alt+7', 'alt+7'],
    ['no base key', 'cmd+shift', undefined],
    ['a modifier twice', 'shift+shift+a', undefined],
    ['an unknown modifier', 'meta+a', undefined],
    ['an unknown key', 'cmd+f13', undefined],
    ['two base keys', 'a+b', undefined],
    ['empty', '', undefined],
  ])('%s', (_name, text, want) => {
    expect(normalizeChord(text)).toBe(want);
  });
});
