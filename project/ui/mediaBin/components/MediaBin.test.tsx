// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { mount, settle } from '../../../../app/ui/root/testing/mount';
import { createNewProject, normalizeProjectDocument, type ProjectDocument } from '../../model/document';
import { ensureAiGenAsset, type AiGenEntry } from '../model/cards';
import { MediaBin, type AiGenLibraryClient, type MediaBinProps } from './MediaBin';
import { ActionDispatcherProvider, createActionDispatcher, createActionRegistry } from '../../../../editing/ui/actions';
import { timelineMenuActions } from '../../../../editing/ui/actions/timelineMenuActions';
import { mediaBinActions } from '../mediaBinActions';
import type { SourceDropRelease } from '../../../../editing/ui/timeline/drops/model/sourceDrop';
import type { ReactNode } from 'react';
import { readLibraryIndex } from '../../objectLibrary/model/libraryObjects';
import { createTranscriptionStatusStore } from '../../transcription/transcriptionStatus';
import type { ObjectLibraryServices } from '../../objectLibrary/components/ObjectLibraryPanel/ObjectLibraryPanel';

// Cards released by a pointer drag, as the timeline's drop action hears them.
let released: (release: SourceDropRelease) => void = () => undefined;
const dispatcher = createActionDispatcher(createActionRegistry([...timelineMenuActions, ...mediaBinActions]), () => ({
  ui: { releaseSourceDrop: (release) => released(release) },
}));
const withActions = (element: ReactNode) => <ActionDispatcherProvider dispatcher={dispatcher}>{element}</ActionDispatcherProvider>;

afterEach(() => vi.unstubAllGlobals());

const seed = (id: string, name: string): AiGenEntry => ({
  id: `korvel-common-backgrounds:${id}`,
  libraryId: 'korvel-common-backgrounds',
  name,
  path: `/data/${id}.png`,
  sourcePath: `/data/${id}.png`,
  type: 'generated',
  generatedKind: 'image',
  width: 1672,
  height: 941,
});
const catalog = {
  version: 1,
  activeLibraryId: 'korvel-common-backgrounds',
  libraries: [{ id: 'korvel-common-backgrounds', name: '柯維常用底圖' }],
  assets: [seed('pale-gray-paper', '淡灰紙張'), seed('deep-navy', '深海軍藍')],
};

function client(overrides: Partial<AiGenLibraryClient> = {}): AiGenLibraryClient {
  return { list: async () => catalog, importImages: async () => catalog, pickImages: async () => null, ...overrides };
}

// The bin over a project held here, changed only through the bin's callbacks.
async function mountBin(initial: ProjectDocument, aiGen: AiGenLibraryClient = client(), autoTag?: MediaBinProps['autoTag'], objectLibrary?: ObjectLibraryServices) {
  let project = initial;
  const selected: string[] = [];
  const props = () => ({
    project,
    selectedAssetId: null,
    status: { status: 'idle', message: '' },
    onSelectAsset: (id: string) => selected.push(id),
    onChangeProject: (update: (p: ProjectDocument) => ProjectDocument) => {
      project = update(project);
    },
    onEnsureAiGenAsset: (entry: AiGenEntry) => {
      const ensured = ensureAiGenAsset(project, entry);
      project = ensured.project;
      return ensured.assetId;
    },
    aiGen,
    autoTag,
    objectLibrary,
  });
  const view = await mount(withActions(<MediaBin {...props()} />));
  await settle();
  return { view, selected, project: () => project, redraw: () => view.rerender(withActions(<MediaBin {...props()} />)) };
}

function card(container: HTMLElement, name: string): HTMLElement {
  const found = [...container.querySelectorAll<HTMLElement>('.asset-card[data-asset-id]')].find((each) => each.querySelector('.asset-name')?.textContent === name);
  if (!found) throw new Error(`no card ${name}`);
  return found;
}

function tab(container: HTMLElement, label: string): HTMLButtonElement {
  return [...container.querySelectorAll<HTMLButtonElement>('.media-bin-tabs button')].find((each) => each.textContent === label)!;
}

