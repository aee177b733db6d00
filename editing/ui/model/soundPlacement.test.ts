import { describe, expect, it } from 'vitest';
import { normalizeProjectDocument, type ProjectDocument } from '../../../project/ui/model/document.ts';
import { audioTargetFor, chooseAudioTrack, detachClipAudio, isThroughEdit, linkedAudioClipIdsInRange } from './soundPlacement.ts';

const NOW = new Date('2026-03-01T00:00:00Z');

const span = (start: number, end: number, extra: Record<string, unknown> = {}) => ({
  id: `c${start}`,
  trackId: 'v1',
  timelineStartFrame: start,
  sourceInFrame: 0,
  sourceOutFrame: end - start,
  ...extra,
});

function project(stored: Record<string, unknown>): ProjectDocument {
  return normalizeProjectDocument(
    {
      assets: [
        { id: 'talk', type: 'video', durationFrames: 1000, audioStreams: [{}] },
        { id: 'mute', type: 'video', durationFrames: 1000 },
      ],
      ...stored,
    },
    NOW,
  );
}

describe('sound tracks', () => {
  it('picks sound tracks: preferred first, unlocked only, free unless inserting', () => {
    const document = project({
      tracks: [
        { id: 'a2', type: 'audio' },
        { id: 'a3', type: 'audio', locked: true },
      ],
      clips: [{ id: 'busy', assetId: 'talk', trackId: 'a1', sourceOutFrame: 100 }],
    });
    expect(chooseAudioTrack(document, 'a1', 0, 50, 'place')).toBe('a2');
    expect(chooseAudioTrack(document, 'a1', 0, 50, 'insert')).toBe('a1');
    expect(chooseAudioTrack(document, 'a1', 0, 50, 'overwrite', ['busy'])).toBe('a1');
    expect(chooseAudioTrack(document, 'a3', 200, 250, 'place')).toBe('a1');
    expect(audioTargetFor('v1', undefined, document.assets[0])).toBe('v1');
    expect(audioTargetFor('v1', undefined, document.assets[1])).toBeUndefined();
    expect(audioTargetFor('v1', undefined, document.assets[0], true)).toBeUndefined();
    expect(audioTargetFor('v1', 'a4', undefined)).toBe('a4');
  });

  it('finds linked sound clips in a range', () => {
    const document = project({
      clips: [
        { id: 'v', assetId: 'talk', trackId: 'v1', sourceOutFrame: 100, linkGroupId: 'g' },
        { id: 's', assetId: 'talk', trackId: 'a1', sourceOutFrame: 100, linkGroupId: 'g' },
        { id: 'late', assetId: 'talk', trackId: 'a1', timelineStartFrame: 300, sourceOutFrame: 100, linkGroupId: 'g' },
      ],
    });
    expect(linkedAudioClipIdsInRange(document, 'v1', 0, 50)).toEqual(['s']);
  });
});

describe('detachClipAudio', () => {
  it('moves the sound of a video clip onto a free sound track, linked and selected', () => {
    const document = project({
      clips: [
        { id: 'v', assetId: 'talk', trackId: 'v1', sourceInFrame: 10, sourceOutFrame: 70, speed: 2, audio: { volume: 0.5 }, disabled: true, label: '訪談' },
        { id: 'busy', assetId: 'mute', trackId: 'a1', sourceOutFrame: 100 },
      ],
    });
    const result = detachClipAudio(document, ['v'], 'n1');
    expect(result.ok).toBe(true);
    if (!result.ok) return;
    expect(result.addedTrackIds).toEqual(['a2']);
    expect(result.selectedClipIds).toEqual(['clip_v_audio_n1_0', 'v']);
    expect(result.detachedCount).toBe(1);
    const [video, , sound] = result.project.clips;
    expect(video).toMatchObject({ id: 'v', linkGroupId: 'link_detach_n1_0', audioDetached: true });
    expect('audio' in video).toBe(false);
    expect(sound).toEqual({
      id: 'clip_v_audio_n1_0',
      assetId: 'talk',
      trackId: 'a2',
      timelineStartFrame: 0,
      sourceInFrame: 10,
      sourceOutFrame: 70,
      speed: 2,
      audio: { volume: 0.5 },
      disabled: true,
      linkGroupId: 'link_detach_n1_0',
      label: '訪談 聲音',
      source: 'user',
    });
    expect(document.clips[0].audio).toEqual({ volume: 0.5 });
    const again = detachClipAudio(result.project, ['v'], 'n2');
    expect(again).toEqual({ ok: false, message: '選取的片段沒有可以拆出來的聲音（可能已經拆過，或素材本身沒有聲音）。' });
  });

  it('skips clips when every sound track is taken and none can be added', () => {
    const sound = ['a1', 'a2', 'a3', 'a4'].map((id) => ({ id: `busy_${id}`, assetId: 'mute', trackId: id, sourceOutFrame: 500 }));
    const document = project({
      tracks: ['a2', 'a3', 'a4'].map((id) => ({ id, type: 'audio' })),
      clips: [{ id: 'v', assetId: 'talk', trackId: 'v1', sourceOutFrame: 100 }, ...sound],
    });
    expect(detachClipAudio(document, ['v'], 1)).toEqual({ ok: false, message: '沒有可以放聲音的聲音軌。' });
  });
});

describe('isThroughEdit', () => {
  it.each([
    ['continuing pieces', { timelineStartFrame: 100, sourceInFrame: 100 }, true],
    ['a shifted source', { timelineStartFrame: 100, sourceInFrame: 101 }, false],
    ['another speed', { timelineStartFrame: 100, sourceInFrame: 100, speed: 2 }, false],
  ])('%s', (_name, second, expected) => {
    const first = { ...span(0, 100), assetId: 'a' } as never;
    const other = { ...span(0, 100), id: 'b', assetId: 'a', ...second } as never;
    expect(isThroughEdit(first, other)).toBe(expected);
  });
});
