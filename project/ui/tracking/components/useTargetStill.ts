// The still a tracking box is framed on: the target's thumbnail until the core has decoded the
// target's frame at `offset` (at most 960 px on its long edge); a failed decode keeps the thumbnail
// and a decode that ends after the target or offset changed is dropped.
import { useEffect, useState } from 'react';
import { prepareNativeVideoFrame } from '../../../../pages/ground/bridge/commands/previewCommands.ts';
import { sourceSecondsAtOffset } from '../model/trackingPlan.ts';
import type { TrackingTarget } from '../trackingClient.ts';

export function useTargetStill(target: TrackingTarget | undefined, offset: number, decodable: boolean): string | undefined {
  const [still, setStill] = useState<string | undefined>(target?.previewPath);
  const seconds = target ? sourceSecondsAtOffset(target, offset) : 0;
  // Keyed by what the frame depends on: callers build their target lists afresh on every drawing.
  useEffect(() => {
    setStill(target?.previewPath);
    if (!target || !decodable) return;
    let live = true;
    prepareNativeVideoFrame({
      sourcePath: target.sourcePath,
      projectRootPath: target.projectRootPath ?? null,
      assetId: target.assetId,
      sourceSeconds: seconds,
      maxEdge: 960,
    })
      .then((frame) => {
        if (live) setStill(frame.outputPath);
      })
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, [target?.sourcePath, target?.assetId, target?.projectRootPath, target?.previewPath, seconds, decodable]);
  return still;
}
