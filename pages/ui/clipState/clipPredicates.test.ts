import { describe, expect, it } from 'vitest';
import type { Asset } from '../../../project/ui/model/assets.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { newTrack, type Track } from '../../../project/ui/model/tracks.ts';
import { isTitleClip, textClipsAtFrame } from './clipPredicates.ts';

const asset = (id: string, type: string, extra: Record<string, unknown> = {}): Asset => ({ id, type, name: id, path: '', fps: 30, durationFrames: 300, ...extra });
const clip = (id: string, trackId: string, start: number, extra: Partial<Clip> = {}): Clip => ({
  id,
  assetId: 'title',
  trackId,
  timelineStartFrame: start,
  sourceInFrame: 0,
  sourceOutFrame: 30,
  label: id,
  source: 'user',
  ...extra,
});

const assets = [asset('title', 'generated', { generatedKind: 'text' }), asset('srt', 'subtitle'), asset('movie', 'video'), asset('song', 'audio')];
const tracks = (changes: Record<string, Partial<Track>> = {}): Track[] => ['v2', 'v1', 'a1'].map((id) => ({ ...newTrack(id), ...changes[id] }));
const ids = (clips: readonly Clip[]) => clips.map((c) => c.id);

describe('isTitleClip', () => {
  it.each([
    ['empty text', { text: '' }, true],
    ['text', { text: '標題' }, true],
    ['label on a text asset', { label: 'T', assetId: 'text_1' }, true],
    ['no label on a text asset', { label: '', assetId: 'text_1' }, false],
    ['a video clip', { label: 'v', assetId: 'movie' }, false],
  ])('%s', (_name, fields, want) => {
    expect(isTitleClip(fields)).toBe(want);
  });
});

describe('textClipsAtFrame', () => {
  it('picks text, subtitle and generated text clips covering the frame on playing picture tracks', () => {
    const clips = [
      clip('typed', 'v2', 0, { assetId: 'movie', text: '字' }),
      clip('generated', 'v1', 10),
      clip('video', 'v1', 0, { assetId: 'movie' }),
      clip('blank', 'v1', 0, { assetId: 'movie', text: '' }),
      clip('on-sound', 'a1', 0, { assetId: 'song', text: '字' }),
      clip('later', 'v2', 31, { text: '字' }),
      clip('disabled', 'v2', 0, { text: '字', disabled: true }),
    ];
    expect(ids(textClipsAtFrame({ tracks: tracks(), clips, assets }, 20))).toEqual(['typed', 'generated']);
    expect(ids(textClipsAtFrame({ tracks: tracks({ v1: { muted: true } }), clips, assets }, 20))).toEqual(['typed']);
    expect(ids(textClipsAtFrame({ tracks: tracks({ v1: { solo: true } }), clips, assets }, 20))).toEqual(['generated']);
    // The end is exclusive.
    expect(ids(textClipsAtFrame({ tracks: tracks(), clips, assets }, 30))).toEqual(['generated']);
  });

  it('draws only the later of two overlapping subtitle cues of a track', () => {
    const clips = [
      clip('cue1', 'v1', 0, { assetId: 'srt' }),
      clip('cue2', 'v1', 10, { assetId: 'srt' }),
      clip('cue3', 'v2', 5, { assetId: 'srt' }),
      clip('title', 'v1', 0, { text: 'T' }),
    ];
    expect(ids(textClipsAtFrame({ tracks: tracks(), clips, assets }, 15))).toEqual(['cue2', 'cue3', 'title']);
    // On equal starts the later one in project order wins.
    const tie = [clip('first', 'v1', 0, { assetId: 'srt' }), clip('second', 'v1', 0, { assetId: 'srt' })];
    expect(ids(textClipsAtFrame({ tracks: tracks(), clips: tie, assets }, 5))).toEqual(['second']);
  });
});
