// The multicam bar beside the sequence tabs while a group is active in the active sequence: one
// button per angle (pressed for the angle seen at the playhead; a click cuts to it there), the key
// hint and the button that ends multicam.
import type { EditorSession } from '../../../editor/editorSession.ts';
import { useSessionValue } from '../../../editor/useEditorSession.ts';
import { useActionDispatcher } from '../../../actions/dispatcher.tsx';
import { shortcutText } from '../../../../../pages/ground/keys/keyTable.ts';
import { activeAngleAt, activeMulticam } from '../../model/multicam.ts';

export function MulticamBar({ session }: { readonly session: EditorSession }) {
  const { dispatch } = useActionDispatcher();
  const document = useSessionValue(session, (current) => current.state.document);
  const playhead = useSessionValue(session, (current) => current.state.playheadFrame);
  const settings = activeMulticam(document);
  if (!settings) return null;
  const shown = activeAngleAt(document, settings, playhead);
  return (
    <div className="multicam-bar" role="group" aria-label="多機">
      <span className="multicam-bar-title">多機</span>
      {settings.trackIds.map((trackId, index) => {
        const n = index + 1;
        const track = document.tracks.find((entry) => entry.id === trackId);
        return (
          <button
            key={trackId}
            type="button"
            className={index === shown ? 'multicam-angle is-active' : 'multicam-angle'}
            aria-pressed={index === shown}
            title={`在播放頭切到第 ${n} 台（按 ${n}）`}
            onClick={() => dispatch(`multicam_angle_${n}`)}
          >
            <kbd>{n}</kbd>
            {track?.name || trackId.toUpperCase()}
          </button>
        );
      })}
      <span className="multicam-bar-hint">{shortcutText('播放中按數字鍵切機位；不滿意按 ⌘Z')}</span>
      <button type="button" className="multicam-end" title="結束多機模式（已經切好的不會變）" onClick={() => dispatch('end_multicam')}>
        結束多機
      </button>
    </div>
  );
}
