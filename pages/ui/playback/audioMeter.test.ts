import { describe, expect, it } from 'vitest';
import { decayMeterLevels, meterFraction, mixMeterLevels, type AudioEnvelope } from './audioMeter.ts';
import { silentMeterReading } from './clipAudio.ts';

const full = { level: 1, peak: 1, leftLevel: 1, rightLevel: 1, leftPeak: 1, rightPeak: 1, clipping: true };
const envelope: AudioEnvelope = { hop: 0.5, left: [0.1, 1], right: [0.2, 0.5], leftPeak: [0.2, 1], rightPeak: [0.4, 0.5] };

describe('meter arithmetic', () => {
  it.each([
    [1, 1],
    [0.001, 0],
    [0, 0],
    [Number.NaN, 0],
    [10 ** (-27 / 20), 0.5],
  ])('reads a linear level of %s as %s', (linear, fraction) => expect(meterFraction(linear)).toBeCloseTo(fraction, 6));

  it('falls from full to silence in 17 updates, and rises at once', () => {
    let shown = full;
    let updates = 0;
    while (shown.level > 0) {
      shown = decayMeterLevels(shown, silentMeterReading());
      updates += 1;
    }
    expect(updates).toBe(17);
    expect(shown).toEqual(silentMeterReading());
    const half = { ...silentMeterReading(), leftLevel: 0.5 };
    expect(decayMeterLevels(silentMeterReading(), half).leftLevel).toBe(0.5);
  });

  it('mixes sources with their gain, pan and channel mode at their source time', () => {
    const left = mixMeterLevels([{ gain: 1, envelope, sourceSeconds: 0.6, channelMode: 'left_to_stereo', pan: 0 }]);
    expect(left.leftLevel).toBe(1);
    expect(left.rightLevel).toBe(1);
    expect(left.clipping).toBe(true);
    const pannedRight = mixMeterLevels([{ gain: 1, envelope, sourceSeconds: 0, channelMode: 'stereo', pan: 1 }]);
    expect(pannedRight.leftLevel).toBe(0);
    expect(pannedRight.rightLevel).toBeCloseTo(meterFraction(0.2), 6);
    expect(mixMeterLevels([{ gain: 0, envelope, sourceSeconds: 0.6, channelMode: 'stereo', pan: 0 }])).toEqual(silentMeterReading());
  });
});
