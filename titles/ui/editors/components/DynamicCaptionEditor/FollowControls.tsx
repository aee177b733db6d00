// The follow controls of a karaoke or reveal caption: the small movement of the word being read
// and the enlargement of read or active words.
import type { ReactElement } from 'react';
import { CommitField } from '../CommitField/CommitField.tsx';
import { FOLLOW_MOTIONS, type DynamicCaption } from '../../../../../pages/ui/dynamicCaptions/dynamicCaption.ts';
import { FOLLOW_SCALE_MODES, followAmountFromText, followScaleFromPercent } from '../../model/captionEdits.ts';

export interface FollowControlsProps {
  readonly caption: DynamicCaption;
  readonly onEdit: (edit: Partial<DynamicCaption>) => void;
}

export function FollowControls({ caption, onEdit }: FollowControlsProps): ReactElement {
  return (
    <>
      <fieldset className="dynamic-caption-editor-group">
        <legend>跟讀位移</legend>
        <label className="dynamic-caption-editor-row">
          <span>動作</span>
          <select
            aria-label="動作"
            value={caption.followMotion}
            onChange={(event) => onEdit({ followMotion: event.currentTarget.value as DynamicCaption['followMotion'] })}
          >
            {FOLLOW_MOTIONS.map(([motion, label]) => (
              <option key={motion} value={motion}>
                {label}
              </option>
            ))}
          </select>
        </label>
        {caption.followMotion !== 'off' ? (
          <>
            <label className="dynamic-caption-editor-row">
              <span>動作幅度（%）</span>
              <CommitField
                name="動作幅度（%）"
                shown={String(caption.followMotionAmount)}
                number={{ min: 0, step: 5 }}
                read={followAmountFromText}
                onCommit={(followMotionAmount) => onEdit({ followMotionAmount })}
              />
            </label>
            <p className="dynamic-caption-editor-note">只動正在讀的字，讀完回原位。可搭配放大；字詞時間仍在下方文字軌調整。</p>
          </>
        ) : null}
      </fieldset>
      <fieldset className="dynamic-caption-editor-group">
        <legend>跟讀放大</legend>
        <label className="dynamic-caption-editor-row">
          <span>放大方式</span>
          <select
            aria-label="放大方式"
            value={caption.followScaleMode}
            onChange={(event) => onEdit({ followScaleMode: event.currentTarget.value as DynamicCaption['followScaleMode'] })}
          >
            {FOLLOW_SCALE_MODES.map((entry) => (
              <option key={entry.mode} value={entry.mode}>
                {entry.label}
              </option>
            ))}
          </select>
        </label>
        {caption.followScaleMode !== 'off' ? (
          <>
            <label className="dynamic-caption-editor-row">
              <span>放大倍率（%）</span>
              <CommitField
                name="放大倍率（%）"
                shown={String(Math.round(caption.followScale * 100))}
                number={{ min: 100, step: 1 }}
                read={followScaleFromPercent}
                onCommit={(followScale) => onEdit({ followScale })}
              />
            </label>
            <p className="dynamic-caption-editor-note">100% 是原尺寸。字與字邊一起放大，原本的字距與換行位置保持固定。</p>
          </>
        ) : null}
      </fieldset>
    </>
  );
}