// A press, a move by (dx, dy) and a release of the main button.
function pressAndMove(target: HTMLElement, dx: number, dy: number) {
  target.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true, button: 0, clientX: 100, clientY: 100 }));
  window.dispatchEvent(new PointerEvent('pointermove', { clientX: 100 + dx, clientY: 100 + dy }));
  window.dispatchEvent(new PointerEvent('pointerup', { clientX: 100 + dx, clientY: 100 + dy }));
}

const clipProject = () =>
  normalizeProjectDocument({
    ...createNewProject(),
    assets: [
      { id: 'asset_1', type: 'video', name: '海邊.mp4', path: '/m/a.mp4', fps: 30, durationFrames: 90, tags: ['海邊'] },
      { id: 'asset_2', type: 'video', name: 'city.mp4', path: '/m/b.mp4', fps: 30, durationFrames: 30 },
    ],
  });

const starLibrary: ObjectLibraryServices = {
  fetchIndex: async () =>
    readLibraryIndex({
      root: '/lib',
      objects: [{ key: 'basic/star', type: 'sticker', name: '星星', files: { main: 'basic/star.png' }, defaults: { durationSeconds: 3 } }],
    }),
  fetchTemplate: async () => undefined,
  importSounds: async () => [],
  deleteSound: async () => undefined,
  openManager: async () => undefined,
  pickSoundFiles: async () => [],
  playFile: () => undefined,
};

