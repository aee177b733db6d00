// A card's thumbnail: requested only once the card comes near the visible part of its scrolling
// list, so a long camera list does not fetch every picture.
import { useEffect, useRef, useState } from 'react';
import { createThumbnail } from '../../lunaCommands.ts';
import { previewSource, type LunaMedia } from '../../model/lunaMedia.ts';

type LoadState = 'idle' | 'loading' | 'ready' | 'error';

/** The nearest ancestor below the body that scrolls, or null for the viewport. */
function scrollRoot(element: Element): Element | null {
  for (let parent = element.parentElement; parent && parent !== document.body; parent = parent.parentElement) {
    const style = getComputedStyle(parent);
    if (/(auto|scroll)/.test(style.overflowX) || /(auto|scroll)/.test(style.overflowY)) return parent;
  }
  return null;
}

export function LunaMediaThumbnail({ media }: { readonly media: LunaMedia }) {
  const holder = useRef<HTMLSpanElement>(null);
  const [near, setNear] = useState(false);
  const [url, setUrl] = useState<string | null>(null);
  const [state, setState] = useState<LoadState>('idle');

  useEffect(() => {
    setNear(false);
    setUrl(null);
    setState('idle');
    const element = holder.current;
    if (!element || typeof IntersectionObserver === 'undefined') {
      setNear(true);
      return undefined;
    }
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((entry) => entry.isIntersecting)) {
          setNear(true);
          observer.disconnect();
        }
      },
      { root: scrollRoot(element), rootMargin: '180px 60px' },
    );
    observer.observe(element);
    return () => observer.disconnect();
  }, [media.id]);

  useEffect(() => {
    if (!near || previewSource(media) === null) return undefined;
    let live = true;
    setState('loading');
    createThumbnail(media).then(
      (made) => {
        if (!live) return;
        setUrl(made.url);
        setState('ready');
      },
      () => {
        if (live) setState('error');
      },
    );
    return () => {
      live = false;
    };
    // The medium's identity decides the request; the record itself may be a new object.
  }, [near, media.id]);

  const placeholder = state === 'loading' ? '縮圖載入中' : state === 'error' ? 'Space 預覽' : media.kind === 'video' && !media.previewUrl ? '沒有 LRV' : 'Space 預覽';
  return (
    <span ref={holder} className="luna-thumbnail" data-state={state}>
      {url ? <img src={url} alt="" draggable={false} /> : <span className="luna-thumbnail-placeholder">{placeholder}</span>}
      {media.kind === 'video' && media.previewUrl ? <span className="luna-badge">LRV</span> : null}
    </span>
  );
}
