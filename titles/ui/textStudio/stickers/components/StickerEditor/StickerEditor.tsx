// The "sticker:<id>" node: one sticker's link (to the main text, to an anchor of the frame, or
// fixed on the canvas), its offset, size, turn and opacity, looping of a video sticker, and removal.
import type { ReactElement } from 'react';
import {
  POSITION_ANCHORS,
  removeSticker,
  updateSticker,
  type CardSticker,
  type PositionAnchor,
  type PositionTarget,
} from '../../../../../../project/ui/objectLibrary/index.ts';
import { RangeControl } from '../../../../controls/index.ts';
import type { StudioPanelProps } from '../../../studioPanel.ts';
import { DEFAULT_STICKER_ANCHOR, offsetSliders, STICKER_LINKS, stickerOf, withStickerAnchor, withStickerLink } from '../../model/stickerEdits.ts';
import './StickerEditor.css';

export interface StickerEditorProps extends StudioPanelProps {
  readonly stickerId: string;
}

export function StickerEditor(props: StickerEditorProps): ReactElement {
  const { clip, stickerId } = props;
  const sticker = stickerOf(clip, stickerId);
  if (!sticker) {
    return (
      <section className="studio-sticker" aria-label="貼紙">
        <p className="studio-sticker-note">找不到這個貼紙。</p>
      </section>
    );
  }
  const set = (fields: Partial<Omit<CardSticker, 'id'>>) => props.onUpdateClip(updateSticker(clip, stickerId, fields));
  const link = sticker.positionLink?.target ?? 'text';
  const sliders = offsetSliders(sticker);

  return (
    <section className="studio-sticker" aria-label={`貼紙 ${sticker.name}`}>
      <p className="studio-sticker-note">在中間畫面直接拖、縮放、旋轉。位置連結可選主文字、框錨點，或固定在畫面。</p>
      <label className="studio-sticker-field">
        <span>位置連結</span>
        <select
          aria-label="裝飾位置連結"
          value={link}
          onChange={(event) => props.onUpdateClip(withStickerLink(clip, stickerId, event.currentTarget.value as PositionTarget, props.frame, props.canvas, props.fps))}
        >
          {STICKER_LINKS.map(([value, label]) => (
            <option key={value} value={value}>
              {label}
            </option>
          ))}
        </select>
      </label>
      {link === 'frame' ? (
        <label className="studio-sticker-field">
          <span>框錨點</span>
          <select
            aria-label="裝飾框錨點"
            value={sticker.positionLink?.anchor ?? DEFAULT_STICKER_ANCHOR}
            onChange={(event) => props.onUpdateClip(withStickerAnchor(clip, stickerId, event.currentTarget.value as PositionAnchor))}
          >
            {POSITION_ANCHORS.map(([code, label]) => (
              <option key={code} value={code}>
                {label}
              </option>
            ))}
          </select>
        </label>
      ) : null}
      <p className="studio-sticker-note">框改變尺寸時，裝飾跟著錨點移動。解除連結會保留目前畫面位置。</p>
      <RangeControl label={sliders.x} value={sticker.xPercent} min={-100} max={100} step={0.1} resetValue={0} onChange={(xPercent) => set({ xPercent })} />
      <RangeControl label={sliders.y} value={sticker.yPercent} min={-100} max={100} step={0.1} resetValue={sliders.resetY} onChange={(yPercent) => set({ yPercent })} />
      <RangeControl label="大小" value={sticker.scale} min={0.02} max={4} step={0.01} onChange={(scale) => set({ scale })} />
      <RangeControl label="旋轉" value={sticker.rotation} min={-180} max={180} step={1} resetValue={0} onChange={(rotation) => set({ rotation })} />
      <RangeControl label="透明度" value={sticker.opacity} min={0} max={1} step={0.01} resetValue={1} onChange={(opacity) => set({ opacity })} />
      {sticker.mediaType === 'video' ? (
        <label className="studio-sticker-check">
          <input type="checkbox" checked={sticker.loop} onChange={(event) => set({ loop: event.currentTarget.checked })} />
          <span>比字卡短時重複播放</span>
        </label>
      ) : null}
      <button
        type="button"
        className="studio-sticker-remove"
        onClick={() => {
          props.onUpdateClip(removeSticker(clip, stickerId));
          props.onSelectSection('stickers');
        }}
      >
        移除這個貼紙
      </button>
    </section>
  );
}
