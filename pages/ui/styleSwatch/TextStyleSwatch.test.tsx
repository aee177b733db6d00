// @vitest-environment happy-dom
import { afterEach, expect, it, vi } from 'vitest';
import { mount, type Mounted } from '../../../app/ui/root/testing/mount';
import { textOverlayElement } from '../textCards/textCardRenderer.ts';
import { TextStyleSwatch } from './TextStyleSwatch.tsx';

vi.mock('../textCards/textCardRenderer.ts', async (original) => {
  const real = await original<typeof import('../textCards/textCardRenderer.ts')>();
  return { ...real, textOverlayElement: vi.fn(real.textOverlayElement) };
});

let mounted: Mounted | undefined;
afterEach(async () => {
  await mounted?.unmount();
  mounted = undefined;
  vi.mocked(textOverlayElement).mockClear();
});

it('draws the stand-in words on a 112 × 62 card when no sample and size are given', async () => {
  mounted = await mount(<TextStyleSwatch style={{ color: '#ffcc00', fontSize: 90 }} />);
  const card = mounted.container.querySelector<HTMLElement>('.text-style-swatch')!;
  expect(card.getAttribute('aria-label')).toBe('今天出發');
  expect([card.style.width, card.style.height]).toEqual(['112px', '62px']);
  expect(card.querySelector('.text-overlay')?.textContent).toContain('今天出發');
  expect(card.querySelector<HTMLElement>('.preset-artwork-canvas')!.style.width).toBe('112px');
});

it('draws again only when the sample, the size, the style or the advanced text changes', async () => {
  const style = { color: '#ffffff', fontSize: 80 };
  const advanced = { curve: 10 };
  const swatch = (props: Partial<Parameters<typeof TextStyleSwatch>[0]> = {}) => (
    <TextStyleSwatch style={style} advancedText={advanced} sampleText="好" width={110} height={50} {...props} />
  );
  const drawings = () => vi.mocked(textOverlayElement).mock.calls.length;
  mounted = await mount(swatch());
  expect(drawings()).toBe(1);
  await mounted.rerender(swatch());
  expect(drawings()).toBe(1);
  await mounted.rerender(swatch({ sampleText: '好的' }));
  await mounted.rerender(swatch({ sampleText: '好的', width: 120 }));
  const sameLook = { ...style };
  await mounted.rerender(swatch({ sampleText: '好的', width: 120, style: sameLook }));
  await mounted.rerender(swatch({ sampleText: '好的', width: 120, style: sameLook, advancedText: { curve: 10 } }));
  expect(drawings()).toBe(5);
  await mounted.rerender(swatch({ sampleText: '好的', width: 120, style: sameLook, advancedText: { curve: 10 } }));
  expect(drawings()).toBe(6);
});
