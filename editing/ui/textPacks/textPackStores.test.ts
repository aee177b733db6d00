import { beforeEach, describe, expect, it, vi } from 'vitest';

// The desktop shell with a library file that cannot be read, then one that can.
const commands = vi.hoisted(() => ({ load: vi.fn(), save: vi.fn() }));
vi.mock('../../../pages/ground/bridge/desktopRuntime.ts', () => ({ isDesktopRuntime: () => true }));
vi.mock('../../../pages/ground/bridge/commands/titleCommands.ts', () => ({
  loadInstalledTextPacks: commands.load,
  saveInstalledTextPacks: commands.save,
  inspectTextPackPreviewAsset: vi.fn(),
  listSystemFontFamilies: vi.fn(),
}));

const { libraryStore, reloadTextPackLibrary, replaceTextPackLibrary } = await import('./textPackStores.ts');

const pack = { schemaVersion: 1, id: 'user-text-pack-a', name: 'A', payload: { style: {} } };

describe('the My Packs library state', () => {
  beforeEach(() => {
    commands.load.mockReset();
    commands.save.mockReset();
    commands.save.mockImplementation((library: unknown) => Promise.resolve(library));
  });

  it('refuses every save after a failed load, so the unreadable file is never replaced', async () => {
    commands.load.mockRejectedValue(new Error('My Packs 資料庫格式錯誤：syntax error'));
    await reloadTextPackLibrary();
    expect(libraryStore.get()).toMatchObject({ loaded: false, error: 'My Packs 資料庫格式錯誤：syntax error' });
    await expect(replaceTextPackLibrary({ schemaVersion: 1, packs: [] })).rejects.toThrow('為保護原檔暫不儲存');
    expect(commands.save).not.toHaveBeenCalled();

    commands.load.mockResolvedValue({ schemaVersion: 1, packs: [pack, { schemaVersion: 9, id: 'future' }] });
    await reloadTextPackLibrary();
    const saved = await replaceTextPackLibrary(libraryStore.get().library);
    expect(saved.packs.map((entry) => entry.id)).toEqual(['user-text-pack-a']);
    // The entry this version cannot read goes back to the file as it was.
    expect(commands.save.mock.calls[0]?.[0]).toMatchObject({ packs: [{ id: 'user-text-pack-a' }, { schemaVersion: 9, id: 'future' }] });
  });
});
