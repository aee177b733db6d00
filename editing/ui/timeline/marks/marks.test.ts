import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { createNewProject, type ProjectDocument } from '../../../../project/ui/model/document.ts';
import { keepExistingClips, newAssets } from './importMerge.ts';
import { isLocalKeyboardScope, isNonTextControl, isTypingTarget, isUndoChord, type FocusElement } from './keyboardFocus.ts';
import { MISSING_MARKER_MESSAGE, moveMarkerToFrame } from './markerEdits.ts';
import { clearsPlayAroundStop, clearsPlaybackRange, makeTimelineMarks, markedRange, wantsReviewPlayback } from './timelineMarks.ts';

describe('timeline marks', () => {
  it.each([
    ['marks set in the wrong order still give a range', 120, 30, { inFrame: 30, outFrame: 120 }],
    ['equal marks give no range', 50, 50, undefined],
    ['a missing Out mark gives no range', 10, null, undefined],
    ['fractions round to whole frames', 9.5, 20.4, { inFrame: 10, outFrame: 20 }],
  ] as const)('%s', (_name, inFrame, outFrame, want) => {
    expect(markedRange(makeTimelineMarks(inFrame, outFrame))).toEqual(want);
  });

  it('stores a negative mark as 0 and keeps an unset mark unset', () => {
    expect(makeTimelineMarks(-4, null)).toEqual({ inFrame: 0, outFrame: null });
  });

  it('ends a limited playback and a play-around stop only for actions that start playback, unless kept', () => {
    for (const action of ['play', 'toggle', 'reverse', 'step']) {
      expect(clearsPlaybackRange(action)).toBe(true);
      expect(clearsPlayAroundStop(action)).toBe(true);
      expect(clearsPlaybackRange(action, true)).toBe(false);
      expect(clearsPlayAroundStop(action, true)).toBe(false);
    }
    expect(clearsPlaybackRange('pause')).toBe(false);
    expect(clearsPlayAroundStop('seek')).toBe(false);
  });

  it('reviews playback unless the request says false', () => {
    expect(wantsReviewPlayback({})).toBe(true);
    expect(wantsReviewPlayback({ reviewPlayback: false })).toBe(false);
  });
});

function element(tagName: string, attributes: Record<string, string> = {}, parent: FocusElement | null = null, classes: string[] = []): FocusElement {
  return {
    tagName: tagName.toUpperCase(),
    parentElement: parent,
    getAttribute: (name) => attributes[name] ?? null,
    classList: { contains: (name) => classes.includes(name) },
  };
}

describe('keyboard focus', () => {
  const inspector = element('div', { 'data-editor-keyboard-scope': 'local' });
  const checkbox = element('input', { type: 'checkbox' }, inspector);
  const textField = element('input', {}, inspector);
  const palette = element('div', {}, null, ['command-palette']);
  const paletteItem = element('span', {}, palette);
  const richText = element('div', { contenteditable: '' });
  const insideRichText = element('b', {}, richText);
  const plain = element('div', { contenteditable: 'false' });

  it('takes Ctrl or Command with Z or Y, never with Alt', () => {
    const key = (k: string, mods: Partial<{ metaKey: boolean; ctrlKey: boolean; altKey: boolean }>) => ({
      key: k,
      metaKey: false,
      ctrlKey: false,
      altKey: false,
      ...mods,
    });
    expect(isUndoChord(key('z', { metaKey: true }))).toBe(true);
    expect(isUndoChord(key('Y', { ctrlKey: true }))).toBe(true);
    expect(isUndoChord(key('Z', { ctrlKey: true }))).toBe(true);
    expect(isUndoChord(key('z', {}))).toBe(false);
    expect(isUndoChord(key('z', { ctrlKey: true, altKey: true }))).toBe(false);
    expect(isUndoChord(key('x', { ctrlKey: true }))).toBe(false);
  });

  it.each([
    ['a check box', checkbox, true, true],
    ['a text field', textField, false, true],
    ['a select', element('select'), true, true],
    ['a button', element('button'), true, false],
    ['an input of type RANGE', element('input', { type: 'RANGE' }), true, true],
    ['a number field', element('input', { type: 'number' }), false, true],
    ['an element inside rich text', insideRichText, false, true],
    ['an element inside the command palette', paletteItem, false, true],
    ['a div marked not editable', plain, false, false],
    ['nothing', null, false, false],
  ] as const)('%s: non-text control %s, typing target %s', (_name, target, nonText, typing) => {
    expect(isNonTextControl(target)).toBe(nonText);
    expect(isTypingTarget(target)).toBe(typing);
  });

  it('finds a local keyboard scope among the ancestors', () => {
    expect(isLocalKeyboardScope(checkbox)).toBe(true);
    expect(isLocalKeyboardScope(paletteItem)).toBe(false);
  });
});

function clip(id: string): Clip {
  return { id, assetId: 'asset_a', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 10, label: id, source: 'user' };
}

describe('import merge', () => {
  const asset = (id: string) => ({ id, type: 'video', name: id, path: `/m/${id}.mp4`, fps: 30, durationFrames: 10 });
  const project: ProjectDocument = { ...createNewProject(new Date(0)), assets: [asset('asset_a')], clips: [clip('clip_a')] };
  const imported: ProjectDocument = { ...project, assets: [asset('asset_a'), asset('asset_b'), asset('asset_c')], clips: [clip('clip_a'), clip('clip_new')] };

  it('never adds clips, keeps the imported assets and stamps the time', () => {
    const merged = keepExistingClips(project, imported, new Date(Date.UTC(2026, 4, 1)));
    expect(merged.clips.map((c) => c.id)).toEqual(['clip_a']);
    expect(merged.assets).toBe(imported.assets);
    expect(merged.updatedAt).toBe('2026-05-01T00:00:00.000Z');
  });

  it('lists only the assets the project does not have, in order', () => {
    expect(newAssets(project, imported).map((a) => a.id)).toEqual(['asset_b', 'asset_c']);
  });
});

describe('marker move', () => {
  const markers = [
    { id: 'm1', frame: 10, label: 'a' },
    { id: 'm2', frame: 20, label: 'b' },
    { id: 'm3', frame: 30, label: 'c' },
  ];

  it('puts the marker at the rounded frame, never before 0, and keeps the list in frame order', () => {
    const moved = moveMarkerToFrame(markers, 'm3', 14.6);
    expect(moved).toEqual({ ok: true, frame: 15, markers: [markers[0], { ...markers[2], frame: 15 }, markers[1]] });
    const negative = moveMarkerToFrame(markers, 'm2', -8);
    expect(negative.ok && negative.markers[0]).toEqual({ ...markers[1], frame: 0 });
  });

  it('keeps the order of markers that end up on one frame', () => {
    const moved = moveMarkerToFrame(markers, 'm3', 10);
    expect(moved.ok && moved.markers.map((m) => m.id)).toEqual(['m1', 'm3', 'm2']);
  });

  it('refuses a marker that no longer exists', () => {
    expect(moveMarkerToFrame(markers, 'gone', 5)).toEqual({ ok: false, message: MISSING_MARKER_MESSAGE });
  });
});
