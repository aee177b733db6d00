// The stretches of a tracked path whose confidence fell below 28 %, to visit one by one.
import { formatTimecode } from '../../model/timeDisplay.ts';
import type { TrackingPoint } from '../../model/textTracking.ts';
import { lowConfidenceSpans, nextLowConfidenceSpan, previousLowConfidenceSpan, type LowConfidenceSpan } from '../model/trackingTargets.ts';

export interface TrackingQualityReviewProps {
  readonly currentFrameOffset: number;
  readonly points: readonly TrackingPoint[];
  readonly projectFps: number;
  /** Goes to a frame offset of the target. */
  readonly onNavigate?: (frameOffset: number) => void;
}

export function TrackingQualityReview({ currentFrameOffset, points, projectFps, onNavigate }: TrackingQualityReviewProps) {
  const spans = lowConfidenceSpans(points);
  const go = (span: LowConfidenceSpan | undefined) => {
    if (span) onNavigate?.(span.startFrame);
  };
  const timecode = (frame: number) => formatTimecode(frame, projectFps);
  return (
    <section className="tracking-quality-review">
      <h4>
        追蹤品質檢查 <small>低於 28%</small> <small>{spans.length > 0 ? `${spans.length} 段需檢查` : '可信度正常'}</small>
      </h4>
      {spans.length > 0 ? (
        <>
          <div className="tracking-quality-nav">
            <button type="button" onClick={() => go(previousLowConfidenceSpan(spans, currentFrameOffset))}>
              上一段
            </button>
            <button type="button" onClick={() => go(nextLowConfidenceSpan(spans, currentFrameOffset))}>
              下一段低可信度
            </button>
          </div>
          <ul className="tracking-quality-spans">
            {spans.map((span, index) => {
              const inside = currentFrameOffset >= span.startFrame && currentFrameOffset <= span.endFrame;
              return (
                <li key={span.startFrame}>
                  <button type="button" className={inside ? 'is-current' : undefined} onClick={() => go(span)}>
                    {`第 ${index + 1} 段 · `}
                    {span.endFrame === span.startFrame ? timecode(span.startFrame) : `${timecode(span.startFrame)}–${timecode(span.endFrame)}`}{' '}
                    <small>{`最低 ${Math.round(span.minimumConfidence * 100)}%`}</small>
                  </button>
                </li>
              );
            })}
          </ul>
          <p className="tracking-note">定位後重新框住目標，再從該格向前或向後追蹤；新結果只會取代重跑區段。</p>
        </>
      ) : null}
    </section>
  );
}
