// The strip under a clip block's label: picture tiles on video rows (with the waveform of the
// clip's own sound under them), a sticker's picture, or nothing.
import { memo } from 'react';
import { fileUrlForPath } from '../../../../pages/ground/bridge/index.ts';
import type { Asset } from '../../../../project/ui/model/assets.ts';
import type { Clip } from '../ops/types.ts';
import { AudioWaveform } from './AudioWaveform.tsx';
import { useClipStrips } from './ClipStripContext.tsx';
import { Filmstrip } from './Filmstrip.tsx';
import { chooseClipStrip, stillPicturePath } from './model/stripChoice.ts';

export interface ClipStripProps {
  readonly asset: Asset | undefined;
  readonly trackType: string;
  readonly clip: Clip;
  /** Timeline length of the clip in frames. */
  readonly clipFrames: number;
  readonly clipWidthPx?: number;
  /** The clip's sound plays from a linked clip on a sound track, or was detached. */
  readonly hideEmbeddedWaveform: boolean;
}

export const ClipStrip = memo(function ClipStrip({ asset, trackType, clip, clipFrames, clipWidthPx, hideEmbeddedWaveform }: ClipStripProps) {
  const { projectRootPath } = useClipStrips();
  const choice = chooseClipStrip(asset, trackType, hideEmbeddedWaveform);
  if (!asset || choice.kind === 'none') return null;
  if (choice.kind === 'sticker') {
    const path = stillPicturePath(asset, projectRootPath);
    return (
      <span className="clip-strip is-sticker" aria-hidden="true">
        {path && <span className="clip-sticker-picture" style={{ backgroundImage: `url("${fileUrlForPath(path)}")` }} />}
      </span>
    );
  }
  const sourceLength = Math.max(1, clip.sourceOutFrame - clip.sourceInFrame);
  return (
    <span className={`clip-strip is-filmstrip${choice.waveform ? ' has-sound' : ''}`}>
      <Filmstrip
        asset={asset}
        clipSourceInFrame={clip.sourceInFrame}
        clipSourceOutFrame={clip.sourceInFrame + sourceLength}
        clipDurationFrames={clipFrames}
        clipWidthPx={clipWidthPx}
      />
      {choice.waveform && (
        <>
          <span hidden data-clip-has-sound="true" />
          <AudioWaveform asset={asset} clip={clip} projectRootPath={projectRootPath} />
        </>
      )}
    </span>
  );
});
