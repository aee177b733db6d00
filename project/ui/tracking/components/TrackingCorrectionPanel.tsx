// Hand corrections of a tracked path, one per frame: kept apart from the tracked samples and added
// to them when the title follows the path.
import { formatTimecode } from '../../model/timeDisplay.ts';
import { trackingCorrectionAt, type TrackingCorrection, type TrackingPoint } from '../../model/textTracking.ts';
import { cornerOffsetAt } from '../model/followedTransform.ts';
import { CORNER_NAMES, type CornerName, type CornerQuad } from '../model/trackedPath.ts';

export interface TrackingCorrectionPanelProps {
  readonly points: readonly TrackingPoint[];
  readonly corrections: readonly TrackingCorrection[];
  readonly currentFrameOffset: number;
  readonly projectFps: number;
  readonly perspective: boolean;
  readonly onChange: (corrections: readonly TrackingCorrection[]) => void;
  readonly onNavigate?: (frameOffset: number) => void;
}

const CORNER_TEXT: Readonly<Record<CornerName, string>> = { topLeft: '左上', topRight: '右上', bottomRight: '右下', bottomLeft: '左下' };
const clamp = (value: number, min: number, max: number) => Math.min(max, Math.max(min, Number.isFinite(value) ? value : 0));

export function TrackingCorrectionPanel({ corrections, currentFrameOffset, projectFps, perspective, onChange }: TrackingCorrectionPanelProps) {
  const here = corrections.find((entry) => entry.frameOffset === currentFrameOffset);
  const shown = here ?? { frameOffset: currentFrameOffset, ...trackingCorrectionAt(corrections, currentFrameOffset) };
  const quad: CornerQuad = cornerOffsetAt(corrections, currentFrameOffset);
  const store = (next: TrackingCorrection) =>
    onChange([...corrections.filter((entry) => entry.frameOffset !== next.frameOffset), next].sort((a, b) => a.frameOffset - b.frameOffset));
  const edit = (patch: Partial<TrackingCorrection>) => {
    if (here) store({ ...here, ...patch });
  };
  const field = (label: string, value: number, min: number, max: number, step: number, apply: (value: number) => void) => (
    <label className="tracking-field" key={label}>
      <span>{label}</span>
      <input
        type="number"
        value={Math.round(value * 100) / 100}
        min={min}
        max={max}
        step={step}
        disabled={!here}
        onChange={(event) => apply(clamp(Number(event.currentTarget.value), min, max))}
      />
    </label>
  );
  return (
    <section className="tracking-correction-panel">
      <h4>
        逐格人工校正 <span className="tracking-timecode">{formatTimecode(currentFrameOffset, projectFps)}</span>
      </h4>
      {perspective ? (
        <fieldset className="tracking-domains">
          <legend>目前影格四角校正</legend>
          {CORNER_NAMES.map((name) => (
            <div key={name} className="tracking-fields">
              {field(`${CORNER_TEXT[name]} X`, quad[name].xPercent, -100, 100, 0.1, (v) =>
                edit({ cornerPinOffset: { ...quad, [name]: { ...quad[name], xPercent: v } } }),
              )}
              {field(`${CORNER_TEXT[name]} Y`, quad[name].yPercent, -100, 100, 0.1, (v) =>
                edit({ cornerPinOffset: { ...quad, [name]: { ...quad[name], yPercent: v } } }),
              )}
            </div>
          ))}
        </fieldset>
      ) : (
        <div className="tracking-fields">
          {field('目前影格修正 X', shown.xPercent, -100, 100, 0.25, (v) => edit({ xPercent: v }))}
          {field('目前影格修正 Y', shown.yPercent, -100, 100, 0.25, (v) => edit({ yPercent: v }))}
          {field('目前影格縮放修正', shown.scale * 100, 10, 1000, 0.5, (v) => edit({ scale: v / 100 }))}
          {field('目前影格旋轉修正', shown.rotationDegrees, -1080, 1080, 0.25, (v) => edit({ rotationDegrees: v }))}
        </div>
      )}
      <div className="tracking-directions">
        {here ? (
          <button type="button" onClick={() => onChange(corrections.filter((entry) => entry !== here))}>
            移除目前校正點
          </button>
        ) : (
          <button type="button" onClick={() => store({ ...shown, frameOffset: currentFrameOffset, ...(perspective ? { cornerPinOffset: quad } : {}) })}>
            ＋ 目前影格校正點
          </button>
        )}
        <button type="button" disabled={corrections.length === 0} onClick={() => onChange([])}>
          清除全部人工校正
        </button>
      </div>
      <p className="tracking-note">人工校正不會覆蓋自動追蹤資料；兩者分開保存，最後再相加。</p>
    </section>
  );
}
