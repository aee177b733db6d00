// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { mount, settle, type Mounted } from '../../../../../app/ui/root/testing/mount';
import type { Asset } from '../../../model/assets';
import { readLibraryIndex, type LibraryIndex } from '../../model/libraryObjects';
import type { TextCardFile } from '../../model/textCards';
import {
  LIBRARY_POLL_MS,
  ObjectLibraryPanel,
  type BeginCardDrag,
  type ObjectLibraryPanelProps,
  type ObjectLibraryServices,
  type TextCardInsert,
} from './ObjectLibraryPanel';

const library = (objects: unknown[]): LibraryIndex => readLibraryIndex({ root: '/lib', objects });
const card = { key: 'basic/title', id: 'title', pack: 'basic', type: 'textCard', name: '標題', tags: ['白字'], files: { main: 'basic/title.card.json' } };
const star = { key: 'basic/star', id: 'star', pack: 'basic', type: 'sticker', name: '星星', files: { main: 'basic/star.png' }, thumb: 'basic/star.png' };
const rain = { key: 'my-sounds/rain', id: 'rain', pack: 'my-sounds', type: 'sound', name: '雨聲', files: { main: 'my-sounds/rain.wav' } };
const chime = { key: 'basic/chime', id: 'chime', pack: 'basic', type: 'sound', name: '叮咚', files: { main: 'basic/chime.wav' } };
const template: TextCardFile = { authorFps: 30, sampleText: '你好', durationSeconds: 2, clip: { text: '你好', textStyle: { fontSize: 100 } } };

function services(overrides: Partial<ObjectLibraryServices> = {}) {
  const calls: string[] = [];
  const made: ObjectLibraryServices = {
    fetchIndex: async () => {
      calls.push('index');
      return library([card, star, rain, chime]);
    },
    fetchTemplate: async () => template,
    importSounds: async () => [],
    deleteSound: async (object) => void calls.push(`delete ${object.key}`),
    openManager: async () => undefined,
    pickSoundFiles: async () => [],
    playFile: (url) => void calls.push(`play ${url}`),
    ...overrides,
  };
  return { calls, services: made };
}

let view: Mounted | undefined;
afterEach(async () => {
  await view?.unmount();
  view = undefined;
  vi.useRealTimers();
});

async function mountPanel(props: Partial<ObjectLibraryPanelProps> & { services: ObjectLibraryServices }) {
  const inserted: { card: TextCardInsert; target?: unknown }[] = [];
  const ensured: Asset[] = [];
  const full: ObjectLibraryPanelProps = {
    projectFps: 30,
    canvas: { width: 1920, height: 1080 },
    searchQuery: '',
    onEnsureAsset: (asset) => (ensured.push(asset), asset),
    onBeginAssetDrag: () => undefined,
    onSelectAsset: () => undefined,
    onInsertTextCard: (insert, target) => (inserted.push({ card: insert, target }), true),
    ...props,
  };
  view = await mount(<ObjectLibraryPanel {...full} />);
  await settle();
  await settle();
  return {
    inserted,
    ensured,
    container: view.container,
    rerender: (more: Partial<ObjectLibraryPanelProps>) => view!.rerender(<ObjectLibraryPanel {...full} {...more} />),
  };
}

const text = (root: HTMLElement, selector: string) => [...root.querySelectorAll(selector)].map((element) => element.textContent);
const button = (root: HTMLElement, label: string) => {
  const found =
    root.querySelector<HTMLButtonElement>(`button[aria-label="${label}"]`) ?? [...root.querySelectorAll('button')].find((entry) => entry.textContent === label);
  if (!found) throw new Error(`no button ${label}`);
  return found;
};
const click = (element: HTMLElement) => act(async () => element.click());

