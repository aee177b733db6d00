// The trim monitor: while a trim drag runs, the two frames that meet at the edit, side by side over
// the program viewer, with their roles and timeline times; the side being changed is highlighted.
import { useEffect, useState, useSyncExternalStore } from 'react';
import { isDesktopRuntime } from '../../../pages/ground/bridge/desktopRuntime';
import { fileUrlForPath } from '../../../pages/ground/bridge/fileUrlForPath';
import { trimMonitorFeed, type TrimMonitorFeed, type TrimMonitorSide } from './model/trimMonitor';
import { formatTimelineTime, useTimeDisplayMode } from '../../../project/ui/state/useTimeDisplay';
import { prepareNativeFrame } from './nativeFrameClient';
import { createTrimSidePictures, type TrimPicture, type TrimPictureAsset, type TrimPictureContext } from './trimMonitorPictures';
import './TrimMonitorOverlay.css';

export interface TrimMonitorOverlayProps {
  readonly assets: readonly TrimPictureAsset[];
  readonly fps: number;
  readonly projectRoot: string | undefined;
  /** The feed the timeline panel writes; the page's own by default. */
  readonly feed?: TrimMonitorFeed;
  /** How a video frame is fetched; the core's frame decoder by default. */
  readonly loadFrame?: typeof prepareNativeFrame;
}

function useSidePicture(side: TrimMonitorSide | null, context: TrimPictureContext, loadFrame: typeof prepareNativeFrame): TrimPicture | null {
  const [picture, setPicture] = useState<TrimPicture | null>(null);
  const [pictures] = useState(() => ({ current: undefined as ReturnType<typeof createTrimSidePictures> | undefined }));
  useEffect(() => {
    const made = createTrimSidePictures(loadFrame, setPicture);
    pictures.current = made;
    return () => {
      made.dispose();
      pictures.current = undefined;
    };
  }, [loadFrame, pictures]);
  useEffect(() => {
    pictures.current?.show(side, context);
  });
  return picture;
}

function Pane({ side, picture, fps }: { readonly side: TrimMonitorSide | null; readonly picture: TrimPicture | null; readonly fps: number }) {
  const mode = useTimeDisplayMode();
  if (!side) {
    return (
      <div className="trim-monitor-pane trim-monitor-pane-empty">
        <span className="trim-monitor-missing">（這邊沒有相接的片段）</span>
      </div>
    );
  }
  const fallback = picture?.error ? '抓不到畫面' : side.label;
  return (
    <div className={`trim-monitor-pane${side.changing ? ' trim-monitor-pane-changing' : ''}`}>
      <div className="trim-monitor-picture">
        {picture?.path ? <img src={fileUrlForPath(picture.path)} alt={side.label} /> : <span className="trim-monitor-fallback">{fallback}</span>}
      </div>
      <div className="trim-monitor-caption">
        <span>{side.caption}</span>
        <span className="trim-monitor-time">{formatTimelineTime(side.timelineFrame, fps, mode)}</span>
      </div>
    </div>
  );
}

export function TrimMonitorOverlay({ assets, fps, projectRoot, feed = trimMonitorFeed, loadFrame = prepareNativeFrame }: TrimMonitorOverlayProps) {
  const state = useSyncExternalStore(feed.subscribe, feed.get, feed.get);
  const context: TrimPictureContext = { assets, fps, projectRoot, desktop: isDesktopRuntime() };
  const left = useSidePicture(state?.left ?? null, context, loadFrame);
  const right = useSidePicture(state?.right ?? null, context, loadFrame);
  return (
    <div className="trim-monitor" aria-live="polite" hidden={!state}>
      {state && (
        <>
          <div className="trim-monitor-headline">{state.headline}</div>
          <div className="trim-monitor-panes">
            <Pane side={state.left} picture={left} fps={fps} />
            <Pane side={state.right} picture={right} fps={fps} />
          </div>
        </>
      )}
    </div>
  );
}
