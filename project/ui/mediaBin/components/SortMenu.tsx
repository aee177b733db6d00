// The media tab's sort menu: a button showing the current order and a menu of the six orders,
// placed below the button when it fits in the window, else above; arrows move through it,
// Escape closes it and gives the focus back, a press outside, a resize or a scroll closes it.
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { MEDIA_SORT_CHOICES, type MediaSort } from '../model/binAssets';

export const SORT_MENU_WIDTH = 220;
export const SORT_MENU_HEIGHT = MEDIA_SORT_CHOICES.length * 34 + 12;

/** Where the menu goes for a button's rectangle in a window of the given size. */
export function sortMenuPosition(
  button: { readonly top: number; readonly bottom: number; readonly right: number },
  window: { readonly width: number; readonly height: number },
): { readonly left: number; readonly top: number } {
  const left = Math.max(8, Math.min(button.right - SORT_MENU_WIDTH, window.width - SORT_MENU_WIDTH - 8));
  const below = button.bottom + 4;
  const top = below + SORT_MENU_HEIGHT + 8 <= window.height ? below : Math.max(8, button.top - 4 - SORT_MENU_HEIGHT);
  return { left, top };
}

export function SortMenu({ sort, onChoose }: { readonly sort: MediaSort; readonly onChoose: (sort: MediaSort) => void }) {
  const [position, setPosition] = useState<{ left: number; top: number } | null>(null);
  const button = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  const current = MEDIA_SORT_CHOICES.find((choice) => choice.sort.key === sort.key && choice.sort.direction === sort.direction) ?? MEDIA_SORT_CHOICES[0];

  const open = () => {
    const rect = button.current?.getBoundingClientRect();
    if (rect) setPosition(sortMenuPosition(rect, { width: window.innerWidth, height: window.innerHeight }));
  };
  const close = (refocus: boolean) => {
    setPosition(null);
    if (refocus) button.current?.focus();
  };

  useEffect(() => {
    if (!position) return;
    const items = menu.current?.querySelectorAll<HTMLButtonElement>('button');
    items?.[Math.max(0, MEDIA_SORT_CHOICES.indexOf(current))]?.focus();
    const outside = (event: Event) => {
      if (!menu.current?.contains(event.target as Node) && !button.current?.contains(event.target as Node)) close(false);
    };
    const away = () => close(false);
    window.addEventListener('pointerdown', outside, true);
    window.addEventListener('resize', away);
    window.addEventListener('scroll', away, true);
    return () => {
      window.removeEventListener('pointerdown', outside, true);
      window.removeEventListener('resize', away);
      window.removeEventListener('scroll', away, true);
    };
    // The listeners belong to one opening of the menu.
  }, [position]);

  const moveFocus = (event: KeyboardEvent) => {
    const items = [...(menu.current?.querySelectorAll<HTMLButtonElement>('button') ?? [])];
    const at = items.indexOf(document.activeElement as HTMLButtonElement);
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      const step = event.key === 'ArrowDown' ? 1 : -1;
      items[(at + step + items.length) % items.length]?.focus();
    } else if (event.key === 'Escape') {
      event.preventDefault();
      close(true);
    }
  };

  return (
    <div className="media-bin-sort">
      <button
        ref={button}
        type="button"
        aria-label="媒體排序"
        title="排列素材庫媒體；只改顯示順序"
        aria-haspopup="menu"
        aria-expanded={position !== null}
        onClick={() => (position ? close(false) : open())}
        onKeyDown={(event) => {
          if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
            event.preventDefault();
            open();
          }
        }}
      >
        {current.label} ⌄
      </button>
      {position ? (
        <div ref={menu} className="media-bin-menu media-bin-sort-menu" role="menu" style={{ left: position.left, top: position.top }} onKeyDown={moveFocus}>
          {MEDIA_SORT_CHOICES.map((choice) => (
            <button
              key={choice.label}
              type="button"
              role="menuitemradio"
              aria-checked={choice === current}
              onClick={() => {
                close(true);
                onChoose(choice.sort);
              }}
            >
              {choice === current ? '✓ ' : ''}
              {choice.label}
            </button>
          ))}
        </div>
      ) : null}
    </div>
  );
}
