import { execFile } from 'node:child_process';
import { describe, expect, it } from 'vitest';
import { audioProcessingRequest, audioSettingsAt } from '../model/audioLevels.ts';
import type { Clip } from '../model/clip.ts';
import {
  AUDIO_FX_CATALOGUE,
  audioPluginGainFactor,
  denoiseSummary,
  fxFilterChain,
  fxSummary,
  makeAudioPlugin,
  normalizeAudioPlugins,
  normalizeFx,
  setClipAudioPlugin,
  stemsSummary,
} from './audioPlugins.ts';

const clip = (over: Partial<Clip> = {}): Clip => ({
  id: 'c1',
  assetId: 'a1',
  trackId: 'a1',
  timelineStartFrame: 0,
  sourceInFrame: 0,
  sourceOutFrame: 300,
  label: 'music',
  source: 'user',
  ...over,
});

describe('normalizeAudioPlugins', () => {
  it('keeps the first entry of each registry id at version 1 and cleans every field', () => {
    const list = normalizeAudioPlugins([
      { id: 'korvel.audio.level', version: 1, enabled: true, gainDb: 40 },
      { id: 'korvel.audio.level', version: 1, enabled: true, gainDb: 3 },
      { id: 'korvel.audio.tone', version: 2, enabled: true },
      { id: 'other.plugin', version: 1, enabled: true },
      {
        id: 'korvel.audio.duck',
        version: 1,
        enabled: 'yes',
        points: [
          [10, -5],
          [10, -8],
          [-1, -3],
          [5, 4],
        ],
        anchorSourceInFrame: 5,
      },
      { id: 'korvel.audio.voice', version: 1, enabled: true },
      { id: 'korvel.audio.denoise', version: 1, enabled: true },
      { id: 'korvel.audio.stems', version: 1, enabled: true },
      { id: 'korvel.audio.fx', version: 1, enabled: true, fx: { kind: 'nope' } },
    ]);
    expect(list.map((plugin) => plugin.id)).toEqual([
      'korvel.audio.level',
      'korvel.audio.duck',
      'korvel.audio.voice',
      'korvel.audio.denoise',
      'korvel.audio.stems',
      'korvel.audio.fx',
    ]);
    expect(list[0]).toMatchObject({ gainDb: 24, enabled: true, analysisKey: '', points: [] });
    expect(list[1]).toMatchObject({
      enabled: false,
      points: [
        [5, 0],
        [10, -8],
      ],
    });
    expect(list[1]).not.toHaveProperty('anchorSourceInFrame');
    expect(list[2]?.voice).toEqual({ profile: 'indoor', amount: 40, mix: 1 });
    expect(list[3]?.denoise).toEqual({ amount: 100 });
    expect(list[4]?.stems).toEqual({ vocalsDb: 0, musicDb: 0 });
    expect(list[5]).not.toHaveProperty('fx');
    expect(normalizeAudioPlugins('not a list')).toEqual([]);
  });

  it.each([
    [
      { kind: 'echo', params: { delay: 0.333 } },
      { kind: 'echo', params: { delay: 0.33, decay: 0.4 } },
    ],
    [
      { kind: 'stadium', params: { size: 20 } },
      { kind: 'stadium', params: { size: 10 } },
    ],
    [
      { kind: 'deep', params: { pitch: 'x', body: 2.3 } },
      { kind: 'deep', params: { pitch: -3, body: 2.5 } },
    ],
  ])('snaps and clamps effect parameters %#', (stored, want) => {
    expect(normalizeFx(stored)).toEqual(want);
  });
});

describe('the gain model', () => {
  const duck = {
    id: 'korvel.audio.duck',
    version: 1,
    enabled: true,
    points: [
      [0, 0],
      [10, -12],
    ],
  };
  const level = { id: 'korvel.audio.level', version: 1, enabled: true, gainDb: 3 };

  it('interpolates the ducking curve and sums the enabled plug-ins', () => {
    expect(20 * Math.log10(audioPluginGainFactor([duck], 5))).toBeCloseTo(-6);
    expect(20 * Math.log10(audioPluginGainFactor([duck], 30))).toBeCloseTo(-12);
    expect(audioPluginGainFactor([level, duck], 5)).toBeCloseTo(10 ** (-3 / 20));
    expect(audioPluginGainFactor([{ ...level, enabled: false }], 5)).toBe(1);
  });

  it('keeps an anchored curve on the source after a trim', () => {
    const anchored = {
      ...duck,
      points: [
        [0, 0],
        [20, -20],
      ],
      anchorSourceInFrame: 100,
      anchorSpeed: 1,
    };
    const trimmed = clip({ sourceInFrame: 110 });
    expect(20 * Math.log10(audioPluginGainFactor([anchored], 0, trimmed))).toBeCloseTo(-10);
  });

  it('reaches the volume the pages and the export read', () => {
    const withPlugins = clip({ audio: { volume: 0.5, plugins: [level, duck] } });
    expect(audioSettingsAt(withPlugins, 5).volume).toBeCloseTo(0.5 * 10 ** (-3 / 20));
  });
});

