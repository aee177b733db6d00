// Key actions of the native menu: ids that the menu-action hook runs itself, and ids that become one
// synthetic key press which the editor's key layers handle exactly like the real key.

/** One synthetic key press: key value, physical code, Shift and the primary modifier (Control here). */
export interface SyntheticKey {
  readonly key: string;
  readonly code: string;
  readonly shift?: boolean;
  readonly command?: boolean;
}

const key = (k: string, code: string, extra: Partial<SyntheticKey> = {}): SyntheticKey => ({ key: k, code, ...extra });

/** The 39 key actions sent as key presses. */
export const KEY_ACTION_KEYS: Readonly<Record<string, SyntheticKey>> = {
  undo: key('z', 'KeyZ', { command: true }),
  redo: key('z', 'KeyZ', { command: true, shift: true }),
  tool_select: key('v', 'KeyV'),
  tool_razor: key('b', 'KeyB'),
  tool_ripple: key('e', 'KeyE'),
  tool_roll: key('c', 'KeyC'),
  tool_slip: key('y', 'KeyY'),
  tool_slide: key('u', 'KeyU'),
  delete: key('Delete', 'Delete'),
  ripple_delete: key('Delete', 'Delete', { shift: true }),
  select_at_playhead: key('d', 'KeyD'),
  select_after_playhead: key('a', 'KeyA'),
  select_before_playhead: key('A', 'KeyA', { shift: true }),
  zoom_in: key('=', 'Equal'),
  zoom_out: key('-', 'Minus'),
  ripple_trim_start: key('q', 'KeyQ'),
  ripple_trim_end: key('w', 'KeyW'),
  trim_start: key('[', 'BracketLeft'),
  trim_end: key(']', 'BracketRight'),
  toggle_transition: key('T', 'KeyT', { shift: true }),
  freeze_frame: key('F', 'KeyF', { shift: true }),
  close_gap: key('g', 'KeyG'),
  insert_gap: key('G', 'KeyG', { shift: true }),
  mark_in: key('i', 'KeyI'),
  mark_out: key('o', 'KeyO'),
  match_frame: key('f', 'KeyF'),
  add_marker: key('m', 'KeyM'),
  play_toggle: key(' ', 'Space'),
  shuttle_reverse: key('j', 'KeyJ'),
  shuttle_stop: key('k', 'KeyK'),
  shuttle_forward: key('l', 'KeyL'),
  play_around_cut: key('\\', 'Backslash'),
  go_start: key('Home', 'Home'),
  go_end: key('End', 'End'),
  step_back: key('ArrowLeft', 'ArrowLeft'),
  step_forward: key('ArrowRight', 'ArrowRight'),
  previous_edit: key('ArrowUp', 'ArrowUp'),
  next_edit: key('ArrowDown', 'ArrowDown'),
  ai_annotate: key('p', 'KeyP'),
};

/** Key actions the hook runs without a key press: window events of other features. */
export const KEY_ACTION_WINDOW_EVENTS: Readonly<Record<string, string>> = {
  mouse_guide: 'korvel-open-mouse-guide',
  report_problem: 'korvel-open-report-problem',
  quick_problem_log: 'korvel-quick-problem-log',
  onboarding: 'korvel-open-onboarding',
  check_update: 'korvel-check-update',
  scopes: 'korvel-toggle-scopes',
};

/** Key actions the hook runs as registry actions of their own, without a key press. */
export const DIRECT_KEY_ACTIONS: ReadonlySet<string> = new Set(['next_marker', 'previous_marker', 'play_in_out']);

const FADE_BAR_SELECTOR = 'button[data-audio-fade-bar]';

/**
 * Sends the key press of a key action. Delete on a focused audio fade bar goes to that bar; otherwise
 * the focused element (not the body) loses focus first, so a menu key never types into a field, and
 * the press is dispatched on the body. Answers false for an id with no key.
 */
export function sendKeyAction(id: string, doc: Document = document): boolean {
  const pressed = KEY_ACTION_KEYS[id];
  if (!pressed) return false;
  const focused = doc.activeElement;
  let target: Element = doc.body;
  const deleting = pressed.key === 'Delete' || pressed.key === 'Backspace';
  if (deleting && focused instanceof Element && focused.matches(FADE_BAR_SELECTOR)) target = focused;
  else if (focused instanceof HTMLElement && focused !== doc.body) focused.blur();
  const view = doc.defaultView ?? window;
  const event = new view.KeyboardEvent('keydown', {
    key: pressed.key,
    code: pressed.code,
    shiftKey: pressed.shift === true,
    ctrlKey: pressed.command === true,
    bubbles: true,
    cancelable: true,
  });
  target.dispatchEvent(event);
  return true;
}
