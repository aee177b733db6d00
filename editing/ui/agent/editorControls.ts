// How an outside agent should drive the editor: principles, the recommended workflow and the key
// catalogue, published with every state report. Text only: the commands it names are the bus's. The
// keys are the actions' own, read from their records and named the way the catalogue writes keys.
import { editActions } from '../actions/editActions.ts';
import { markActions, selectionActions, toolActions, transportActions, uiActions } from '../actions/editorActions.ts';
import { parseChord, type ChordModifier } from '../../../pages/ground/keys/chord.ts';
import type { ActionRecord } from '../actions/types.ts';
import { pasteEffectActions } from '../../../preview/ui/plugins/pasteEffectActions.ts';

export interface EditorShortcut {
  readonly id: string;
  readonly scope: string;
  readonly keys: readonly string[];
  readonly command: string;
  readonly description: string;
}

const RECORDS: readonly ActionRecord[] = [...editActions, ...transportActions, ...markActions, ...toolActions, ...selectionActions, ...uiActions, ...pasteEffectActions];

/** How the catalogue names modifiers and keys ("Option+Cmd+C", "Shift+Delete", "ArrowLeft"). */
const MODIFIER_NAME: Readonly<Record<ChordModifier, string>> = { alt: 'Option', cmd: 'Cmd', ctrl: 'Ctrl', shift: 'Shift' };
const MODIFIER_ORDER: readonly ChordModifier[] = ['ctrl', 'alt', 'cmd', 'shift'];
const BASE_NAME: Readonly<Record<string, string>> = {
  space: 'Space',
  left: 'ArrowLeft',
  right: 'ArrowRight',
  up: 'ArrowUp',
  down: 'ArrowDown',
  backspace: 'Delete',
  tab: 'Tab',
  escape: 'Escape',
  minus: '-',
  equal: '=',
  comma: ',',
  period: '.',
  quote: "'",
  semicolon: ';',
  bracketleft: '[',
  bracketright: ']',
  backslash: '\\',
};

/** The catalogue's name of the action's key at `index` (its first by default). */
export function actionKey(action: string, index = 0): string {
  const chord = parseChord(RECORDS.find((record) => record.id === action)?.keys?.[index]?.chord ?? '');
  if (!chord) throw new Error(`the agent key catalogue names a key ${action} does not have`);
  const modifiers = MODIFIER_ORDER.filter((modifier) => chord.modifiers.has(modifier)).map((modifier) => MODIFIER_NAME[modifier]);
  return [...modifiers, BASE_NAME[chord.base] ?? chord.base.toUpperCase()].join('+');
}

const shortcut = (id: string, scope: string, keys: readonly string[], command: string, description: string): EditorShortcut => ({
  id,
  scope,
  keys,
  command,
  description,
});

