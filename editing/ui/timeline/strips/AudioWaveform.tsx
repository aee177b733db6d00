// The sound waveform of a clip block: the asset's waveform image, stretched so the clip's source
// range fills the block. Drawn from the image the asset records, else asked of the core once.
import { memo, useEffect, useState } from 'react';
import { fileUrlForPath } from '../../../../pages/ground/bridge/index.ts';
import type { Asset } from '../../../../project/ui/model/assets.ts';
import { resolveProjectPath } from '../../../../project/ui/model/mediaPaths.ts';
import type { Clip } from '../ops/types.ts';
import { currentWaveformPath, waveformBackgroundPositionX, waveformCrop } from './model/waveform.ts';
import { waveformRequests } from './stripRequests.ts';

export interface AudioWaveformProps {
  readonly asset: Asset;
  readonly clip: Clip;
  readonly projectRootPath: string | undefined;
  /**
   * The waveform fills a block of its own (a sound clip's): it draws in a strip of this class, and
   * draws nothing at all until it has an image, so blocks scrolled into view before their waveform
   * is known add no empty boxes.
   */
  readonly stripClassName?: string;
}

export const AudioWaveform = memo(function AudioWaveform({ asset, clip, projectRootPath, stripClassName }: AudioWaveformProps) {
  const recorded = currentWaveformPath(asset);
  const [requested, setRequested] = useState<{ readonly assetId: string; readonly path: string } | null>(null);
  useEffect(() => {
    // An answer for another asset is dropped; the same asset keeps its image while asking again.
    setRequested((previous) => (previous?.assetId === asset.id ? previous : null));
    if (recorded) return;
    let current = true;
    waveformRequests.requestAudioWaveform(asset, projectRootPath).then(
      (path) => current && setRequested({ assetId: asset.id, path }),
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [asset, recorded, projectRootPath]);

  const path = recorded ?? (requested?.assetId === asset.id ? requested.path : undefined);
  const crop = waveformCrop(clip, asset);
  const resolved = path ? resolveProjectPath(path, projectRootPath) : undefined;
  if (!resolved || !crop) return stripClassName ? null : <span className="clip-waveform is-empty" aria-hidden="true" />;
  const image = (
    <span
      className="clip-waveform"
      aria-hidden="true"
      data-waveform-width={crop.widthPercent.toFixed(2)}
      style={{
        backgroundImage: `url("${fileUrlForPath(resolved)}")`,
        backgroundSize: `${crop.widthPercent}% 100%`,
        backgroundPosition: `${waveformBackgroundPositionX(crop)}% 50%`,
      }}
    />
  );
  return stripClassName ? <span className={stripClassName}>{image}</span> : image;
});
