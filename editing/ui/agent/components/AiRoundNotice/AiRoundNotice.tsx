// The notice over the editor after an AI round: how many places the AI changed and what, a button
// that takes the whole round back, and a close button that only hides the notice (the round can
// still be undone by command). When the timeline changed after the AI's last edit, the first click
// asks to confirm, because the user's own later edits go back too.
import { useEffect, useState, useSyncExternalStore } from 'react';
import { undoKeyText, type AiRoundBanner, type AiRoundTracker } from '../../aiRounds.ts';

export function AiRoundNotice({ tracker, subscribeDocument }: { readonly tracker: AiRoundTracker; readonly subscribeDocument: (listener: () => void) => () => void }) {
  const subscribe = (listener: () => void) => {
    const stopRounds = tracker.subscribe(listener);
    const stopDocument = subscribeDocument(listener);
    return () => {
      stopRounds();
      stopDocument();
    };
  };
  // The banner is a fresh object on every read: the snapshot is its text, compared by value.
  const key = useSyncExternalStore(subscribe, () => bannerKey(tracker.banner()));
  const banner = tracker.banner();
  const [confirming, setConfirming] = useState(false);
  const changedSince = banner?.changedSince === true;
  // Confirming ends by itself when the later change goes away (undone, or a new round).
  useEffect(() => {
    if (!changedSince) setConfirming(false);
  }, [changedSince, key]);
  if (!banner) return null;

  const undo = () => {
    if (changedSince && !confirming) {
      setConfirming(true);
      return;
    }
    setConfirming(false);
    try {
      tracker.undoAIRound({ force: true });
    } catch {
      // The round is still there; the notice stays to try again.
    }
  };

  return (
    <div className="ai-round-notice" role="status" aria-live="polite" data-testid="ai-round-notice">
      <div className="ai-round-notice-text">
        <strong>AI 剛改了 {banner.editCount} 處</strong>
        <small>{confirming ? '你之後也改過時間軸，會一起退回到 AI 改之前' : banner.summary}</small>
      </div>
      <button type="button" className="ai-round-notice-undo" title={`把 AI 這一輪的修改全部退回（之後按 ${undoKeyText()} 可以再改回來）`} onClick={undo}>
        {confirming ? '確定退回' : '復原這一輪'}
      </button>
      <button type="button" className="ai-round-notice-close" aria-label="關閉" title="關閉（AI 的修改保留）" onClick={() => tracker.dismiss()}>
        ×
      </button>
    </div>
  );
}

function bannerKey(banner: AiRoundBanner | undefined): string {
  return banner ? `${banner.id}:${banner.editCount}:${banner.changedSince}` : '';
}
