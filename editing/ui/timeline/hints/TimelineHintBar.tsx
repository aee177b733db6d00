// The hint bar under the timeline's tracks: the current message while it is fresh or a drag lasts,
// else a background job's state, else what a click or drag would do at the place under the pointer
// with the held modifiers, else an idle line; and the button that opens the mouse guide. It also
// keeps the panel's `data-mods` attribute, which the theme's pointer images read.
import { useCallback, useEffect, useRef, useState } from 'react';
import { useActionKeys } from '../../actions/actionKeys.ts';
import { useOfferedUiServices } from '../../actions/dispatcher.tsx';
import type { EditorSession } from '../../editor/editorSession.ts';
import { expandWithLinkedClips } from '../ops/index.ts';
import { gestureModifiers, NO_MODIFIERS, type GestureModifiers } from '../trim/trimTools.ts';
import { hoverZoneOf, IDLE_HINT, modifierNames, mouseGuideHint, sameHover, type HoverState } from './mouseGuideHint.ts';
import { MouseGuide } from './MouseGuide.tsx';
import { keyText } from './keyText.ts';
import { installTrimCursors } from './trimCursors.ts';
import './timelineHints.css';

export interface BackgroundStatus {
  readonly text: string;
  readonly tone: 'working' | 'done' | 'error';
}

export interface TimelineHintBarProps {
  readonly session: EditorSession;
  /** The panel's current message, and whether it was set less than 5 s ago. */
  readonly message: string;
  readonly messageFresh: boolean;
  readonly dragging: boolean;
  readonly backgroundStatus?: BackgroundStatus | null;
}

const sameMods = (a: GestureModifiers, b: GestureModifiers) => a.shift === b.shift && a.alt === b.alt && a.meta === b.meta && a.ctrl === b.ctrl;

export function TimelineHintBar({ session, message, messageFresh, dragging, backgroundStatus = null }: TimelineHintBarProps) {
  const barRef = useRef<HTMLDivElement>(null);
  const [mods, setMods] = useState<GestureModifiers>(NO_MODIFIERS);
  const [hover, setHover] = useState<HoverState | null>(null);
  const [guideOpen, setGuideOpen] = useState(false);
  // The hints name the tools' keys as their actions' records hold them.
  const key = useActionKeys();

  useEffect(() => installTrimCursors(), []);

  // Modifiers from keys anywhere in the window and from pointer moves over the panel; hover from those moves.
  useEffect(() => {
    const panel = barRef.current?.closest('.timeline-panel');
    if (!panel) return;
    const setHeld = (next: GestureModifiers) => setMods((old) => (sameMods(old, next) ? old : next));
    const key = (event: KeyboardEvent) => setHeld(gestureModifiers(event));
    const move = (event: Event) => {
      const pointer = event as MouseEvent;
      setHeld(gestureModifiers(pointer));
      const next = hoverZoneOf(pointer.target instanceof Element ? pointer.target : null);
      setHover((old) => (sameHover(old, next) ? old : next));
    };
    const leave = () => setHover(null);
    const blur = () => setHeld(NO_MODIFIERS);
    window.addEventListener('keydown', key, true);
    window.addEventListener('keyup', key, true);
    window.addEventListener('blur', blur);
    panel.addEventListener('mousemove', move);
    panel.addEventListener('mouseleave', leave);
    return () => {
      window.removeEventListener('keydown', key, true);
      window.removeEventListener('keyup', key, true);
      window.removeEventListener('blur', blur);
      panel.removeEventListener('mousemove', move);
      panel.removeEventListener('mouseleave', leave);
    };
  }, []);

  useEffect(() => {
    barRef.current?.closest('.timeline-panel')?.setAttribute('data-mods', modifierNames(mods));
  }, [mods]);

  // The Help menu's mouse guide item opens the guide through its action while the bar is drawn.
  useOfferedUiServices({ openMouseGuide: () => setGuideOpen(true) });

  const closeGuide = useCallback(() => setGuideOpen(false), []);
  const { state, view } = session;

  let content: React.ReactNode;
  let tone = 'neutral';
  // A message leaves the bar 5 s after it was set (the announcement line keeps it), unless a drag still lasts.
  if (message !== '' && (dragging || messageFresh)) {
    content = <span className="timeline-hint-message">{message}</span>;
  } else if (backgroundStatus?.text) {
    content = (
      <span className={`timeline-hint-status is-${backgroundStatus.tone}`}>
        {backgroundStatus.tone === 'working' && <span className="timeline-hint-spinner" aria-hidden="true" />}
        {backgroundStatus.text}
      </span>
    );
  } else {
    const clip = hover?.clipId ? state.document.clips.find((candidate) => candidate.id === hover.clipId) : undefined;
    const count = clip && state.selectedClipIds.includes(clip.id) ? expandWithLinkedClips(state.document.clips, clip.id, state.selectedClipIds).length : 1;
    const hint = mouseGuideHint({
      tool: view.tool,
      zone: hover?.zone ?? null,
      mods,
      clipLabel: clip?.label,
      selectedClipCount: count,
      sourceEditMode: view.sourceEditMode,
      actionKey: key,
    });
    if (hint) {
      tone = hint.tone;
      content = (
        <>
          <strong className="timeline-hint-action">{keyText(hint.action)}</strong>
          {hint.keys.map((key) => (
            <span key={key} className="timeline-hint-key">
              {keyText(key)}
            </span>
          ))}
        </>
      );
    } else content = <span className="timeline-hint-idle">{IDLE_HINT}</span>;
  }

  return (
    <>
      <div ref={barRef} className={`timeline-hint-bar is-${tone}`}>
        <span className="timeline-hint timeline-hint-text is-visible" role="status" aria-live="polite">
          {content}
        </span>
        <button type="button" className="timeline-hint-guide-button" aria-expanded={guideOpen} onClick={() => setGuideOpen((open) => !open)}>
          滑鼠操作說明
        </button>
      </div>
      {guideOpen && <MouseGuide onClose={closeGuide} />}
    </>
  );
}
