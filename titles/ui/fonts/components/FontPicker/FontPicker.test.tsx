// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { mount } from '../../../../../app/ui/root/testing/mount.tsx';
import { FONT_NAMES_ENGLISH_KEY, forgetFontNamesInEnglish, setFontNamesInEnglish } from '../../fontNamesInEnglish.ts';
import type { SystemFontFace } from '../../model/fontOptions.ts';
import { FontFaceSelect } from '../FontFaceSelect/FontFaceSelect.tsx';
import { FontPicker, type FontPickerProps } from './FontPicker.tsx';

afterEach(() => {
  document.body.innerHTML = '';
  localStorage.clear();
  forgetFontNamesInEnglish();
});

const face = (family: string, style: string, postscriptName: string, localizedFamily = family, localizedStyle = style): SystemFontFace => ({
  family,
  localizedFamily,
  postscriptName,
  style,
  localizedStyle,
});

const FACES = [
  face('Avenir', 'Heavy', 'Avenir-Heavy', 'Avenir', '特粗'),
  face('Avenir', 'Book', 'Avenir-Book', 'Avenir', '書體'),
  face('PingFang TC', 'Regular', 'PingFangTC-Regular', '蘋方-繁', '標準體'),
  face('Solo', 'Regular', 'Solo-Regular'),
];

function props(change: Partial<FontPickerProps> = {}): FontPickerProps {
  return {
    value: 'Avenir',
    favorites: [],
    systemFamilies: ['Avenir', 'Solo'],
    status: 'ready',
    faces: FACES,
    onChange: () => undefined,
    onToggleFavorite: () => undefined,
    defaultOpen: true,
    ...change,
  };
}

const click = (element: Element | null | undefined) => act(async () => (element as HTMLElement).click());
const entries = (root: HTMLElement) => [...root.querySelectorAll('[role="option"]')].map((entry) => entry.textContent);
const allTab = (root: HTMLElement) => [...root.querySelectorAll('[role="tab"]')].find((tab) => tab.textContent?.startsWith('所有字型'));

describe('FontPicker', () => {
  it('lists a family the project uses but the machine lacks first, marked as the project one', async () => {
    const { container } = await mount(<FontPicker {...props({ value: 'Missing Sans' })} />);
    await click(allTab(container));
    expect(allTab(container)?.textContent).toBe('所有字型 8');
    expect(entries(container)[0]).toBe('Missing Sans目前專案♡');
    expect(container.querySelector('[aria-selected="true"][role="option"]')?.textContent).toContain('Missing Sans');
    // Built-in entries show localised names from the face list; installed ones carry the system badge.
    expect(entries(container)).toContain('蘋方-繁常用♡');
    expect(entries(container)).toContain('Avenir系統♡');
  });

  it('shows English names once the preference is on, in every picker of the page', async () => {
    const { container } = await mount(<FontPicker {...props()} />);
    await click(allTab(container));
    expect(entries(container)).toContain('蘋方-繁常用♡');
    await act(async () => setFontNamesInEnglish(true));
    expect(localStorage.getItem(FONT_NAMES_ENGLISH_KEY)).toBe('1');
    expect(entries(container)).toContain('PingFang TC常用♡');
  });

  it('keeps favourites on their own tab, with the empty texts and the heart', async () => {
    const toggled = vi.fn();
    const { container, rerender } = await mount(<FontPicker {...props({ onToggleFavorite: toggled })} />);
    expect(container.querySelector('.font-picker__empty')?.textContent).toBe('還沒有最愛字型。到「所有字型」點愛心加入。');
    await click(allTab(container));
    const heart = container.querySelector('[aria-label="將 Solo 加到最愛"]');
    expect(heart?.getAttribute('title')).toBe('加入我的最愛');
    await click(heart);
    expect(toggled).toHaveBeenCalledWith('Solo');
    await rerender(<FontPicker {...props({ onToggleFavorite: toggled, favorites: ['Solo', 'Gone'] })} />);
    await click(container.querySelector('[role="tab"]'));
    expect(container.querySelector('[role="tab"]')?.textContent).toBe('我的最愛字型 1');
    expect(entries(container)).toEqual(['Solo系統♥']);
    const search = container.querySelector('input[type="search"]') as HTMLInputElement;
    await act(async () => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(search, 'zzz');
      search.dispatchEvent(new Event('input', { bubbles: true }));
    });
    expect(container.querySelector('.font-picker__empty')?.textContent).toBe('找不到符合的字型。');
  });

  it('chooses an entry and closes; a press outside or Escape closes too', async () => {
    const changed = vi.fn();
    const { container } = await mount(<FontPicker {...props({ onChange: changed })} />);
    await click(allTab(container));
    await click([...container.querySelectorAll('.font-picker__choose')].find((entry) => entry.textContent === 'Solo'));
    expect(changed).toHaveBeenCalledWith('Solo');
    expect(container.querySelector('[role="dialog"]')).toBeNull();
    const button = container.querySelector('.font-picker__button');
    await click(button);
    await act(async () => document.body.dispatchEvent(new Event('pointerdown', { bubbles: true })));
    expect(container.querySelector('[role="dialog"]')).toBeNull();
    await click(button);
    await act(async () => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' })));
    expect(container.querySelector('[role="dialog"]')).toBeNull();
  });

  it('a value naming a face selects its family and shows the face on the button', async () => {
    const { container } = await mount(<FontPicker {...props({ value: '"PingFangTC-Regular", "PingFang TC"', systemFamilies: ['PingFang TC'] })} />);
    expect(container.querySelector('.font-picker__button')?.textContent).toBe('蘋方-繁 標準體');
    await click(allTab(container));
    expect(entries(container).some((entry) => entry?.includes('目前專案'))).toBe(false);
  });

  it.each([
    ['loading', 0, '正在讀取系統字型…'],
    ['ready', 2, '已讀取 2 個系統字型'],
    ['error', 0, '目前使用內建字型清單'],
  ] as const)('status %s reads %j', async (status, count, want) => {
    const { container } = await mount(<FontPicker {...props({ status, systemFamilies: ['A', 'B'].slice(0, count), defaultOpen: false })} />);
    expect(container.querySelector('.font-picker__status')?.textContent).toBe(want);
  });
});

