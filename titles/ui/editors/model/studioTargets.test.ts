import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { studioBatchClipIds, studioEditTargets } from './studioTargets.ts';

describe('Text Studio batch targets', () => {
  const clips = [
    { id: 'a', text: '甲' },
    { id: 'v', text: '' },
    { id: 'b', text: '乙' },
    { id: 'c', text: '丙' },
  ] as unknown as Clip[];

  it.each([
    ['a clip outside the selection edits alone', 'a', ['b', 'c'], ['a']],
    ['selected text clips in project order', 'c', ['c', 'v', 'a'], ['a', 'c']],
    ['one text clip in the selection', 'a', ['a', 'v'], ['a']],
  ])('%s', (_name, clipId, selected, want) => {
    expect(studioBatchClipIds(clips, clipId, selected)).toEqual(want);
  });

  it('an edit of the main text goes to the whole batch, any other node to its clip', () => {
    expect(studioEditTargets('a', 'main', ['a', 'c'])).toEqual(['a', 'c']);
    expect(studioEditTargets('a', 'layer', ['a', 'c'])).toEqual(['a']);
    expect(studioEditTargets('a', 'main', ['a'])).toEqual(['a']);
  });
});