describe('MediaBin', () => {
  it('shows the object library in its 物件資料庫 tab, searched by the bin, and drags a sticker in as a project asset', async () => {
    const { view, project, redraw } = await mountBin(clipProject(), client(), undefined, starLibrary);
    const drops: SourceDropRelease[] = [];
    released = (release) => drops.push(release);
    await act(async () => tab(view.container, '物件資料庫').click());
    await settle();
    const sticker = () => view.container.querySelector<HTMLElement>('.object-library-card[data-object-key="basic/star"]')!;
    expect(sticker().textContent).toContain('星星');
    await act(async () => pressAndMove(sticker(), 10, 0));
    await redraw();
    await act(async () => pressAndMove(sticker(), 10, 0));
    // Taken in once, whatever the number of presses, and dragged as any asset of the bin.
    expect(
      project()
        .assets.filter((asset) => asset.id === 'objlib:basic/star@v1')
        .map((asset) => asset.path),
    ).toEqual(['/lib/basic/star.png']);
    expect(drops.map((drop) => (drop.payload as { assetId: string }).assetId)).toEqual(['objlib:basic/star@v1', 'objlib:basic/star@v1']);
    const search = view.container.querySelector<HTMLInputElement>('.media-bin-tools input[type="search"]')!;
    await act(async () => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(search, '月亮');
      search.dispatchEvent(new Event('input', { bubbles: true }));
    });
    expect(view.container.querySelector('.object-library-empty')?.textContent).toBe('沒有符合的物件。');
    await view.unmount();
  });

  it('treats a 4 px move as a click and a 5 px move as a drag onto the timeline', async () => {
    const { view, selected } = await mountBin(clipProject());
    const drops: unknown[] = [];
    released = (release) => drops.push(release);
    await act(async () => pressAndMove(card(view.container, '海邊.mp4'), 4, 0));
    expect(selected).toEqual(['asset_1']);
    expect(drops).toEqual([]);
    await act(async () => pressAndMove(card(view.container, '海邊.mp4'), 3, 4));
    expect(selected).toEqual(['asset_1']);
    expect(drops).toEqual([
      { clientX: 103, clientY: 104, altKey: false, fromDrag: true, payload: { type: 'source-clip', assetId: 'asset_1', sourceInFrame: 0, sourceOutFrame: 90 } },
    ]);
    await view.unmount();
  });

  it('forgets a press that ends in pointercancel: a later release drops nothing', async () => {
    const { view, selected } = await mountBin(clipProject());
    const drops: unknown[] = [];
    released = (release) => drops.push(release);
    await act(async () => {
      card(view.container, '海邊.mp4').dispatchEvent(new PointerEvent('pointerdown', { bubbles: true, button: 0, clientX: 100, clientY: 100 }));
      window.dispatchEvent(new PointerEvent('pointermove', { clientX: 120, clientY: 100 }));
      window.dispatchEvent(new PointerEvent('pointercancel', {}));
      window.dispatchEvent(new PointerEvent('pointerup', { clientX: 130, clientY: 100 }));
    });
    expect([drops, selected]).toEqual([[], []]);
    // The next press is a press of its own.
    await act(async () => pressAndMove(card(view.container, '海邊.mp4'), 2, 0));
    expect([drops, selected]).toEqual([[], ['asset_1']]);
    await view.unmount();
  });

  it('finds a tagged asset from a spoken request and says when nothing matches', async () => {
    const { view } = await mountBin(clipProject());
    const search = view.container.querySelector<HTMLInputElement>('input[type="search"]')!;
    const type = async (text: string) =>
      act(async () => {
        const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
        setter.call(search, text);
        search.dispatchEvent(new Event('input', { bubbles: true }));
      });
    await type('幫我找海邊的畫面');
    expect([...view.container.querySelectorAll('.asset-card .asset-name')].map((each) => each.textContent)).toEqual(['海邊.mp4']);
    await type('山');
    expect(view.container.querySelector('.media-bin-empty')?.textContent).toBe('這裡還沒有素材換個搜尋詞看看');
    await view.unmount();
  });

  it('lists the library pictures in the background tab and takes one into the project once', async () => {
    const { view, project, selected, redraw } = await mountBin(createNewProject());
    await act(async () => tab(view.container, '背景').click());
    expect([...view.container.querySelectorAll('.asset-card[data-asset-id] .asset-name')].map((each) => each.textContent)).toEqual(['淡灰紙張', '深海軍藍']);
    await act(async () => pressAndMove(card(view.container, '深海軍藍'), 0, 0));
    await redraw();
    await act(async () => pressAndMove(card(view.container, '深海軍藍'), 0, 0));
    expect(project().assets.map((asset) => [asset.id, asset.durationFrames, asset.storage])).toEqual([['korvel-common-backgrounds:deep-navy', 150, 'referenced']]);
    expect(selected).toEqual(['korvel-common-backgrounds:deep-navy', 'korvel-common-backgrounds:deep-navy']);
    await view.unmount();
  });

  it('ensures the house navy asset on every press, applies it on a click, drags it past 5 px, and creates a named solid', async () => {
    const applied: string[] = [];
    const ensured: string[] = [];
    const created: unknown[] = [];
    const view = await mount(
      withActions(
        <MediaBin
          project={createNewProject()}
          selectedAssetId={null}
          status={{ status: 'idle', message: '' }}
          onSelectAsset={() => undefined}
          onChangeProject={() => undefined}
          onEnsureAiGenAsset={(entry) => entry.id}
          onApplySolid={(color) => applied.push(color)}
          onEnsureSolid={(solid) => (ensured.push(solid.color), 'asset_solid_preset_06185e')}
          onCreateSolid={(solid) => created.push(solid)}
          aiGen={client()}
        />,
      ),
    );
    await settle();
    await act(async () => tab(view.container, '背景').click());
    const navy = view.container.querySelector<HTMLElement>('[aria-label="柯維深藍 Solid"]')!;
    await act(async () => pressAndMove(navy, 1, 1));
    expect(applied).toEqual(['#06185e']);
    expect(ensured).toEqual(['#06185e']);
    const drops: unknown[] = [];
    released = (release) => drops.push(release.payload);
    await act(async () => pressAndMove(navy, 6, 0));
    released = () => undefined;
    expect(ensured).toEqual(['#06185e', '#06185e']);
    expect(applied).toEqual(['#06185e']);
    expect(drops).toMatchObject([{ type: 'source-clip', assetId: 'asset_solid_preset_06185e' }]);

    const newSolid = [...view.container.querySelectorAll<HTMLButtonElement>('button.asset-card--action')].find((button) => button.textContent?.startsWith('新增 Solid'))!;
    await act(async () => newSolid.click());
    const create = [...view.container.querySelectorAll<HTMLButtonElement>('.media-bin-solid-creator button')].find((button) => button.textContent === '建立並套用')!;
    await act(async () => create.click());
    // The creator starts at the project's current solid colour.
    expect(created).toEqual([{ name: '深藍背景', color: '#000000' }]);
    await view.unmount();
  });

  it('shows a library failure in the background tab and keeps the last good pictures', async () => {
    const aiGen = client({ pickImages: async () => ['/x/cover.png'], importImages: async () => Promise.reject('AI Gen 資料庫索引格式錯誤：bad') });
    const { view } = await mountBin(createNewProject(), aiGen);
    await act(async () => tab(view.container, '背景').click());
    const add = [...view.container.querySelectorAll<HTMLButtonElement>('button.asset-card--action')].find((button) => button.textContent?.startsWith('加入 AI 素材'))!;
    await act(async () => add.click());
    await settle();
    expect(view.container.querySelector('.media-bin-status--error')?.textContent).toBe('AI Gen 資料庫索引格式錯誤：bad');
    expect(view.container.querySelectorAll('.asset-card[data-asset-id]')).toHaveLength(2);
    await view.unmount();
  });
});

