import { describe, expect, it } from 'vitest';
import {
  audioProcessingRequest,
  audioSettingsAt,
  channelRouting,
  directElementLevel,
  fadeFactor,
  formatTimeText,
  gainLabel,
  groupAudioRequests,
  meterPosition,
  needsAudioGraph,
  noiseReductionFilter,
  panGains,
  previewElementGain,
  setClipFade,
  setClipVolume,
} from './audioLevels.ts';
import { normalizeProjectDocument } from './document.ts';
import {
  assetFilePath,
  clipsSoundingAt,
  documentUnderNativePreview,
  isVirtualMediaReference,
  nextAudibleClip,
  playableUrl,
  resolveProjectPath,
  stickerOverlaysAt,
  visualClipsAt,
} from './mediaPaths.ts';
import { isValidParamValue } from './pluginParams.ts';
import { createTimeDisplayPreference } from './timeDisplay.ts';
import { derivePlaybackState } from './monitorState.ts';

const NOW = new Date('2026-03-01T00:00:00Z');
const clip40 = normalizeProjectDocument({ assets: [{ id: 'a', type: 'audio', durationFrames: 40 }], clips: [{ id: 'c', assetId: 'a' }] }, NOW).clips[0];

describe('media paths', () => {
  it.each([
    ['generated://solid/ffffff', true],
    ['HTTPS://x', true],
    ['korvel://localhost/a', true],
    ['Blob:abc', true],
    ['/media/a.mp4', false],
    ['media/a.mp4', false],
  ])('%s is virtual: %s', (path, expected) => {
    expect(isVirtualMediaReference(path)).toBe(expected);
  });

  it.each([
    ['/abs/a.mp4', '/p', '/abs/a.mp4'],
    ['https://x/y.mp4', undefined, 'https://x/y.mp4'],
    ['media/a.mp4', '/p/', '/p/media/a.mp4'],
    ['media/a.mp4', undefined, undefined],
  ])('resolves %s against %s', (path, root, expected) => {
    expect(resolveProjectPath(path, root)).toBe(expected);
  });

  it.each([
    ['a solid source and a relative path without root', { sourcePath: 'generated://solid/000000', path: 'media/a.mp4' }, undefined, undefined],
    ['a relative path under an absolute root', { sourcePath: ' ', path: './media/a.mp4' }, '/p', '/p/media/a.mp4'],
    ['an absolute source first', { sourcePath: '/src/a.mov', path: '/p/media/a.mov' }, '/p', '/src/a.mov'],
    ['a relative root is not used', { path: 'media/a.mp4' }, 'rel', undefined],
  ])('asset file with %s', (_name, asset, root, expected) => {
    expect(assetFilePath(asset, root)).toBe(expected);
  });

  it('makes playable addresses for the shell, the browser and the web', () => {
    expect(playableUrl('/m/a b.mp4', {})).toBe('http://127.0.0.1:5174/media?path=%2Fm%2Fa%20b.mp4');
    expect(playableUrl('/m/a&b#1.mp4', { serviceOrigin: 'http://127.0.0.1:9000' })).toBe('http://127.0.0.1:9000/media?path=%2Fm%2Fa%26b%231.mp4');
    expect(playableUrl('/m/a.mp4', { localFileUrl: (path) => `file://${path}` })).toBe('file:///m/a.mp4');
    expect(playableUrl('https://x/y', { localFileUrl: () => 'no' })).toBe('https://x/y');
    // The service's media address carries its secret when one is given (media elements send no headers).
    expect(playableUrl('/m/a.mp4', { serviceToken: 's+1' })).toBe('http://127.0.0.1:5174/media?path=%2Fm%2Fa.mp4&token=s%2B1');
  });

  const document = normalizeProjectDocument(
    {
      tracks: [
        { id: 'v2', type: 'video' },
        { id: 'a2', type: 'audio', muted: true },
        { id: 'a3', type: 'audio' },
      ],
      assets: [
        { id: 'talk', type: 'video', durationFrames: 100, audioStreams: [{}] },
        { id: 'song', type: 'audio', durationFrames: 100 },
        { id: 'still', type: 'image' },
        { id: 'star', type: 'image', objectLibrary: { type: 'sticker' } },
        { id: 'music', type: 'generated', generatedKind: 'music', durationFrames: 100 },
      ],
      clips: [
        { id: 'v1clip', assetId: 'talk', trackId: 'v1' },
        { id: 'v2clip', assetId: 'still', trackId: 'v2', timelineStartFrame: 10, sourceOutFrame: 20 },
        { id: 'muted', assetId: 'song', trackId: 'a2' },
        { id: 'song', assetId: 'song', trackId: 'a1', timelineStartFrame: 5 },
        { id: 'bgm', assetId: 'music', trackId: 'a3', timelineStartFrame: 60 },
        { id: 'sticker', assetId: 'star', trackId: 'v2', timelineStartFrame: 0, sourceOutFrame: 10 },
        { id: 'sticker2', assetId: 'star', trackId: 'v2', timelineStartFrame: 40, sourceOutFrame: 10 },
      ],
    },
    NOW,
  );

  it('lists what is heard and seen at a frame, top track first', () => {
    expect(clipsSoundingAt(document, 12).map((clip) => clip.id)).toEqual(['v1clip', 'song']);
    expect(nextAudibleClip(document, 6)?.id).toBe('bgm');
    expect(nextAudibleClip(document, 5, 'song')?.id).toBe('bgm');
    expect(visualClipsAt(document, 12).map((clip) => clip.id)).toEqual(['v2clip', 'v1clip']);
    const soloed = { ...document, tracks: document.tracks.map((track) => (track.id === 'a3' ? { ...track, solo: true } : track)) };
    expect(clipsSoundingAt(soloed, 70).map((clip) => clip.id)).toEqual(['v1clip', 'bgm']);
    expect(stickerOverlaysAt(document, 5, 40).map(({ clip, active }) => [clip.id, active])).toEqual([
      ['sticker', true],
      ['sticker2', false],
    ]);
    expect(stickerOverlaysAt(document, 5, 20)).toHaveLength(1);
  });

  it('leaves out disabled clips and the sound of a video clip that a linked sound clip carries', () => {
    const linked = normalizeProjectDocument(
      {
        ...document,
        clips: [
          { id: 'picture', assetId: 'talk', trackId: 'v1', linkGroupId: 'g' },
          { id: 'its-sound', assetId: 'talk', trackId: 'a1', linkGroupId: 'g' },
          { id: 'off', assetId: 'song', trackId: 'a3', disabled: true },
          { id: 'hidden', assetId: 'still', trackId: 'v2', disabled: true },
          { id: 'later-off', assetId: 'music', trackId: 'a3', timelineStartFrame: 200, disabled: true },
          { id: 'sticker-off', assetId: 'star', trackId: 'v2', timelineStartFrame: 0, sourceOutFrame: 10, disabled: true },
        ],
      },
      NOW,
    );
    expect(clipsSoundingAt(linked, 3).map((clip) => clip.id)).toEqual(['its-sound']);
    expect(visualClipsAt(linked, 3).map((clip) => clip.id)).toEqual(['picture']);
    expect(nextAudibleClip(linked, 1)).toBeUndefined();
    expect(stickerOverlaysAt(linked, 3, 10)).toEqual([]);
  });

  it('draws placeholders for video under the native preview', () => {
    const withEffects = normalizeProjectDocument(
      { ...document, clips: [{ ...document.clips[0], video: { effects: [{ type: 'plugin', pluginId: 'p' }, { type: 'curves' }] } }] },
      NOW,
    );
    const layer = documentUnderNativePreview(withEffects);
    expect(layer.assets[0]).toMatchObject({ id: 'talk', type: 'generated', generatedKind: 'image', solidColor: 'transparent', path: 'generated://native-preview/talk' });
    expect('audioStreams' in layer.assets[0]).toBe(false);
    expect(layer.assets[1].path).toBe('');
    expect(layer.clips[0].video?.effects.map((effect) => effect.type)).toEqual(['curves']);
    const stillsOnly = normalizeProjectDocument({ assets: [{ id: 's', type: 'image' }] }, NOW);
    expect(documentUnderNativePreview(stillsOnly)).toBe(stillsOnly);
  });
});

