import { describe, expect, it } from 'vitest';
import { sliceRanges } from './slicedPicture.ts';

describe('sliceRanges', () => {
  it.each([
    { frames: 1, size: 300, want: [[0, 1]] },
    { frames: 300, size: 300, want: [[0, 300]] },
    {
      frames: 301,
      size: 300,
      want: [
        [0, 151],
        [151, 301],
      ],
    },
    {
      frames: 700,
      size: 300,
      want: [
        [0, 234],
        [234, 468],
        [468, 700],
      ],
    },
  ])('$frames frames in slices of at most $size', ({ frames, size, want }) => {
    expect(sliceRanges(frames, size)).toEqual(want);
  });
});
