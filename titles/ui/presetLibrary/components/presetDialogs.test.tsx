// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { mount, settle, type Mounted } from '../../../../app/ui/root/testing/mount';
import { normalizeTextStyle } from '../../../../project/ui/model/text/textStyle.ts';
import { normalizeTextMotionPreset, normalizeTextStylePreset, type TextPresetLibrary } from '../../../../pages/ui/textPresets/textPresets.ts';
import { stylePresetFromClip } from '../model/presetSave.ts';
import { harbourTitle } from '../testing/harbourTitle.ts';
import { TextPresetLibraryDialog, type TextPresetLibraryDialogProps } from './TextPresetLibraryDialog/TextPresetLibraryDialog.tsx';
import { TextStyleApplyDialog } from './TextStyleApplyDialog/TextStyleApplyDialog.tsx';

const clip = harbourTitle();

const gold = normalizeTextStylePreset({ presetId: 'text_style_gold', presetName: 'a/b:c', style: { color: '#ffcc00' } }, 0);
const bounce = normalizeTextMotionPreset({ presetId: 'text_motion_b', presetName: '彈跳', enterAnimation: { enabled: true, type: 'fadeIn' } }, 0);
const LIBRARY: TextPresetLibrary = { textStyles: [gold], textMotions: [bounce] };

let mounted: Mounted | undefined;
afterEach(async () => {
  await mounted?.unmount();
  mounted = undefined;
  vi.restoreAllMocks();
});

async function openLibrary(props: Partial<TextPresetLibraryDialogProps> = {}) {
  const calls = { onClose: vi.fn(), onLibraryChange: vi.fn(), onTextRangeChange: vi.fn(), onUpdateClip: vi.fn() };
  mounted = await mount(<TextPresetLibraryDialog initialSection="style" library={LIBRARY} clip={clip} textRange={null} visibleCategoryIds={[]} {...calls} {...props} />);
  return calls;
}

const dialog = () => document.querySelector<HTMLElement>('.text-preset-library')!;
function button(label: string, root: ParentNode = document): HTMLButtonElement {
  const found = [...root.querySelectorAll('button')].find((entry) => entry.textContent === label);
  if (!found) throw new Error(`no button ${label}`);
  return found;
}
const click = (element: HTMLElement) => act(async () => element.click());

describe('the preset library dialog', () => {
  it('applies to the selected characters as one run, and to the whole clip', async () => {
    const calls = await openLibrary({ textRange: { startOffset: 2, endOffset: 5 } });
    expect(dialog().getAttribute('aria-label')).toBe('文字樣式庫');
    expect(dialog().querySelector('.text-preset-library-selection')?.textContent).toBe('的港口 (2-5)');
    await click(button('套選字'));
    const [applied] = calls.onUpdateClip.mock.calls[0]!;
    expect(applied.textRuns).toMatchObject([{ startOffset: 2, endOffset: 5, label: 'a/b:c' }]);
    expect(applied.textStyle).toBe(clip.textStyle);
    await click(button('套整段'));
    expect(calls.onUpdateClip.mock.calls[1]![0].textStyle.color).toBe('#ffcc00');
    // A double click applies to the selection when there is one.
    await act(async () =>
      dialog()
        .querySelector('.text-preset-library-card')!
        .dispatchEvent(new MouseEvent('dblclick', { bubbles: true })),
    );
    expect(calls.onUpdateClip.mock.calls[2]![0].textRuns).toHaveLength(1);
  });

  it('without a clip manages presets but applies nothing', async () => {
    await openLibrary({ clip: null });
    expect(dialog().textContent).toContain('目前沒有選取文字 clip；可以管理、匯入、匯出 preset，但套用按鈕會先停用。');
    for (const label of ['套屬性…', '套整段', '套選字', '儲存目前樣式', '儲存文字動作']) expect(button(label).disabled).toBe(true);
    expect(button('匯出').disabled).toBe(false);
    await click(button('動作'));
    expect(dialog().getAttribute('aria-label')).toBe('文字動作庫');
    expect(button('套用').disabled).toBe(true);
  });

  it('reports the characters selected in the target text', async () => {
    const calls = await openLibrary();
    const area = dialog().querySelector('textarea')!;
    // Leaving the text reports what stays selected in it.
    area.setSelectionRange(1, 3);
    await act(async () => area.dispatchEvent(new FocusEvent('focusout', { bubbles: true })));
    expect(calls.onTextRangeChange).toHaveBeenLastCalledWith({ startOffset: 1, endOffset: 3 });
  });

  it('saves the clip look and motion under the names the prompt gives, and nothing when it is cancelled', async () => {
    const answers: (string | null)[] = ['  港口金字 ', null, '港口動作'];
    const prompt = vi.fn((_message: string, _proposed: string) => answers.shift() ?? null);
    const calls = await openLibrary({ prompt });
    await click(button('儲存目前樣式'));
    expect(prompt).toHaveBeenLastCalledWith('文字樣式 preset 名稱', '港口');
    expect(calls.onLibraryChange.mock.calls[0]![0].textStyles.map((preset: { presetName: string }) => preset.presetName)).toEqual(['a/b:c', '港口金字']);
    await click(button('儲存目前樣式'));
    expect(calls.onLibraryChange).toHaveBeenCalledTimes(1);
    await click(button('儲存文字動作'));
    expect(prompt).toHaveBeenLastCalledWith('文字動作 preset 名稱', '港口 Motion');
    expect(calls.onLibraryChange.mock.calls[1]![0].textMotions.at(-1).presetName).toBe('港口動作');
  });

  it('exports a preset under its file name and tells of a failed import', async () => {
    const downloads: string[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      downloads.push(this.download);
    });
    const alert = vi.fn();
    const calls = await openLibrary({ alert });
    await click(button('匯出'));
    await click(button('匯出整包'));
    expect(downloads).toEqual(['a-b-c.textstyle.json', 'text-preset-pack.textpresetpack.json']);

    const input = dialog().querySelector<HTMLInputElement>('input[type="file"]')!;
    const choose = async (text: string) => {
      Object.defineProperty(input, 'files', { configurable: true, value: [new File([text], 'x.textstyle.json', { type: 'application/json' })] });
      await act(async () => input.dispatchEvent(new Event('change', { bubbles: true })));
      await settle();
    };
    await choose('{"presetType":"other"}');
    expect(alert).toHaveBeenCalledWith('不支援的文字 preset JSON。');
    expect(calls.onLibraryChange).not.toHaveBeenCalled();
    await choose(JSON.stringify({ presetType: 'textStyle', presetName: '匯入的字', style: {} }));
    expect(calls.onLibraryChange.mock.calls[0]![0].textStyles.at(-1).presetName).toBe('匯入的字');
  });

  it('opens the apply dialog from a card on that preset', async () => {
    await openLibrary();
    await click(button('套屬性…'));
    const apply = document.querySelector<HTMLElement>('.text-style-apply-dialog')!;
    expect(apply.getAttribute('aria-label')).toBe('套用文字樣式');
    expect(apply.querySelector('select')?.value).toBe('text_style_gold');
    expect(apply.textContent).toContain('預覽：a/b:c（勾選屬性）');
  });
});