export const editorControls = {
  version: 1,
  principles: [
    'Use frames, not seconds, for all AI commands.',
    'Prefer API commands over GUI automation.',
    'Prefer direct clip-id commands such as move_clips for AI edits; use selection commands only when the user is actively selecting by hand.',
    'For transcript, silence, or mistake cleanup, prefer one ripple_delete_ranges command over repeated split/delete/move loops.',
    'Read /agent/app/summary before editing, then apply one small reversible operation at a time.',
    'Use linked V1/A1 clip ids together unless the user intentionally unlinks audio and video.',
  ],
  recommendedAiWorkflow: [
    'GET /agent/app/summary?runtime=desktop',
    'Use selection, playhead, active clips, target tracks, and frame counts from the summary.',
    'Queue JSON commands through POST /agent/app/commands or POST /agent/app/commands/run-and-wait.',
    'After each edit, read summary again and verify clip count, selectedClipIds, playheadFrame, and target tracks.',
    'Use undo immediately if the state does not match the intended edit.',
  ],
  shortcuts: [
    shortcut(
      'play_pause',
      'transport',
      [actionKey('play_toggle'), actionKey('shuttle_stop')],
      'toggle_playback or set_playback_rate',
      'Toggle playback; K pauses shuttle playback.',
    ),
    shortcut('shuttle_reverse', 'transport', [actionKey('shuttle_reverse')], 'set_playback_rate', 'Premiere-style reverse shuttle: -1x, -2x, -4x.'),
    shortcut('shuttle_forward', 'transport', [actionKey('shuttle_forward')], 'set_playback_rate', 'Premiere-style forward shuttle: 1x, 2x, 4x.'),
    shortcut(
      'step_one_frame',
      'timeline',
      [actionKey('step_back'), actionKey('step_forward')],
      'step_playhead',
      'Move the timeline playhead left or right by one frame.',
    ),
    shortcut('zoom_timeline', 'timeline', [actionKey('zoom_out'), actionKey('zoom_in'), '+'], 'zoom_timeline', 'Zoom the timeline horizontally.'),
    shortcut(
      'mark_in_out',
      'timeline/source',
      [actionKey('mark_in'), actionKey('mark_out')],
      'set_timeline_range or set_source_range',
      'Set In and Out points in the active monitor context.',
    ),
    shortcut(
      'source_edit_to_timeline',
      'source',
      [actionKey('source_insert'), actionKey('source_overwrite')],
      'insert_source_at',
      'Comma performs a source insert edit at the timeline playhead; period performs a source overwrite edit.',
    ),
    shortcut('source_append_to_timeline', 'source', ['Append button'], 'insert_source_at', 'Append places the current Source In/Out range at the end of the timeline.'),
    shortcut(
      'razor',
      'timeline',
      [actionKey('tool_razor'), actionKey('tool_select'), actionKey('blade_at_playhead')],
      'blade_at_frame or split_selected',
      'B toggles Razor, V returns to Select, Cmd+B splits selected clips at the playhead.',
    ),
    shortcut(
      'delete_selection',
      'timeline',
      [actionKey('delete'), actionKey('ripple_delete')],
      'delete_selected or ripple_delete_selected',
      'Delete keeps the gap; Shift+Delete closes the gap.',
    ),
    shortcut(
      'extract_lift_range',
      'timeline',
      [actionKey('extract_range'), actionKey('lift_range')],
      'extract_timeline_range or lift_timeline_range',
      'Extract deletes Timeline In/Out and closes the gap; Lift deletes and leaves the gap.',
    ),
    shortcut(
      'select_navigation',
      'timeline',
      [actionKey('select_adjacent_clip', 0), actionKey('select_adjacent_clip', 1), actionKey('select_after_playhead'), actionKey('clear_selection')],
      'select_next_clip, select_previous_clip, select_forward_clips, clear_selection',
      'Move selection by clip group, select all unlocked clips beginning at or after the playhead, or clear selection.',
    ),
    shortcut(
      'fine_edit',
      'timeline',
      [
        actionKey('slip_clips', 0),
        actionKey('slip_clips', 1),
        actionKey('roll_edit', 1),
        actionKey('roll_edit', 0),
        actionKey('slide_clips', 1),
        actionKey('slide_clips', 0),
      ],
      'move_clips, slip_selected, roll_edit_at_playhead, slide_selected',
      'Fine adjust source timing, edit points, or selected clip position.',
    ),
    shortcut(
      'track_targeting',
      'timeline',
      ['Track T/S/L/M buttons'],
      'set_track_target or set_track_state',
      'Target, solo, lock, or mute tracks before range operations.',
    ),
    shortcut(
      'premiere_aliases',
      'timeline',
      [
        actionKey('tool_roll'),
        actionKey('toggle_enable'),
        actionKey('play_around_cut', 1),
        actionKey('next_marker'),
        actionKey('previous_marker'),
        actionKey('go_in'),
        actionKey('go_out'),
      ],
      'set_timeline_tool',
      'Premiere-compatible aliases: C razor tool, Shift+E enable/disable selected clips, Shift+K play around cut, Shift+M / Cmd+Shift+M next/previous marker, Shift+I / Shift+O go to In / Out.',
    ),
    shortcut(
      'multicam_angles',
      'timeline',
      ['1', '2', '3', '4', '5', '6', '7', '8', '9'],
      'switch_angle',
      'In multicam mode (after create_multicam), digits cut to that camera angle at the playhead until the next cut.',
    ),
    shortcut(
      'paste_effects',
      'timeline',
      [actionKey('copy_effects'), actionKey('paste_effects')],
      'patch_selected_clips',
      'Copy effects from the selected clip and paste them onto all selected clips (style, font, motion, sound; position optional).',
    ),
    shortcut('shortcut_sheet', 'app', ['?', actionKey('shortcut_sheet')], 'none', 'Open the shortcut comparison sheet (Korvel Brisk Trim vs Premiere Pro).'),
  ],
} as const;
