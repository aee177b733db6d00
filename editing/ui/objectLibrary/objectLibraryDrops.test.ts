import { describe, expect, it } from 'vitest';
import { createNewProject, type ProjectDocument } from '../../../project/ui/model/document.ts';
import { newTrack } from '../../../project/ui/model/tracks.ts';
import type { TextCardInsert } from '../../../project/ui/objectLibrary/components/ObjectLibraryPanel/ObjectLibraryPanel.tsx';
import { placeTextCard } from './objectLibraryDrops.ts';

const now = new Date('2026-12-19T12:00:00Z');
const card: TextCardInsert = {
  text: '你好',
  label: '標題',
  durationFrames: 60,
  patch: { textStyle: { fontSize: 80, xPercent: 20 }, text: 'not this', label: 'nor this' },
};
const chime = { id: 'objlib:basic/title@v1#sound', type: 'audio', name: '標題（音效）', path: '/lib/chime.wav', fps: 30, durationFrames: 30 };
const project = (): ProjectDocument => ({
  ...createNewProject(now),
  tracks: [newTrack('v2'), newTrack('v1'), newTrack('a1')],
  clips: [{ id: 'busy', assetId: 'x', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 100, label: 'busy', source: 'user' }],
});

describe('placing a library text card', () => {
  it('goes on the first free track from the target upward, with its content and its sound asset', () => {
    const made = placeTextCard(project(), { ...card, soundAsset: chime }, { trackId: 'v1', frame: 50.4 }, 0, now);
    if (!made.ok) throw new Error(made.message);
    const clip = made.project.clips.find((entry) => entry.id === made.clipId)!;
    expect(clip).toMatchObject({ trackId: 'v2', timelineStartFrame: 50, text: '你好', label: '標題', textStyle: { fontSize: 80, xPercent: 20 } });
    expect(made.frame).toBe(50);
    expect(made.project.assets.filter((asset) => asset.id === chime.id)).toHaveLength(1);
  });

  it.each([
    ['an audio track', { trackId: 'a1', frame: 0 }, '請放到未鎖定的字幕軌或影片軌。'],
    ['a missing track', { trackId: 'v5', frame: 0 }, '請放到未鎖定的字幕軌或影片軌。'],
  ])('refuses a drop on %s', (_name, target, message) => {
    expect(placeTextCard(project(), card, target, 0, now)).toEqual({ ok: false, message });
  });

  it('without a target starts at the playhead', () => {
    const made = placeTextCard(project(), card, undefined, 120, now);
    expect(made.ok && made.project.clips.find((entry) => entry.id === made.clipId)?.timelineStartFrame).toBe(120);
  });
});
