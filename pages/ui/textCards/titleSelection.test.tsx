// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { mount } from '../../../app/ui/root/testing/mount';
import { reportTitleSelection, titleSelectionRange, useTitleSelection } from './titleSelection.ts';

afterEach(() => reportTitleSelection(null));

describe('titleSelectionRange', () => {
  const text = '😀森林abc';
  it.each([
    { name: 'counts characters, not code units', selection: { clipId: 't', startOffset: 2, endOffset: 4, text: '森林' }, want: { start: 1, end: 3 } },
    { name: 'takes a two-unit character whole', selection: { clipId: 't', startOffset: 0, endOffset: 3, text: '😀森' }, want: { start: 0, end: 2 } },
    { name: 'drops another clip', selection: { clipId: 'other', startOffset: 2, endOffset: 4, text: '森林' }, want: undefined },
    { name: 'drops a text that changed under it', selection: { clipId: 't', startOffset: 2, endOffset: 4, text: '山川' }, want: undefined },
    { name: 'drops a range past the end', selection: { clipId: 't', startOffset: 6, endOffset: 9, text: 'c' }, want: undefined },
  ])('$name', ({ selection, want }) => {
    expect(titleSelectionRange(selection, 't', text)).toEqual(want);
  });
});

describe('useTitleSelection', () => {
  it('follows each report for its clip', async () => {
    const seen: unknown[] = [];
    function Probe() {
      seen.push(useTitleSelection('t', 'abcdef'));
      return null;
    }
    await mount(<Probe />);
    await act(async () => reportTitleSelection({ clipId: 't', startOffset: 1, endOffset: 3, text: 'bc' }));
    await act(async () => reportTitleSelection(null));
    expect(seen).toEqual([undefined, { start: 1, end: 3 }, undefined]);
  });
});
