import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { DEFAULT_TRANSFORM } from '../../../../project/ui/model/clipTransform.ts';
import { newTrack } from '../../../../project/ui/model/tracks.ts';
import { normalizeTextStyle } from '../../../../project/ui/model/text/textStyle.ts';
import { withRendererDefaults } from '../../../../pages/ui/clipState/rendererDefaults.ts';
import { measureTextBox, type LayoutStyle } from '../../../../pages/ui/textLayout/index.ts';
import { baseScaleOf, clipBox, pickableClipsAt, transformableAt } from './clipBoxes.ts';

const canvas = { width: 1920, height: 1080 };

const clip = (id: string, trackId: string, assetId: string, extra: Partial<Clip> = {}): Clip => ({
  id,
  assetId,
  trackId,
  timelineStartFrame: 0,
  sourceInFrame: 0,
  sourceOutFrame: 30,
  label: id,
  source: 'user',
  ...extra,
});
const sticker = { id: 'st', type: 'image', name: 'st', path: '/st.png', fps: 30, durationFrames: 150, width: 400, height: 200, objectLibrary: { type: 'sticker' } };
const video = { id: 'vid', type: 'video', name: 'vid', path: '/v.mp4', fps: 30, durationFrames: 150, width: 1280, height: 1080 };

describe('clip boxes and picking', () => {
  it('boxes a title where the renderer draws it: a framed box by its measured size, a long caption by its wrapped lines', () => {
    const framed = {
      fontSize: 100,
      xPercent: 50,
      yPercent: 50,
      backgroundBox: { enabled: true, paddingX: 40, paddingY: 20 },
      callout: { enabled: true, shape: 'speech', frame: { cornerRadius: 20 } },
    };
    const title = clip('t', 'v2', '', { text: '字幕', textStyle: framed as unknown as Clip['textStyle'] });
    const layout = measureTextBox(normalizeTextStyle(withRendererDefaults(framed)) as unknown as LayoutStyle, { canvas, text: '字幕' });
    const box = clipBox(title, undefined, { ...DEFAULT_TRANSFORM, scale: 2 }, canvas);
    expect(box.width).toBeCloseTo(layout.width * 2, 6);
    expect(box.height).toBeCloseTo(layout.height * 2, 6);
    expect(box.width).toBeGreaterThan(2 * 100 * 2);
    const long = clip('t', 'v2', '', {
      text: '字'.repeat(40),
      textStyle: { fontSize: 100, lineHeight: 1, captionLayout: { enabled: true, maxLines: 2, widthPercent: 50 } } as unknown as Clip['textStyle'],
    });
    expect(clipBox(long, undefined, DEFAULT_TRANSFORM, canvas).height).toBeGreaterThan(100);
  });

  it('fits a picture into the canvas and keeps a sticker at its own size times its scale', () => {
    expect(clipBox(clip('v', 'v1', 'vid'), video, DEFAULT_TRANSFORM, canvas)).toEqual({ x: 320, y: 0, width: 1280, height: 1080, rotation: 0 });
    const stickerClip = clip('s', 'v3', 'st');
    expect(baseScaleOf(stickerClip, sticker, canvas)).toBeCloseTo(4.8);
    expect(clipBox(stickerClip, sticker, { ...DEFAULT_TRANSFORM, scale: 0.5 }, canvas)).toEqual({ x: 860, y: 490, width: 200, height: 100, rotation: 0 });
    expect(baseScaleOf(clip('v', 'v1', 'vid'), video, canvas)).toBe(1);
  });

  it('offers stickers and visible texts under the playhead except the selected clip', () => {
    const tracks = ['v3', 'v2', 'v1'].map(newTrack).map((track) => (track.id === 'v3' ? { ...track, muted: true } : track));
    const document = {
      tracks,
      assets: [sticker, video],
      clips: [
        clip('v', 'v1', 'vid'),
        clip('s', 'v2', 'st'),
        clip('t', 'v2', 'vid', { text: '字', timelineStartFrame: 30 }),
        clip('hidden', 'v3', 'st'),
        clip('sel', 'v2', 'st'),
      ],
    };
    expect(pickableClipsAt(document, 10, 'sel').map((entry) => entry.id)).toEqual(['s']);
    expect(pickableClipsAt(document, 30, undefined).map((entry) => entry.id)).toEqual(['t']);
  });

  it('transforms V1 clips anywhere and texts and stickers only while shown', () => {
    expect(transformableAt(clip('v', 'v1', 'vid'), video, 100)).toBe(true);
    expect(transformableAt(clip('v', 'v2', 'vid'), video, 10)).toBe(false);
    expect(transformableAt(clip('t', 'v2', 'vid', { text: '字' }), video, 10)).toBe(true);
    expect(transformableAt(clip('t', 'v2', 'vid', { text: '字' }), video, 30)).toBe(false);
    expect(transformableAt(clip('s', 'v3', 'st'), sticker, 29)).toBe(true);
  });
});
