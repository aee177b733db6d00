// @vitest-environment happy-dom
import { act, useState } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { mount } from '../../../../../../app/ui/root/testing/mount.tsx';
import type { Clip } from '../../../../../../project/ui/model/clip.ts';
import { normalizeTextStyle } from '../../../../../../project/ui/model/text/textStyle.ts';
import { DEFAULT_VISIBLE_CATEGORY_IDS, STYLE_CATEGORIES } from '../../../../../../pages/ui/styleLibrary/styleCategories.ts';
import { normalizeTextStylePreset, type TextPresetLibrary } from '../../../../../../pages/ui/textPresets/textPresets.ts';
import { button, click, named } from '../../../../editors/testing/fields.ts';
import { UPDATE_STALE } from '../../model/stripModel.ts';
import { StyleStrip } from './StyleStrip.tsx';

afterEach(() => {
  document.body.innerHTML = '';
});

const CARD = {
  id: 'c1',
  assetId: 'text',
  trackId: 'v1',
  timelineStartFrame: 0,
  sourceInFrame: 0,
  sourceOutFrame: 90,
  text: '好耶',
  textStyle: { fontSize: 90, color: '#ffffff' },
} as Clip;

const CATEGORY = STYLE_CATEGORIES.find((category) => DEFAULT_VISIBLE_CATEGORY_IDS.includes(category.id))!;
const builtin = normalizeTextStylePreset(
  { presetId: 'korvel4k_style_gold', presetName: 'POP·金字', style: { fontSize: 200, color: '#ffcc00' }, catalog: { categoryId: CATEGORY.id } },
  0,
);
const mine = normalizeTextStylePreset({ presetId: 'text_style_1', presetName: '我的藍', style: { fontSize: 80, color: '#3366ff' } }, 1);
const LIBRARY: TextPresetLibrary = { textStyles: [builtin, mine], textMotions: [] };

async function strip(library: TextPresetLibrary = LIBRARY) {
  const seen = { libraries: [] as TextPresetLibrary[], updates: [] as Clip[], previews: [] as (Clip | null)[], appearance: 0 };
  let setOutside: (library: TextPresetLibrary) => void = () => undefined;
  function Host() {
    const [clip, setClip] = useState(CARD);
    const [lib, setLib] = useState(library);
    // As the studio does, a previewed clip is shown in place of the card.
    const [preview, setPreview] = useState<Clip | null>(null);
    setOutside = setLib;
    return (
      <StyleStrip
        clip={preview ?? clip}
        library={lib}
        canvas={{ width: 1920, height: 1080 }}
        selectedRange={null}
        batchClips={[]}
        onUpdateClip={(next) => {
          seen.updates.push(next);
          setClip(next);
        }}
        onUpdateClips={() => undefined}
        onLibraryChange={(next) => {
          seen.libraries.push(next);
          setLib(next);
        }}
        onPreviewClip={(next) => {
          seen.previews.push(next);
          setPreview(next);
        }}
        onEditAppearance={() => (seen.appearance += 1)}
      />
    );
  }
  const mounted = await mount(<Host />);
  const target = () => mounted.container.querySelector('.style-strip-target')!.textContent;
  return { root: mounted.container, seen, target, changeElsewhere: (next: TextPresetLibrary) => act(() => setOutside(next)) };
}

describe('StyleStrip', () => {
  it('saving the look twice names the second style with " 2"', async () => {
    const view = await strip();
    click(button(view.root, '＋ 存目前樣式'));
    click(button(view.root, '＋ 存目前樣式'));
    expect(
      view.seen.libraries
        .at(-1)!
        .textStyles.map((preset) => preset.presetName)
        .slice(-2),
    ).toEqual(['好耶', '好耶 2']);
    expect(view.target()).toBe('已存成「好耶 2」');
    expect(named(view.root, '編輯樣式「好耶 2」')).toBeTruthy();
  });

  it('an update after the style changed in another window is refused', async () => {
    const view = await strip();
    click(named(view.root, '編輯樣式「我的藍」'));
    expect(view.seen.appearance).toBe(1);
    expect(normalizeTextStyle(view.seen.updates.at(-1)!.textStyle).color).toBe('#3366ff');
    view.changeElsewhere({ ...LIBRARY, textStyles: [builtin, { ...mine, style: { ...mine.style, color: '#000000' } }] });
    click(button(view.root, '更新原樣式'));
    expect(view.target()).toBe(UPDATE_STALE);
    expect(view.seen.libraries).toEqual([]);
  });

  it('editing a built-in style offers only saving a copy, which lands in my styles', async () => {
    const view = await strip();
    click(button(view.root, CATEGORY.label));
    click(named(view.root, '編輯樣式「金字」'));
    expect(() => button(view.root, '更新原樣式')).toThrow();
    click(button(view.root, '另存我的樣式'));
    const saved = view.seen.libraries.at(-1)!.textStyles.at(-1)!;
    expect(saved.presetName).toBe('POP·金字 Copy 2');
    expect(saved.presetId).not.toBe(builtin.presetId);
    expect(view.target()).toBe('已另存「POP·金字 Copy 2」');
    expect(view.root.querySelector('[role="tab"][aria-selected="true"]')!.textContent).toBe('我的樣式');
  });

  it('previews a hovered style, applies it to the card on a click, and deletes only on the second press', async () => {
    const view = await strip();
    const chip = view.root.querySelector('.style-strip-chip-apply')!;
    act(() => void chip.dispatchEvent(new MouseEvent('mouseover', { bubbles: true })));
    expect(normalizeTextStyle(view.seen.previews.at(-1)!.textStyle).color).toBe('#3366ff');
    expect(view.seen.updates).toEqual([]);
    click(chip);
    expect(view.seen.previews.at(-1)).toBeNull();
    expect(normalizeTextStyle(view.seen.updates.at(-1)!.textStyle).color).toBe('#3366ff');
    act(() => void chip.dispatchEvent(new MouseEvent('mouseout', { bubbles: true })));
    click(named(view.root, '刪除「我的藍」'));
    expect(view.seen.libraries).toEqual([]);
    expect(named(view.root, '刪除「我的藍」').textContent).toBe('刪除？');
    click(named(view.root, '刪除「我的藍」'));
    expect(view.seen.libraries.at(-1)!.textStyles.map((preset) => preset.presetId)).toEqual([builtin.presetId]);
  });
});
