// The card studio's header actions, after Text Studio's own controls: the card's length, the status
// line, and the buttons that fit the card to its clip on the host's timeline, start a new card and
// place the card on (or update it on) the host's timeline.
import { useState, type ReactElement } from 'react';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { cardFps, cardFrames } from '../../model/premiereCard.ts';
import type { PremiereStudioState } from '../../model/studioPage.ts';

export interface PremiereStudioActionsProps {
  readonly state: PremiereStudioState;
  readonly card: Clip;
  /** Sets the card's length to a number of frames. */
  readonly onLength: (frames: number) => void;
  readonly onFit: () => void;
  readonly onNewCard: () => void;
  readonly onPlace: () => void;
}

const twoDecimals = (value: number) => Math.round(value * 100) / 100;

export function PremiereStudioActions({ state, card, onLength, onFit, onNewCard, onPlace }: PremiereStudioActionsProps): ReactElement {
  const fps = cardFps(state.project.fps);
  const frames = cardFrames(card);
  const seconds = String(twoDecimals(frames / fps));
  // What the user is typing, kept until the field loses focus, so "2." is not rewritten to "2" mid-entry.
  const [draft, setDraft] = useState<string | null>(null);
  const placed = state.cardId !== null;
  const { busy } = state.status;
  const showFit = placed && state.timelineFrames > 0 && state.timelineFrames !== frames;

  const typeLength = (text: string) => {
    setDraft(text);
    const value = Number(text);
    if (text.trim() !== '' && Number.isFinite(value) && value > 0) onLength(value * fps);
  };

  return (
    <span className="premiere-studio-actions">
      <label className="premiere-studio-duration" title="字卡長度">
        長度
        <input type="number" min={0.1} step={0.1} value={draft ?? seconds} onChange={(event) => typeLength(event.target.value)} onBlur={() => setDraft(null)} />秒
      </label>
      <span className="premiere-studio-status" role="status" aria-live="polite" title={state.status.text}>
        {state.status.text}
      </span>
      {showFit && (
        <button type="button" title="時間軸上這個片段被拉長或剪短了：把字卡改成一樣長再重算（結尾動畫會跟著移到新的結尾）" disabled={busy} onClick={onFit}>
          {`配合時間軸（${(state.timelineFrames / fps).toFixed(2)} 秒）`}
        </button>
      )}
      {placed && (
        <button type="button" disabled={busy} onClick={onNewCard}>
          新字卡
        </button>
      )}
      <button type="button" className="text-studio-done" disabled={busy} onClick={onPlace}>
        {placed ? '更新時間軸上的字卡' : '放到時間軸'}
      </button>
    </span>
  );
}
