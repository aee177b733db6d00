// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { mount, settle } from '../../../../../../app/ui/root/testing/mount.tsx';
import { stickersOf, type LibraryIndex } from '../../../../../../project/ui/objectLibrary/index.ts';
import { button, choose, click, named } from '../../../../editors/testing/fields.ts';
import { cardClip, studioPanelProps } from '../../../sound/testing/studioPanelProps.ts';
import { StickerEditor } from '../StickerEditor/StickerEditor.tsx';
import { StickerPicker } from './StickerPicker.tsx';

afterEach(() => {
  document.body.innerHTML = '';
});

const index: LibraryIndex = {
  root: '/library',
  objects: [
    {
      key: 'p/tear',
      version: 1,
      type: 'sticker',
      name: '眼淚',
      description: '一滴淚',
      category: '表情',
      tags: ['哭'],
      files: { main: 'p/tear.png' },
      media: { width: 200, height: 400 },
      thumb: 'p/tear.thumb.png',
    },
    { key: 'p/heart', version: 1, type: 'sticker', name: '愛心', description: '', category: '', tags: [], files: { main: 'p/heart.webm' } },
  ],
};

function typeInto(field: HTMLInputElement, text: string) {
  act(() => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(field, text);
    field.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

describe('StickerPicker', () => {
  it('shows the library loading, then its stickers; a chosen one is appended to the card and selected', async () => {
    let answer: (value: LibraryIndex) => void = () => undefined;
    const loading = new Promise<LibraryIndex>((resolve) => (answer = resolve));
    const { props, reports } = studioPanelProps(cardClip());
    const { container } = await mount(<StickerPicker {...props} loadIndex={() => loading} fileUrl={(path) => `lib:${path}`} />);
    expect(container.textContent).toContain('正在讀取物件資料庫…');
    await act(async () => answer(index));
    const tear = container.querySelector<HTMLButtonElement>('.studio-stickers-object[title="一滴淚"]')!;
    expect(tear.querySelector('img')?.getAttribute('src')).toBe('lib:p/tear.thumb.png');
    // The heart has no thumbnail and no description.
    expect(container.querySelector('.studio-stickers-object[title="愛心"]')?.textContent).toBe('★愛心');

    typeInto(named(container, '搜尋貼紙'), '哭');
    expect(Array.from(container.querySelectorAll('.studio-stickers-name')).map((name) => name.textContent)).toEqual(['眼淚']);
    click(tear);
    const [added] = stickersOf(reports.clips[0]);
    expect(added).toMatchObject({
      objectKey: 'p/tear',
      name: '眼淚',
      path: '/library/p/tear.png',
      mediaType: 'image',
      yPercent: -14,
      positionLink: { target: 'text', anchor: 'tr' },
    });
    expect(reports.sections).toEqual([`sticker:${added.id}`]);

    typeInto(named(container, '搜尋貼紙'), '星星');
    expect(container.textContent).toContain('沒有符合的貼紙。');
  });

  it('shows why the library cannot be read, and lists the attached stickers to select', async () => {
    const clip = cardClip({ textCardStickers: [{ id: 's1', objectKey: 'p/tear', name: '眼淚', path: '/library/p/tear.png' }] });
    const { props, reports } = studioPanelProps(clip);
    const { container } = await mount(<StickerPicker {...props} loadIndex={() => Promise.reject(new Error('讀不到物件資料庫'))} />);
    await settle();
    expect(container.querySelector('[role="alert"]')?.textContent).toBe('讀不到物件資料庫');
    click(button(container, '★ 眼淚'));
    expect(reports.sections).toEqual(['sticker:s1']);
  });
});

describe('StickerEditor', () => {
  const video = {
    id: 's1',
    objectKey: 'p/heart',
    name: '愛心',
    path: '/library/p/heart.webm',
    mediaType: 'video',
    width: 300,
    height: 300,
    loop: true,
    xPercent: 0,
    yPercent: -14,
    scale: 0.5,
    rotation: 0,
    opacity: 1,
  };

  it('changes the link and anchor, loops a video sticker, and removes it back to the sticker list', async () => {
    const { props, reports } = studioPanelProps(cardClip({ textCardStickers: [video] }));
    const { container, rerender } = await mount(<StickerEditor {...props} stickerId="s1" />);
    expect(named<HTMLSelectElement>(container, '裝飾位置連結').value).toBe('text');
    expect(container.querySelector('[aria-label="裝飾框錨點"]')).toBeNull();
    choose(named<HTMLSelectElement>(container, '裝飾位置連結'), 'frame');
    const framed = reports.clips[0];
    expect(stickersOf(framed)[0].positionLink).toEqual({ target: 'frame', anchor: 'tr' });

    await rerender(<StickerEditor {...props} clip={framed} cardClip={framed} stickerId="s1" />);
    expect(container.textContent).toContain('水平（錨點偏移）');
    choose(named<HTMLSelectElement>(container, '裝飾框錨點'), 'center');
    expect(stickersOf(reports.clips[1])[0]).toMatchObject({ positionLink: { target: 'frame', anchor: 'center' }, xPercent: 0, yPercent: 0 });

    click(container.querySelector('.studio-sticker-check input')!);
    expect(stickersOf(reports.clips[2])[0].loop).toBe(false);

    click(button(container, '移除這個貼紙'));
    expect(reports.clips[3].textCardStickers).toBeUndefined();
    expect(reports.sections).toEqual(['stickers']);
  });

  it('says when the sticker is gone', async () => {
    const { props } = studioPanelProps(cardClip());
    const { container } = await mount(<StickerEditor {...props} stickerId="gone" />);
    expect(container.textContent).toBe('找不到這個貼紙。');
  });
});
