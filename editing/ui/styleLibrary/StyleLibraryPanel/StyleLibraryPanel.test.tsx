// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { mount, type Mounted } from '../../../../app/ui/root/testing/mount';
import { normalizeTextStyle } from '../../../../project/ui/model/text/textStyle.ts';
import { builtInTextPacks } from '../../../../pages/ui/textPacks/builtInTextPacks.ts';
import { styleApplyScope } from '../../../../pages/ui/styleLibrary/styleApplyScope.ts';
import { buildStyleLibraryItems, type StyleLibraryItem, type StyleLibraryPreset } from '../../../../pages/ui/styleLibrary/styleLibraryItems.ts';
import { createStyleLibraryPrefsStore, normalizeStyleLibraryPrefs, type StyleLibraryPrefsStore } from '../../../../pages/ui/styleLibrary/styleLibraryPrefs.ts';
import type { StyleLibraryTargets } from '../../../../pages/ui/styleLibrary/styleLibraryTargets.ts';
import { StyleLibraryPanel, type StyleLibraryPanelProps } from './StyleLibraryPanel.tsx';

const preset = (presetId: string, presetName: string, sampleText: string, extra: Partial<StyleLibraryPreset> = {}): StyleLibraryPreset => ({
  presetId,
  presetName,
  style: normalizeTextStyle({ fontSize: 120, color: '#36d6c3' }),
  preview: { sampleText, summary: [`${presetName} 說明`] },
  ...extra,
});

// Two built-in styles (one a caption style), one of the user's own and the first built-in pack.
const ITEMS: readonly StyleLibraryItem[] = buildStyleLibraryItems({
  captionTemplates: [],
  stylePresets: [
    preset('korvel4k_style_subtitle_stroke', '青綠描邊字幕', '青綠 字幕'),
    preset('korvel4k_style_keyword_yellow', '黃色重點', '太扯了吧！'),
    preset('text_style_1_abc', '我的藍字', '藍字'),
  ],
  packs: builtInTextPacks().slice(0, 1),
});

function memoryPrefs(stored: unknown = undefined): StyleLibraryPrefsStore {
  let record: unknown = stored;
  return createStyleLibraryPrefsStore({
    read: () => record,
    readable: () => true,
    write: (next) => {
      record = next;
    },
    isDesktop: () => false,
    send: () => undefined,
    listenDesktop: async () => () => undefined,
    listenStorage: () => () => undefined,
  });
}

const NONE: StyleLibraryTargets = { selection: [], group: [], track: [], trackLabel: '' };
const ONE: StyleLibraryTargets = { selection: ['c1'], group: ['c1', 'c2', 'c3'], track: ['c1', 'c2', 'c3', 'c4'], trackLabel: 'V2' };

let mounted: Mounted | undefined;
beforeEach(() => {
  localStorage.clear();
  styleApplyScope.write({ mode: 'look', custom: ['color'] });
});
afterEach(async () => {
  await mounted?.unmount();
  mounted = undefined;
  vi.useRealTimers();
});

async function mountPanel(overrides: Partial<StyleLibraryPanelProps> = {}) {
  const calls = {
    apply: vi.fn<StyleLibraryPanelProps['onApply']>(() => []),
    hover: vi.fn<StyleLibraryPanelProps['onHoverPreview']>(),
    deleteMine: vi.fn<StyleLibraryPanelProps['onDeleteMine']>(),
  };
  let props: StyleLibraryPanelProps = {
    items: ITEMS,
    prefs: memoryPrefs(),
    targets: ONE,
    textRangeLabel: null,
    onApply: calls.apply,
    onHoverPreview: calls.hover,
    onDeleteMine: calls.deleteMine,
    onManagePresets: () => undefined,
    onManagePacks: () => undefined,
    packBinding: null,
    ...overrides,
  };
  mounted = await mount(<StyleLibraryPanel {...props} />);
  const root = mounted.container;
  const all = (selector: string) => [...root.ownerDocument.querySelectorAll<HTMLElement>(selector)];
  const byText = (selector: string, text: string) => {
    const found = all(selector).find((element) => element.textContent?.trim() === text);
    if (!found)
      throw new Error(
        `no ${selector} reading ${text}: ${all(selector)
          .map((element) => element.textContent)
          .join(' | ')}`,
      );
    return found;
  };
  const card = (id: string) => root.querySelector<HTMLElement>(`.style-library-card[data-item-id="${id}"]`);
  const main = (id: string) => card(id)!.querySelector<HTMLButtonElement>('.style-library-card-main')!;
  const click = async (element: HTMLElement, init: MouseEventInit = {}) => {
    await act(async () => {
      element.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, clientX: 40, clientY: 40, ...init }));
    });
  };
  const rerender = async (next: Partial<StyleLibraryPanelProps>) => {
    props = { ...props, ...next };
    await mounted!.rerender(<StyleLibraryPanel {...props} />);
  };
  const notice = () => root.querySelector('.style-library-notice')?.textContent ?? '';
  const tabs = () => all('.style-library-filters[aria-label="篩選"] button').map((button) => button.textContent);
  return { root, all, byText, card, main, click, rerender, notice, tabs, calls, props: () => props };
}

