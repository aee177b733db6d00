// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createActionDispatcher, type ActionContext, type ActionDispatcher, type EditorUiServices } from '../../../editing/ui/actions/index.ts';
import { clipFades } from '../../../editing/ui/timeline/strips/model/audioHandles.ts';
import { createEditorSession, type EditorSession } from '../../../editing/ui/editor/editorSession.ts';
import { fixtureVideo, videoClip } from '../../../editing/ui/timeline/commands/commandFixture.ts';
import { createNewProject } from '../../../project/ui/model/document.ts';
import type { Marker } from '../../../project/ui/model/markers.ts';
import { newTrack } from '../../../project/ui/model/tracks.ts';
import { createKeyRemapStore } from './keyRemap.ts';
import { createEditorKeyListener, createMarkOnReleaseListener, createPaletteToggleListener, installRemapLayer } from './keyLayers.ts';
import { menuKeyAction, runMenuKeyAction } from './keyActions.ts';
import { createEditorActionRegistry } from '../root/editorActionList.ts';
import menuRows from '../../../editing/menu_actions.json';

function makeSession(): EditorSession {
  const tracks = ['v2', 'v1', 'a1'].map((id) => newTrack(id));
  const clips = [videoClip('a', 0, 30), videoClip('b', 30, 30), videoClip('c', 90, 30, { trackId: 'v2' })];
  const document = { ...createNewProject(new Date(0)), tracks, assets: [fixtureVideo], clips };
  let clock = 1_700_000_000_000;
  return createEditorSession(document, { now: () => (clock += 1), later: (task) => task() });
}

let session: EditorSession;
let ui: Required<EditorUiServices>;
let dispatcher: ActionDispatcher;
const removers: (() => void)[] = [];

function listen(type: 'keydown' | 'keyup', listener: (event: KeyboardEvent) => void): void {
  window.addEventListener(type, listener, true);
  removers.push(() => window.removeEventListener(type, listener, true));
}

beforeEach(() => {
  document.body.innerHTML = '<div id="bin" tabindex="0"><input id="field" type="text"><button id="fade" data-audio-fade-bar></button></div>';
  session = makeSession();
  ui = {
    togglePalette: vi.fn(),
    openPalette: vi.fn(),
    openShortcutSheet: vi.fn(),
    openSettings: vi.fn(),
    openAiWorkbench: vi.fn(),
    showStyleLibrary: vi.fn(),
    openCaptionCheck: vi.fn(),
    openTextStyleLibrary: vi.fn(),
    openTextMotionLibrary: vi.fn(),
    openTextStyleApply: vi.fn(),
    openTextPacks: vi.fn(),
    openTextStudio: vi.fn(),
    toggleAnnotation: vi.fn(),
    insertFreezeFrame: vi.fn(),
    matchFrame: vi.fn(),
    copyClipEffects: vi.fn(),
    pasteClipEffects: vi.fn(),
    openMouseGuide: vi.fn(),
    toggleScopes: vi.fn(),
    openOnboarding: vi.fn(),
    checkForUpdate: vi.fn(),
    openProblemReport: vi.fn(),
    writeQuickProblemLog: vi.fn(),
    releaseSourceDrop: vi.fn(),
    recordVoiceover: vi.fn(),
    openReframeDialog: vi.fn(),
    startReframePick: vi.fn(),
    offerReframeAfterFormatChange: vi.fn(),
    openBeatDetection: vi.fn(),
    openVideoEnhance: vi.fn(),
    toggleMediaBinAutoTag: vi.fn(),
    addMediaBinAiPictures: vi.fn(),
    openMediaBinSolidCreator: vi.fn(),
    organiseMediaBinAssets: vi.fn(),
    openLunaCameraPanel: vi.fn(),
  };
  const registry = createEditorActionRegistry();
  const context = (): ActionContext => ({ timeline: session.timeline, editor: session, ui });
  dispatcher = createActionDispatcher(registry, context);
  // Layer 1 reads the presses of `press` as a user's; the menu's key presses are the page's own.
  const store = createKeyRemapStore({ markIn: 'r' });
  removers.push(installRemapLayer(store, window, (event) => userPresses.has(event)));
  const keys = createEditorKeyListener(registry, context);
  const release = createMarkOnReleaseListener(registry, context);
  store.deliver = (event, chord) => (event.type === 'keyup' ? release(event, chord) : keys(event, chord));
  listen('keydown', createPaletteToggleListener(ui.togglePalette));
  listen('keydown', keys);
  listen('keyup', release);
});

afterEach(() => {
  while (removers.length > 0) removers.pop()!();
});

const userPresses = new WeakSet<Event>();

