// The studio's keys, on the window in the capture phase while it is mounted: Space plays and
// pauses, Escape leaves (unless a claim of an overlay or panel uses it, or a drag runs), and in the
// main window every other plain key stays away from the editor's shortcuts. Nothing happens while
// an inline text edit runs or an input method composes.
import { useEffect, useMemo, useRef } from 'react';
import { isTextEntryTarget } from '../../../../../pages/ground/keys/textEntry.ts';
import type { StudioKeys } from '../../studioPanel.ts';

// The preview's transform box marks the page while one of its drags runs.
const transformDragRuns = () => Array.from(document.body.classList).some((name) => name.startsWith('preview-transform-dragging-'));

const hasModifier = (event: KeyboardEvent) => event.ctrlKey || event.metaKey || event.altKey || event.shiftKey;

export interface StudioKeyOptions {
  readonly embedded: boolean;
  readonly inlineEditing: boolean;
  readonly onTogglePlay: () => void;
  readonly onLeave: () => void;
  /** The studio's element: its own controls still get the plain keys they handle. */
  readonly root: () => HTMLElement | null;
}

export interface StudioKeyHandle extends StudioKeys {
  /** True while a preview drag runs. */
  readonly dragging: () => boolean;
}

export function useStudioKeys(options: StudioKeyOptions): StudioKeyHandle {
  const latest = useRef(options);
  latest.current = options;
  const claims = useRef<(() => boolean)[]>([]);
  const dragging = useRef(false);

  const handle = useMemo<StudioKeyHandle>(
    () => ({
      claimEscape: (claim) => {
        claims.current = [...claims.current, claim];
        return () => {
          claims.current = claims.current.filter((entry) => entry !== claim);
        };
      },
      setDragging: (value) => {
        dragging.current = value;
      },
      dragging: () => dragging.current,
    }),
    [],
  );

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const now = latest.current;
      if (now.inlineEditing || event.isComposing || event.keyCode === 229) return;
      const inField = isTextEntryTarget(event.target);
      if (event.key === ' ' && !hasModifier(event) && !inField) {
        event.preventDefault();
        event.stopPropagation();
        if (!event.repeat) now.onTogglePlay();
        return;
      }
      if (event.key === 'Escape' && !inField) {
        event.preventDefault();
        event.stopPropagation();
        for (const claim of [...claims.current].reverse()) if (claim()) return;
        if (!dragging.current && !transformDragRuns()) now.onLeave();
        return;
      }
      // The studio's own controls (its timeline takes the arrows, Home and End) keep their keys; a
      // plain key meant for anything else in the main window stops here.
      const inside = event.target instanceof Node && now.root()?.contains(event.target) === true;
      if (now.embedded && !hasModifier(event) && !inField && !inside) event.stopPropagation();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, []);

  return handle;
}
