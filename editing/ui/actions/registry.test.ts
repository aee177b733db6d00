import { describe, expect, it, vi } from 'vitest';
import { editorFixture, videoClip } from '../timeline/commands/commandFixture.ts';
import { createEditorActionRegistry, editorActions } from '../../../app/ui/root/editorActionList.ts';
import { createActionRegistry, findChordClashes, findDuplicateIds, normalizeChord } from './index.ts';
import type { ActionRecord, WorkspaceActionServices } from './types.ts';

const action = (id: string, extra: Partial<ActionRecord> = {}): ActionRecord => ({ id, label: id, perform: () => {}, ...extra });

describe("the editor's actions", () => {
  it('are listed once each, with chords that parse and no chord bound twice in one context', () => {
    expect(findDuplicateIds(editorActions)).toEqual([]);
    expect(findChordClashes(editorActions)).toEqual([]);
    const listing = editorActions.map((record) => {
      const chords = (record.keys ?? []).map((binding) => normalizeChord(binding.chord) ?? `invalid:${binding.chord}`);
      const events = (record.menu ?? []).map((route) => route.event);
      return [record.id, record.label, ...chords, ...events].join(' ');
    });
    expect(listing).toMatchSnapshot();
    expect(() => createEditorActionRegistry()).not.toThrow();
  });
});

describe('the registry', () => {
  it.each([
    ['an id registered twice', [action('a'), action('a')], 'action ids registered twice: a'],
    [
      'one chord bound twice, whatever the modifier order',
      [action('a', { keys: [{ chord: 'cmd+shift+z' }] }), action('b', { keys: [{ chord: 'Shift+Cmd+Z' }] })],
      'chords bound twice: cmd+shift+z in editor (a and b)',
    ],
    ['a chord that is no chord', [action('a', { keys: [{ chord: 'cmd+' }] })], 'action a binds "cmd+", which is no chord'],
    [
      'a menu event claimed twice',
      [action('a', { menu: [{ event: 'edit-undo-requested' }] }), action('b', { menu: [{ event: 'edit-undo-requested' }] })],
      'menu event edit-undo-requested claimed by a and b',
    ],
  ])('refuses %s', (_name, actions, message) => {
    expect(() => createActionRegistry(actions)).toThrow(message);
  });

  it('runs an enabled action, refuses a disabled one and answers an unknown id', () => {
    const perform = vi.fn();
    let on = false;
    const registry = createActionRegistry([action('a', { perform, enabled: () => on })]);
    expect(registry.dispatch('a', {})).toEqual({ status: 'disabled', id: 'a' });
    expect(perform).not.toHaveBeenCalled();
    on = true;
    expect(registry.dispatch('a', {}, { n: 1 })).toEqual({ status: 'done', id: 'a' });
    expect(perform).toHaveBeenCalledWith({}, { n: 1 });
    expect(registry.dispatch('b', {})).toEqual({ status: 'unknown', id: 'b' });
  });

  it('finds a chord in any spelling and a menu event by its payload', () => {
    const registry = createEditorActionRegistry();
    expect(registry.forChord('editor', 'Shift+Alt+Left')).toMatchObject({ action: { id: 'nudge_clips' }, args: { frames: -10 } });
    expect(registry.forChord('editor', 'ctrl+alt+f9')).toBeUndefined();
    expect(registry.forMenuEvent('window-layout-preset-requested', 'vertical')).toMatchObject({ action: { id: 'window_layout_preset' }, args: { preset: 'vertical' } });
    expect(registry.forMenuEvent('window-layout-preset-requested', 42)).toBeUndefined();
    expect(registry.forMenuEvent('edit-undo-requested', null)).toMatchObject({ action: { id: 'undo' }, args: {} });
  });
});

describe('edit actions over the timeline commands', () => {
  const registry = createEditorActionRegistry();

  it('are disabled without the timeline and run its commands with it', () => {
    const editor = editorFixture([videoClip('a', 0, 50), videoClip('b', 100, 50)]);
    expect(registry.dispatch('delete', {}).status).toBe('disabled');
    const context = { timeline: editor.commands };
    expect(registry.isEnabled('undo', context)).toBe(false);

    editor.select('a');
    expect(registry.dispatch('delete', context).status).toBe('done');
    expect(editor.layout('v1')).toEqual(['b@100']);
    expect(registry.isEnabled('undo', context)).toBe(true);
    registry.dispatch('undo', context);
    expect(editor.layout('v1')).toEqual(['a@0', 'b@100']);
    expect(registry.isEnabled('redo', context)).toBe(true);
  });

  it('pass the arguments of the key that ran them', () => {
    const editor = editorFixture([videoClip('a', 20, 50)]);
    const context = { timeline: editor.commands };
    editor.select('a');
    for (const chord of ['alt+shift+left', 'alt+right']) {
      const match = registry.forChord('editor', chord)!;
      registry.dispatch(match.action.id, context, match.args);
    }
    expect(editor.layout('v1')).toEqual(['a@11']);
  });

  it('ripple-delete the selected gap before the selected clips', () => {
    const editor = editorFixture([videoClip('a', 0, 50), videoClip('b', 100, 50)]);
    const context = { timeline: editor.commands };
    editor.select('a');
    editor.state.selectedGap = { trackId: 'v1', startFrame: 50, endFrame: 100 };
    registry.dispatch('ripple_delete', context);
    expect(editor.layout('v1')).toEqual(['a@0', 'b@50']);
  });
});

describe('workspace actions', () => {
  it('hand the menu payload to the workspace and are disabled without one', () => {
    const registry = createEditorActionRegistry();
    const workspace: WorkspaceActionServices = { applyPreset: vi.fn(), saveBuiltinPreset: vi.fn(), toggleLayoutMode: vi.fn(), togglePanel: vi.fn(), showPanel: vi.fn() };
    const match = registry.forMenuEvent('window-toggle-panel-requested', 'media-bin')!;
    expect(registry.dispatch(match.action.id, {}, match.args).status).toBe('disabled');
    registry.dispatch(match.action.id, { workspace }, match.args);
    expect(workspace.togglePanel).toHaveBeenCalledWith('media-bin');
  });
});