function press(target: EventTarget, code: string, key: string, mods: Partial<KeyboardEventInit> = {}, type: 'keydown' | 'keyup' = 'keydown'): KeyboardEvent {
  const event = new KeyboardEvent(type, { code, key, bubbles: true, cancelable: true, ...mods });
  userPresses.add(event);
  target.dispatchEvent(event);
  return event;
}

describe('menu key actions', () => {
  // What each key action changes, read off the session (or the root service it reaches).
  const cases: [string, (s: EditorSession) => void, (s: EditorSession) => unknown, unknown][] = [
    ['undo', (s) => s.timeline.handleDeleteSelectedClip(), (s) => s.state.document.clips.length, 3],
    ['redo', (s) => (s.timeline.handleDeleteSelectedClip(), s.timeline.handleUndo()), (s) => s.state.document.clips.length, 2],
    ['tool_select', (s) => (s.view.tool = 'slip'), (s) => s.view.tool, 'select'],
    ['tool_razor', () => {}, (s) => s.view.tool, 'razor'],
    ['tool_ripple', () => {}, (s) => s.view.tool, 'ripple'],
    ['tool_roll', () => {}, (s) => s.view.tool, 'roll'],
    ['tool_slip', () => {}, (s) => s.view.tool, 'slip'],
    ['tool_slide', () => {}, (s) => s.view.tool, 'slide'],
    ['delete', () => {}, (s) => s.state.document.clips.map((c) => c.id), ['b', 'c']],
    ['ripple_delete', () => {}, (s) => s.state.document.clips.map((c) => `${c.id}@${c.timelineStartFrame}`), ['b@0', 'c@60']],
    ['select_at_playhead', (s) => (s.state.playheadFrame = 40), (s) => s.state.selectedClipIds, ['b']],
    ['select_after_playhead', (s) => (s.state.playheadFrame = 30), (s) => s.state.selectedClipIds, ['b', 'c']],
    ['select_before_playhead', (s) => (s.state.playheadFrame = 40), (s) => s.state.selectedClipIds, ['a', 'b']],
    ['zoom_in', () => {}, (s) => s.view.zoomRequest, { id: 1, type: 'step', direction: 'in' }],
    ['zoom_out', () => {}, (s) => s.view.zoomRequest, { id: 1, type: 'step', direction: 'out' }],
    ['ripple_trim_start', (s) => (s.state.playheadFrame = 10), (s) => s.state.document.clips[0].sourceInFrame, 210],
    ['ripple_trim_end', (s) => (s.state.playheadFrame = 10), (s) => s.state.document.clips[0].sourceOutFrame, 210],
    ['trim_start', (s) => (s.state.playheadFrame = 10), (s) => s.state.document.clips[0].timelineStartFrame, 10],
    ['trim_end', (s) => (s.state.playheadFrame = 10), (s) => s.state.document.clips[0].sourceOutFrame, 210],
    ['toggle_transition', (s) => (s.state.playheadFrame = 30), (s) => s.state.document.clips.some((c) => c.transition !== undefined), true],
    ['freeze_frame', () => {}, () => ui.insertFreezeFrame, 'called'],
    ['close_gap', (s) => (s.state.playheadFrame = 70), (s) => s.state.document.clips.find((c) => c.id === 'c')?.timelineStartFrame, 90],
    ['insert_gap', (s) => (s.state.playheadFrame = 30), (s) => s.state.document.clips.find((c) => c.id === 'b')!.timelineStartFrame > 30, true],
    ['mark_in', (s) => (s.state.playheadFrame = 12), (s) => s.view.marks, { inFrame: 12, outFrame: null }],
    ['mark_out', (s) => (s.state.playheadFrame = 12), (s) => s.view.marks, { inFrame: null, outFrame: 12 }],
    ['match_frame', () => {}, () => ui.matchFrame, 'called'],
    ['add_marker', (s) => (s.state.playheadFrame = 12), (s) => (s.state.document.markers as Marker[]).map((m) => [m.frame, m.label]), [[12, '檢查點']]],
    ['play_toggle', () => {}, (s) => s.view.playbackRequest?.action, 'toggle'],
    ['shuttle_reverse', () => {}, (s) => s.view.shuttleRate, -1],
    ['shuttle_stop', () => {}, (s) => s.view.isPlaying, true],
    ['shuttle_forward', () => {}, (s) => s.view.shuttleRate, 1],
    ['play_around_cut', (s) => (s.state.playheadFrame = 60), (s) => s.view.playAroundStop, 90],
    ['go_start', (s) => (s.state.playheadFrame = 60), (s) => s.state.playheadFrame, 0],
    ['go_end', () => {}, (s) => s.state.playheadFrame, 120],
    ['step_back', (s) => (s.state.playheadFrame = 60), (s) => s.state.playheadFrame, 59],
    ['step_forward', (s) => (s.state.playheadFrame = 60), (s) => s.state.playheadFrame, 61],
    ['previous_edit', (s) => (s.state.playheadFrame = 45), (s) => s.state.playheadFrame, 30],
    ['next_edit', (s) => (s.state.playheadFrame = 45), (s) => s.state.playheadFrame, 60],
    ['ai_annotate', () => {}, () => ui.toggleAnnotation, 'called'],
  ];

  it('covers every key action of the native menu', () => {
    // The menu bar's key-action items whose action has a key of its own; the marker jumps have a test of their own below.
    const rows = menuRows as readonly { readonly id: string; readonly action: string | null }[];
    const registry = createEditorActionRegistry();
    const keyed = rows
      .filter((row) => row.id.startsWith('act_') && row.action !== null && (registry.get(row.action)?.keys ?? []).some((binding) => binding.menuOnly !== true))
      .map((row) => row.action!)
      .filter((id) => !['next_marker', 'previous_marker', 'quick_problem_log'].includes(id));
    const ids = cases.map(([id]) => id);
    expect(ids).toEqual(expect.arrayContaining(keyed));
    expect(ids.every((id) => menuKeyAction(registry, id) !== undefined)).toBe(true);
    expect(ids).toHaveLength(39);
  });

  it.each(cases)('%s reaches its operation, the focus in a field notwithstanding', (id, arrange, read, want) => {
    session.state.selectedClipId = 'a';
    session.state.selectedClipIds = ['a'];
    arrange(session);
    document.getElementById('field')!.focus();
    expect(runMenuKeyAction(dispatcher, id)?.status).toBe('done');
    expect(document.activeElement).not.toBe(document.getElementById('field'));
    const value = read(session);
    if (want === 'called') expect(value).toHaveBeenCalledTimes(1);
    else expect(value).toEqual(want);
  });

  it('sends Delete to a focused audio fade bar, and does nothing for an unknown id', () => {
    // The bar of clip a's fade-in, as the clip strip draws it.
    document.body.insertAdjacentHTML('beforeend', '<span data-fade-clip-id="a"><button id="fade-in" data-audio-fade-bar="in" data-fade-frames="10"></button></span>');
    dispatcher.dispatch('timeline_clip_fade', { clipId: 'a', edge: 'in', frames: 10 });
    const fade = document.getElementById('fade-in')!;
    fade.focus();
    session.state.selectedClipIds = ['a'];
    runMenuKeyAction(dispatcher, 'ripple_delete');
    expect(clipFades(session.state.document.clips[0]).fadeIn).toBe(10);
    runMenuKeyAction(dispatcher, 'delete');
    expect(clipFades(session.state.document.clips[0]).fadeIn).toBe(0);
    expect(session.state.document.clips).toHaveLength(3);
    expect(document.activeElement).toBe(fade);
    expect(runMenuKeyAction(dispatcher, 'no_such_action')).toBeUndefined();
  });
});

