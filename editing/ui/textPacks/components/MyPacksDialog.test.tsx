// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { mount, settle, type Mounted } from '../../../../app/ui/root/testing/mount';
import { createNewProject } from '../../../../project/ui/model/document.ts';
import { builtInTextPacks } from '../../../../pages/ui/textPacks/builtInTextPacks.ts';
import { normalizeTextPack, type TextPack } from '../../../../pages/ui/textPacks/textPack.ts';
import { createEditorSession } from '../../editor/editorSession.ts';

// The desktop shell with a My Packs library of two packs, one needing a font this computer lacks.
const commands = vi.hoisted(() => ({
  load: vi.fn(),
  save: vi.fn(),
  fonts: vi.fn(),
  inspect: vi.fn(),
  poster: vi.fn(),
}));
vi.mock('../../../../pages/ground/bridge/desktopRuntime.ts', () => ({ isDesktopRuntime: () => true }));
vi.mock('../../../../pages/ground/bridge/fileUrlForPath.ts', () => ({ fileUrlForPath: (path: string) => `http://127.0.0.1:1/media?path=${path}` }));
vi.mock('../../../../pages/ground/bridge/commands/titleCommands.ts', () => ({
  loadInstalledTextPacks: commands.load,
  saveInstalledTextPacks: commands.save,
  listSystemFontFamilies: commands.fonts,
  inspectTextPackPreviewAsset: commands.inspect,
  generateTextPackPosterFromMotion: commands.poster,
  chooseTextPackPreviewAsset: vi.fn(),
  exportTextPackFile: vi.fn(),
  importTextPackFile: vi.fn(),
  installTextPackPortablePreviewAssets: vi.fn(),
  readTextPackPreviewAsset: vi.fn(),
  removeTextPackPreviewAsset: vi.fn(),
}));

const { MyPacksDialog } = await import('./MyPacksDialog.tsx');
const { libraryStore, reloadSystemFonts, reloadTextPackLibrary } = await import('../textPackStores.ts');

const base = builtInTextPacks()[0]!;
const motion = {
  kind: 'motion',
  cacheKey: 'user-text-pack-a/motion.webm',
  mimeType: 'video/webm',
  byteLength: 4000,
  fileName: 'clip.webm',
  updatedAt: '2026-01-01T00:00:00.000Z',
};
function userPack(id: string, name: string, fontFamily: string, extra: Record<string, unknown> = {}): TextPack {
  return normalizeTextPack(
    { ...base, id, name, dependencies: { fonts: [fontFamily] }, payload: { ...base.payload, style: { ...base.payload.style, fontFamily } }, ...extra },
    'user',
  );
}
const packA = userPack('user-text-pack-a', 'A', 'Noto Sans CJK TC', { preview: { ...base.preview, assets: { motion } } });
const packB = userPack('user-text-pack-b', 'B', 'Gone Sans', { tags: ['舊'] });

let mounted: Mounted | undefined;
afterEach(async () => {
  await mounted?.unmount();
  mounted = undefined;
});

async function openDialog() {
  const session = createEditorSession(createNewProject(new Date(0)), { now: () => 0 });
  mounted = await mount(<MyPacksDialog session={session} onClose={() => undefined} />);
  const root = mounted.container.ownerDocument;
  const item = (id: string) => root.querySelector<HTMLElement>(`.text-pack-list-item[data-pack-id="${id}"]`)!;
  const button = (scope: ParentNode, text: string) => [...scope.querySelectorAll<HTMLButtonElement>('button')].find((entry) => entry.textContent === text);
  const type = (input: HTMLInputElement | HTMLSelectElement, value: string) =>
    act(async () => {
      const setter = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(input), 'value')!.set!;
      setter.call(input, value);
      input.dispatchEvent(new Event(input instanceof HTMLSelectElement ? 'change' : 'input', { bubbles: true }));
    });
  const click = async (target: HTMLElement | undefined) => {
    await act(async () => target!.click());
    await settle();
    await settle();
  };
  return { session, root, item, button, type, click, saved: () => commands.save.mock.calls.at(-1)?.[0] as { packs: TextPack[] } };
}

