import { describe, expect, it } from 'vitest';
import { normalizePanelVisibility, visibilityEventPayloads } from '../workspace/visibility';
import { DEFAULT_PANEL_VISIBILITY } from '../workspace/panels';
import { repairSelection } from './selection';
import { decimalsOf, stepSizeOf, steppedValue, wheelDeltaPixels, wheelSteps } from './wheelStepping';
import { editorWindowTitle } from './windowTitle';
import { readFileSync } from 'node:fs';

describe('window title', () => {
  it.each([
    ['短片', '柯維迅裁  v0.3.630  短片'],
    ['  兩邊空白  ', '柯維迅裁  v0.3.630  兩邊空白'],
    ['  ', '柯維迅裁  v0.3.630  未命名專案'],
    ['', '柯維迅裁  v0.3.630  未命名專案'],
  ])('%j gives %j', (name, title) => {
    expect(editorWindowTitle(name)).toBe(title);
  });

  it('carries the same version as the native build', () => {
    const cmake = readFileSync(new URL('../../../CMakeLists.txt', import.meta.url), 'utf8');
    const version = /project\([^)]*VERSION\s+([0-9.]+)/.exec(cmake)?.[1];
    expect(editorWindowTitle('x')).toBe(`柯維迅裁  v${version}  x`);
  });
});

describe('wheel stepping', () => {
  it.each([
    // step, min, max, expected step size
    ['0.5', null, null, 0.5],
    ['any', '0', '1', 0.01],
    ['any', '0', '3', 0.03],
    ['any', '0', '7', 0.07],
    ['any', '0', '123', 1.2],
    ['any', null, '1', 1],
    ['any', '2', '1', 1],
    ['-1', null, null, 1],
    ['', null, null, 1],
    ['abc', '0', '10', 1],
  ])('step %j in [%j, %j] is %d', (step, min, max, size) => {
    expect(stepSizeOf(step, min, max)).toBe(size);
  });

  it.each([
    [1, 0],
    [0.5, 1],
    [0.01, 2],
    [1e-7, 6],
    [0.000123456789, 6],
    [2e-5, 5],
  ])('a step of %d rounds to %d decimals', (step, decimals) => {
    expect(decimalsOf(step)).toBe(decimals);
  });

  it('adds trackpad pixels up to whole steps of 24 and keeps the rest per field', () => {
    let remainder = 0;
    const steps: number[] = [];
    for (let i = 0; i < 6; i += 1) {
      const delta = wheelDeltaPixels(0, -10, 0);
      const result = wheelSteps(delta, 0, -10, remainder);
      remainder = result.remainder;
      steps.push(result.steps);
    }
    expect(steps).toEqual([0, 0, 1, 0, 1, 0]);
    expect(remainder).toBe(12);
  });

  it('moves one step for a line, a page or a large pixel delta, keeping no remainder', () => {
    expect(wheelSteps(wheelDeltaPixels(0, 3, 1), 1, 3, 20)).toEqual({ steps: -1, remainder: 0 });
    expect(wheelSteps(wheelDeltaPixels(0, -1, 2), 2, -1, 5)).toEqual({ steps: 1, remainder: 0 });
    expect(wheelSteps(wheelDeltaPixels(0, -100, 0), 0, -100, 7)).toEqual({ steps: 1, remainder: 0 });
    // The horizontal delta counts when there is no vertical one.
    expect(wheelDeltaPixels(-30, 0, 0)).toBe(30);
  });

  it.each([
    ['1.5', { step: '0.5', min: null, max: null }, 4, false, 3.5],
    ['1.5', { step: '0.5', min: null, max: '2' }, 4, false, 2],
    ['', { step: '1', min: '3', max: null }, 1, false, 4],
    ['abc', { step: '1', min: null, max: null }, -1, false, -1],
    ['0.2', { step: 'any', min: '0', max: '1' }, 1, true, 0.3],
    ['0.1', { step: '0.1', min: null, max: null }, 2, false, 0.3],
  ])('%j with %j and %d steps (shift %s) becomes %d', (current, attributes, steps, shift, value) => {
    expect(steppedValue(current, attributes, steps, shift)).toBe(value);
  });
});

describe('selection repair', () => {
  const clip = (id: string, trackId: string, linkGroupId?: string) =>
    ({ id, trackId, assetId: 'a', timelineStartFrame: 0, ...(linkGroupId ? { linkGroupId } : {}) }) as never;

  it('promotes the next remaining selected clip when the primary is gone', () => {
    const clips = [clip('c2', 'v1'), clip('c3', 'v1')];
    expect(repairSelection(clips, { primaryId: 'c1', ids: ['c1', 'c2', 'c3'] })).toEqual({ primaryId: 'c2', ids: ['c2', 'c3'] });
    expect(repairSelection([], { primaryId: 'c1', ids: ['c1'] })).toEqual({ primaryId: null, ids: [] });
  });

  it('orders the primary, then its linked clips, then the other kept ids', () => {
    const clips = [clip('v', 'v1', 'g1'), clip('x', 'v1'), clip('a', 'a1', 'g1')];
    expect(repairSelection(clips, { primaryId: 'v', ids: ['x', 'v'] })).toEqual({ primaryId: 'v', ids: ['v', 'a', 'x'] });
  });

  it('hands back the same selection when nothing changed', () => {
    const clips = [clip('c1', 'v1', 'g1'), clip('c2', 'v1', 'g2')];
    const selection = { primaryId: 'c2', ids: ['c2', 'c1'] };
    expect(repairSelection(clips, selection)).toBe(selection);
  });
});

describe('panel visibility', () => {
  it('takes stored booleans over the defaults and ignores an object without any', () => {
    expect(normalizePanelVisibility({ 'media-bin': false, 'plugin-panel': true, 'timeline-panel': 'no' })).toEqual({
      ...DEFAULT_PANEL_VISIBILITY,
      'media-bin': false,
      'plugin-panel': true,
    });
    expect(normalizePanelVisibility({ 'media-bin': 0 })).toBe(DEFAULT_PANEL_VISIBILITY);
    expect(normalizePanelVisibility('garbage')).toBe(DEFAULT_PANEL_VISIBILITY);
    expect(DEFAULT_PANEL_VISIBILITY['marker-index-panel']).toBe(false);
    expect(DEFAULT_PANEL_VISIBILITY['plugin-panel']).toBe(false);
  });

  it('sends one [id, visible] pair per panel in panel order', () => {
    expect(visibilityEventPayloads(DEFAULT_PANEL_VISIBILITY).map(([id]) => id)).toEqual([
      'media-bin',
      'program-monitor',
      'inspector-panel',
      'plugin-panel',
      'text-style-panel',
      'text-motion-panel',
      'timeline-panel',
      'marker-index-panel',
      'side-workspace',
      'export-panel',
    ]);
  });
});
