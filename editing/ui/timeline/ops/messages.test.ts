import { describe, expect, it } from 'vitest';
import { makeClip as clip } from './fixtures.ts';
import { editReasonMessage, selectAllInFocusedField } from './messages.ts';

describe('editReasonMessage', () => {
  const clips = [clip('clip_42', 'v1', 0, 0, 10, { label: '開場' })];

  it.each([
    [undefined, ''],
    ['', ''],
    ['clip overlaps clip_42', '這裡會碰到同一軌的「開場」，所以沒有移動。'],
    ['clip overlaps clip_9', '這裡會碰到同一軌的「clip_9」，所以沒有移動。'],
    ['frameDelta is 0', ''],
    ['moves do not change clips', ''],
    ['clip duration must be positive', '片段至少要留一格長度。'],
    ['rolling edit is at media boundary', '前後片段的素材已經到邊界，不能再滾動。'],
    ['no adjacent edit point at frame', '這裡沒有兩段相接的剪接點。'],
    ['target track is locked', '那條軌道鎖定了，放不上去。'],
    ['text clip cannot slip', '字卡、字幕沒有素材內容可以外滑（要改時間請拖邊緣或內滑）。'],
    ['鎖定軌道不能修改：V1。', '鎖定軌道不能修改：V1。'],
    ['invalid placement', '這樣拖不行，片段沒有改變。'],
    ['unknown tool', '這樣拖不行，片段沒有改變。'],
    ['target track is locked: v2', '這樣拖不行，片段沒有改變。'],
    ['toString', '這樣拖不行，片段沒有改變。'],
    ['constructor', '這樣拖不行，片段沒有改變。'],
  ])('%j → %j', (reason, message) => {
    expect(editReasonMessage(reason, clips)).toBe(message);
  });
});

describe('selectAllInFocusedField', () => {
  function focused(element: Record<string, unknown> | null) {
    const calls: string[] = [];
    const doc = {
      activeElement: element as unknown as Element | null,
      execCommand: (command: string) => {
        calls.push(command);
        return true;
      },
    };
    return { doc, calls };
  }
  const element = (tagName: string, extra: Record<string, unknown> = {}) => ({ tagName, closest: () => null, ...extra });

  it('selects the text of a focused text box and answers true', () => {
    const selected: string[] = [];
    const { doc } = focused(element('TEXTAREA', { select: () => selected.push('all') }));
    expect(selectAllInFocusedField(doc)).toBe(true);
    expect(selected).toEqual(['all']);
  });

  it('runs select-all inside editable rich text, takes the key in a list, and leaves other focus to the timeline', () => {
    const rich = focused(element('DIV', { isContentEditable: true }));
    expect(selectAllInFocusedField(rich.doc)).toBe(true);
    expect(rich.calls).toEqual(['selectAll']);
    expect(selectAllInFocusedField(focused(element('SELECT')).doc)).toBe(true);
    expect(selectAllInFocusedField(focused(element('INPUT', { type: 'checkbox' })).doc)).toBe(false);
    expect(selectAllInFocusedField(focused(element('BUTTON')).doc)).toBe(false);
    expect(selectAllInFocusedField(focused(null).doc)).toBe(false);
  });
});
