// The replace dialog: where the new medium starts (from its start, or at the old clip's source time),
// then, when the new medium is too short, whether to shorten the clip; an error offers starting from
// the beginning instead. A press on the backdrop closes it without a result.
import { useEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { useDismiss } from '../panel/popups.tsx';
import type { ClipReplaceResult, ReplaceTiming } from './model/clipReplace.ts';

export interface ClipReplaceDialogRequest {
  readonly clipId: string;
  readonly assetId: string;
  readonly sourceInFrame: number;
  readonly clipLabel: string;
  readonly assetName: string;
  readonly x: number;
  readonly y: number;
}

export interface ClipReplaceDialogProps {
  readonly request: ClipReplaceDialogRequest;
  readonly onReplace: (timing: ReplaceTiming, allowShorten: boolean) => ClipReplaceResult;
  /** Closes the dialog; `notes` are the successful replace's notes, to show. */
  readonly onClose: (notes?: readonly string[]) => void;
}

type DialogState =
  | { readonly kind: 'timing' }
  | { readonly kind: 'shortfall'; readonly timing: ReplaceTiming; readonly message: string }
  | { readonly kind: 'error'; readonly timing: ReplaceTiming; readonly message: string };

const DIALOG_WIDTH = 340;

export function ClipReplaceDialog({ request, onReplace, onClose }: ClipReplaceDialogProps) {
  const [state, setState] = useState<DialogState>({ kind: 'timing' });
  const focused = useRef<HTMLButtonElement>(null);
  useEffect(() => focused.current?.focus(), [state]);
  // Escape and a press outside the dialog (on the backdrop) close it without a result.
  const dialog = useRef<HTMLDivElement>(null);
  useDismiss(dialog, true, () => onClose());

  const run = (timing: ReplaceTiming, allowShorten: boolean) => {
    const result = onReplace(timing, allowShorten);
    if (result.ok) onClose(result.notes);
    else if (result.kind === 'shortfall') setState({ kind: 'shortfall', timing, message: result.message });
    else setState({ kind: 'error', timing, message: result.message });
  };

  const left = Math.min(Math.max(12, request.x - 170), window.innerWidth - (DIALOG_WIDTH + 12));
  const top = Math.min(Math.max(12, request.y - 150), window.innerHeight - 200);
  return createPortal(
    <div className="clip-replace-backdrop">
      <div ref={dialog} className="clip-replace-dialog" role="dialog" aria-label="取代片段" style={{ left, top, width: DIALOG_WIDTH }}>
        <h3 className="clip-replace-title">取代「{request.clipLabel}」</h3>
        <p className="clip-replace-line">換成「{request.assetName}」；位置、長度、效果、調色、轉場都保留。</p>
        {state.kind === 'timing' && (
          <>
            <p className="clip-replace-question">新素材要從哪裡開始用？</p>
            <div className="clip-replace-buttons">
              <button ref={focused} type="button" title="新素材從 0 秒用起（素材預覽設過入點就從入點）" onClick={() => run('fromStart', false)}>
                從頭開始
              </button>
              <button type="button" title="沿用舊片段用到的素材時間（同一支影片的調色版、重新輸出版）" onClick={() => run('matchSource', false)}>
                跟原素材同時間碼
              </button>
              <button type="button" onClick={() => onClose()}>
                取消
              </button>
            </div>
          </>
        )}
        {state.kind === 'shortfall' && (
          <>
            <p className="clip-replace-message">{state.message}</p>
            <div className="clip-replace-buttons">
              <button ref={focused} type="button" onClick={() => run(state.timing, true)}>
                縮短片段到新素材的長度
              </button>
              <button type="button" onClick={() => onClose()}>
                取消
              </button>
            </div>
          </>
        )}
        {state.kind === 'error' && (
          <>
            <p className="clip-replace-message is-error">{state.message}</p>
            <div className="clip-replace-buttons">
              {state.timing === 'matchSource' && (
                <button ref={focused} type="button" onClick={() => run('fromStart', false)}>
                  改用「從頭開始」
                </button>
              )}
              <button ref={state.timing === 'matchSource' ? undefined : focused} type="button" onClick={() => onClose()}>
                關閉
              </button>
            </div>
          </>
        )}
      </div>
    </div>,
    document.body,
  );
}
