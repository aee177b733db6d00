// The monitor's host of the sticker move prompt: a drag of a sticker that follows the picture waits
// for the user's choice; a new question answers the one still open with "cancel".
import { useCallback, useEffect, useRef, useState, type ReactElement } from 'react';
import type { TrackedPatchChoice } from '../overlays/model/transformCommit.ts';
import { StickerMovePrompt, type StickerMoveChoice } from '../overlays/components/StickerMovePrompt/StickerMovePrompt.tsx';

export interface StickerMovePromptHost {
  /** Shows the prompt; answers the choice, or nothing when the move is cancelled. */
  readonly choose: () => Promise<TrackedPatchChoice | undefined>;
  readonly prompt: ReactElement | null;
}

export function useStickerMovePrompt(): StickerMovePromptHost {
  const [open, setOpen] = useState(false);
  const pending = useRef<((choice: StickerMoveChoice) => void) | undefined>(undefined);
  const answer = useCallback((choice: StickerMoveChoice) => {
    const resolve = pending.current;
    pending.current = undefined;
    setOpen(false);
    resolve?.(choice);
  }, []);
  useEffect(() => () => pending.current?.('cancel'), []);
  const choose = useCallback(() => {
    pending.current?.('cancel');
    setOpen(true);
    return new Promise<TrackedPatchChoice | undefined>((resolve) => {
      pending.current = (choice) => resolve(choice === 'cancel' ? undefined : choice);
    });
  }, []);
  return { choose, prompt: open ? <StickerMovePrompt onChoose={answer} /> : null };
}
