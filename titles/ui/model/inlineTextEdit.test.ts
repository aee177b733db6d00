import { describe, expect, it } from 'vitest';
import { beginInlineTextEdit, committedClip, editDraftText, inlineEditorPlacement, inlineEditorRows, previewedClip } from './inlineTextEdit.ts';

const title = { id: 't', trackId: 'v2', text: 'abcdef', label: 'abcdef', textRuns: [{ id: 'r', startOffset: 4, endOffset: 6, style: { color: '#ff0000' } }] };
const layered = {
  ...title,
  id: 'g',
  textGraphicLayers: [
    { id: 'l1', contentSource: 'clip', style: { fontSize: 40 } },
    { id: 'l2', text: '副標', style: {} },
  ],
};
const project = (locked = false) => ({ clips: [title, layered], tracks: [{ id: 'v2', locked }] });

describe('inline text edit', () => {
  it('opens only with a commit handler, on an unlocked track, for a known clip or layer', () => {
    expect(beginInlineTextEdit(project(), 't', { canCommit: false })).toBeUndefined();
    expect(beginInlineTextEdit(project(true), 't', { canCommit: true })).toBeUndefined();
    expect(beginInlineTextEdit(project(), 'nope', { canCommit: true })).toBeUndefined();
    expect(beginInlineTextEdit(project(), 'g', { canCommit: true, layerId: 'l9' })).toBeUndefined();
    expect(beginInlineTextEdit(project(), 't', { canCommit: true })).toMatchObject({ parentClipId: 't', original: title, draft: title });
    const layer = beginInlineTextEdit(project(), 'g', { canCommit: true, layerId: 'l1' });
    expect(layer?.original).toMatchObject({ text: 'abcdef', textStyle: { fontSize: 40 } });
    expect(layer?.original).not.toHaveProperty('textRuns');
    expect(beginInlineTextEdit(project(), 'g', { canCommit: true, layerId: 'l2' })?.original.text).toBe('副標');
  });

  it('commits the retyped clip with its runs moved, and nothing when the text came back or the track locked', () => {
    const open = beginInlineTextEdit(project(), 't', { canCommit: true })!;
    const typed = editDraftText(open, 'abcxydef');
    expect(committedClip(typed, project())).toMatchObject({ id: 't', text: 'abcxydef', label: 'abcxydef', textRuns: [{ startOffset: 6, endOffset: 8 }] });
    expect(committedClip(editDraftText(typed, 'abcdef'), project())).toBeUndefined();
    expect(committedClip(typed, project(true))).toBeUndefined();
    expect(committedClip(typed, { clips: [], tracks: [] })).toBeUndefined();
  });

  it('writes a layer edit into the layer as its own text', () => {
    const open = editDraftText(beginInlineTextEdit(project(), 'g', { canCommit: true, layerId: 'l1' })!, '新');
    expect((previewedClip(open, layered) as typeof layered).textGraphicLayers).toEqual([
      { id: 'l1', contentSource: 'custom', text: '新', style: { fontSize: 40 } },
      layered.textGraphicLayers[1],
    ]);
    expect(committedClip(open, project())).toMatchObject({
      id: 'g',
      text: 'abcdef',
      textGraphicLayers: [{ id: 'l1', contentSource: 'custom', text: '新' }, { id: 'l2' }],
    });
  });

  it('places the editor over the box, at least 320 wide and 8 pixels inside the preview', () => {
    const canvas = { width: 1920, height: 1080 };
    expect(inlineEditorPlacement({ x: 760, y: 840, width: 400, height: 100 }, canvas, { width: 960, height: 540 }, 80)).toEqual({ left: 320, top: 405, width: 320 });
    expect(inlineEditorPlacement({ x: 0, y: 1000, width: 1920, height: 80 }, canvas, { width: 480, height: 270 }, 80)).toEqual({ left: 8, top: 182, width: 464 });
    expect(inlineEditorRows('a')).toBe(2);
    expect(inlineEditorRows('a\nb\nc')).toBe(3);
    expect(inlineEditorRows('\n'.repeat(9))).toBe(6);
  });
});
