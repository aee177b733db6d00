// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { mount } from '../../../../../app/ui/root/testing/mount.tsx';
import type { SaveTextCardRequest } from '../../../../../project/ui/objectLibrary/index.ts';
import { button, choose, click, named, press } from '../../../editors/testing/fields.ts';
import { cardClip, studioPanelProps } from '../../sound/testing/studioPanelProps.ts';
import { SaveCardPanel } from './SaveCardPanel/SaveCardPanel.tsx';
import { SaveStylePanel } from './SaveStylePanel/SaveStylePanel.tsx';

afterEach(() => {
  document.body.innerHTML = '';
});

function typeInto(field: HTMLInputElement, text: string) {
  act(() => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(field, text);
    field.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

describe('SaveCardPanel', () => {
  it('saves the card with its name, category and tags, shows 存檔中… meanwhile and the key after', async () => {
    const sent: SaveTextCardRequest[] = [];
    let answer: (key: string) => void = () => undefined;
    const clip = cardClip({ textCardStickers: [{ id: 's1', objectKey: 'p/tear', name: '眼淚', path: '/l/t.png' }] });
    const { props } = studioPanelProps(clip);
    const save = (request: SaveTextCardRequest) => {
      sent.push(request);
      return new Promise<string>((resolve) => (answer = resolve));
    };
    const { container } = await mount(<SaveCardPanel {...props} save={save} />);
    expect(container.textContent).toContain('把這張字卡（含 1 個貼紙）存進物件資料庫');
    expect(named(container, '名稱（20 字以內）').value).toBe('可憐的小狗哭了');
    choose(named<HTMLSelectElement>(container, '分類'), '綜藝');
    typeInto(named(container, '標籤（用逗號分開，可不填）'), '哭，可憐、綜藝');
    click(button(container, '存成字卡'));
    expect(button(container, '存檔中…').disabled).toBe(true);
    expect(sent[0]).toMatchObject({ name: '可憐的小狗哭了', category: '綜藝', tags: ['哭', '可憐', '綜藝'] });
    await act(async () => answer('mine/card_7'));
    expect(container.querySelector('[role="status"]')?.textContent).toBe('已存進物件資料庫的「我的字卡」（mine/card_7）');
    expect(button(container, '存成字卡').disabled).toBe(false);
  });

  it('asks for a name before sending, and shows the library failure', async () => {
    const sent: unknown[] = [];
    const { props } = studioPanelProps(cardClip());
    const { container } = await mount(
      <SaveCardPanel
        {...props}
        save={async (request) => {
          sent.push(request);
          throw new Error('存不進物件資料庫');
        }}
      />,
    );
    typeInto(named(container, '名稱（20 字以內）'), '  ');
    click(button(container, '存成字卡'));
    expect(container.querySelector('[role="status"]')?.textContent).toBe('請輸入名稱');
    expect(sent).toEqual([]);
    typeInto(named(container, '名稱（20 字以內）'), '哭哭');
    await act(async () => click(button(container, '存成字卡')));
    expect(container.querySelector('[role="status"]')?.textContent).toBe('存不進物件資料庫');
  });
});

describe('SaveStylePanel', () => {
  it('saves the look into the library on Enter and says under which name', async () => {
    const { props, reports } = studioPanelProps(cardClip());
    const { container } = await mount(<SaveStylePanel {...props} />);
    const field = named(container, '樣式名稱');
    expect(field.value).toBe('可憐的小狗哭了');
    typeInto(field, ' 綜藝哭哭 ');
    press('Enter', field);
    expect(reports.libraries[0].textStyles.map((preset) => preset.presetName)).toEqual(['綜藝哭哭']);
    expect(container.querySelector('[role="status"]')?.textContent).toBe('已存成「綜藝哭哭」，在「我的樣式」裡。');
  });
});
