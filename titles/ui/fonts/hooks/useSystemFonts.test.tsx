// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { mount, settle } from '../../../../app/ui/root/testing/mount.tsx';

const commands = vi.hoisted(() => ({ listSystemFontFamilies: vi.fn(), listSystemFontFaces: vi.fn() }));
vi.mock('../../../../pages/ground/bridge/commands/titleCommands.ts', () => commands);

const { FAVORITE_FONTS_KEY, forgetFavoriteFonts, forgetSystemFontFaces, useSystemFonts } = await import('./useSystemFonts.ts');
type Fonts = ReturnType<typeof useSystemFonts>;

let seen: Fonts | undefined;
function Probe() {
  seen = useSystemFonts();
  return null;
}

beforeEach(() => {
  forgetSystemFontFaces();
  forgetFavoriteFonts();
  commands.listSystemFontFamilies.mockReset();
  commands.listSystemFontFaces.mockReset();
});

afterEach(() => {
  document.body.innerHTML = '';
  localStorage.clear();
});

describe('useSystemFonts', () => {
  it.each([
    ['installed families', () => Promise.resolve([' Zapfino', 'Menlo', '.Hidden']), 'ready', ['Zapfino']],
    ['none but built-in ones', () => Promise.resolve(['Menlo']), 'error', []],
    ['a failed call', () => Promise.reject('system font lookup task failed: x'), 'error', []],
  ])('%s give status %s', async (_name, families, status, want) => {
    commands.listSystemFontFamilies.mockImplementation(families);
    commands.listSystemFontFaces.mockResolvedValue([]);
    await mount(<Probe />);
    await settle();
    expect(seen?.status).toBe(status);
    expect(seen?.families).toEqual(want);
  });

  it('shares one face list per page and asks again after a failure', async () => {
    commands.listSystemFontFamilies.mockResolvedValue([]);
    commands.listSystemFontFaces.mockRejectedValueOnce('no faces').mockResolvedValue([{ family: 'A', postscriptName: 'A-Bold', style: 'Bold' }]);
    await mount(<Probe />);
    await settle();
    expect(seen?.faces).toEqual([]);
    await mount(<Probe />);
    await mount(<Probe />);
    await settle();
    expect(seen?.faces.map((face) => face.postscriptName)).toEqual(['A-Bold']);
    expect(commands.listSystemFontFaces).toHaveBeenCalledTimes(2);
  });

  it('toggles favourites in storage, starting from the built-in list', async () => {
    commands.listSystemFontFamilies.mockResolvedValue([]);
    commands.listSystemFontFaces.mockResolvedValue([]);
    await mount(<Probe />);
    expect(seen?.favorites).toHaveLength(5);
    await settle();
    seen?.toggleFavorite('menlo, MONOSPACE');
    await settle();
    expect(seen?.favorites).toHaveLength(4);
    expect(JSON.parse(localStorage.getItem(FAVORITE_FONTS_KEY) ?? 'null')).toEqual(seen?.favorites);
  });
});
