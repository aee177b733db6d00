import { describe, expect, it } from 'vitest';
import { buildAudioMix, gainExpression, tempoSteps } from './audioMix.ts';

describe('buildAudioMix', () => {
  it.each([
    {
      name: 'no sound gives silence of the exported length',
      entries: [],
      options: { firstInput: 1, loudnorm: false },
      inputs: [],
      filter: 'anullsrc=r=48000:cl=stereo,atrim=duration=2.5[aout]',
    },
    {
      name: 'one entry is read from its source range and placed at its start',
      entries: [{ path: '/m/a.mp4', sourceStart: 1.5, duration: 2, timelineStart: 0.25, speed: 1, gain: 0.5 }],
      options: { firstInput: 1, loudnorm: false },
      inputs: ['-ss', '1.5', '-t', '2', '-i', '/m/a.mp4'],
      filter:
        "[1:a]asetpts=PTS-STARTPTS,aresample=48000,aformat=sample_fmts=fltp:sample_rates=48000:channel_layouts=stereo,adelay=delays=250:all=1,volume=volume='0.5':eval=frame[s0];" +
        '[s0]amix=inputs=1:normalize=0:duration=longest:dropout_transition=0,apad,atrim=duration=2.5[aout]',
    },
    {
      name: 'two entries mix unnormalised; speed, a whole file and loudness normalising',
      entries: [
        { path: '/m/a.wav', sourceStart: 0, duration: 1, timelineStart: 0, speed: 3 },
        { path: '/m/pop.wav', sourceStart: 0, timelineStart: 1, speed: 1, gain: 1 },
      ],
      options: { firstInput: 0, loudnorm: true },
      inputs: ['-ss', '0', '-t', '1', '-i', '/m/a.wav', '-ss', '0', '-i', '/m/pop.wav'],
      filter:
        '[0:a]asetpts=PTS-STARTPTS,atempo=2,atempo=1.5,aresample=48000,aformat=sample_fmts=fltp:sample_rates=48000:channel_layouts=stereo[s0];' +
        '[1:a]asetpts=PTS-STARTPTS,aresample=48000,aformat=sample_fmts=fltp:sample_rates=48000:channel_layouts=stereo,adelay=delays=1000:all=1[s1];' +
        '[s0][s1]amix=inputs=2:normalize=0:duration=longest:dropout_transition=0,loudnorm=I=-14:TP=-1.5:LRA=11,aresample=48000,aformat=sample_fmts=fltp:sample_rates=48000:channel_layouts=stereo,apad,atrim=duration=2.5[aout]',
    },
  ])('$name', ({ entries, options, inputs, filter }) => {
    const mix = buildAudioMix(entries, 2.5, options);
    expect(mix.inputArgs).toEqual(inputs);
    expect(mix.filter).toBe(filter);
  });

  it.each([
    { points: [], want: '1' },
    {
      points: [
        [0, 0.8],
        [2, 0.8],
      ],
      want: '0.8',
    },
    {
      points: [
        [1, 0],
        [3, 1],
      ],
      want: 'lt(t,1)*0+gte(t,1)*lt(t,3)*(0+0.5*(t-1))+gte(t,3)*1',
    },
    {
      points: [
        [0, 1],
        [1, 1],
        [1, 0.2],
        [2, 0.2],
      ],
      want: 'lt(t,0)*1+gte(t,0)*lt(t,1)*1+gte(t,1)*lt(t,2)*0.2+gte(t,2)*0.2',
    },
  ])('gain curve $points reads as $want', ({ points, want }) => {
    expect(gainExpression(points as [number, number][])).toBe(want);
  });

  it.each([
    { speed: 1, want: [] },
    { speed: 0.25, want: [0.5, 0.5] },
    { speed: 0.3, want: [0.5, 0.6] },
    { speed: 4, want: [2, 2] },
    { speed: 1.5, want: [1.5] },
  ])('tempo steps of speed $speed', ({ speed, want }) => {
    const steps = tempoSteps(speed);
    steps.forEach((step, index) => expect(step).toBeCloseTo(want[index], 9));
    expect(steps).toHaveLength(want.length);
  });
});
