import { describe, expect, it } from 'vitest';
import { normalizeProjectDocument } from '../../../project/ui/model/document.ts';
import { clipMediaSeconds, programMediaAt, timelineFrameOfMedia } from './programMedia.ts';

const project = {
  ...normalizeProjectDocument({
    fps: 30,
    projectRootPath: '/proj',
    tracks: [{ id: 'v1' }, { id: 'a1', type: 'audio' }, { id: 'a2', type: 'audio' }],
    assets: [
      {
        id: 'cam',
        type: 'video',
        path: 'media/cam.mp4',
        videoProxyPath: 'cache/cam.proxy.mp4',
        audioProxyPath: '/proj/cache/cam.m4a',
        durationFrames: 600,
        audioStreams: [{}],
      },
      { id: 'walk', type: 'video', path: '/m/walk.mp4', durationFrames: 600, audioStreams: [{}] },
      { id: 'music', type: 'audio', path: '/m/music.wav', durationFrames: 900 },
    ],
    clips: [
      { id: 'cam_v', assetId: 'cam', trackId: 'v1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 60, linkGroupId: 'g' },
      { id: 'cam_a', assetId: 'cam', trackId: 'a2', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 60, linkGroupId: 'g' },
      { id: 'music', assetId: 'music', trackId: 'a1', timelineStartFrame: 0, sourceInFrame: 0, sourceOutFrame: 90 },
      { id: 'walk_v', assetId: 'walk', trackId: 'v1', timelineStartFrame: 60, sourceInFrame: 30, sourceOutFrame: 90, speed: 2 },
    ],
  }),
};

describe('program media at a frame', () => {
  it.each([
    ['very_high', '/proj/media/cam.mp4', false],
    ['high', '/proj/media/cam.mp4', false],
    ['good', '/proj/cache/cam.proxy.mp4', true],
    ['low', '/proj/cache/cam.proxy.mp4', true],
  ])('plays the picture at %s from %s', (quality, path, isProxy) => {
    expect(programMediaAt(project, 10, { quality, failedProxies: new Set() }).video).toMatchObject({ path, isProxy });
  });

  it('uses the full file once the proxy failed', () => {
    const media = programMediaAt(project, 10, { quality: 'good', failedProxies: new Set(['/proj/cache/cam.proxy.mp4']) });
    expect(media.video).toMatchObject({ path: '/proj/media/cam.mp4', isProxy: false });
  });

  it('hears the linked sound clip (its audio proxy) with the picture, the music as secondary, and parks the next sound', () => {
    const media = programMediaAt(project, 10, { quality: 'good', failedProxies: new Set() });
    expect(media.backgroundClip?.id).toBe('cam_v');
    expect(media.audioClip?.id).toBe('cam_a');
    expect(media.soundInVideo).toBe(false);
    expect(media.sound?.path).toBe('/proj/cache/cam.m4a');
    expect(media.secondary.map((entry) => entry.clip.id)).toEqual(['music']);
    expect(media.nextAudio?.clip.id).toBe('walk_v');
    expect(media.nextVideo?.clip.id).toBe('walk_v');
  });

  it('plays a video clip sound in its own element when no sound clip carries it', () => {
    const media = programMediaAt(project, 70, { quality: 'good', failedProxies: new Set() });
    expect(media.audioClip?.id).toBe('walk_v');
    expect(media.soundInVideo).toBe(true);
    expect(media.sound).toBeUndefined();
  });

  it('takes a processed file for a clip when given', () => {
    const media = programMediaAt(project, 10, { quality: 'good', failedProxies: new Set(), processedFiles: new Map([['music', '/proj/cache/music.processed.wav']]) });
    expect(media.secondary[0].file.path).toBe('/proj/cache/music.processed.wav');
  });

  it('maps timeline frames to element time and back through the clip speed', () => {
    const walk = project.clips[3];
    expect(clipMediaSeconds(walk, 70, 30)).toBeCloseTo(50 / 30, 6);
    expect(timelineFrameOfMedia(walk, 50 / 30, 30)).toBe(70);
    expect(timelineFrameOfMedia(walk, 100, 30)).toBe(89);
  });
});
