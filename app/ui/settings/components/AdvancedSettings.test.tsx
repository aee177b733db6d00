// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { createNewProject } from '../../../../project/ui/model/document.ts';
import { projectStyleLibraryItems } from '../../../../pages/ui/styleLibrary/projectStyleLibrary.ts';
import { isStyleLibraryItemShown } from '../../../../pages/ui/styleLibrary/styleLibraryItems.ts';
import { STYLE_CATEGORIES } from '../../../../pages/ui/styleLibrary/styleCategories.ts';
import { styleLibraryPrefs } from '../../../../pages/ui/styleLibrary/styleLibraryPrefs.ts';
import { FONT_NAMES_ENGLISH_KEY, forgetFontNamesInEnglish } from '../../../../titles/ui/fonts/fontNamesInEnglish.ts';
import { mount, settle } from '../../root/testing/mount.tsx';
import { AdvancedSettings } from './AdvancedSettings.tsx';

const project = createNewProject(new Date(0));

afterEach(() => {
  document.body.innerHTML = '';
  localStorage.clear();
  forgetFontNamesInEnglish();
  styleLibraryPrefs.setVisibleCategoryIds(STYLE_CATEGORIES.map((category) => category.id));
  styleLibraryPrefs.setDefaultCaptionItem(null);
});

const box = (root: HTMLElement, label: string) =>
  [...root.querySelectorAll('label')].find((entry) => entry.textContent?.trim() === label)?.querySelector('input') as HTMLInputElement;

describe('AdvancedSettings', () => {
  it('stores the English font names preference as "1"/"0" and shows no factory section', async () => {
    const { container } = await mount(<AdvancedSettings project={project} />);
    await settle();
    expect([...container.querySelectorAll('h3')].map((title) => title.textContent)).toEqual(['字型', '字幕樣式分類']);
    await act(async () => box(container, '以英文字型名稱顯示').click());
    expect(localStorage.getItem(FONT_NAMES_ENGLISH_KEY)).toBe('1');
    expect(box(container, '以英文字型名稱顯示').checked).toBe(true);
    await act(async () => box(container, '以英文字型名稱顯示').click());
    expect(localStorage.getItem(FONT_NAMES_ENGLISH_KEY)).toBe('0');
  });

  it('words the font section in the interface language', async () => {
    const { container } = await mount(<AdvancedSettings project={project} language="en" />);
    expect(container.querySelector('h3')?.textContent).toBe('Fonts');
    expect(container.querySelector('.settings-font-names')?.textContent).toBe('Show font names in English');
  });

  it('binds one box per category to the visible list; none checked gives the note', async () => {
    styleLibraryPrefs.setVisibleCategoryIds(['legacy-title']);
    const { container } = await mount(<AdvancedSettings project={project} />);
    expect(container.querySelectorAll('.settings-category-grid input')).toHaveLength(7);
    await act(async () => box(container, '字幕').click());
    expect(styleLibraryPrefs.snapshot().visibleCategoryIds).toEqual(['legacy-title', 'legacy-subtitle']);
    await act(async () => box(container, '標題').click());
    await act(async () => box(container, '字幕').click());
    expect(styleLibraryPrefs.snapshot().visibleCategoryIds).toEqual([]);
    expect(container.textContent).toContain('目前沒有勾選分類；個人樣式仍可從「我的樣式」管理。');
  });

  it('names the default caption entry, noting a hidden category or a missing entry', async () => {
    const item = projectStyleLibraryItems(project, [])[0];
    styleLibraryPrefs.setDefaultCaptionItem(item.id);
    styleLibraryPrefs.setVisibleCategoryIds(STYLE_CATEGORIES.map((category) => category.id).filter((id) => !isStyleLibraryItemShown(item, [id])));
    const { container, rerender } = await mount(<AdvancedSettings project={project} />);
    expect(container.querySelector('.settings-default-caption')?.textContent).toBe(`預設字幕：${item.name}（分類目前隱藏；匯入字幕仍沿用原指定）`);
    await act(async () => styleLibraryPrefs.setDefaultCaptionItem('no-such-entry'));
    await rerender(<AdvancedSettings project={project} />);
    expect(container.querySelector('.settings-default-caption')?.textContent).toBe('預設字幕：原指定保留，目前專案未收錄此樣式');
  });
});
