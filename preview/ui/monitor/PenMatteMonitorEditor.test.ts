import { expect, it } from 'vitest';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { defaultTextMatte, type TextMatteSource } from '../../../project/ui/model/text/mediaFill.ts';
import { withPenMatte } from './PenMatteMonitorEditor.tsx';

const pen = { ...(defaultTextMatte('pen') as Extract<TextMatteSource, { kind: 'pen' }>), closed: false };
const clip = (extra: Partial<Clip> = {}) =>
  ({
    id: 'c',
    assetId: '',
    trackId: 'v1',
    timelineStartFrame: 30,
    sourceInFrame: 0,
    sourceOutFrame: 60,
    label: 't',
    text: 't',
    textStyle: { mediaFill: { enabled: true, assetId: 'a', matte: defaultTextMatte('text') } },
    ...extra,
  }) as Clip;

it('writes an edited pen path to the fill, or as a matte keyframe at the playhead when the matte is keyframed', () => {
  const plain = withPenMatte(clip(), pen, 10);
  expect((plain.textStyle as { mediaFill: { matte: unknown; assetId: string } }).mediaFill).toMatchObject({ assetId: 'a', matte: pen });
  const keyed = withPenMatte(clip({ motion: [{ id: 'k', frameOffset: 0, easing: 'linear', matte: defaultTextMatte('pen') }] } as Partial<Clip>), pen, 10);
  expect(keyed.motion?.map((key) => [key.frameOffset, key.matte === pen || JSON.stringify(key.matte) === JSON.stringify(pen)])).toEqual([
    [0, false],
    [10, true],
  ]);
  expect(keyed.textStyle).toEqual(clip().textStyle);
});
