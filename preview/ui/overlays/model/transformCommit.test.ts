import { describe, expect, it } from 'vitest';
import { editActions } from '../../../../editing/ui/actions/editActions.ts';
import { previewTransformActions } from '../../../../editing/ui/actions/previewTransformActions.ts';
import { createActionRegistry } from '../../../../editing/ui/actions/registry.ts';
import { editorFixture, videoClip } from '../../../../editing/ui/timeline/commands/commandFixture.ts';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { transformAtOffset } from '../../../../project/ui/model/keyframes.ts';
import { normalizeTextTracking } from '../../../../project/ui/model/textTracking.ts';
import { trackedClipTransformAt } from '../../../../project/ui/tracking/model/followedTransform.ts';
import { applyPreviewTransform, readPreviewTransformRequest } from './transformCommit.ts';

// The transform action and undo, as the editor's registry holds them.
const registry = createActionRegistry([...previewTransformActions, ...editActions]);

describe('the monitor transform action', () => {
  it('writes the patch into the clip at the frame as one undo step', () => {
    const editor = editorFixture([videoClip('a', 10, 50)]);
    const context = { timeline: editor.commands };
    editor.select('a');
    expect(registry.dispatch('preview_transform_clip', context, { clipId: 'a', frame: 20, patch: { xPercent: 12.5, rotation: 90 } }).status).toBe('done');
    expect(editor.clip('a')?.transform).toMatchObject({ xPercent: 12.5, rotation: 90, scale: 1 });
    expect(editor.state.selectedClipId).toBe('a');
    registry.dispatch('undo', context);
    expect(editor.clip('a')?.transform).toBeUndefined();
  });

  it('writes a keyframe at the clip frame where the property is keyframed', () => {
    const editor = editorFixture([
      videoClip('a', 10, 50, {
        motion: [
          { id: 'k0', frameOffset: 0, easing: 'linear', transform: { scale: 1 } },
          { id: 'k1', frameOffset: 40, easing: 'linear', transform: { scale: 2 } },
        ],
      }),
    ]);
    registry.dispatch('preview_transform_clip', { timeline: editor.commands }, { clipId: 'a', frame: 30, patch: { scale: 3 } });
    const keyed = editor.clip('a')?.motion?.map((keyframe) => [keyframe.frameOffset, keyframe.transform?.scale]);
    expect(keyed).toContainEqual([20, 3]);
  });

  it.each([
    ['no clip id', { frame: 1, patch: { scale: 2 } }],
    ['no frame', { clipId: 'a', patch: { scale: 2 } }],
    ['nothing in the patch', { clipId: 'a', frame: 1, patch: { scale: 'big' } }],
  ])('ignores a request with %s', (_name, args) => {
    expect(readPreviewTransformRequest(args)).toBeUndefined();
  });

  it('refuses on a locked track, changing nothing', () => {
    const editor = editorFixture([videoClip('a', 0, 50)], { locked: ['v1'] });
    registry.dispatch('preview_transform_clip', { timeline: editor.commands }, { clipId: 'a', frame: 0, patch: { scale: 2 } });
    expect(editor.clip('a')?.transform).toBeUndefined();
    expect(editor.status()[0]).toBe('error');
  });
});

describe('a dragged corner of a title pinned in perspective', () => {
  it('is stored as the corner offset at the frame of the followed clip, as one undo step', () => {
    const pin = {
      topLeft: { xPercent: 40, yPercent: 40 },
      topRight: { xPercent: 60, yPercent: 40 },
      bottomRight: { xPercent: 60, yPercent: 60 },
      bottomLeft: { xPercent: 40, yPercent: 60 },
    };
    const textTracking = normalizeTextTracking({
      targetClipId: 'v',
      enabled: true,
      mode: 'pixel',
      followPerspective: true,
      region: { centerXPercent: 50, centerYPercent: 50, widthPercent: 20, heightPercent: 20 },
      points: [{ frameOffset: 0, xPercent: 0, yPercent: 0, scale: 1, rotationDegrees: 0, confidence: 1, cornerPin: pin }],
    });
    const editor = editorFixture([videoClip('v', 0, 100), videoClip('t', 20, 50, { trackId: 'v2', textTracking })]);
    const context = { timeline: editor.commands };
    const quad = { ...pin, topLeft: { xPercent: 35, yPercent: 42 } };
    expect(registry.dispatch('preview_corner_pin_clip', context, { clipId: 't', frame: 30, quad }).status).toBe('done');
    const [correction] = editor.clip('t')?.textTracking?.corrections ?? [];
    expect(correction).toMatchObject({ frameOffset: 30, cornerPinOffset: { topLeft: { xPercent: -5, yPercent: 2 }, bottomRight: { xPercent: 0, yPercent: 0 } } });
    registry.dispatch('undo', context);
    expect(editor.clip('t')?.textTracking?.corrections).toEqual([]);
  });
});

describe('a patch on a clip that follows pixel tracking', () => {
  const tracked = videoClip('s', 100, 50, {
    trackId: 'v2',
    transform: { scale: 1, xPercent: 5, yPercent: 0, rotation: 0, opacity: 1 },
    motion: [{ id: 'k', frameOffset: 10, easing: 'linear', transform: { xPercent: 5, scale: 1 } }],
    textTracking: normalizeTextTracking({
      targetClipId: 'v',
      mode: 'pixel',
      points: [{ frameOffset: 0, xPercent: 0, yPercent: 0, scale: 1, rotationDegrees: 0, confidence: 1 }],
    }),
  });

  it('is folded into the correction at that frame, leaving the transform', () => {
    const next = applyPreviewTransform(tracked, { clipId: 's', frame: 110, patch: { xPercent: 8, scale: 2, rotation: 15 } });
    expect(next.transform).toBe(tracked.transform);
    expect(next.textTracking?.corrections).toEqual([{ frameOffset: 10, xPercent: 3, yPercent: 0, scale: 2, rotationDegrees: 15 }]);
  });

  it('keeps a dragged correction where the followed transform reads it when the title starts after its target', () => {
    const target = videoClip('v', 80, 200);
    const title = { ...tracked, textTracking: { ...tracked.textTracking!, enabled: true } };
    const document = { clips: [target, title] };
    const evaluate = (clip: Clip, frame: number) => transformAtOffset(clip, frame - clip.timelineStartFrame);
    const next = applyPreviewTransform(title, { clipId: 's', frame: 110, patch: { yPercent: 6 } }, document);
    // 20 frames into the title is 30 frames into its target.
    expect(next.textTracking?.corrections.map((entry) => entry.frameOffset)).toEqual([30]);
    expect(trackedClipTransformAt(next, { clips: [target, next] }, 110, evaluate).yPercent).toBeCloseTo(6);
  });

  it('moves the transform and every keyframe when the whole track is moved', () => {
    const next = applyPreviewTransform(tracked, { clipId: 's', frame: 110, patch: { xPercent: 8 }, trackingChoice: 'moveAll' });
    expect(next.transform?.xPercent).toBe(8);
    expect(next.motion?.[0].transform).toEqual({ xPercent: 8, scale: 1 });
    expect(next.textTracking).toBe(tracked.textTracking);
  });
});
