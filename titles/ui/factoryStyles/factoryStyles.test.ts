// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const commands = vi.hoisted(() => ({
  factoryStylesStatus: vi.fn(),
  factoryStylesLoad: vi.fn(),
  factoryStylesSave: vi.fn(),
  desktop: true,
}));

vi.mock('../../../pages/ground/bridge/commands/titleCommands.ts', () => commands);
vi.mock('../../../pages/ground/bridge/desktopRuntime.ts', () => ({ isDesktopRuntime: () => commands.desktop }));

const { factoryStylesAvailable, forgetFactoryStylesAvailability, loadFactoryStyles, saveFactoryStyles } = await import('./factoryStyles.ts');
const { currentFactoryStylePatch, factoryPatchRevision } = await import('../../../pages/ui/textPresets/factoryPatch.ts');

beforeEach(() => {
  forgetFactoryStylesAvailability();
  commands.desktop = true;
  commands.factoryStylesStatus.mockReset();
  commands.factoryStylesLoad.mockReset();
  commands.factoryStylesSave.mockReset();
});

afterEach(() => localStorage.clear());

describe('factory styles', () => {
  it.each([
    ['the status says so', true, () => Promise.resolve({ available: true }), true],
    ['the status says no', true, () => Promise.resolve({ available: false }), false],
    ['the status call fails', true, () => Promise.reject('boom'), false],
    ['outside the shell', false, () => Promise.resolve({ available: true }), false],
  ])('are available when %s: %s', async (_name, desktop, status, want) => {
    commands.desktop = desktop;
    commands.factoryStylesStatus.mockImplementation(status);
    expect(await factoryStylesAvailable()).toBe(want);
    expect(await factoryStylesAvailable()).toBe(want);
    expect(commands.factoryStylesStatus).toHaveBeenCalledTimes(desktop ? 1 : 0);
  });

  it('load gives null and reads nothing while unavailable; save installs the patch, then refuses', async () => {
    commands.factoryStylesStatus.mockResolvedValue({ available: false });
    expect(await loadFactoryStyles()).toBeNull();
    expect(commands.factoryStylesLoad).not.toHaveBeenCalled();
    const revision = factoryPatchRevision(currentFactoryStylePatch()) + 5;
    await expect(saveFactoryStyles({ presets: { korvel4k_test: { presetName: '測試', factoryRevision: revision } } })).rejects.toBe('這台電腦不能改原廠樣式');
    expect(factoryPatchRevision(currentFactoryStylePatch())).toBe(revision);
    expect(commands.factoryStylesSave).not.toHaveBeenCalled();
  });

  it('when available, saves the patch as indented JSON with a final line feed', async () => {
    commands.factoryStylesStatus.mockResolvedValue({ available: true });
    commands.factoryStylesSave.mockResolvedValue(null);
    await saveFactoryStyles(currentFactoryStylePatch());
    const written = commands.factoryStylesSave.mock.calls[0][0] as string;
    expect(written.endsWith('}\n')).toBe(true);
    expect(JSON.parse(written)).toEqual(currentFactoryStylePatch());
    expect(written).toContain('\n  "');
  });
});
