// @vitest-environment happy-dom
import { afterEach, expect, it, vi } from 'vitest';
import { mount, settle, type Mounted } from '../../../../app/ui/root/testing/mount';
import { builtInTextPacks } from '../../../../pages/ui/textPacks/builtInTextPacks.ts';
import { normalizeTextPack } from '../../../../pages/ui/textPacks/textPack.ts';

vi.mock('../../../../pages/ground/bridge/desktopRuntime.ts', () => ({ isDesktopRuntime: () => false }));

const { TextPackArtwork } = await import('./TextPackArtwork.tsx');

let mounted: Mounted | undefined;
afterEach(async () => {
  await mounted?.unmount();
  mounted = undefined;
});

it('draws the live sample inside the enter and loop wrappers, with each enabled extra layer after the box', async () => {
  const base = builtInTextPacks()[0]!;
  const layer = (id: string, enabled: boolean, contentSource: 'clip' | 'custom', text?: string) => ({
    id,
    name: id,
    enabled,
    contentSource,
    ...(text ? { text } : {}),
    style: { ...base.payload.style, fontSize: 40, xPercent: 50, yPercent: 80, widthPercent: 60 },
    editableDomains: [],
  });
  const pack = normalizeTextPack(
    {
      ...base,
      id: 'user-text-pack-layers',
      preview: { ...base.preview, sampleText: '早安' },
      payload: {
        ...base.payload,
        style: { ...base.payload.style, gradient: { enabled: true, colors: ['#ff0000', '#0000ff'], angle: 90 } },
        enterAnimation: { enabled: true, type: 'popIn', duration: 0.5 },
        loopAnimation: { enabled: true, type: 'pulse', duration: 1.2, intensity: 100 },
        graphicLayers: [layer('same', true, 'clip'), layer('own', true, 'custom', '限時'), layer('off', false, 'custom', '不見')],
      },
    },
    'user',
  );
  mounted = await mount(<TextPackArtwork pack={pack} />);
  await settle();
  const host = mounted.container.querySelector<HTMLElement>('.text-pack-artwork')!;
  expect(host.getAttribute('aria-label')).toBe(`${pack.name} 縮圖；滑過可預覽動作`);
  const loop = host.querySelector<HTMLElement>('.motion-preview-enter.motion-preview-pop > .motion-preview-loop.motion-preview-loop-pulse')!;
  expect(loop.style.getPropertyValue('--text-loop-scale')).toBe('1.055');
  const characters = [...loop.querySelectorAll<HTMLElement>('.text-pack-artwork-text > span')];
  expect(characters.map((character) => [character.textContent, character.style.color])).toEqual([
    ['早', '#ff0000'],
    ['安', '#0000ff'],
  ]);
  const layers = [...loop.querySelectorAll<HTMLElement>('.text-pack-artwork-layout > .text-pack-artwork-extra-layer')];
  expect(layers.map((element) => element.textContent)).toEqual(['早安', '限時']);
  expect(layers[0]!.style.top).toBe('80%');
  expect(host.querySelector('.text-pack-artwork-origin')?.textContent).toBe('My Pack');
});