describe('processing requests', () => {
  it.each([
    ['an effect that changes nothing', { kind: 'pitch', params: { semitones: 0 } }],
    ['a boost of 0 dB', { kind: 'bass', params: { gain: 0 } }],
  ])('asks for nothing for %s', (_name, fx) => {
    expect(fxFilterChain(fx)).toEqual([]);
    expect(audioProcessingRequest('/m/a.wav', { plugins: [{ id: 'korvel.audio.fx', version: 1, enabled: true, fx }] })).toBeUndefined();
  });

  it('asks for nothing for stems at 0 dB and for a level plug-in, and sends normalised settings', () => {
    expect(
      audioProcessingRequest('/m/a.wav', { plugins: [{ id: 'korvel.audio.stems', version: 1, enabled: true, stems: { vocalsDb: 0, musicDb: 0 } }] }),
    ).toBeUndefined();
    expect(audioProcessingRequest('/m/a.wav', { plugins: [{ id: 'korvel.audio.level', version: 1, enabled: true, gainDb: 6 }] })).toBeUndefined();
    const request = audioProcessingRequest('/m/a.wav', {
      plugins: [
        { id: 'korvel.audio.fx', version: 1, enabled: true, fx: { kind: 'echo' } },
        { id: 'korvel.audio.stems', version: 1, enabled: true, stems: { vocalsDb: 3, musicDb: -8 } },
      ],
    });
    expect(request?.config).toEqual({ version: 1, fx: { kind: 'echo', params: { delay: 0.25, decay: 0.4 } }, stems: { vocalsDb: 3, musicDb: -8 } });
  });
});

describe('setClipAudioPlugin', () => {
  it('replaces a plug-in of the same id and switches the older noise reduction off with voice clean-up', () => {
    const start = clip({
      audio: { effects: [{ type: 'noise_reduction', enabled: true, amount: 50 }], plugins: [{ id: 'korvel.audio.voice', version: 1, enabled: true }] },
    });
    const next = setClipAudioPlugin(start, makeAudioPlugin('korvel.audio.voice', { voice: { profile: 'outdoor', amount: 60, mix: 1 } }));
    const audio = next.audio as { effects: { enabled: boolean }[]; plugins: { voice: unknown }[]; volume: number; pan: number };
    expect(audio.effects[0]?.enabled).toBe(false);
    expect(audio.plugins).toHaveLength(1);
    expect(audio.plugins[0]?.voice).toEqual({ profile: 'outdoor', amount: 60, mix: 1 });
    expect([audio.volume, audio.pan]).toEqual([1, 0]);
  });
});

describe('summaries', () => {
  it('words effects, stems and denoise', () => {
    expect(fxSummary({ kind: 'echo' })).toBe('回音 · 間隔 0.25 秒 · 衰減 0.4');
    expect(stemsSummary({ vocalsDb: 3, musicDb: -8 })).toBe('人聲突出 · 人聲 +3 dB · 其他 -8 dB');
    expect(stemsSummary({ vocalsDb: -60, musicDb: 2 })).toBe('人聲 靜音 · 其他 +2 dB');
    expect(denoiseSummary({ amount: 70 })).toBe('說話降噪 一般 · 70%');
  });
});

describe('the effect chains run in FFmpeg', () => {
  it('takes every default chain on a generated second', async () => {
    expect(AUDIO_FX_CATALOGUE).toHaveLength(25);
    const run = (chain: readonly string[]) =>
      new Promise<string>((resolve) => {
        execFile(
          'ffmpeg',
          ['-v', 'error', '-f', 'lavfi', '-i', 'sine=frequency=440:sample_rate=48000:duration=1', '-ac', '2', '-af', chain.join(','), '-ac', '2', '-f', 'null', '-'],
          (error, _stdout, stderr) => resolve(error ? `${chain.join(',')}: ${stderr}` : ''),
        );
      });
    const active = AUDIO_FX_CATALOGUE.map((kind) => fxFilterChain({ kind: kind.kind })).filter((chain) => chain.length > 0);
    const failures = (await Promise.all(active.map(run))).filter((failure) => failure !== '');
    expect(failures).toEqual([]);
    // Only pitch's default (0 semitones) changes nothing.
    expect(AUDIO_FX_CATALOGUE.filter((kind) => fxFilterChain({ kind: kind.kind }).length === 0).map((kind) => kind.kind)).toEqual(['pitch']);
  }, 60_000);
});
