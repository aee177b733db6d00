import { describe, expect, it } from 'vitest';
import { applyEditedText, remapTextChunks, remapTextRuns, replaceClipText } from './clipTextEdits.ts';
import { addTextChunk, chunkRectFromScreen, chunkToScreenDelta, codeUnitsAt, removeTextChunk, screenToChunkDelta, updateTextChunk } from './textChunkEdits.ts';
import { applyRunStyle, clearRunStyles, runStyleFromStyle, selectionLabel, styleAtOffset, textSegments, textSelection } from './textRunEdits.ts';

const red = { color: '#ff0000' };
const run = (id: string, startOffset: number, endOffset: number, style: object = red) => ({ id, startOffset, endOffset, style });
const spans = (ranges: readonly { startOffset: number; endOffset: number }[] | undefined) => ranges?.map((range) => [range.startOffset, range.endOffset]);

describe('runs follow an edit of the text', () => {
  it.each([
    ['two characters typed before a run move it by 2', 'abcdef', 'abxycdef', [run('a', 3, 5)], [[5, 7]]],
    ['typing inside a run widens it', 'abcdef', 'abcxydef', [run('a', 2, 5)], [[2, 7]]],
    ['typing after a run leaves it', 'abcdef', 'abcxydef', [run('a', 0, 3)], [[0, 3]]],
    ['typing before a run shifts it', 'abcdef', 'abcxydef', [run('a', 4, 6)], [[6, 8]]],
    ['deleting a run whole removes it', 'abcdef', 'abef', [run('a', 2, 4)], undefined],
    ['deleting across a run end shortens it', 'abcdefgh', 'abcdh', [run('a', 1, 6)], [[1, 4]]],
    ['a character outside the basic plane counts 2', 'a😀bc', 'a😀xbc', [run('a', 3, 5)], [[4, 6]]],
    ['a run over the whole text takes the retyped text', '文字', '海邊日落', [run('a', 0, 2)], [[0, 4]]],
  ])('%s', (_name, before, after, runs, want) => {
    expect(spans(remapTextRuns(before, after, runs))).toEqual(want);
  });

  it.each([
    ['deleting across a chunk end shortens it', 'abcdefgh', 'abcdh', [{ id: 'k', startOffset: 2, endOffset: 5 }], [[2, 4]]],
    ['deleting a chunk whole removes it', 'abcdef', 'af', [{ id: 'k', startOffset: 2, endOffset: 4 }], undefined],
    ['typing inside a chunk widens it', 'abcdef', 'abcxydef', [{ id: 'k', startOffset: 2, endOffset: 5 }], [[2, 7]]],
    ['typing before a chunk moves it', 'abcdef', 'xyabcdef', [{ id: 'k', startOffset: 2, endOffset: 5 }], [[4, 7]]],
  ])('%s', (_name, before, after, chunks, want) => {
    expect(spans(remapTextChunks(before, after, chunks))).toEqual(want);
  });

  it('retypes a title: text and label change, runs move, chunks stay on their characters', () => {
    const clip = { id: 'c', label: 'abcdef', text: 'abcdef', textRuns: [run('r', 4, 6)], textChunks: [{ id: 'k', startOffset: 0, endOffset: 2 }], extra: 1 };
    const next = replaceClipText(clip, 'abcxydef');
    expect(next).toMatchObject({
      text: 'abcxydef',
      label: 'abcxydef',
      extra: 1,
      textRuns: [{ id: 'r', startOffset: 6, endOffset: 8 }],
      textChunks: [{ id: 'k', startOffset: 0, endOffset: 2 }],
    });
    expect(replaceClipText({ text: 'ab', textRuns: [run('r', 0, 2)] }, '')).not.toHaveProperty('textRuns');
    expect(replaceClipText({ text: 'ab' }, 'abc')).not.toHaveProperty('textChunks');
    expect(clip.text).toBe('abcdef');
  });

  it('applies an edited copy: its text, label and runs, and its chunks when either has any', () => {
    const clip = { id: 'c', text: 'a', label: 'a', textRuns: [run('r', 0, 1)], textChunks: [{ id: 'k', startOffset: 0, endOffset: 1 }] };
    expect(applyEditedText(clip, { text: 'bb' })).toEqual({ id: 'c', text: 'bb', label: 'bb' });
    expect(applyEditedText({ id: 'c', text: 'a', label: 'a' }, { text: 7 })).toEqual({ id: 'c', label: '' });
  });
});

