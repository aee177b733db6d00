// The media matte panel of a title: a picture or video shown through the text, a shape or a pen
// path, the matte keyframes of the clip at the playhead, and the matte's auto-tracking.
import type { ReactNode } from 'react';
import type { Asset } from '../../model/assets.ts';
import type { Clip } from '../../model/clip.ts';
import { clipPlacedFrames } from '../../model/clipTiming.ts';
import { EASING_NAMES, type EasingName, type MotionKeyframe } from '../../model/clipTransform.ts';
import {
  mediaFillAssets,
  mediaFillStatus,
  matteMode,
  normalizeMediaFill,
  normalizeTextMatte,
  switchMatteKind,
  type MatteMode,
  type TextMatteSource,
  type TextMediaFill,
} from '../../model/text/mediaFill.ts';
import { formatTimecode } from '../../model/timeDisplay.ts';
import { clearMatteKeyframes, deleteMatteKeyframe, deletePenPoint, setMatteKeyframe, setMatteKeyframeEasing } from '../model/matteKeyframes.ts';
import { MatteAutoTracking } from './MatteAutoTracking.tsx';

export interface MediaMattePanelProps {
  readonly assets: readonly Asset[];
  readonly clip?: Clip;
  readonly onUpdateClip?: (clip: Clip) => void;
  readonly playheadFrame?: number;
  readonly projectFps?: number;
  readonly projectRootPath: string;
  readonly onNavigateToFrame?: (frame: number) => void;
  readonly value: TextMediaFill | undefined;
  readonly onChange: (fill: TextMediaFill) => void;
  /** The matte the keyframes give at a clip frame (the renderer's blend); without it the last key at or before the frame holds. */
  readonly matteAtFrame?: (baseMatte: TextMatteSource, motion: readonly MotionKeyframe[] | undefined, frame: number) => TextMatteSource;
}

function heldMatte(baseMatte: TextMatteSource, motion: readonly MotionKeyframe[] | undefined, frame: number): TextMatteSource {
  const keys = matteKeys(motion);
  const before = keys.filter((keyframe) => keyframe.frameOffset <= frame).at(-1) ?? keys[0];
  return before ? normalizeTextMatte(before.matte) : baseMatte;
}

function matteKeys(motion: readonly MotionKeyframe[] | undefined): readonly MotionKeyframe[] {
  return (motion ?? []).filter((keyframe) => keyframe.matte).sort((a, b) => a.frameOffset - b.frameOffset);
}

export const EASING_LABELS: { readonly [E in EasingName]: string } = {
  linear: '線性',
  ease_in: '漸入',
  ease_out: '漸出',
  ease_in_out: '平滑',
  hold: '保持',
};

const MODES: readonly (readonly [MatteMode, string])[] = [
  ['text', '目前文字'],
  ['rectangle', '矩形'],
  ['ellipse', '橢圓'],
  ['pen', '鋼筆路徑'],
];

function slider(label: string, value: number, min: number, max: number, step: number, onValue: (value: number) => void): ReactNode {
  return (
    <label className="tracking-field" key={label}>
      <span>{label}</span>
      <input type="range" aria-label={label} min={min} max={max} step={step} value={value} onChange={(event) => onValue(Number(event.currentTarget.value))} />
    </label>
  );
}

function check(label: string, checked: boolean, onValue: (checked: boolean) => void): ReactNode {
  return (
    <label className="media-matte-check">
      <input type="checkbox" checked={checked} onChange={(event) => onValue(event.currentTarget.checked)} />
      {label}
    </label>
  );
}