describe('sound arithmetic', () => {
  it('sets volume and fades within the clip length', () => {
    expect(setClipVolume(clip40, 2.345).audio).toEqual({ volume: 2, pan: 0 });
    const fadedIn = setClipFade(clip40, 'in', 30);
    expect(fadedIn.audio).toEqual({ volume: 1, pan: 0, fadeInFrames: 30 });
    expect(setClipFade(fadedIn, 'out', 30).audio).toMatchObject({ fadeOutFrames: 10 });
    expect(setClipFade(fadedIn, 'in', 0).audio).toEqual({ volume: 1, pan: 0 });
  });

  it('limits the fade-out to what remains after the fade-in', () => {
    const faded = { ...clip40, audio: { fadeInFrames: 30, fadeOutFrames: 30 } };
    expect([0, 15, 30, 35, 40].map((frame) => fadeFactor(faded, frame))).toEqual([0, 0.5, 1, 0.5, 0]);
  });

  it('interpolates keyed audio and multiplies fades and plug-in gain into the volume', () => {
    const clip = {
      ...clip40,
      timelineStartFrame: 100,
      audio: { volume: 0.5, fadeInFrames: 10, pan: 0.2 },
      motion: [
        { id: 'a', frameOffset: 10, easing: 'linear' as const, audio: { volume: 1 } },
        { id: 'b', frameOffset: 30, easing: 'linear' as const, audio: { volume: 0.5 } },
      ],
    };
    expect(audioSettingsAt(clip, 120).volume).toBeCloseTo(0.75);
    expect(audioSettingsAt(clip, 105).volume).toBeCloseTo(0.5);
    expect(audioSettingsAt(clip, 120, () => -6.0206).volume).toBeCloseTo(0.375, 4);
    expect(audioSettingsAt(clip, 120)).toMatchObject({ pan: 0.2, channelMode: 'stereo' });
  });

  it.each([
    [-0.5, { left: 1, right: 0.5 }],
    [0.25, { left: 0.75, right: 1 }],
    [0, { left: 1, right: 1 }],
  ])('pan %d', (pan, gains) => {
    expect(panGains(pan)).toEqual(gains);
  });

  it.each([
    ['stereo', { left: 0, right: 1 }],
    ['left_to_stereo', { left: 0, right: 0 }],
    ['right_to_stereo', { left: 1, right: 1 }],
  ])('routes %s', (mode, routing) => {
    expect(channelRouting(mode)).toEqual(routing);
  });

  it.each([
    [{ gain: 0.5, pan: 0, channelMode: 'stereo', muted: false }, false, { volume: 0.5, muted: false }],
    [{ gain: 0, pan: 0, channelMode: 'stereo', muted: false }, false, { volume: 0, muted: true }],
    [{ gain: 1.5, pan: 0, channelMode: 'stereo', muted: false }, true, { volume: 1, muted: false }],
    [{ gain: 1, pan: -0.2, channelMode: 'stereo', muted: true }, true, { volume: 1, muted: true }],
    [{ gain: 1, pan: 0, channelMode: 'left_to_stereo', muted: false }, true, { volume: 1, muted: false }],
    [{ gain: 1, pan: 0, channelMode: 'stereo', muted: false, noiseReduction: { highPassHz: 75, lowPassHz: 16975, q: 0.707 } }, true, { volume: 1, muted: false }],
  ])('plays %o through the graph: %s', (settings, graph, direct) => {
    expect(needsAudioGraph(settings)).toBe(graph);
    expect(directElementLevel(settings)).toEqual(direct);
  });

  it.each([
    [0.5, 2, 1],
    [1.5, 100, 64],
    [-1, 2, 0],
    [1, Number.NaN, 0],
  ])('master %d with clip volume %d plays at %d', (master, volume, gain) => {
    expect(previewElementGain(master, volume)).toBe(gain);
  });

  it.each([
    [0.5, '\u22126.0 dB', 34 / 46],
    [2, '+6.0 dB', 1],
    [1, '+0.0 dB', 40 / 46],
    [0, '\u2212∞ dB', 0],
  ])('gain %d reads %s', (gain, label, position) => {
    expect(gainLabel(gain)).toBe(label);
    expect(meterPosition(gain)).toBeCloseTo(position, 2);
  });

  it('builds the preview noise filter', () => {
    expect(noiseReductionFilter({ effects: [{ type: 'noise_reduction', enabled: true }] }, 48000)).toEqual({ highPassHz: 75, lowPassHz: 16975, q: 0.707 });
    expect(noiseReductionFilter({ effects: [{ type: 'noise_reduction', enabled: true, amount: 0 }] }, 22050)?.lowPassHz).toBe(11025);
    expect(noiseReductionFilter({ effects: [{ type: 'noise_reduction', enabled: false }] }, 48000)).toBeUndefined();
  });

  it('sends one audio job for identical requests', () => {
    const audio = { plugins: [{ id: 'korvel.audio.tone', version: 1, enabled: true, tone: { low: 2, mid: 0, high: 0, compress: 0 } }] };
    const first = audioProcessingRequest('/m/a.wav', audio);
    const second = audioProcessingRequest('/m/a.wav', structuredClone(audio));
    expect(first).toEqual({ path: '/m/a.wav', config: { version: 1, tone: { low: 2, mid: 0, high: 0, compress: 0 } } });
    const groups = groupAudioRequests([
      { clipId: 'c1', request: first! },
      { clipId: 'c2', request: second! },
    ]);
    expect([...groups.values()].map((group) => group.clipIds)).toEqual([['c1', 'c2']]);
    expect(audioProcessingRequest('/m/a.wav', { plugins: [{ id: 'korvel.audio.tone', version: 1, enabled: true, tone: { low: 0 } }] })).toBeUndefined();
    expect(audioProcessingRequest('/m/a.wav', { effects: [{ type: 'noise_reduction', enabled: true, amount: 250 }] })?.config).toEqual({ version: 1, legacyAmount: 100 });
  });

  it.each([
    [90, 30, '3秒'],
    [5400, 30, '3分00秒'],
    [45, 30, '1.5秒'],
    [-45, 30, '\u22121.5秒'],
    [30 * 3725 + 9, 30, '1時02分05.3秒'],
    [1897, 30, '1分03.23秒'],
  ])('%d frames at %d fps read %s', (frames, fps, text) => {
    expect(formatTimeText(frames, fps)).toBe(text);
  });
});