describe('style library panel', () => {
  it('offers the caption group and falls back to the selection when the group shrinks', async () => {
    const panel = await mountPanel();
    const group = panel.byText('.style-library-target button', '同組 3 段') as HTMLButtonElement;
    expect(group.disabled).toBe(false);
    expect(panel.byText('.style-library-target button', '整條 V2').getAttribute('title')).toBe('這條軌道上所有文字');
    await panel.click(group);
    expect(group.getAttribute('aria-pressed')).toBe('true');
    await panel.click(panel.main('builtin:korvel4k_style_keyword_yellow'));
    expect(panel.calls.apply.mock.calls[0]![1]).toEqual(['c1', 'c2', 'c3']);

    // One caption of the group left: the group button reads "—" and the selection is the target again.
    await panel.rerender({ targets: { ...ONE, group: ['c1'] } });
    expect((panel.byText('.style-library-target button', '同組 —') as HTMLButtonElement).disabled).toBe(true);
    expect(panel.byText('.style-library-target button', '選取的 1 段').getAttribute('aria-pressed')).toBe('true');
    await panel.click(panel.main('builtin:korvel4k_style_keyword_yellow'));
    expect(panel.calls.apply.mock.calls[1]![1]).toEqual(['c1']);
  });

  it('applies a click in the stored mode, records it as used and shows the messages; without targets it explains', async () => {
    const prefs = memoryPrefs();
    const panel = await mountPanel({ prefs, targets: NONE });
    expect(panel.root.querySelector('.style-library-card')?.classList.contains('is-idle')).toBe(true);
    await panel.click(panel.main('mine:text_style_1_abc'));
    expect(panel.notice()).toBe('先在時間軸選一段文字或字幕，再點卡片套用。');
    expect(panel.calls.apply).not.toHaveBeenCalled();

    await panel.rerender({ targets: ONE, onApply: vi.fn(() => ['已套用', '有一段鎖定']) });
    await panel.click(panel.main('mine:text_style_1_abc'));
    const apply = panel.props().onApply as ReturnType<typeof vi.fn>;
    expect(apply.mock.calls[0]![2]).toEqual({
      kind: 'partial',
      attributes: ['color', 'mediaFill', 'backgroundColor', 'strokes', 'glow', 'shadow', 'backgroundBox', 'effects'],
    });
    expect(prefs.snapshot().recentIds).toEqual(['mine:text_style_1_abc']);
    expect(panel.notice()).toBe('已套用；有一段鎖定');
    // A pack applies whole, and Option on a pack is a plain click.
    const pack = ITEMS.find((item) => item.source === 'pack')!;
    await panel.click(panel.main(pack.id), { altKey: true });
    expect(apply.mock.calls[1]![2]).toEqual({ kind: 'whole' });
    expect(document.querySelector('.style-library-menu')).toBeNull();
  });

  it('filters by source tab and query, hides empty tabs, and keeps the favourite tab while it is open', async () => {
    const prefs = memoryPrefs();
    const panel = await mountPanel({ prefs });
    expect(panel.tabs()).toEqual(['全部 4', '內建樣式', '字卡包', '我的樣式']);
    // Grouped by source on 全部 with no query.
    expect(panel.all('.style-library-section-title').map((title) => title.textContent)).toEqual(['內建樣式 2', '字卡包 1', '我的樣式 1']);

    const search = panel.root.querySelector<HTMLInputElement>('input[aria-label="搜尋樣式"]')!;
    await act(async () => {
      const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
      setter.call(search, '青綠字幕');
      search.dispatchEvent(new Event('input', { bubbles: true }));
    });
    expect(panel.all('.style-library-section')).toHaveLength(0);
    expect(panel.all('.style-library-card').map((card) => card.dataset.itemId)).toEqual(['builtin:korvel4k_style_subtitle_stroke']);
    await panel.click(panel.root.querySelector<HTMLElement>('button[aria-label="清除搜尋"]')!);
    expect(panel.all('.style-library-card')).toHaveLength(4);

    // A favourite shows its tab; removing the last one on that tab keeps the tab with its message.
    await panel.click(panel.card('mine:text_style_1_abc')!.querySelector<HTMLElement>('.style-library-card-star')!);
    expect(panel.tabs()).toContain('★ 最愛');
    await panel.click(panel.byText('.style-library-filters button', '★ 最愛'));
    await panel.click(panel.card('mine:text_style_1_abc')!.querySelector<HTMLElement>('.style-library-card-star')!);
    expect(panel.tabs()).toContain('★ 最愛');
    expect(panel.root.querySelector('.style-library-empty')?.textContent).toBe('還沒有最愛：按卡片右上角的 ☆ 加入。');
    await panel.click(panel.byText('.style-library-filters button', '全部 4'));
    expect(panel.tabs()).not.toContain('★ 最愛');
  });

  it('lists category tabs for the shown categories and hides entries of hidden ones', async () => {
    const prefs = memoryPrefs(
      normalizeStyleLibraryPrefs({
        visibleCategoryIds: ['legacy-subtitle'],
        knownCategoryIds: ['legacy-title', 'legacy-emphasis', 'legacy-variety', 'legacy-scene', 'legacy-neon', 'legacy-label', 'legacy-subtitle'],
      }),
    );
    const panel = await mountPanel({ prefs });
    // The keyword style (強調) is hidden; the user's style has no category and always shows.
    expect(panel.card('builtin:korvel4k_style_keyword_yellow')).toBeNull();
    expect(panel.all('.style-category-tabs button').map((button) => button.textContent)).toEqual(['已勾選的全部分類', '字幕']);
    await panel.click(panel.byText('.style-category-tabs button', '字幕'));
    expect(panel.all('.style-library-card').map((card) => card.dataset.itemId)).toEqual(['builtin:korvel4k_style_subtitle_stroke']);
  });

  it('menu: Option-click opens the partial list, ticks are remembered, default and delete', async () => {
    const prefs = memoryPrefs();
    const panel = await mountPanel({ prefs });
    await panel.click(panel.main('mine:text_style_1_abc'), { altKey: true });
    const menu = () => document.querySelector<HTMLElement>('.style-library-menu');
    expect(menu()?.getAttribute('aria-label')).toBe('我的藍字 選項');
    expect(panel.calls.apply).not.toHaveBeenCalled();
    const apply = () => panel.byText('.style-library-menu button', `套用勾選的 ${prefs.snapshot().partialAttributes.length} 項`) as HTMLButtonElement;
    expect(apply().textContent).toBe('套用勾選的 7 項');
    const glow = [...menu()!.querySelectorAll('label')].find((label) => label.textContent === '暈光')!.querySelector('input')!;
    await act(async () => glow.click());
    expect(prefs.snapshot().partialAttributes).not.toContain('glow');
    await panel.click(apply());
    expect(panel.calls.apply.mock.calls[0]![2]).toEqual({ kind: 'partial', attributes: ['fontFamily', 'fontSize', 'fontWeight', 'color', 'strokes', 'shadow'] });
    expect(menu()).toBeNull();

    // Default caption style: the card gets its badge and the default row names it.
    await act(async () => {
      panel.card('mine:text_style_1_abc')!.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 30, clientY: 30 }));
    });
    await panel.click(panel.byText('.style-library-menu button', '設為預設字幕樣式'));
    expect(panel.notice()).toBe('之後匯入的字幕會自動套用「我的藍字」。');
    expect(panel.card('mine:text_style_1_abc')!.classList.contains('is-default')).toBe(true);
    expect(panel.card('mine:text_style_1_abc')!.querySelector('.style-library-card-badge')?.textContent).toBe('預設字幕');
    expect(panel.root.querySelector('.style-library-default strong')?.textContent).toBe('我的藍字');

    // Deleting it clears the default first.
    await panel.click(panel.card('mine:text_style_1_abc')!.querySelector<HTMLElement>('.style-library-card-more')!);
    expect(panel.byText('.style-library-menu button', '已是預設字幕樣式').hasAttribute('disabled')).toBe(true);
    await panel.click(panel.byText('.style-library-menu button', '刪除這個樣式'));
    expect(prefs.snapshot().defaultCaptionItemId).toBeNull();
    expect(panel.calls.deleteMine.mock.calls[0]![0].id).toBe('mine:text_style_1_abc');
    expect(panel.root.querySelector('.style-library-default')?.textContent).toContain('還沒有預設字幕樣式');

    // A pack's menu has neither the partial list nor the default.
    const pack = ITEMS.find((item) => item.source === 'pack')!;
    await panel.click(panel.card(pack.id)!.querySelector<HTMLElement>('.style-library-card-more')!);
    expect(panel.all('.style-library-menu [role="menuitem"]').map((item) => item.textContent)).toEqual(['預覽並套用…點一下', '加到最愛']);
    await act(async () => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' })));
    expect(menu()).toBeNull();
  });

  it('saves the current look under a trimmed name and switches to 我的樣式', async () => {
    const save = vi.fn((name: string) => name !== '已有');
    const panel = await mountPanel({ onSaveCurrentStyle: save, defaultSaveName: '第一句' });
    await panel.click(panel.byText('.style-library-footer button', '＋ 把目前樣式存起來'));
    const field = panel.root.querySelector<HTMLInputElement>('input[aria-label="樣式名稱"]')!;
    expect(field.value).toBe('第一句');
    expect(field.maxLength).toBe(40);
    const type = async (text: string) =>
      act(async () => {
        Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(field, text);
        field.dispatchEvent(new Event('input', { bubbles: true }));
      });
    await type('   ');
    expect((panel.byText('.style-library-save button', '儲存') as HTMLButtonElement).disabled).toBe(true);
    await type('  亮藍  ');
    await act(async () => panel.root.querySelector('form')!.dispatchEvent(new Event('submit', { bubbles: true, cancelable: true })));
    expect(save).toHaveBeenCalledWith('亮藍');
    expect(panel.notice()).toBe('已存成「亮藍」。');
    expect(panel.byText('.style-library-filters button', '我的樣式').getAttribute('aria-pressed')).toBe('true');

    // Without a selected text clip saving is off.
    await panel.rerender({ onSaveCurrentStyle: undefined });
    const off = panel.byText('.style-library-footer button', '＋ 把目前樣式存起來') as HTMLButtonElement;
    expect(off.disabled).toBe(true);
    expect(off.title).toBe('先選一段文字');
  });

  it('previews a hovered card after 140 ms and ends the preview when the pointer leaves', async () => {
    vi.useFakeTimers();
    const panel = await mountPanel();
    const main = panel.main('builtin:korvel4k_style_keyword_yellow');
    await act(async () => main.dispatchEvent(new MouseEvent('mouseover', { bubbles: true, relatedTarget: document.body })));
    await act(async () => vi.advanceTimersByTime(139));
    expect(panel.calls.hover).not.toHaveBeenCalled();
    await act(async () => vi.advanceTimersByTime(1));
    expect(panel.calls.hover).toHaveBeenCalledTimes(1);
    expect(panel.calls.hover.mock.calls[0]![0]).toMatchObject({ targetIds: ['c1'], mode: { kind: 'partial' } });
    await act(async () => main.dispatchEvent(new MouseEvent('mouseout', { bubbles: true, relatedTarget: document.body })));
    expect(panel.calls.hover).toHaveBeenLastCalledWith(null);
  });
});

