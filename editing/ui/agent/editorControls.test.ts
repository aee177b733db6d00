import { describe, expect, it } from 'vitest';
import { actionKey, editorControls } from './editorControls.ts';

describe('the agent key catalogue', () => {
  it('publishes each action key as the catalogue names keys', () => {
    expect(Object.fromEntries(editorControls.shortcuts.map((entry) => [entry.id, entry.keys]))).toEqual({
      play_pause: ['Space', 'K'],
      shuttle_reverse: ['J'],
      shuttle_forward: ['L'],
      step_one_frame: ['ArrowLeft', 'ArrowRight'],
      zoom_timeline: ['-', '=', '+'],
      mark_in_out: ['I', 'O'],
      source_edit_to_timeline: [',', '.'],
      source_append_to_timeline: ['Append button'],
      razor: ['B', 'V', 'Cmd+B'],
      delete_selection: ['Delete', 'Shift+Delete'],
      extract_lift_range: ["'", ';'],
      select_navigation: ['Tab', 'Shift+Tab', 'A', 'Escape'],
      fine_edit: ['Option+[', 'Option+]', 'R', 'Shift+R', 'S', 'Shift+S'],
      track_targeting: ['Track T/S/L/M buttons'],
      premiere_aliases: ['C', 'Shift+E', 'Shift+K', 'Shift+M', 'Cmd+Shift+M', 'Shift+I', 'Shift+O'],
      multicam_angles: ['1', '2', '3', '4', '5', '6', '7', '8', '9'],
      paste_effects: ['Option+Cmd+C', 'Option+Cmd+V'],
      shortcut_sheet: ['?', 'Option+Cmd+K'],
    });
  });

  it('refuses to name a key an action does not have', () => {
    expect(actionKey('play_around_cut', 0)).toBe('\\');
    expect(() => actionKey('play_around_cut', 2)).toThrow('play_around_cut');
    expect(() => actionKey('no_such_action')).toThrow('no_such_action');
  });
});