describe('the object library panel', () => {
  it('shows the cards filtered by type and by the bin search, and says why none show', async () => {
    const { container, rerender } = await mountPanel(services());
    expect(text(container, '.object-library-name')).toEqual(['標題', '星星', '雨聲', '叮咚']);
    expect(text(container, '.object-library-sample')).toEqual(['你好']);
    await click(button(container, '音效'));
    expect(text(container, '.object-library-name')).toEqual(['雨聲', '叮咚']);
    await click(button(container, '全部'));
    await rerender({ searchQuery: ' 白字 ' });
    expect(text(container, '.object-library-name')).toEqual(['標題']);
    await rerender({ searchQuery: 'nothing like it' });
    expect(text(container, '.object-library-empty')).toEqual(['沒有符合的物件。']);
    // Only sounds of the shelf can be deleted.
    await rerender({ searchQuery: '' });
    expect(container.querySelector('[aria-label="刪除雨聲"]')).not.toBeNull();
    expect(container.querySelector('[aria-label="刪除叮咚"]')).toBeNull();
  });

  it('shows the service failure with its hint, keeping the last index, and polls again', async () => {
    vi.useFakeTimers();
    let fail = false;
    const { calls, services: made } = services();
    const fetchIndex = made.fetchIndex;
    const { container } = await mountPanel({ services: { ...made, fetchIndex: () => (fail ? Promise.reject(new Error('讀不到物件資料庫')) : fetchIndex()) } });
    expect(calls).toEqual(['index']);
    fail = true;
    await act(async () => vi.advanceTimersByTimeAsync(LIBRARY_POLL_MS));
    expect(text(container, '.object-library-note.is-error')).toEqual(['讀不到物件資料庫（本機服務還沒啟動？）']);
    expect(text(container, '.object-library-name')).toHaveLength(4);
    fail = false;
    await act(async () => vi.advanceTimersByTimeAsync(LIBRARY_POLL_MS));
    expect(calls).toEqual(['index', 'index']);
    expect(container.querySelector('.is-error')).toBeNull();
  });

  it('says the library is empty when it holds nothing at all', async () => {
    const { container } = await mountPanel(services({ fetchIndex: async () => library([]) }));
    expect(text(container, '.object-library-empty')[0]).toMatch(/^資料庫還是空的。外部 AI 代理交件/);
  });

  it('arms a delete for 3 seconds: a second press in time deletes, a late one only arms again', async () => {
    vi.useFakeTimers();
    const { calls, services: made } = services();
    const { container } = await mountPanel({ services: made });
    await click(button(container, '刪除雨聲'));
    expect(button(container, '確定刪除雨聲').textContent).toBe('確定？');
    expect(button(container, '確定刪除雨聲').classList.contains('armed')).toBe(true);
    await act(async () => vi.advanceTimersByTimeAsync(3000));
    expect(button(container, '刪除雨聲').textContent).toBe('✕');
    expect(calls).not.toContain('delete my-sounds/rain');
    await click(button(container, '刪除雨聲'));
    await act(async () => vi.advanceTimersByTimeAsync(2900));
    await click(button(container, '確定刪除雨聲'));
    await settle();
    expect(calls).toContain('delete my-sounds/rain');
    expect(text(container, '.object-library-message')).toEqual(['已刪除「雨聲」']);
  });

  it('imports the picked sounds and sums up what failed', async () => {
    const picked = ['/s/a.wav', '/s/b.txt', '/s/c.txt', '/s/d.txt', '/s/e.txt'];
    const { calls, services: made } = services({
      pickSoundFiles: async () => picked,
      importSounds: async (paths) => paths.map((path, at) => (at === 0 ? { ok: true, path } : { ok: false, path, error: '格式' })),
    });
    const { container } = await mountPanel({ services: made });
    await click(button(container, '＋匯入音效'));
    await settle();
    expect(text(container, '.object-library-message')).toEqual(['已加入 1 個音效到「我的音效」；4 個失敗：b.txt（格式）、c.txt（格式）、d.txt（格式）…']);
    // The library is read again after an import.
    expect(calls.filter((call) => call === 'index')).toHaveLength(2);
  });

  it('places a dropped text card only once its template has loaded, on the track or the preview', async () => {
    let loaded: (file: TextCardFile) => void = () => undefined;
    const drops: Parameters<BeginCardDrag>[2][] = [];
    const { services: made } = services({ fetchTemplate: () => new Promise((resolve) => (loaded = resolve)) });
    const { container, inserted } = await mountPanel({ services: made, beginCardDrag: (_press, _label, onDrop) => void drops.push(onDrop) });
    const cardElement = container.querySelector<HTMLElement>('[data-object-key="basic/title"]')!;
    const press = () => act(async () => cardElement.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true, button: 0, clientX: 5, clientY: 5 })));
    await press();
    await act(async () => drops[0]!({ trackId: 'v2', frame: 40 }, 0, 0));
    expect(text(container, '.object-library-message')).toEqual(['字卡模板還在讀取，請再按一次']);
    expect(inserted).toEqual([]);

    await act(async () => loaded(template));
    await press();
    await act(async () => drops[1]!({ trackId: 'v2', frame: 40 }, 0, 0));
    expect(inserted[0]?.target).toEqual({ trackId: 'v2', frame: 40 });
    expect(inserted[0]?.card).toMatchObject({ text: '你好', label: '標題', durationFrames: 60 });
    expect(text(container, '.object-library-message')).toEqual(['已加入「標題」']);

    // A release away from the timeline and the preview places nothing.
    await press();
    await act(async () => drops[2]!(null, 10, 10));
    expect(text(container, '.object-library-message')).toEqual(['請拖到未鎖定的字幕軌、影片軌或預覽畫面。']);
    expect(inserted).toHaveLength(1);
  });

  it('takes a sticker in as an asset when it is pressed, and plays a sound once', async () => {
    const { calls, services: made } = services();
    const dragged: Asset[] = [];
    const { container, ensured } = await mountPanel({ services: made, onBeginAssetDrag: (_event, asset) => void dragged.push(asset) });
    await act(async () => container.querySelector('[data-object-key="basic/star"]')!.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true, button: 0 })));
    expect(ensured.map((asset) => [asset.id, asset.path])).toEqual([['objlib:basic/star@v1', '/lib/basic/star.png']]);
    expect(dragged).toEqual(ensured);
    await click(button(container, '試聽叮咚'));
    expect(calls.filter((call) => call.startsWith('play'))).toHaveLength(1);
    expect(calls.find((call) => call.startsWith('play'))).toContain(encodeURIComponent('/lib/basic/chime.wav'));
    // Pressing the play button takes nothing in.
    expect(ensured).toHaveLength(1);
  });
});