describe('run styles over a selection', () => {
  let count = 0;
  const ids = () => `r${(count += 1)}`;

  it('bold over part of a red run cuts it in three', () => {
    const runs = applyRunStyle('abcdefghij', [run('red', 0, 10)], { startOffset: 5, endOffset: 2 }, { fontWeight: '700' }, '粗', ids);
    expect(runs?.map((each) => [each.startOffset, each.endOffset, each.style, each.label])).toEqual([
      [0, 2, red, undefined],
      [2, 5, { fontWeight: '700', color: '#ff0000' }, '粗'],
      [5, 10, red, undefined],
    ]);
  });

  it('joins equal neighbours, gives taken ids a number, and leaves runs alone for an empty selection or style', () => {
    const runs = applyRunStyle('abcdef', [run('a', 0, 2)], { startOffset: 2, endOffset: 4 }, red, undefined, () => 'same');
    expect(runs).toEqual([{ id: 'same', startOffset: 0, endOffset: 4, style: red }]);
    const split = applyRunStyle('abcdef', [run('a', 0, 2, { color: '#00ff00' })], { startOffset: 2, endOffset: 4 }, red, undefined, () => 'same');
    expect(split?.map((each) => each.id)).toEqual(['same', 'same_2']);
    expect(applyRunStyle('abc', [run('a', 0, 2)], { startOffset: 1, endOffset: 1 }, red)).toEqual([run('a', 0, 2)]);
    expect(applyRunStyle('abc', [run('a', 0, 2)], { startOffset: 0, endOffset: 3 }, { xPercent: 4 })).toEqual([run('a', 0, 2)]);
  });

  it('clears every run that touches the selection', () => {
    expect(spans(clearRunStyles('abcdefgh', [run('a', 0, 2), run('b', 2, 5), run('c', 6, 8)], { startOffset: 3, endOffset: 4 }))).toEqual([
      [0, 2],
      [6, 8],
    ]);
  });

  it('segments a text and reads the style at an offset, keeping the place of the base', () => {
    const base = { color: '#ffffff', xPercent: 30, glow: { enabled: false, blur: 4 } };
    const segments = textSegments('abcd', [run('a', 1, 3, { color: '#ff0000', glow: { enabled: true }, xPercent: 90 })], base);
    expect(segments.map((segment) => [segment.text, segment.runIds])).toEqual([
      ['a', []],
      ['bc', ['a']],
      ['d', []],
    ]);
    expect(segments[1].style).toMatchObject({ color: '#ff0000', xPercent: 30, glow: { enabled: true } });
    expect(styleAtOffset('abcd', [run('a', 1, 3)], base, 99).color).toBe('#ffffff');
    expect(styleAtOffset('abcd', [run('a', 1, 3)], base, 2).color).toBe('#ff0000');
    expect(textSegments('', [run('a', 0, 1)], base)).toEqual([]);
  });

  it('reads selections, their labels and a full style as a run style', () => {
    expect(textSelection('abc', { startOffset: 9, endOffset: 1.4 })).toEqual({ startOffset: 1, endOffset: 3 });
    expect(textSelection('abc', { startOffset: 2, endOffset: 2 })).toBeUndefined();
    expect(selectionLabel('海邊日落', { startOffset: 0, endOffset: 2 })).toBe('海邊 (0-2)');
    expect(selectionLabel('海邊日落', undefined)).toBe('未選取文字');
    const style = runStyleFromStyle({ color: '#123456', strokes: [{ enabled: false, width: 4 }], xPercent: 20 });
    expect(style).toMatchObject({ color: '#123456', fontSize: 200 });
    expect(style).not.toHaveProperty('strokes');
    expect(style).not.toHaveProperty('xPercent');
  });
});

describe('character chunks', () => {
  it('adds a chunk over a selection, removing the ones it overlaps', () => {
    const added = addTextChunk(
      'abcdefgh',
      [
        { id: 'a', startOffset: 0, endOffset: 2 },
        { id: 'b', startOffset: 3, endOffset: 5 },
      ],
      { startOffset: 6, endOffset: 4 },
      'n',
    );
    expect(added).toEqual({
      id: 'n',
      chunks: [
        { id: 'a', startOffset: 0, endOffset: 2, x: 0, y: 0, scale: 1, rotation: 0, flow: 'gap' },
        { id: 'n', startOffset: 4, endOffset: 6, x: 0, y: 0, scale: 1, rotation: 0, flow: 'gap' },
      ],
    });
    expect(addTextChunk('abc', [], { startOffset: 1, endOffset: 1 })).toBeUndefined();
    expect(addTextChunk('abc', [], { startOffset: 0, endOffset: 1 })?.id).toMatch(/^chunk_[0-9a-z]+_\d+$/);
  });

  it('updates and removes chunks by id', () => {
    const chunks = [{ id: 'a', startOffset: 0, endOffset: 1, x: 0, y: 0, scale: 1, rotation: 0, flow: 'gap' as const }];
    expect(updateTextChunk(chunks, 'a', { x: 5 })[0].x).toBe(5);
    expect(removeTextChunk(chunks, 'a')).toBeUndefined();
    expect(removeTextChunk(chunks, 'b')).toEqual(chunks);
  });

  it('turns screen moves into chunk moves and back, and finds a rotated chunk rectangle', () => {
    const chunk = { rotation: 90, scale: 2 };
    const screen = chunkToScreenDelta({ x: 1, y: 0 }, chunk);
    expect(screen.x).toBeCloseTo(0, 9);
    expect(screen.y).toBeCloseTo(2, 9);
    const back = screenToChunkDelta(screen, chunk);
    expect(back.x).toBeCloseTo(1, 9);
    expect(back.y).toBeCloseTo(0, 9);
    const rect = chunkRectFromScreen({ left: 10, top: 10, width: 960, height: 540 }, 1920, { left: 60, top: 60, width: 20, height: 40 }, 80, 40, 90);
    expect(rect.width).toBeCloseTo(80, 6);
    expect(rect.height).toBeCloseTo(40, 6);
    expect(rect.x + rect.width / 2).toBeCloseTo(120, 6);
    expect(codeUnitsAt('a😀', 1)).toBe(2);
    expect(codeUnitsAt('a😀', 0)).toBe(1);
  });
});