describe('FontFaceSelect', () => {
  const fallback = <select aria-label="plain weight" />;

  it('offers the faces of a family by weight and writes the chosen face or the family alone', async () => {
    const chosen = vi.fn();
    const weight = vi.fn();
    const { container, rerender } = await mount(<FontFaceSelect value="Avenir" faces={FACES} onChooseFace={chosen} onChooseWeightSetting={weight} fallback={fallback} />);
    const menu = container.querySelector('select[aria-label="字體粗細（字面）"]') as HTMLSelectElement;
    expect([...menu.options].map((option) => option.textContent)).toEqual(['依字重設定', '書體（Book）', '特粗（Heavy）']);
    expect(container.querySelector('[aria-label="plain weight"]')).not.toBeNull();
    await act(async () => {
      menu.value = 'Avenir-Heavy';
      menu.dispatchEvent(new Event('change', { bubbles: true }));
    });
    expect(chosen).toHaveBeenCalledWith('"Avenir-Heavy", "Avenir"', FACES[0]);
    await rerender(<FontFaceSelect value={'"Avenir-Heavy", "Avenir"'} faces={FACES} onChooseFace={chosen} onChooseWeightSetting={weight} fallback={fallback} />);
    const named = container.querySelector('select[aria-label="字體粗細（字面）"]') as HTMLSelectElement;
    expect(named.value).toBe('Avenir-Heavy');
    expect(container.querySelector('[aria-label="plain weight"]')).toBeNull();
    await act(async () => {
      named.value = '';
      named.dispatchEvent(new Event('change', { bubbles: true }));
    });
    expect(weight).toHaveBeenCalledWith('Avenir');
  });

  it('shows only the plain weight menu for a family with one face', async () => {
    const { container } = await mount(
      <FontFaceSelect value="Solo" faces={FACES} onChooseFace={() => undefined} onChooseWeightSetting={() => undefined} fallback={fallback} />,
    );
    expect(container.querySelector('select[aria-label="字體粗細（字面）"]')).toBeNull();
    expect(container.querySelector('[aria-label="plain weight"]')).not.toBeNull();
  });
});