export function MediaMattePanel(props: MediaMattePanelProps) {
  const { assets, clip, onUpdateClip } = props;
  const fps = props.projectFps ?? 30;
  const fill = props.value ?? normalizeMediaFill({})!;
  const usable = mediaFillAssets(assets);
  const asset = usable.find((candidate) => candidate.id === fill.assetId);
  const relative = clip ? Math.min(Math.max(0, clipPlacedFrames(clip)), Math.max(0, Math.round((props.playheadFrame ?? 0) - clip.timelineStartFrame))) : 0;
  const keys = clip ? matteKeys(clip.motion) : [];
  const matte = clip && keys.length > 0 ? (props.matteAtFrame ?? heldMatte)(fill.matte, clip.motion, relative) : fill.matte;
  const here = keys.find((keyframe) => keyframe.frameOffset === relative);
  const write = (patch: Partial<TextMediaFill>) => props.onChange({ ...fill, ...patch });
  // With matte keyframes an edit is recorded at the playhead; without, it is the fill's own matte.
  const editMatte = (next: TextMatteSource) => {
    if (clip && onUpdateClip && keys.length > 0) onUpdateClip(setMatteKeyframe(clip, relative, next));
    else write({ matte: next });
  };
  const patchMatte = (patch: object) => editMatte({ ...matte, ...patch } as TextMatteSource);
  const penLabel = matte.kind === 'text' ? '反相遮罩（字外顯示、字內透明）' : '反相遮罩（路徑外顯示、路徑內透明）';

  return (
    <details className="tracking-panel media-matte-panel">
      <summary>
        媒體遮罩 <small>{mediaFillStatus(fill, assets)}</small>
      </summary>
      {check('讓圖片或影片通過文字／形狀顯示', fill.enabled, (enabled) => write({ enabled }))}
      <label className="tracking-field">
        <span>遮罩素材</span>
        <select value={fill.assetId ?? ''} onChange={(event) => write({ assetId: event.currentTarget.value || undefined })}>
          <option value="">選擇專案圖片或影片</option>
          {usable.map((candidate) => (
            <option key={candidate.id} value={candidate.id}>{`${candidate.type === 'video' ? '影片' : '圖片'} · ${candidate.name}`}</option>
          ))}
        </select>
      </label>
      {fill.enabled && usable.length === 0 ? <p className="tracking-note">先把圖片或影片匯入素材庫，再回來選擇。文字、外框與陰影不會被清除。</p> : null}
      <label className="tracking-field">
        <span>遮罩來源</span>
        <select value={matteMode(matte)} onChange={(event) => editMatte(switchMatteKind(event.currentTarget.value as MatteMode, matte))}>
          {MODES.map(([mode, label]) => (
            <option key={mode} value={mode}>
              {label}
            </option>
          ))}
        </select>
      </label>
      <label className="tracking-field">
        <span>填滿方式</span>
        <select value={fill.fit} onChange={(event) => write({ fit: event.currentTarget.value === 'contain' ? 'contain' : 'cover' })}>
          <option value="cover">填滿遮罩</option>
          <option value="contain">完整顯示</option>
        </select>
      </label>
      {check('影片循環', fill.loop, (loop) => write({ loop }))}
      {check(penLabel, matte.inverted, (inverted) => patchMatte({ inverted }))}
      {slider('遮罩透明度', matte.opacity, 0, 1, 0.01, (opacity) => patchMatte({ opacity }))}
      {matte.kind === 'shape' ? (
        <>
          {slider('形狀水平位置', matte.xPercent, 0, 100, 1, (xPercent) => patchMatte({ xPercent }))}
          {slider('形狀垂直位置', matte.yPercent, 0, 100, 1, (yPercent) => patchMatte({ yPercent }))}
          {slider('形狀寬度', matte.widthPercent, 5, 100, 1, (widthPercent) => patchMatte({ widthPercent }))}
          {slider('形狀高度', matte.heightPercent, 5, 100, 1, (heightPercent) => patchMatte({ heightPercent }))}
          {slider('形狀旋轉', matte.rotation, -180, 180, 1, (rotation) => patchMatte({ rotation }))}
        </>
      ) : null}
      {matte.kind === 'pen' ? (
        <div className="media-matte-pen">
          <p className="tracking-note">{`路徑節點 ${matte.points.length} · ${matte.closed ? '已閉合' : '繪製中'}`}</p>
          <div className="media-matte-buttons">
            <button type="button" onClick={() => patchMatte({ points: [], closed: false })}>
              清空重畫
            </button>
            <button type="button" onClick={() => patchMatte({ points: matte.points.slice(0, -1), closed: false })}>
              復原上一點
            </button>
            <button type="button" disabled={matte.points.length < 3} onClick={() => patchMatte({ closed: true })}>
              完成路徑
            </button>
          </div>
          <p className="tracking-note">
            {matte.closed
              ? '在預覽畫面拖曳節點或曲線把手；雙擊節點可切換直角／曲線。'
              : '到預覽畫面依序點至少 3 個節點，再按「完成路徑」。拖曳節點可改位置，雙擊節點可切換直角／曲線。'}
          </p>
          {matte.points.map((point, index) => {
            const curved = Boolean(point.inTangent || point.outTangent);
            const setType = (curve: boolean) =>
              patchMatte({
                points: matte.points.map((entry) =>
                  entry.id !== point.id
                    ? entry
                    : curve
                      ? { ...entry, inTangent: { xPercent: -8, yPercent: 0 }, outTangent: { xPercent: 8, yPercent: 0 } }
                      : { id: entry.id, xPercent: entry.xPercent, yPercent: entry.yPercent },
                ),
              });
            return (
              <div className="media-matte-row" key={point.id}>
                <span>{`節點 ${index + 1}`}</span>
                <select aria-label={`節點 ${index + 1} 類型`} value={curved ? 'curve' : 'corner'} onChange={(event) => setType(event.currentTarget.value === 'curve')}>
                  <option value="corner">直角</option>
                  <option value="curve">曲線</option>
                </select>
                <button type="button" onClick={() => editMatte(deletePenPoint(matte, point.id))}>
                  刪除
                </button>
              </div>
            );
          })}
        </div>
      ) : null}
      {matte.kind !== 'text' ? (
        <>
          {slider('遮罩羽化', matte.feather, 0, 200, 1, (feather) => patchMatte({ feather }))}
          {slider('遮罩擴張', matte.expansion, -200, 200, 1, (expansion) => patchMatte({ expansion }))}
        </>
      ) : null}
      {clip && onUpdateClip ? (
        <div className="media-matte-keys">
          <p className="tracking-note">{`遮罩關鍵點 ${keys.length} · ${formatTimecode(relative, fps)}`}</p>
          <div className="media-matte-buttons">
            <button type="button" onClick={() => onUpdateClip(setMatteKeyframe(clip, relative, matte, here?.easing))}>
              記錄目前遮罩
            </button>
            <button type="button" disabled={!here} onClick={() => here && onUpdateClip(deleteMatteKeyframe(clip, here.id))}>
              刪除目前點
            </button>
            <button
              type="button"
              disabled={keys.length === 0}
              onClick={() => {
                // A title keeps the matte shown now as its still matte.
                if (clip.textStyle) onUpdateClip(clearMatteKeyframes({ ...clip, textStyle: { ...clip.textStyle, mediaFill: { ...fill, matte } } }));
                else onUpdateClip(clearMatteKeyframes(clip));
              }}
            >
              清除遮罩動畫
            </button>
          </div>
          {keys.map((keyframe) => (
            <div className="media-matte-row" key={keyframe.id}>
              <button type="button" onClick={() => props.onNavigateToFrame?.(clip.timelineStartFrame + keyframe.frameOffset)}>
                {formatTimecode(keyframe.frameOffset, fps)}
              </button>
              <select
                aria-label={`${formatTimecode(keyframe.frameOffset, fps)} 緩動`}
                value={keyframe.easing}
                onChange={(event) => onUpdateClip(setMatteKeyframeEasing(clip, keyframe.id, event.currentTarget.value as EasingName))}
              >
                {EASING_NAMES.map((easing) => (
                  <option key={easing} value={easing}>
                    {EASING_LABELS[easing]}
                  </option>
                ))}
              </select>
            </div>
          ))}
          <p className="tracking-note">
            {keys.length > 0 ? '已有關鍵點時，拖曳路徑或調整遮罩會自動記錄在目前影格。' : '移動播放頭後記錄第二個點，路徑會在兩點之間插值。'}
          </p>
          <MatteAutoTracking
            asset={asset}
            clip={clip}
            currentFrameOffset={relative}
            loop={fill.loop}
            matte={matte}
            projectFps={fps}
            projectRootPath={props.projectRootPath}
            onNavigateToFrame={props.onNavigateToFrame}
            onUpdateClip={onUpdateClip}
          />
        </div>
      ) : null}
      {slider('素材水平位置', fill.offsetXPercent, -100, 100, 1, (offsetXPercent) => write({ offsetXPercent }))}
      {slider('素材垂直位置', fill.offsetYPercent, -100, 100, 1, (offsetYPercent) => write({ offsetYPercent }))}
      <p className="tracking-note">採 Alpha Matte；文字模式只用填色，外框與陰影保持獨立。形狀與鋼筆模式會把媒體放在文字後方，預覽與正式輸出共用同一份遮罩設定。</p>
    </details>
  );
}