describe('time display preference', () => {
  it('reads, toggles, stores and announces the mode, surviving broken storage', () => {
    const stored = new Map<string, string>([['korvel.timeline.timeDisplay', 'timecode']]);
    const storage = { getItem: (key: string) => stored.get(key) ?? null, setItem: (key: string, value: string) => void stored.set(key, value) };
    const preference = createTimeDisplayPreference(storage);
    expect(preference.format(90, 30)).toBe('00:00:03:00');
    const heard: string[] = [];
    const stop = preference.subscribe((mode) => heard.push(mode));
    expect(preference.toggle()).toBe('seconds');
    expect(preference.format(90, 30)).toBe('3秒');
    stop();
    preference.toggle();
    expect(heard).toEqual(['seconds']);
    expect(stored.get('korvel.timeline.timeDisplay')).toBe('timecode');
    const broken = {
      getItem: () => {
        throw new Error('denied');
      },
      setItem: () => {
        throw new Error('denied');
      },
    };
    const fallback = createTimeDisplayPreference(broken);
    expect(fallback.mode()).toBe('seconds');
    expect(fallback.toggle()).toBe('timecode');
  });

  it.each([
    [{ type: 'slider', min: 0, max: 1 } as const, 0.5, true],
    [{ type: 'slider', min: 0, max: 1 } as const, Number.NaN, false],
    [{ type: 'popup', options: ['a', 'b'] } as const, 1, true],
    [{ type: 'popup', options: ['a', 'b'] } as const, 2, false],
    [{ type: 'popup', options: ['a', 'b'] } as const, 0.5, false],
    [{ type: 'checkbox' } as const, 1, false],
    [{ type: 'color' } as const, [0, 128, 255], true],
    [{ type: 'color' } as const, [0, 128, 256], false],
  ])('parameter %j accepts %j: %s', (definition, value, expected) => {
    expect(isValidParamValue(definition, value)).toBe(expected);
  });
});

