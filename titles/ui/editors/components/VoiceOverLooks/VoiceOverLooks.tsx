// The voice-over looks: three cards that restyle a caption as off-screen speech, a crew aside or a
// narration, keeping its words, timing, place and motion.
import type { ReactElement } from 'react';
import type { TextStyle } from '../../../../../project/ui/model/text/textStyle.ts';
import { VOICE_OVER_LOOKS, VOICE_OVER_NOTE, VOICE_OVER_TITLE, applyVoiceOverLook } from '../../model/decorationEdits.ts';
import './VoiceOverLooks.css';

export interface VoiceOverLooksProps {
  readonly style: TextStyle;
  /** The height of the project canvas; marks and box sizes are drawn for 1080 and scaled by it. */
  readonly canvasHeight: number;
  readonly onChange: (style: TextStyle) => void;
  readonly onSelect?: (sectionId: string) => void;
}

export function VoiceOverLooks({ style, canvasHeight, onChange, onSelect }: VoiceOverLooksProps): ReactElement {
  return (
    <section className="voice-over-looks" aria-label={VOICE_OVER_TITLE}>
      <h4 className="voice-over-looks-title">{VOICE_OVER_TITLE}</h4>
      <p className="voice-over-looks-note">{VOICE_OVER_NOTE}</p>
      <div className="voice-over-looks-cards">
        {VOICE_OVER_LOOKS.map((look) => (
          <button
            key={look.kind}
            type="button"
            className="voice-over-looks-card"
            onClick={() => {
              const applied = applyVoiceOverLook(style, look.kind, canvasHeight);
              onChange(applied.style);
              onSelect?.(applied.sectionId);
            }}
          >
            <strong>{look.title}</strong>
            <span>{look.hint}</span>
          </button>
        ))}
      </div>
    </section>
  );
}
