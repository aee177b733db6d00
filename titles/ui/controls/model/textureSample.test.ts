import { describe, expect, it } from 'vitest';
import { normalizeTextTexture } from '../../../../project/ui/model/text/paintLayers.ts';
import { textureSampleMarkup } from './textureSample.ts';

describe('texture sample', () => {
  it('draws stripes over the fill colour as a plain 96 × 22 rectangle', () => {
    const markup = textureSampleMarkup({ color: '#112233' }, normalizeTextTexture({ enabled: false, flow: 'perChar' }));
    expect(markup).toContain('width: 96px; height: 22px; background-image: linear-gradient(#112233, #112233)');
    expect(markup).toContain('repeating-linear-gradient(135deg');
    expect(markup).not.toContain('transparent');
    expect(markup).not.toContain('background-clip');
  });

  it('draws over the fill gradient only while it is enabled', () => {
    const gradient = { enabled: true, colors: ['#ff0000', '#0000ff'], angle: 30 };
    const texture = normalizeTextTexture({});
    expect(textureSampleMarkup({ color: '#112233', gradient }, texture)).toContain('linear-gradient(30deg, #ff0000, #0000ff)');
    expect(textureSampleMarkup({ color: '#112233', gradient: { ...gradient, enabled: false } }, texture)).toContain('linear-gradient(#112233, #112233)');
  });
});
