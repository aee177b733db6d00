import { describe, expect, it } from 'vitest';
import { assignChord, decideRemap, normalizeOverrides, resetChord } from './keyRemap.ts';
import { chordLabel, chordOfEvent, chordSymbols, keyEventInitOfChord } from '../../../pages/ground/keys/keyTable.ts';
import { parseChord } from '../../../pages/ground/keys/chord.ts';
import { REMAPPABLE_SHORTCUTS } from './shortcutTable.ts';
import { createEditorActionRegistry } from '../root/editorActionList.ts';

const flags = { ctrlKey: false, metaKey: false, altKey: false, shiftKey: false };

describe('the key table', () => {
  it.each([
    ['a letter by its physical key, whatever it types', { code: 'KeyR', ...flags }, 'r'],
    ['Control is the primary modifier', { code: 'KeyB', ...flags, ctrlKey: true }, 'cmd+b'],
    ['Super is the second one, modifiers in fixed order', { code: 'KeyK', ...flags, metaKey: true, ctrlKey: true, altKey: true }, 'cmd+ctrl+alt+k'],
    ['the Delete key counts as backspace', { code: 'Delete', ...flags, shiftKey: true }, 'shift+backspace'],
    ['"?" is Shift with the slash key', { code: 'Slash', ...flags, shiftKey: true }, 'shift+slash'],
    ['a digit and a function key', { code: 'F12', ...flags }, 'f12'],
    ['an unknown key has no chord', { code: 'IntlRo', ...flags }, undefined],
  ])('%s', (_name, event, want) => {
    expect(chordOfEvent(event)).toBe(want);
  });

  it('builds the key press of a chord, shifted key values included', () => {
    expect(keyEventInitOfChord(parseChord('shift+equal')!)).toMatchObject({ key: '+', code: 'Equal', shiftKey: true });
    expect(keyEventInitOfChord(parseChord('shift+i')!)).toMatchObject({ key: 'I', code: 'KeyI', shiftKey: true, ctrlKey: false });
    expect(keyEventInitOfChord(parseChord('cmd+z')!)).toMatchObject({ key: 'z', ctrlKey: true, metaKey: false });
  });

  it('labels chords with the symbols and with this keyboard’s key names', () => {
    expect(chordSymbols('cmd+shift+z')).toBe('⌘⇧Z');
    expect(chordSymbols('shift+backspace')).toBe('⇧Delete');
    expect(chordLabel('cmd+shift+z')).toBe('Ctrl+Shift+Z');
    expect(chordLabel('alt+left')).toBe('Alt+←');
  });
});

describe('key remap overrides', () => {
  it('keeps only stored chords that parse, have no cmd and differ from the default', () => {
    expect(
      normalizeOverrides({ markIn: 'R', addMarker: 'm', play: 'cmd+p', snap: 'nonsense', unknownAction: 'z', lift: 7, markOut: 'shift+alt+o', goEnd: 'escape' }),
    ).toEqual({
      markIn: 'r',
      markOut: 'alt+shift+o',
    });
    expect(normalizeOverrides('{"markIn":"r"}')).toEqual({});
    expect(normalizeOverrides(null)).toEqual({});
  });

  it('assigns a free chord, drops an override back to the default, and refuses the rest', () => {
    const moved = assignChord({}, 'markIn', 'r');
    expect(moved).toEqual({ ok: true, overrides: { markIn: 'r' } });
    expect(assignChord({ markIn: 'r' }, 'markIn', 'i')).toEqual({ ok: true, overrides: {} });

    const conflict = assignChord({}, 'markOut', 'i');
    expect(conflict.ok === false && conflict.reason === 'conflict' && conflict.conflict.label).toBe('設入點');
    // Once In moved away from I, Out may take it.
    expect(assignChord({ markIn: 'r' }, 'markOut', 'i')).toEqual({ ok: true, overrides: { markIn: 'r', markOut: 'i' } });

    for (const chord of ['cmd+k', 'cmd+shift+k']) expect(assignChord({}, 'play', chord)).toEqual({ ok: false, reason: 'command' });
    expect(assignChord({}, 'noSuchAction', 'r')).toEqual({ ok: false, reason: 'invalid' });
    expect(assignChord({}, 'play', 'shift+')).toEqual({ ok: false, reason: 'invalid' });
    // Escape is no key of the table: it ends the capture and clears the selection.
    expect(assignChord({}, 'play', 'shift+escape')).toEqual({ ok: false, reason: 'invalid' });
    expect(resetChord({ markIn: 'r', snap: 'z' }, 'markIn')).toEqual({ snap: 'z' });
  });

  it('sends the default key for a reassigned one and blocks the default key given away', () => {
    const overrides = { markIn: 'r' };
    expect(decideRemap(overrides, 'r')).toEqual({ kind: 'send', chord: 'i' });
    expect(decideRemap(overrides, 'i')).toEqual({ kind: 'block' });
    expect(decideRemap(overrides, 'o')).toEqual({ kind: 'pass' });
    expect(decideRemap({}, 'i')).toEqual({ kind: 'pass' });
  });

  it('lists the 48 remappable actions once each with their default chords valid', () => {
    expect(new Set(REMAPPABLE_SHORTCUTS.map((s) => s.id)).size).toBe(REMAPPABLE_SHORTCUTS.length);
    expect(new Set(REMAPPABLE_SHORTCUTS.map((s) => s.defaultChord)).size).toBe(REMAPPABLE_SHORTCUTS.length);
    for (const shortcut of REMAPPABLE_SHORTCUTS) expect(parseChord(shortcut.defaultChord), shortcut.id).toBeDefined();
  });

  it('takes each default chord from its action, whose key it is in the editor key map', () => {
    const registry = createEditorActionRegistry();
    const runs = REMAPPABLE_SHORTCUTS.map((shortcut) => [shortcut.id, registry.forChord('editor', shortcut.defaultChord)?.action.id]);
    expect(runs).toEqual(REMAPPABLE_SHORTCUTS.map((shortcut) => [shortcut.id, shortcut.action]));
    expect(
      Object.fromEntries(
        REMAPPABLE_SHORTCUTS.filter((s) => ['play', 'stepBack', 'bladeTool', 'rippleDelete', 'zoomIn', 'markClip'].includes(s.id)).map((s) => [s.id, s.defaultChord]),
      ),
    ).toEqual({
      play: 'space',
      stepBack: 'left',
      bladeTool: 'b',
      rippleDelete: 'shift+backspace',
      zoomIn: 'equal',
      markClip: 'x',
    });
  });
});