describe('MediaBin organising', () => {
  it('files an asset into a new folder from its menu, filters by it, and renaming the folder to nothing unfiles it', async () => {
    const { view, project, redraw } = await mountBin(clipProject());
    const rightClick = (name: string) => card(view.container, name).dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, clientX: 5, clientY: 5 }));
    await act(async () => rightClick('city.mp4'));
    const newFolder = [...view.container.querySelectorAll<HTMLButtonElement>('.media-bin-organise-menu button')].find((button) => button.textContent === '＋ 新資料夾')!;
    await act(async () => newFolder.click());
    const field = view.container.querySelector<HTMLInputElement>('.media-bin-organise-menu input[aria-label="新資料夾名稱"]')!;
    await act(async () => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(field, '  城市   夜景 ');
      field.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await act(async () => field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })));
    expect(project().assets.find((asset) => asset.id === 'asset_2')?.binFolder).toBe('城市 夜景');
    await redraw();

    const chip = () =>
      [...view.container.querySelectorAll<HTMLButtonElement>('.media-bin-organise button')].find((button) => button.textContent?.startsWith('📁 城市 夜景'));
    await act(async () => chip()!.click());
    expect([...view.container.querySelectorAll('.asset-grid .asset-name')].map((each) => each.textContent)).toEqual(['city.mp4']);

    await act(async () => chip()!.dispatchEvent(new MouseEvent('dblclick', { bubbles: true })));
    const rename = view.container.querySelector<HTMLInputElement>('input[aria-label="把「城市 夜景」改名"]')!;
    await act(async () => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(rename, ' ');
      rename.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await act(async () => rename.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })));
    await redraw();
    expect(project().assets.some((asset) => asset.binFolder !== undefined)).toBe(false);
    expect(view.container.querySelectorAll('.asset-grid .asset-card[data-asset-id]')).toHaveLength(2);
    await view.unmount();
  });

  it('saves the tags typed in the menu when a press outside closes it', async () => {
    const { view, project } = await mountBin(clipProject());
    await act(async () => card(view.container, 'city.mp4').dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, clientX: 5, clientY: 5 })));
    const field = view.container.querySelector<HTMLInputElement>('.media-bin-organise-menu input[placeholder^="例如"]')!;
    await act(async () => {
      field.focus();
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(field, '夜景、空拍');
      field.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await act(async () => document.body.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true, button: 0 })));
    expect(view.container.querySelector('.media-bin-source-menu')).toBeNull();
    expect(project().assets.find((asset) => asset.id === 'asset_2')?.tags).toEqual(['夜景', '空拍']);
    await view.unmount();
  });

  it('closes the source menu on a press outside it, a scroll, Escape or the window losing the focus, and keeps it open for a press inside', async () => {
    const { view } = await mountBin(clipProject());
    const menu = () => view.container.querySelector('.media-bin-source-menu');
    const open = () => card(view.container, 'city.mp4').dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, clientX: 5, clientY: 5 }));
    const closers: [string, () => void][] = [
      ['press outside the panel', () => document.body.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true, button: 0 }))],
      ['scroll of a list', () => view.container.querySelector('.asset-grid')!.dispatchEvent(new Event('scroll'))],
      ['Escape', () => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))],
      ['the window losing the focus to its own menu', () => window.dispatchEvent(new FocusEvent('blur'))],
    ];
    for (const [name, close] of closers) {
      await act(async () => open());
      await act(async () =>
        menu()!
          .querySelector('strong')!
          .dispatchEvent(new PointerEvent('pointerdown', { bubbles: true, button: 0 })),
      );
      // A field of the menu losing the focus is no reason to close it.
      await act(async () => menu()!.querySelector('input')!.dispatchEvent(new FocusEvent('blur')));
      expect(menu(), name).not.toBeNull();
      await act(async () => close());
      expect(menu(), name).toBeNull();
    }
    await view.unmount();
  });
});