describe('the key layers', () => {
  it('act whichever panel has the focus, but leave the keys of a text field to the field', () => {
    const bin = document.getElementById('bin')!;
    const event = press(bin, 'KeyM', 'm');
    expect(event.defaultPrevented).toBe(true);
    expect(session.state.document.markers).toHaveLength(1);
    const typed = press(document.getElementById('field')!, 'KeyM', 'm');
    expect(typed.defaultPrevented).toBe(false);
    expect(session.state.document.markers).toHaveLength(1);
  });

  it('run a remapped key as its default key, and the given-away default does nothing', () => {
    const bin = document.getElementById('bin')!;
    session.state.playheadFrame = 7;
    press(bin, 'KeyR', 'r');
    expect(session.view.marks.inFrame).toBe(7);
    session.state.playheadFrame = 9;
    const blocked = press(bin, 'KeyI', 'i');
    expect(blocked.defaultPrevented).toBe(true);
    expect(session.view.marks.inFrame).toBe(7);
    // R's own roll action is out of reach: the clips stayed where they were.
    expect(session.state.document.clips.map((c) => c.timelineStartFrame)).toEqual([0, 30, 90]);
  });

  it('shuttle J five times as reverse 1, 2, 3, 4, 1, and L after J forward at 1', () => {
    const rates: number[] = [];
    for (let i = 0; i < 5; i += 1) {
      press(document.body, 'KeyJ', 'j');
      rates.push(session.view.shuttleRate);
    }
    expect(rates).toEqual([-1, -2, -3, -4, -1]);
    press(document.body, 'KeyL', 'l');
    expect(session.view.shuttleRate).toBe(1);
    expect(session.state.statusMessage).toBe('播放速度：1x。');
    press(document.body, 'KeyL', 'l', { repeat: true });
    expect(session.view.shuttleRate).toBe(1);
    press(document.body, 'KeyK', 'k');
    expect(session.view.isPlaying).toBe(false);
    press(document.body, 'KeyK', 'k');
    expect(session.state.statusMessage).toBe('恢復播放：1x。');
  });

  it.each([
    ['J on a Dvorak key (code KeyC) shuttles and picks no tool', 'KeyC', 'j', {}, (s: EditorSession) => [s.view.shuttleRate, s.view.tool], [-1, 'select']],
    ['Control+Z on an AZERTY key (code KeyW) undoes', 'KeyW', 'z', { ctrlKey: true }, (s: EditorSession) => s.state.document.clips.length, 3],
    ['+ on the keypad zooms in', 'NumpadAdd', '+', {}, (s: EditorSession) => s.view.zoomRequest, { id: 1, type: 'step', direction: 'in' }],
  ])('read letters as the layout gives them: %s', (_name, code, key, mods, read, want) => {
    session.selection.handleSelectClip('a');
    session.timeline.handleDeleteSelectedClip();
    press(document.body, code, key, mods);
    expect(read(session)).toEqual(want);
  });

  it('toggle the palette with Control+K or "?", and never from a field', () => {
    press(document.body, 'KeyK', 'k', { ctrlKey: true });
    press(document.body, 'Slash', '?', { shiftKey: true });
    press(document.getElementById('field')!, 'Slash', '?', { shiftKey: true });
    expect(ui.togglePalette).toHaveBeenCalledTimes(2);
    // The palette took Control+K: the editor map did not pause or play.
    expect(session.view.playbackRequest).toBeUndefined();
  });

  it('let only undo through in a local keyboard scope, and skip everything while text is edited inline', () => {
    document.body.innerHTML = '<div data-editor-keyboard-scope="local"><span id="inside" tabindex="0"></span></div>';
    const inside = document.getElementById('inside')!;
    session.timeline.handleDeleteSelectedClip();
    session.state.selectedClipIds = ['a'];
    press(inside, 'KeyM', 'm');
    expect(session.state.document.markers).toHaveLength(0);
    press(inside, 'Delete', 'Delete');
    expect(session.state.document.clips).toHaveLength(3);
    document.body.dataset.inlineTextEditing = '1';
    press(document.body, 'KeyM', 'm');
    expect(session.state.document.markers).toHaveLength(0);
    delete document.body.dataset.inlineTextEditing;
  });

  it('mark In again when plain I is released', () => {
    session.state.playheadFrame = 4;
    press(document.body, 'KeyO', 'o', {}, 'keyup');
    expect(session.view.marks.outFrame).toBe(4);
    press(document.body, 'KeyO', 'o', { shiftKey: true }, 'keyup');
    session.state.playheadFrame = 8;
    press(document.body, 'KeyO', 'o', { shiftKey: true }, 'keyup');
    expect(session.view.marks.outFrame).toBe(4);
  });
});

