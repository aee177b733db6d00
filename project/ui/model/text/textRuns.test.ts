import { describe, expect, it } from 'vitest';
import { normalizeProjectDocument as normalizeDocument } from '../document.ts';
import { normalizeTextChunks, normalizeChunkMotion } from './textChunks.ts';
import { normalizeRunStyle, normalizeTextRuns } from './textRuns.ts';

const red = { color: '#ff0000' };

describe('text runs as stored', () => {
  it.each([
    ['an id-less run is named by its place from 1', [{}, { startOffset: 1, endOffset: 3, style: red }], [{ id: 'text_run_2', startOffset: 1, endOffset: 3, style: red }]],
    [
      'a blank id counts as none, a real one is trimmed',
      [
        { id: '  ', startOffset: 0, endOffset: 2, style: red },
        { id: ' r ', startOffset: 4, endOffset: 5, style: red },
      ],
      [
        { id: 'text_run_1', startOffset: 0, endOffset: 2, style: red },
        { id: 'r', startOffset: 4, endOffset: 5, style: red },
      ],
    ],
    ['offsets round-clamp into the text', [{ id: 'a', startOffset: '1.6', endOffset: 99, style: red }], [{ id: 'a', startOffset: 2, endOffset: 10, style: red }]],
    [
      'a start that is not a number is the text start',
      [{ id: 'a', startOffset: 'x', endOffset: 3, style: red }],
      [{ id: 'a', startOffset: 0, endOffset: 3, style: red }],
    ],
    ['an end before its start becomes the start and the run goes', [{ id: 'a', startOffset: 5, endOffset: 3, style: red }], undefined],
    [
      'negative offsets clamp to 0',
      [
        { id: 'a', startOffset: -4, endOffset: -1, style: red },
        { id: 'b', startOffset: -4, endOffset: 2, style: red },
      ],
      [{ id: 'b', startOffset: 0, endOffset: 2, style: red }],
    ],
    ['a style of unknown keys only drops the run', [{ id: 'a', startOffset: 0, endOffset: 2, style: { xPercent: 20 } }], undefined],
    [
      'entries that are not objects are skipped',
      ['run', null, 3, { id: 'a', startOffset: 0, endOffset: 1, style: red }],
      [{ id: 'a', startOffset: 0, endOffset: 1, style: red }],
    ],
    [
      'a blank label is left out, a label is trimmed',
      [
        { id: 'a', startOffset: 0, endOffset: 1, style: red, label: ' ' },
        { id: 'b', startOffset: 1, endOffset: 2, style: red, label: ' 名 ' },
      ],
      [
        { id: 'a', startOffset: 0, endOffset: 1, style: red },
        { id: 'b', startOffset: 1, endOffset: 2, style: red, label: '名' },
      ],
    ],
    [
      'sorted by start, the longer first at one start',
      [
        { id: 'c', startOffset: 6, endOffset: 7, style: red },
        { id: 's', startOffset: 2, endOffset: 3, style: red },
        { id: 'l', startOffset: 2, endOffset: 8, style: red },
      ],
      [
        { id: 'l', startOffset: 2, endOffset: 8, style: red },
        { id: 's', startOffset: 2, endOffset: 3, style: red },
        { id: 'c', startOffset: 6, endOffset: 7, style: red },
      ],
    ],
  ])('%s', (_name, runs, want) => {
    expect(normalizeTextRuns('abcdefghij', runs)).toEqual(want);
  });

  it('keeps keys in the stored order, and answers none for a list with nothing left or no list', () => {
    const [run] = normalizeTextRuns('abc', [{ label: 'x', style: red, endOffset: 2, startOffset: 1, id: 'a' }]) ?? [];
    expect(Object.keys(run)).toEqual(['id', 'startOffset', 'endOffset', 'style', 'label']);
    expect(normalizeTextRuns('abc', [])).toBeUndefined();
    expect(normalizeTextRuns('abc', { 0: red })).toBeUndefined();
  });

  it('counts a character outside the basic plane as two code units', () => {
    expect(normalizeTextRuns('a😀b', [{ id: 'a', startOffset: 1, endOffset: 99, style: red }])?.[0].endOffset).toBe(4);
  });

  it('keeps only the run style keys present, each completed as the full style gives it', () => {
    expect(normalizeRunStyle({ glow: { enabled: true }, align: 'left', xPercent: 3 })).toEqual({
      glow: { enabled: true, color: expect.any(String), intensity: 1, blur: 8, opacity: 0.55 },
    });
    expect(normalizeRunStyle({ fontSize: '9999', fontWeight: 700, strokes: [{ width: 3 }] })).toMatchObject({
      fontSize: 2000,
      fontWeight: '700',
      strokes: [{ width: 3 }],
    });
    expect(Object.keys(normalizeRunStyle({ shadow: {}, color: '#00ff00', fontFamily: 'A' }))).toEqual(['fontFamily', 'color', 'shadow']);
    expect(normalizeRunStyle('red')).toEqual({});
  });
});

