// Matte auto-tracking inside the media matte panel: the fill's video tracked from the edited box,
// every run written back as matte keyframes of the range it covered.
import { useState } from 'react';
import type { Asset } from '../../model/assets.ts';
import type { Clip } from '../../model/clip.ts';
import type { TextMatteSource } from '../../model/text/mediaFill.ts';
import { matteTrackingFrameOffset } from '../model/matteKeyframes.ts';
import { matteBaseRegion, matteTrackingTarget, readMatteTrackingSamples, writeMatteTrackingRun } from '../model/matteTracking.ts';
import type { TrackingDomains } from '../model/trackingPlan.ts';
import { PixelTrackingControls, type PixelTrackingChange } from './PixelTrackingControls.tsx';
import { TrackingQualityReview } from './TrackingQualityReview.tsx';

export interface MatteAutoTrackingProps {
  readonly asset: Asset | undefined;
  readonly clip: Clip;
  readonly currentFrameOffset: number;
  readonly loop: boolean;
  readonly matte: TextMatteSource;
  readonly projectFps: number;
  readonly projectRootPath: string;
  readonly onNavigateToFrame?: (frame: number) => void;
  readonly onUpdateClip: (clip: Clip) => void;
}

const NO_POINTS: readonly never[] = [];

export function MatteAutoTracking(props: MatteAutoTrackingProps) {
  const { asset, clip, matte, projectFps } = props;
  const [domains, setDomains] = useState<TrackingDomains>({ position: true, scale: true, rotation: true, perspective: false });
  const target = matteTrackingTarget(asset, clip, props.loop, { fps: projectFps, projectRootPath: props.projectRootPath });
  const samples = readMatteTrackingSamples(clip);
  const region = matteBaseRegion(matte);
  const currentFrameOffset = target ? matteTrackingFrameOffset(props.currentFrameOffset, target) : 0;
  const storeRun = (change: PixelTrackingChange) => {
    if (!target) return;
    const next = writeMatteTrackingRun(clip, { samples: change.points, matte, region: change.region, domains, target });
    if (next !== clip) props.onUpdateClip(next);
  };

  return (
    <details className="tracking-panel matte-auto-tracking">
      <summary>
        遮罩自動追蹤 <small>{samples.length > 0 ? `${samples.length} 個分析點` : '待分析'}</small>
      </summary>
      <p className="tracking-note">操作方式與成熟剪輯軟體一致：在目標清楚的影格框選特徵，再選擇單格、向前、向後或雙向追蹤。</p>
      {samples.length > 0 ? (
        <TrackingQualityReview
          currentFrameOffset={currentFrameOffset}
          points={samples}
          projectFps={projectFps}
          onNavigate={(offset) => props.onNavigateToFrame?.(clip.timelineStartFrame + offset)}
        />
      ) : null}
      {target ? (
        <PixelTrackingControls
          target={{ ...target, supportsPixelTracking: true }}
          baseRegion={region}
          points={NO_POINTS}
          currentFrameOffset={currentFrameOffset}
          projectFps={projectFps}
          domains={domains}
          onDomainsChange={setDomains}
          onChange={storeRun}
        />
      ) : (
        <p className="tracking-note">選擇本機影片作為遮罩素材後可用；圖片是靜止素材，不需進行影像追蹤。</p>
      )}
      {domains.perspective ? <p className="tracking-note">透視追蹤會把矩形或橢圓轉成可編輯的鋼筆路徑，以保留四角形變。</p> : null}
      {samples.length > 0 ? <p className="tracking-note">追蹤已寫入遮罩關鍵影格，可直接在預覽畫面逐格修正。</p> : null}
    </details>
  );
}
