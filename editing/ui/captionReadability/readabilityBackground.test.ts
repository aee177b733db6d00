import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { normalizeProjectDocument } from '../../../project/ui/model/document.ts';
import { makeClip } from '../timeline/ops/fixtures.ts';
import { readabilityBackgroundAt } from './readabilityBackground.ts';

// A caption on v4 over frames 0..89; the pictures a case puts under it.
function backgroundOf(clips: readonly Clip[]) {
  const project = normalizeProjectDocument({
    id: 'p',
    fps: 30,
    tracks: ['v4', 'v3', 'v2', 'v1', 'a1'].map((id) => ({ id, type: id.startsWith('a') ? 'audio' : 'video', name: id.toUpperCase() })),
    assets: [
      { id: 'asset_cap', type: 'subtitle', name: 'a.srt', path: '/m/a.srt', fps: 30, durationFrames: 90 },
      ...clips.map((clip) => ({
        id: clip.assetId,
        type: clip.id.startsWith('logo') ? 'image' : 'video',
        name: `${clip.id}.mp4`,
        path: `/m/${clip.id}`,
        fps: 30,
        durationFrames: 300,
      })),
    ],
    clips: [makeClip('cap', 'v4', 0, 0, 90, { text: '你好' }), ...clips],
  });
  const background = readabilityBackgroundAt(project, 45, 'cap');
  return { top: background.clip?.id, below: background.below?.map((layer) => layer.clip?.id) };
}

const small = { scale: 0.3, xPercent: 30, yPercent: -30, rotation: 0, opacity: 1 };

describe('the pictures under a caption', () => {
  it.each<[string, readonly Clip[], { top?: string; below?: readonly string[] }]>([
    [
      'a picture in picture over the shot behind it',
      [makeClip('pip', 'v2', 0, 0, 90, { transform: small }), makeClip('shot', 'v1', 0, 0, 90)],
      { top: 'pip', below: ['shot'] },
    ],
    [
      'a logo over a half-transparent video over the shot',
      [
        makeClip('logo', 'v3', 0, 0, 90),
        makeClip('fade', 'v2', 0, 0, 90, { transform: { ...small, scale: 1, xPercent: 0, yPercent: 0, opacity: 0.5 } }),
        makeClip('shot', 'v1', 0, 0, 90),
      ],
      { top: 'logo', below: ['shot', 'fade'] },
    ],
    ['a video filling the frame over another', [makeClip('full', 'v2', 0, 0, 90), makeClip('shot', 'v1', 0, 0, 90)], { top: 'full' }],
    ['only the sound of a video', [makeClip('sound', 'a1', 0, 0, 90)], {}],
    ['a disabled video over the shot', [makeClip('off', 'v2', 0, 0, 90, { disabled: true }), makeClip('shot', 'v1', 0, 0, 90)], { top: 'shot' }],
  ])('%s', (_name, clips, want) => {
    expect(backgroundOf(clips)).toEqual({ top: want.top, below: want.below });
  });
});