describe('character chunks as stored', () => {
  it.each([
    [
      'an overlapping chunk after a kept one goes',
      [
        { id: 'a', startOffset: 0, endOffset: 4 },
        { id: 'b', startOffset: 2, endOffset: 6 },
      ],
      [['a', 0, 4]],
    ],
    [
      'id-less chunks are named by their place, sorted by start',
      [null, { startOffset: 5, endOffset: 6 }, { id: '', startOffset: 1, endOffset: 2 }],
      [
        ['chunk_3', 1, 2],
        ['chunk_2', 5, 6],
      ],
    ],
    [
      'negative offsets clamp into the text',
      [
        { id: 'n', startOffset: -3, endOffset: -1 },
        { id: 'm', startOffset: -3, endOffset: 2 },
      ],
      [['m', 0, 2]],
    ],
    ['an end that is not a number is the start, so the chunk goes', [{ id: 'a', startOffset: 2, endOffset: 'x' }], []],
    ['an end past the text is the text end', [{ id: 'a', startOffset: 7.6, endOffset: 50 }], [['a', 8, 10]]],
  ])('%s', (_name, chunks, want) => {
    expect(normalizeTextChunks('abcdefghij', chunks).map((chunk) => [chunk.id, chunk.startOffset, chunk.endOffset])).toEqual(want);
  });

  it('fills the place keys and keeps them in the stored order', () => {
    const [chunk] = normalizeTextChunks('abc', [{ id: 'a', startOffset: 0, endOffset: 1, scale: 50, x: '4', y: 'no', rotation: null, flow: 'gap', motion: {} }]);
    expect(chunk).toEqual({ motion: {}, id: 'a', startOffset: 0, endOffset: 1, x: 4, y: 0, scale: 10, rotation: 0, flow: 'gap' });
    expect(Object.keys(chunk)[0]).toBe('motion');
    expect(normalizeTextChunks('abc', [{ startOffset: 0, endOffset: 1, scale: 0, flow: 'close' }])[0]).toMatchObject({ scale: 0.1, flow: 'close' });
    expect(normalizeTextChunks('abc', [{ startOffset: 0, endOffset: 1, flow: 'other' }])[0]).not.toHaveProperty('motion');
    expect(normalizeTextChunks('', [{ startOffset: 0, endOffset: 1 }])).toEqual([]);
  });

  it('keeps only the animations a chunk was given, without units; typing becomes a fade', () => {
    const motion = normalizeChunkMotion({ enterAnimation: { enabled: true, type: 'typewriter', unit: 'char', stagger: 0.2 }, other: 1 });
    expect(Object.keys(motion)).toEqual(['enterAnimation']);
    expect(motion.enterAnimation).toMatchObject({ enabled: true, type: 'fadeIn' });
    expect(motion.enterAnimation).not.toHaveProperty('unit');
    expect(normalizeChunkMotion({ exitAnimation: { type: 'spinOut', unit: 'word' }, loopAnimation: { type: 'sway' } })).toEqual({
      exitAnimation: expect.not.objectContaining({ unit: expect.anything() }),
      loopAnimation: expect.objectContaining({ type: 'sway' }),
    });
  });
});

describe('a loaded project', () => {
  it('clamps stored runs and animations of a title and changes nothing else', () => {
    const stored = {
      id: 'p',
      tracks: [{ id: 'v1', type: 'video' }],
      assets: [],
      clips: [
        {
          id: 't',
          trackId: 'v1',
          text: '文字',
          textRuns: [{ id: 'r', startOffset: 1, endOffset: 40, style: red }],
          textChunks: [{ id: 'k', startOffset: -5, endOffset: -2 }],
          enterAnimation: { enabled: true, type: 'nope' },
        },
        { id: 'n', trackId: 'v1', text: 42, label: 'abc', textRuns: [{ startOffset: 2, endOffset: 9, style: red }] },
      ],
    };
    const document = normalizeDocument(stored);
    const [title, odd] = document.clips;
    expect(title.textRuns).toEqual([{ id: 'r', startOffset: 1, endOffset: 2, style: red }]);
    expect(title.enterAnimation).toMatchObject({ enabled: true, type: 'fadeIn', duration: 0.4 });
    expect(title.textChunks).toBe(stored.clips[0].textChunks);
    expect(odd.text).toBe(42);
    expect(odd.textRuns).toEqual([{ id: 'text_run_1', startOffset: 2, endOffset: 3, style: red }]);
    expect(normalizeDocument(document).clips).toBe(document.clips);
    // Everything else loads as it does without the bad keys.
    const clean = normalizeDocument({
      ...stored,
      clips: stored.clips.map(({ textRuns: _runs, textChunks: _chunks, enterAnimation: _enter, ...rest }) => rest),
    });
    const without = (clip: object) => Object.fromEntries(Object.entries(clip).filter(([key]) => !['textRuns', 'textChunks', 'enterAnimation'].includes(key)));
    expect(document.clips.map(without)).toEqual(clean.clips.map(without));
    expect({ ...document, clips: [], updatedAt: 0 }).toEqual({ ...clean, clips: [], updatedAt: 0 });
  });
});