describe('apply mode control', () => {
  it('writes each change at once; custom toggles its checklist and sums up what is ticked', async () => {
    const panel = await mountPanel();
    const mode = (name: string) => panel.root.querySelector<HTMLButtonElement>(`.style-apply-scope button[data-mode="${name}"]`)!;
    expect(panel.root.querySelector('.style-apply-note')?.textContent).toBe('保留字型、大小、位置、原動畫與音效，只換主文字顏色和效果。');
    await panel.click(mode('lookFont'));
    expect(styleApplyScope.snapshot().mode).toBe('lookFont');
    expect(mode('lookFont').getAttribute('aria-pressed')).toBe('true');

    await panel.click(mode('custom'));
    expect(mode('custom').textContent).toBe('自訂 ▴');
    expect(panel.root.querySelector('.style-apply-note')).toBeNull();
    const box = (label: string) => [...panel.root.querySelectorAll('.style-apply-checklist label')].find((entry) => entry.textContent === label)!.querySelector('input')!;
    await act(async () => box('字型').click());
    await act(async () => box('文字替換').click());
    expect(styleApplyScope.snapshot()).toEqual({ mode: 'custom', custom: ['fontFamily', 'color'], customReplaceText: true });

    // Chosen again while on: the checklist folds into its summary, which opens it again.
    await panel.click(mode('custom'));
    expect(mode('custom').textContent).toBe('自訂 ▾');
    const summary = panel.root.querySelector<HTMLButtonElement>('.style-apply-summary')!;
    expect(summary.textContent).toBe('字型、文字顏色、文字替換');
    await panel.click(summary);
    expect(panel.root.querySelector('.style-apply-checklist')).not.toBeNull();
    // A click now applies the custom groups with text replacement.
    await panel.click(panel.main('builtin:korvel4k_style_keyword_yellow'));
    expect(panel.calls.apply.mock.calls[0]![2]).toEqual({ kind: 'partial', attributes: ['fontFamily', 'color'], replaceText: true });
  });
});
