// The "⧉" badge of a clip whose incoming transition no transition layer shows (a clip off the video
// tracks, or next to a clip that cannot take one). A click opens a small menu under it: three basic
// types, the length in frames and removal, each stored on the clip at once.
import { useEffect, useRef, useState, type MouseEvent as ReactMouseEvent } from 'react';
import { createPortal } from 'react-dom';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import type { ClipTransition } from '../../../../project/ui/model/clipParts.ts';
import { transitionLabel } from './transitionCuts.ts';
import { useTransitionLayer } from './TransitionLayerHost.tsx';

const BADGE_TYPES = ['dissolve', 'dipToBlack', 'dipToWhite'] as const;

const clampFrames = (frames: number): number => Math.min(240, Math.max(1, Math.round(frames)));

// Presses, clicks and right clicks in the badge and its menu stay away from the clip beneath (React
// hands events of a portal to the clip's handlers as well).
const keepFromClip = (event: ReactMouseEvent) => event.stopPropagation();

export function ClipTransitionBadge({ clip, left }: { readonly clip: Clip; readonly left: string }) {
  const api = useTransitionLayer();
  const badge = useRef<HTMLSpanElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  const [anchor, setAnchor] = useState<DOMRect | null>(null);
  const transition = clip.transition;

  useEffect(() => {
    if (!anchor) return;
    const close = (event: Event) => {
      if (event instanceof KeyboardEvent ? event.key === 'Escape' : !menu.current?.contains(event.target as Node) && !badge.current?.contains(event.target as Node)) {
        setAnchor(null);
      }
    };
    window.addEventListener('mousedown', close, true);
    window.addEventListener('keydown', close, true);
    return () => {
      window.removeEventListener('mousedown', close, true);
      window.removeEventListener('keydown', close, true);
    };
  }, [anchor]);

  if (!transition || !api) return null;
  const frames = clampFrames(transition.durationFrames);
  const label = transitionLabel(transition.type, api.pluginName(transition.type));
  const store = (next: ClipTransition | undefined) => api.setTransition(clip.id, next, 'in');

  return (
    <>
      <span
        ref={badge}
        className="timeline-clip-transition-badge"
        style={{ left }}
        role="button"
        tabIndex={0}
        title={`轉場：${label}（${frames} 幀）`}
        aria-label={`轉場：${label} ${frames} 幀；按一下修改`}
        aria-expanded={anchor !== null}
        data-clip-id={clip.id}
        onMouseDown={keepFromClip}
        onContextMenu={keepFromClip}
        onClick={(event) => {
          event.stopPropagation();
          setAnchor(anchor ? null : event.currentTarget.getBoundingClientRect());
        }}
        onKeyDown={(event) => {
          if (event.key !== 'Enter' && event.key !== ' ') return;
          event.preventDefault();
          setAnchor(anchor ? null : event.currentTarget.getBoundingClientRect());
        }}
      >
        ⧉
      </span>
      {anchor &&
        createPortal(
          <div
            ref={menu}
            className="clip-transition-badge-menu"
            role="dialog"
            aria-label="轉場"
            style={{ left: anchor.left, top: anchor.bottom + 4 }}
            onMouseDown={keepFromClip}
            onClick={keepFromClip}
            onContextMenu={keepFromClip}
          >
            <div className="clip-transition-badge-title">轉場</div>
            <div className="clip-transition-badge-types" role="radiogroup" aria-label="轉場類型">
              {BADGE_TYPES.map((type) => (
                <button
                  key={type}
                  type="button"
                  role="radio"
                  aria-checked={transition.type === type}
                  className={transition.type === type ? 'is-active' : ''}
                  onClick={() => store({ ...transition, type, durationFrames: frames })}
                >
                  {transitionLabel(type)}
                </button>
              ))}
            </div>
            <label className="clip-transition-badge-length">
              長度
              <input
                type="range"
                min={1}
                max={240}
                step={1}
                value={frames}
                onChange={(event) => store({ ...transition, durationFrames: clampFrames(Number(event.target.value)) })}
              />
              <span>{frames} 幀</span>
            </label>
            <button
              type="button"
              className="is-danger"
              onClick={() => {
                store(undefined);
                setAnchor(null);
              }}
            >
              移除轉場
            </button>
          </div>,
          document.body,
        )}
    </>
  );
}