describe('the apply dialog', () => {
  const recipePreset = stylePresetFromClip({ ...clip, textStyle: normalizeTextStyle({ color: '#00ff88' }) }, '綠字', { width: 1920, height: 1080 }, 30);

  it('applies the checked groups and closes; with nothing checked a recipe preset stays open and says so', async () => {
    const onClose = vi.fn();
    const onUpdateClip = vi.fn();
    const library = { textStyles: [gold, recipePreset], textMotions: [] };
    mounted = await mount(
      <TextStyleApplyDialog
        clip={clip}
        library={library}
        initialPresetId={recipePreset.presetId}
        visibleCategoryIds={[]}
        onClose={onClose}
        onUpdateClip={onUpdateClip}
      />,
    );
    const root = document.querySelector<HTMLElement>('.text-style-apply-dialog')!;
    const boxes = [...root.querySelectorAll<HTMLInputElement>('input[type="checkbox"]')];
    expect(boxes.filter((box) => box.checked).map((box) => box.parentElement!.textContent)).toEqual(['字型', '字體大小', '粗細', '文字顏色', '描邊', '暈光', '陰影']);
    for (const box of boxes.filter((entry) => entry.checked)) await click(box);
    await click(button('套用勾選的屬性', root));
    expect(root.querySelector('.text-style-apply-status')?.textContent).toBe('沒有可套用的屬性。');
    expect(onUpdateClip).not.toHaveBeenCalled();
    expect(onClose).not.toHaveBeenCalled();

    await act(async () => {
      const select = root.querySelector('select')!;
      select.value = gold.presetId;
      select.dispatchEvent(new Event('change', { bubbles: true }));
    });
    await click(boxes[3]!);
    await click(button('套用勾選的屬性', root));
    expect(onUpdateClip.mock.calls[0]![0].textStyle).toMatchObject({ color: '#ffcc00', fontSize: 80 });
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('says the library is empty and cannot apply', async () => {
    mounted = await mount(
      <TextStyleApplyDialog clip={clip} library={{ textStyles: [], textMotions: [] }} visibleCategoryIds={[]} onClose={vi.fn()} onUpdateClip={vi.fn()} />,
    );
    const root = document.querySelector<HTMLElement>('.text-style-apply-dialog')!;
    expect(root.textContent).toContain('樣式庫是空的：先在文字樣式庫儲存樣式。');
    expect(root.textContent).toContain('未選樣式');
    expect(button('套用勾選的屬性', root).disabled).toBe(true);
  });
});
