// The caption layout panel: natural line breaking inside the canvas's safe area, with the
// measured line capacity and, when the caption is longer than its lines hold, a note and an offer
// to preview it split into short beats.
import { useEffect, useState, type ReactElement } from 'react';
import { normalizeCaptionLayout, type TextCaptionLayout } from '../../../../../project/ui/model/text/callout.ts';
import type { TextStyle } from '../../../../../project/ui/model/text/textStyle.ts';
import type { CanvasSize } from '../../../../../pages/ui/textLayout/captionLayout.ts';
import { captionPanelState } from '../../model/captionPanel.ts';
import { RangeControl } from '../RangeControl/RangeControl.tsx';
import './CaptionLayoutPanel.css';

export interface CaptionLayoutPanelProps {
  readonly style: TextStyle;
  readonly text: string;
  readonly canvasSize?: Partial<CanvasSize>;
  readonly disabled?: boolean;
  readonly onChange: (change: { readonly captionLayout: TextCaptionLayout }) => void;
  /** Previews the caption split into beats of at most this many characters; no button without it. */
  readonly onPreviewSplit?: (maxCharacters: number) => void;
}

export function CaptionLayoutPanel({ style, text, canvasSize, disabled = false, onChange, onPreviewSplit }: CaptionLayoutPanelProps): ReactElement {
  const state = captionPanelState(style, text, canvasSize);
  const { layout } = state;
  const [open, setOpen] = useState(layout.enabled);
  useEffect(() => setOpen(layout.enabled), [layout.enabled]);
  const set = (change: Partial<TextCaptionLayout>) => onChange({ captionLayout: normalizeCaptionLayout({ ...layout, ...change }) });
  return (
    <details className="caption-layout-panel" open={open} onToggle={(event) => setOpen(event.currentTarget.open)}>
      <summary>
        字幕智慧排版<span className="caption-layout-summary">{state.summary}</span>
      </summary>
      <label className="caption-layout-switch">
        <input type="checkbox" checked={layout.enabled} disabled={disabled} onChange={(event) => set({ enabled: event.currentTarget.checked })} />
        啟用自然換行與安全區
      </label>
      {layout.enabled && (
        <>
          <label className="caption-layout-choice">
            換行方式
            <select
              aria-label="換行方式"
              value={layout.wrapMode}
              disabled={disabled}
              onChange={(event) => set({ wrapMode: event.currentTarget.value as TextCaptionLayout['wrapMode'] })}
            >
              <option value="auto">自然語句</option>
              <option value="manual">只照手動換行</option>
            </select>
          </label>
          <label className="caption-layout-choice">
            安全區
            <select
              aria-label="安全區"
              value={layout.safeAreaMode}
              disabled={disabled}
              onChange={(event) => set({ safeAreaMode: event.currentTarget.value as TextCaptionLayout['safeAreaMode'] })}
            >
              <option value="auto">依畫布自動</option>
              <option value="off">關閉</option>
            </select>
          </label>
          <label className="caption-layout-choice">
            最多行數
            <select
              aria-label="最多行數"
              value={String(layout.maxLines)}
              disabled={disabled}
              onChange={(event) => set({ maxLines: Number(event.currentTarget.value) as 1 | 2 })}
            >
              <option value="1">1 行</option>
              <option value="2">2 行</option>
            </select>
          </label>
          <RangeControl
            label="偏好每行字數"
            value={layout.preferredCharactersPerLine}
            min={12}
            max={42}
            disabled={disabled}
            onChange={(preferredCharactersPerLine) => set({ preferredCharactersPerLine })}
          />
          <p className="caption-layout-capacity">{state.capacityLine}</p>
          {state.overflowNote && (
            <div className="caption-layout-overflow" role="status">
              <p>{state.overflowNote}</p>
              {onPreviewSplit && (
                <button type="button" disabled={disabled} onClick={() => onPreviewSplit(state.beatCharacters)}>
                  預覽拆成短節拍
                </button>
              )}
            </div>
          )}
        </>
      )}
    </details>
  );
}
