// Everything a clip block draws besides its label and edges: the strip (pictures, waveform or
// sticker), keyframe marks, the volume envelope of sound clips, badges and render status marks.
// The timeline's rows mount it in every block they draw, and the fade bars beside the blocks.
import { memo, useMemo } from 'react';
import type { Asset } from '../../../../project/ui/model/assets.ts';
import type { Clip } from '../ops/types.ts';
import { AudioClipEnvelope } from './AudioClipEnvelope.tsx';
import { AudioWaveform } from './AudioWaveform.tsx';
import { useClipStrips } from './ClipStripContext.tsx';
import { ClipBadges, KeyframeMarks, RenderStatusMarks } from './ClipMarks.tsx';
import { ClipStrip } from './ClipStrip.tsx';

export interface ClipBlockStripsProps {
  readonly clip: Clip;
  readonly asset: Asset | undefined;
  readonly trackType: string;
  readonly trackLocked: boolean;
  readonly selected: boolean;
  /** Timeline length in frames. */
  readonly clipFrames: number;
  readonly linked: boolean;
  /** A linked partner lies on a sound track. */
  readonly linkedAudio: boolean;
  readonly syncOffset: number;
}

export const ClipBlockStrips = memo(function ClipBlockStrips({
  clip,
  asset,
  trackType,
  trackLocked,
  selected,
  clipFrames,
  linked,
  linkedAudio,
  syncOffset,
}: ClipBlockStripsProps) {
  const { projectRootPath } = useClipStrips();
  const sound = trackType === 'audio';
  // One link object while the link does not change, so the badges are not drawn again for nothing.
  const link = useMemo(() => ({ linked, hasLinkedAudio: linkedAudio, syncOffset }), [linked, linkedAudio, syncOffset]);
  return (
    <>
      {sound ? (
        asset && <AudioWaveform asset={asset} clip={clip} projectRootPath={projectRootPath} stripClassName="clip-strip is-sound" />
      ) : (
        <ClipStrip asset={asset} trackType={trackType} clip={clip} clipFrames={clipFrames} hideEmbeddedWaveform={linkedAudio || clip.audioDetached === true} />
      )}
      {!sound && <KeyframeMarks clip={clip} clipFrames={clipFrames} selected={selected} />}
      {sound && !trackLocked && <AudioClipEnvelope clip={clip} />}
      <ClipBadges clip={clip} asset={asset} link={link} />
      <RenderStatusMarks clipId={clip.id} />
    </>
  );
});