describe('the menu key action event', () => {
  it('runs marker jumps directly, turns tool ids into window events, and ignores unknown ids', () => {
    session.markers.handleAddMarkerAtFrame(40);
    runMenuKeyAction(dispatcher, 'next_marker');
    expect(session.state.playheadFrame).toBe(40);
    const scopes = ui.toggleScopes;
    runMenuKeyAction(dispatcher, 'scopes');
    expect(scopes).toHaveBeenCalledTimes(1);
    const before = JSON.stringify([session.state.document, session.view]);
    runMenuKeyAction(dispatcher, 'no_such_action');
    runMenuKeyAction(dispatcher, 42);
    expect(JSON.stringify([session.state.document, session.view])).toBe(before);
  });
});

describe('the digit keys', () => {
  it('cut to an angle only while a multicam group is active and has that angle; otherwise the key goes on', () => {
    expect(press(document.body, 'Digit2', '2').defaultPrevented).toBe(false);
    dispatcher.dispatch('create_multicam', { clipIds: ['a', 'c'] });
    expect(session.state.document.multicam).toMatchObject({ trackIds: ['v1', 'v2'] });
    session.state.playheadFrame = 100;
    expect(press(document.body, 'Digit3', '3').defaultPrevented).toBe(false);
    expect(press(document.body, 'Digit2', '2').defaultPrevented).toBe(true);
    const onV2 = session.state.document.clips.filter((clip) => clip.trackId === 'v2' && clip.disabled !== true);
    expect(onV2.map((clip) => clip.timelineStartFrame)).toEqual([100]);
    dispatcher.dispatch('end_multicam');
    expect(press(document.body, 'Digit1', '1').defaultPrevented).toBe(false);
  });
});
