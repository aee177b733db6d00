// @vitest-environment happy-dom
import { act, useState } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { mount } from '../../../../../../app/ui/root/testing/mount.tsx';
import type { Clip } from '../../../../../../project/ui/model/clip.ts';
import type { StudioPanelProps } from '../../../studioPanel.ts';
import type { TextRange } from '../../../../model/textRunEdits.ts';
import { button } from '../../../../editors/testing/fields.ts';
import { titleClip } from '../../testing/titleClip.ts';
import { CharacterEditor } from './CharacterEditor.tsx';

afterEach(() => {
  document.body.innerHTML = '';
});

const card = (text: string): Clip => titleClip(text, { textStyle: { fontSize: 120 } });

/** The editor inside a host that keeps the character range and the clip as the studio does. */
async function studio(text: string) {
  const updates: Clip[] = [];
  function Host() {
    const [clip, setClip] = useState(card(text));
    const [range, setRange] = useState<TextRange | null>(null);
    const props = {
      clip,
      cardClip: clip,
      batchClips: [],
      selectedRange: range,
      onSelectedRangeChange: setRange,
      onUpdateClip: (next: Clip) => {
        updates.push(next);
        setClip(next);
      },
    } as unknown as StudioPanelProps;
    return <CharacterEditor {...props} />;
  }
  const mounted = await mount(<Host />);
  const chips = () => Array.from(mounted.container.querySelectorAll<HTMLButtonElement>('[aria-label="逐字選取"] button'));
  const clickChip = (index: number, shiftKey = false) => act(() => void chips()[index].dispatchEvent(new MouseEvent('click', { bubbles: true, shiftKey })));
  const pressed = () => chips().map((chip) => chip.getAttribute('aria-pressed') === 'true');
  return { root: mounted.container, chips, clickChip, pressed, updates };
}

describe('CharacterEditor', () => {
  it('Shift-click spans from the last plain click, both ways; clicking the only selected chip clears', async () => {
    const { root, chips, clickChip, pressed } = await studio('早 安😀');
    expect(chips().map((chip) => chip.textContent)).toEqual(['早', '␣', '安', '😀']);
    expect(root.textContent).toContain('點一個字選取，Shift+點可選一段');
    clickChip(1);
    clickChip(3, true);
    expect(pressed()).toEqual([false, true, true, true]);
    expect(root.textContent).toContain('已選「 安😀」，下方與這裡的調整只改這幾個字');
    clickChip(0, true);
    expect(pressed()).toEqual([true, true, false, false]);
    clickChip(2);
    expect(pressed()).toEqual([false, false, true, false]);
    clickChip(2);
    expect(pressed()).toEqual([false, false, false, false]);
    expect(root.querySelector('[aria-label="顏色"]')).toBeNull();
  });

  it('a size writes a run for the selection, marks its chips, and the clears take runs away', async () => {
    const { root, chips, clickChip, updates } = await studio('早安你好');
    expect(root.textContent).not.toContain('清除全部逐字樣式');
    clickChip(1);
    clickChip(2, true);
    act(() => button(root, '×2').click());
    expect(updates.at(-1)!.textRuns).toEqual([expect.objectContaining({ startOffset: 1, endOffset: 3, style: { fontSize: 240 }, label: '逐字大小' })]);
    expect(chips().map((chip) => chip.title)).toEqual(['', '這個字有單獨的樣式', '這個字有單獨的樣式', '']);
    clickChip(3);
    act(() => button(root, '×1.5').click());
    expect(updates.at(-1)!.textRuns).toHaveLength(2);
    const edits = updates.length;
    clickChip(0);
    act(() => button(root, '清除這幾個字的樣式').click());
    expect(updates).toHaveLength(edits);
    clickChip(1);
    act(() => button(root, '清除這幾個字的樣式').click());
    expect(updates.at(-1)!.textRuns).toEqual([expect.objectContaining({ startOffset: 3, endOffset: 4, style: { fontSize: 180 } })]);
    act(() => button(root, '清除全部逐字樣式').click());
    expect(updates.at(-1)).not.toHaveProperty('textRuns');
  });

  it('shows nothing in batch mode, for a layer, or for an empty text', async () => {
    const clip = card('早安');
    const base = { clip, cardClip: clip, batchClips: [], selectedRange: null, onSelectedRangeChange: () => {}, onUpdateClip: () => {} };
    for (const props of [
      { ...base, batchClips: [clip, card('x')] },
      { ...base, clip: { ...clip, id: 'title-1::layer' } },
      { ...base, clip: card(''), cardClip: card('') },
    ]) {
      const mounted = await mount(<CharacterEditor {...(props as unknown as StudioPanelProps)} />);
      expect(mounted.container.innerHTML).toBe('');
      await mounted.unmount();
    }
  });
});
