// @vitest-environment happy-dom
import { afterEach, expect, it } from 'vitest';
import { mount, type Mounted } from '../../../app/ui/root/testing/mount';
import { varietyPackPresets } from '../textCards/varietyPack.ts';
import { PresetArtwork } from './PresetArtwork.tsx';
import type { ArtworkPreset } from './artworkMarkup.ts';

let mounted: Mounted | undefined;
afterEach(async () => {
  await mounted?.unmount();
  mounted = undefined;
});

it.each([
  [
    'a recipe preset by its recipe',
    { ...(varietyPackPresets()[0] as Record<string, unknown>), presetId: 'korvel4k_variety_pack_01', presetName: '綜藝字01' },
    'recipe',
    '有',
  ],
  ['any other by its sample in its style', { presetId: 'mine', presetName: '我的藍字', style: { color: '#2050ff' }, preview: { sampleText: '藍色' } }, 'style', '藍'],
])('draws %s, named for assistive technology', async (_name, preset, kind, letter) => {
  mounted = await mount(<PresetArtwork preset={preset as ArtworkPreset} className="card-art" />);
  const art = mounted.container.querySelector('.preset-artwork.card-art')!;
  expect(art.getAttribute('role')).toBe('img');
  expect(art.getAttribute('aria-label')).toBe(`${(preset as ArtworkPreset).presetName} 預覽`);
  const canvas = art.querySelector<HTMLElement>('.preset-artwork-canvas')!;
  expect(canvas.dataset.artwork).toBe(kind);
  expect(canvas.textContent).toContain(letter);
});
