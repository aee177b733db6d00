import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { newTrack } from '../../../../project/ui/model/tracks.ts';
import { textTransitionLookAt, textTransitionStyle, textTransitionUnits, unitLook, wipeMask, type TextTransitionUnit } from './textTransitions.ts';

const unit = (type: string, side: 'in' | 'out', params: TextTransitionUnit['params'] = {}) => ({ type, side, params });

describe('text transition looks', () => {
  it.each([
    ['push in from the left at t 0.25', unit('push', 'in'), 0.25, { dx: 0.75, dy: -0 }],
    ['push out to the right at t 0.5', unit('push', 'out', { direction: 'right' }), 0.5, { dx: 0.5, dy: -0 }],
    ['push in, direction up', unit('push', 'in', { direction: 'up' }), 0.5, { dx: 0, dy: 0.5 }],
    ['slide in from below', unit('slide', 'in', { direction: 'down' }), 0.5, { dx: 0, dy: -0.5 }],
    ['slide out does nothing', unit('slide', 'out'), 0.5, { dx: 0, dy: 0, opacity: 1 }],
    ['zoomIn in side at t 0', unit('zoomIn', 'in'), 0, { scale: 1 / 1.6, opacity: 0 }],
    ['zoomIn out side at t 1', unit('zoomIn', 'out'), 1, { scale: 1.6, opacity: 0 }],
    ['zoomOut in side at t 0.5', unit('zoomOut', 'in', { strength: 1 }), 0.5, { scale: 1.5, opacity: 0.5 }],
    ['zoomOut out side at t 1', unit('zoomOut', 'out', { strength: 1 }), 1, { scale: 0.5, opacity: 0 }],
    ['blur peaks midway', unit('blur', 'in'), 0.5, { blur: 0.04, opacity: 0.5 }],
    ['blur opacity below 0.2 is 0', unit('blur', 'in'), 0.1, { opacity: 0 }],
    ['dipToBlack in is dark for the first half', unit('dipToBlack', 'in'), 0.4, { opacity: 0 }],
    ['dipToWhite in at 0.75', unit('dipToWhite', 'in'), 0.75, { opacity: 0.5 }],
    ['dipToColor out at 0.25', unit('dipToColor', 'out'), 0.25, { opacity: 0.5 }],
    ['dissolve out', unit('dissolve', 'out'), 0.3, { opacity: 0.7 }],
  ])('%s', (_name, given, t, want) => {
    const look = unitLook(given, t);
    for (const [key, value] of Object.entries(want)) expect(look[key as keyof typeof look], key).toBeCloseTo(value as number, 6);
  });

  it('wipes with a soft edge that crosses the text, and softness 0 draws a hard edge at 1 − t', () => {
    const soft = wipeMask(0.5, 'in', 0.15, 'left');
    expect(soft.startsWith('linear-gradient(to right, ')).toBe(true);
    expect(soft.match(/rgba/g)).toHaveLength(7);
    // The in side is hidden before the edge and shown after it.
    expect(soft).toContain('rgba(0, 0, 0, 0) 42.5%');
    expect(soft).toContain('rgba(0, 0, 0, 1) 57.5%');

    const hard = wipeMask(0.3, 'in', 0, 'up');
    expect(hard.startsWith('linear-gradient(to bottom, ')).toBe(true);
    const stops = [...hard.matchAll(/rgba\(0, 0, 0, ([\d.]+)\) ([\d.]+)%/g)].map((match) => [Number(match[1]), Number(match[2])]);
    expect(stops.every(([, at]) => at === 70)).toBe(true);
    expect(stops.map(([alpha]) => alpha)).toEqual([0, 0, 0, 0, 1, 1, 1]);
    expect(wipeMask(0.3, 'out', -2, 'right')).toContain('to left');
    expect(
      wipeMask(0.3, 'out', 0, 'down')
        .match(/rgba\(0, 0, 0, (\d)\)/g)
        ?.slice(0, 1),
    ).toEqual(['rgba(0, 0, 0, 1)']);
  });

  it('combines the running units of a clip and eases their progress', () => {
    const units: TextTransitionUnit[] = [
      { clipId: 't', side: 'in', startFrame: 0, frames: 10, easing: 'ease_in', type: 'dissolve', params: {} },
      { clipId: 't', side: 'in', startFrame: 0, frames: 10, easing: 'linear', type: 'push', params: {} },
      { clipId: 'other', side: 'out', startFrame: 0, frames: 10, easing: 'linear', type: 'dissolve', params: {} },
    ];
    const look = textTransitionLookAt(units, 't', 5);
    expect(look.opacity).toBeCloseTo(0.25);
    expect(look.dx).toBeCloseTo(0.5);
    expect(textTransitionLookAt(units, 't', 10)).toEqual({ opacity: 1, dx: 0, dy: 0, scale: 1, blur: 0 });
    expect(textTransitionStyle(look, 1920)).toEqual({ opacity: '0.25', transform: 'translate(50%, 0%) scale(1)' });
    expect(textTransitionStyle({ opacity: 2, dx: 0, dy: 0, scale: 1, blur: 0.01 }, undefined)).toEqual({ opacity: '1', filter: 'blur(6.4px)' });
  });

  it('collects the text side of a title fading in after a video and of a title on its own', () => {
    const clip = (id: string, start: number, extra: Partial<Clip>): Clip => ({
      id,
      assetId: 'asset_v',
      trackId: 'v1',
      timelineStartFrame: start,
      sourceInFrame: 0,
      sourceOutFrame: 60,
      label: id,
      source: 'user',
      ...extra,
    });
    const project = {
      fps: 30,
      tracks: ['v2', 'v1'].map(newTrack),
      assets: [{ id: 'asset_v', type: 'video', name: 'v', path: '/v.mp4', fps: 30, durationFrames: 600 }],
      clips: [
        clip('v', 0, {}),
        clip('t', 60, { text: '標題', transition: { type: 'wipe', durationFrames: 10, params: { softness: 0 } } }),
        clip('u', 200, { trackId: 'v2', text: '字', transitionOut: { type: 'dissolve', durationFrames: 8 } }),
      ],
    };
    const units = textTransitionUnits(project);
    expect(units.map((entry) => [entry.clipId, entry.side, entry.type, entry.frames])).toEqual([
      ['t', 'in', 'wipe', 10],
      ['u', 'out', 'dissolve', 8],
    ]);
    expect(units[0].params).toEqual({ softness: 0 });
  });
});