describe('monitor playback state', () => {
  const document = normalizeProjectDocument(
    {
      assets: [
        { id: 'v', type: 'video', path: '/m/v.mp4', durationFrames: 100, audioStreams: [{}] },
        { id: 'pic', type: 'image', path: '/m/p.png' },
        { id: 'song', type: 'audio', path: '/m/s.wav', durationFrames: 300 },
      ],
      clips: [
        { id: 'a', assetId: 'v', trackId: 'v1', sourceOutFrame: 100 },
        { id: 's', assetId: 'song', trackId: 'a1', timelineStartFrame: 100, sourceOutFrame: 100 },
      ],
    },
    NOW,
  );

  it.each([
    ['inside the video', 50, true, { isPlaying: true, activeFrame: 50, activeDurationFrames: 200, previewClipId: 'a' }],
    ['over the sound only', 150, true, { isPlaying: true, previewClipId: 's' }],
    ['past the end', 500, true, { isPlaying: false, activeFrame: 200, playbackRate: 1 }],
    ['before the start', -4, false, { isPlaying: false, activeFrame: 0 }],
  ])('timeline %s', (_name, playhead, playing, expected) => {
    expect(derivePlaybackState(document, { isPlaying: playing, playbackRate: 2 }, playhead, { mode: 'timeline' })).toMatchObject(expected);
  });

  it('plays only video or audio sources, limited to their length', () => {
    expect(derivePlaybackState(document, { isPlaying: true, playbackRate: 1 }, 0, { mode: 'source', assetId: 'v', frame: 400 })).toMatchObject({
      isPlaying: true,
      canPlayMedia: true,
      activeFrame: 100,
      activeDurationFrames: 100,
      previewAssetId: 'v',
    });
    expect(derivePlaybackState(document, { isPlaying: true, playbackRate: 1 }, 0, { mode: 'source', assetId: 'pic', frame: 400 })).toMatchObject({
      isPlaying: false,
      canPlayMedia: false,
      activeFrame: 150,
    });
  });
});
