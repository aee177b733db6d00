import { describe, expect, it } from 'vitest';
import { surfaceTargetChoices } from './surfaces.ts';
import { bevelEngineOf, bevelProfileValues, chooseLightingAnchor, lightingAnchor } from './surfaceControls.tsx';

describe('surface controls', () => {
  it('shows the simple engine without an engine and limits the profile values', () => {
    expect(bevelEngineOf({})).toBe('simple');
    expect(bevelEngineOf({ engine: 'profile' })).toBe('profile');
    expect(bevelProfileValues({ profile: 'zigzag', shininess: 500 })).toEqual({ profile: 'round', shininess: 128, specular: 0.6 });
  });

  it('lists the fill, the strokes by order and the extrusion only when it is on', () => {
    const style = {
      strokes: [
        { id: 'b', order: 5 },
        { id: 'a', order: 1 },
      ],
    } as unknown as Parameters<typeof surfaceTargetChoices>[0];
    expect(surfaceTargetChoices(style, false).map((choice) => choice.label)).toEqual(['本體顏色', '字邊 1', '字邊 2']);
    expect(surfaceTargetChoices(style, false)[1].value).toBe('stroke:a');
    expect(surfaceTargetChoices(style, true).at(-1)).toEqual({ value: 'extrusion', label: '立體邊' });
  });

  it('anchors lighting to a lit layer, else the fill, and turns the chosen layer on', () => {
    const strokes = [{ id: 's', enabled: false }];
    expect(lightingAnchor({ onBorder: true }, strokes, false)).toBe('fill');
    expect(lightingAnchor({ onBorder: true, onSides: true, anchor: 'stroke:s' }, [{ id: 's', enabled: true }], true)).toBe('stroke:s');
    expect(lightingAnchor({ onSides: true }, strokes, true)).toBe('extrusion');
    expect(chooseLightingAnchor('extrusion')).toEqual({ anchor: 'extrusion', onSides: true });
    expect(chooseLightingAnchor('stroke:s')).toEqual({ anchor: 'stroke:s', onBorder: true });
  });
});