it('tags the untagged clips with AI and reports the run', async () => {
  const asked: unknown[] = [];
  const { view, project, redraw } = await mountBin(clipProject(), client(), async (request) => {
    asked.push(request);
    return { tags: ['夕陽'], description: '夕陽下的海邊' };
  });
  const chip = () => view.container.querySelector<HTMLButtonElement>('.media-bin-chip--ai');
  expect(chip()?.textContent).toBe('🏷 AI 標籤（2）');
  await act(async () => chip()!.click());
  await settle();
  await redraw();
  expect(asked).toEqual([
    { path: '/m/a.mp4', providerId: 'hermes' },
    { path: '/m/b.mp4', providerId: 'hermes' },
  ]);
  expect(project().assets.map((asset) => [asset.tags, asset.aiDescription])).toEqual([
    [['海邊', '夕陽'], '夕陽下的海邊'],
    [['夕陽'], '夕陽下的海邊'],
  ]);
  expect(view.container.textContent).toContain('已幫 2 個素材加好標籤');
  expect(chip()).toBeNull();
  await view.unmount();
});

it('selects a new empty folder and says how to fill it', async () => {
  const { view } = await mountBin(clipProject());
  const add = [...view.container.querySelectorAll<HTMLButtonElement>('.media-bin-organise button')].find((button) => button.textContent === '＋ 資料夾')!;
  await act(async () => add.click());
  const field = view.container.querySelector<HTMLInputElement>('.media-bin-organise input[aria-label="新資料夾名稱"]')!;
  await act(async () => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(field, '空的');
    field.dispatchEvent(new Event('input', { bubbles: true }));
  });
  await act(async () => field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })));
  expect(view.container.querySelector('.media-bin-organise .is-active')?.textContent).toBe('📁 空的 0');
  expect(view.container.querySelector('.media-bin-empty')?.textContent).toBe('這裡還沒有素材這個資料夾／篩選還沒有素材；素材按右鍵可以移進來');
  await view.unmount();
});

it('shows the transcription while it runs or after it failed, unless an import has something to say', async () => {
  const transcription = createTranscriptionStatusStore();
  const bin = (status: { status: string; message: string }) =>
    withActions(
      <MediaBin
        project={clipProject()}
        selectedAssetId={null}
        status={status}
        onSelectAsset={() => undefined}
        onChangeProject={() => undefined}
        onEnsureAiGenAsset={() => ''}
        aiGen={client()}
        transcription={transcription}
      />,
    );
  const view = await mount(bin({ status: 'idle', message: '' }));
  const line = () => view.container.querySelector('.media-bin-status[role="status"]');
  await act(async () => transcription.set('loading', '正在聽打：海邊.mp4（40%）'));
  expect([line()?.className, line()?.textContent]).toEqual(['media-bin-status media-bin-status--loading', '正在聽打：海邊.mp4（40%）']);
  await view.rerender(bin({ status: 'error', message: 'SRT 導入失敗。' }));
  expect(line()?.textContent).toBe('SRT 導入失敗。');
  await view.rerender(bin({ status: 'success', message: '已導入 2 段字幕到 V1。' }));
  await act(async () => transcription.set('error', '這台電腦沒有安裝語音辨識模型'));
  expect([line()?.className, line()?.textContent]).toEqual(['media-bin-status media-bin-status--error', '這台電腦沒有安裝語音辨識模型']);
  await act(async () => transcription.set('success', '聽打完成，已新增字幕。'));
  expect(line()).toBeNull();
  await view.unmount();
});
