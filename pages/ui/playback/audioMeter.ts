// The monitor's level meter: sounding clips' level envelopes read at their source time, mixed with
// their gain, pan and channel mode into meter fractions (−54 dB at the bottom).
import type { MeterReading } from './clipAudio.ts';

export interface AudioEnvelope {
  /** Seconds per value. */
  readonly hop: number;
  readonly left: readonly number[];
  readonly right: readonly number[];
  readonly leftPeak: readonly number[];
  readonly rightPeak: readonly number[];
}

export interface AudioMeterSource {
  readonly gain: number;
  readonly envelope: AudioEnvelope;
  readonly sourceSeconds: number;
  readonly channelMode: string;
  readonly pan: number;
}

/** A linear level as a meter fraction 0..1 with a −54 dB floor. */
export function meterFraction(linear: number): number {
  if (!(linear > 0)) return 0;
  return Math.min(1, Math.max(0, (20 * Math.log10(linear) + 54) / 54));
}

function at(list: readonly number[], index: number): number {
  const value = list[index];
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
}

export function mixMeterLevels(sources: readonly AudioMeterSource[]): MeterReading {
  let leftSquares = 0;
  let rightSquares = 0;
  let leftPeaks = 0;
  let rightPeaks = 0;
  for (const source of sources) {
    const gain = Number.isFinite(source.gain) ? source.gain : 0;
    if (gain <= 0) continue;
    const index = Math.floor(Math.max(0, source.sourceSeconds) / Math.max(0.001, source.envelope.hop));
    let left = at(source.envelope.left, index);
    let right = at(source.envelope.right, index);
    let leftPeak = at(source.envelope.leftPeak, index);
    let rightPeak = at(source.envelope.rightPeak, index);
    if (source.channelMode === 'left_to_stereo') {
      right = left;
      rightPeak = leftPeak;
    } else if (source.channelMode === 'right_to_stereo') {
      left = right;
      leftPeak = rightPeak;
    }
    const pan = Number.isFinite(source.pan) ? Math.min(1, Math.max(-1, source.pan)) : 0;
    const leftGain = gain * (pan <= 0 ? 1 : 1 - pan);
    const rightGain = gain * (pan >= 0 ? 1 : 1 + pan);
    leftSquares += (left * leftGain) ** 2;
    rightSquares += (right * rightGain) ** 2;
    leftPeaks += leftPeak * leftGain;
    rightPeaks += rightPeak * rightGain;
  }
  const leftLevel = meterFraction(Math.sqrt(leftSquares));
  const rightLevel = meterFraction(Math.sqrt(rightSquares));
  const leftPeak = Math.max(leftLevel, meterFraction(leftPeaks));
  const rightPeak = Math.max(rightLevel, meterFraction(rightPeaks));
  return {
    level: Math.max(leftLevel, rightLevel),
    peak: Math.max(leftPeak, rightPeak),
    leftLevel,
    rightLevel,
    leftPeak,
    rightPeak,
    clipping: Math.max(leftPeaks, rightPeaks) >= 0.995,
  };
}

/** How far a meter value falls at most per update. */
export const METER_FALL = 0.06;

/**
 * The meter after one update: every value rises at once to a higher new value and otherwise falls by
 * at most `fall`, so a meter drops smoothly when the sound stops; clipping is the new reading's.
 */
export function decayMeterLevels(previous: MeterReading, next: MeterReading, fall = METER_FALL): MeterReading {
  const settle = (from: number, to: number) => (to >= from ? to : Math.max(to, from - fall));
  return {
    level: settle(previous.level, next.level),
    peak: settle(previous.peak, next.peak),
    leftLevel: settle(previous.leftLevel, next.leftLevel),
    rightLevel: settle(previous.rightLevel, next.rightLevel),
    leftPeak: settle(previous.leftPeak, next.leftPeak),
    rightPeak: settle(previous.rightPeak, next.rightPeak),
    clipping: next.clipping,
  };
}