describe('the My Packs dialog', () => {
  beforeEach(async () => {
    for (const command of Object.values(commands)) command.mockReset();
    commands.load.mockResolvedValue({ schemaVersion: 1, packs: [packA, packB] });
    commands.save.mockImplementation((library: unknown) => Promise.resolve(library));
    commands.fonts.mockResolvedValue(['Noto Sans CJK TC', 'DejaVu Sans']);
    commands.inspect.mockResolvedValue({ status: 'available', path: '/cache/user-text-pack-a/motion.webm' });
    await reloadTextPackLibrary();
    await reloadSystemFonts();
  });

  it('edits a pack’s name, collection and tags, made unique among the others', async () => {
    const { session, item, button, type, click, saved } = await openDialog();
    await click(button(item(packB.id), '編輯資訊'));
    const form = item(packB.id).querySelector('.text-pack-info-editor')!;
    const [name, collection, tags] = [...form.querySelectorAll('input')];
    await type(name!, ' A ');
    await type(collection!, '柯維品牌');
    await type(tags!, '片頭，重點, ');
    await type(name!, '');
    expect(button(form, '儲存資訊')?.disabled).toBe(true);
    await type(name!, ' A ');
    await click(button(form, '儲存資訊'));
    expect(session.state.statusMessage).toBe('已更新「A (2)」的資產庫資訊。');
    expect(saved().packs[1]).toMatchObject({ id: packB.id, name: 'A (2)', collection: '柯維品牌', tags: ['片頭', '重點'] });
    expect(item(packB.id).querySelector('.text-pack-info-editor')).toBeNull();
  });

  it('fixes a missing font: the confirm waits for a replacement, then the pack is replaced', async () => {
    const { session, root, item, button, type, click, saved } = await openDialog();
    expect(button(item(packA.id), '修正字型')).toBeUndefined();
    await click(button(item(packB.id), '修正字型'));
    const preview = root.querySelector<HTMLElement>('.text-pack-import-preview')!;
    expect(preview.textContent).toContain('已經安裝');
    const confirm = () => preview.querySelector<HTMLButtonElement>('button.primary')!;
    expect(confirm().disabled).toBe(true);
    await type(preview.querySelector('select')!, 'DejaVu Sans');
    expect(confirm().disabled).toBe(false);
    expect(preview.textContent).toContain('更新既有 Pack');
    await click(confirm());
    expect(session.state.statusMessage).toBe('已更新「B」。');
    expect(saved().packs[1]).toMatchObject({ id: packB.id, dependencies: { fonts: ['DejaVu Sans'] }, payload: { style: { fontFamily: 'DejaVu Sans' } } });
    expect(libraryStore.get().library.packs[1]?.payload.style.fontFamily).toBe('DejaVu Sans');
    expect(button(item(packB.id), '修正字型')).toBeUndefined();
  });

  it('makes a frame of the short clip the poster at the ratio the range shows', async () => {
    commands.poster.mockResolvedValue({
      kind: 'poster',
      cacheKey: 'user-text-pack-a/poster.png',
      mimeType: 'image/png',
      byteLength: 900,
      fileName: '短影片 25% 影格.png',
    });
    const { session, item, button, type, click, saved } = await openDialog();
    await click(button(item(packA.id), '預覽素材'));
    const picker = item(packA.id).querySelector<HTMLElement>('.text-pack-poster-frame-picker')!;
    const video = picker.querySelector('video')!;
    const range = picker.querySelector<HTMLInputElement>('input[type="range"]')!;
    expect(range.id).toBe('text-pack-poster-frame-user-text-pack-a-motion-webm');
    expect(picker.querySelector('output')?.textContent).toBe('讀取短影片時間中…');
    expect(button(picker, '將目前影格設為縮圖')?.disabled).toBe(true);
    Object.defineProperty(video, 'duration', { value: 4, configurable: true });
    await act(async () => video.dispatchEvent(new Event('loadedmetadata')));
    await type(range, '25');
    expect(picker.querySelector('output')?.textContent).toBe('1.00 秒 / 4.00 秒');
    expect(video.currentTime).toBe(1);
    await click(button(picker, '將目前影格設為縮圖'));
    expect(commands.poster).toHaveBeenCalledWith({ cacheKey: motion.cacheKey, positionRatio: 0.25 });
    expect(session.state.statusMessage).toBe('已把「A」短影片 25% 的影格設為縮圖。');
    expect(saved().packs[0]?.preview.assets).toMatchObject({
      motion: { cacheKey: motion.cacheKey },
      poster: { cacheKey: 'user-text-pack-a/poster.png', fileName: '短影片 25% 影格.png' },
    });
    expect(item(packA.id).querySelector('.text-pack-preview-assets')?.textContent).toContain('不會帶出這台電腦的路徑');
  });
});
