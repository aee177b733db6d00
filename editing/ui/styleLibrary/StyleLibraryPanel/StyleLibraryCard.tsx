// One entry of the style library as a card: its artwork (a pack's own, a preset's drawn artwork, or
// the entry's thumbnail), the default badge and its name on the main button, a star and a "⋯".
import { memo, type MouseEvent, type PointerEvent } from 'react';
import { PresetArtwork } from '../../../../pages/ui/presetArtwork/PresetArtwork.tsx';
import type { StyleLibraryItem } from '../../../../pages/ui/styleLibrary/styleLibraryItems.ts';
import { TextPackArtwork } from '../../textPacks/components/TextPackArtwork.tsx';

export interface CardHandlers {
  readonly onPress: (item: StyleLibraryItem, event: PointerEvent<HTMLButtonElement>) => void;
  readonly onClick: (item: StyleLibraryItem, event: MouseEvent<HTMLButtonElement>) => void;
  readonly onMenu: (item: StyleLibraryItem, x: number, y: number) => void;
  readonly onEnter: (item: StyleLibraryItem) => void;
  readonly onLeave: (item: StyleLibraryItem) => void;
  readonly onToggleFavorite: (item: StyleLibraryItem) => void;
}

export interface StyleLibraryCardProps {
  readonly item: StyleLibraryItem;
  readonly title: string;
  readonly isDefault: boolean;
  readonly isFavorite: boolean;
  readonly idle: boolean;
  readonly handlers: CardHandlers;
}

function CardPreview({ item }: { readonly item: StyleLibraryItem }) {
  if (item.source === 'pack') return <TextPackArtwork pack={item.pack} />;
  if (item.source === 'caption') return item.thumbnailSvg !== '' ? <img src={item.thumbnailSvg} alt="" /> : null;
  return <PresetArtwork preset={item.preset} />;
}

export const StyleLibraryCard = memo(function StyleLibraryCard({ item, title, isDefault, isFavorite, idle, handlers }: StyleLibraryCardProps) {
  const classes = ['style-library-card', isDefault ? 'is-default' : '', idle ? 'is-idle' : ''].filter(Boolean).join(' ');
  // At the pointer; a "⋯" pressed from the keyboard opens the menu at the button instead.
  const menu = (event: MouseEvent) => {
    event.preventDefault();
    if (event.detail === 0 && event.clientX === 0 && event.clientY === 0) {
      const box = (event.currentTarget as HTMLElement).getBoundingClientRect();
      handlers.onMenu(item, box.left, box.bottom);
    } else handlers.onMenu(item, event.clientX, event.clientY);
  };
  return (
    <article className={classes} data-source={item.source} data-item-id={item.id} onContextMenu={menu}>
      <button
        type="button"
        className="style-library-card-main"
        title={title}
        onPointerDown={(event) => handlers.onPress(item, event)}
        onClick={(event) => handlers.onClick(item, event)}
        onMouseEnter={() => handlers.onEnter(item)}
        onMouseLeave={() => handlers.onLeave(item)}
      >
        <span className="style-library-card-preview">
          <CardPreview item={item} />
          {isDefault ? <span className="style-library-card-badge">預設字幕</span> : null}
        </span>
        <span className="style-library-card-name">{item.name}</span>
      </button>
      <button
        type="button"
        className={isFavorite ? 'style-library-card-star is-on' : 'style-library-card-star'}
        title={isFavorite ? '從最愛移除' : '加到最愛'}
        aria-label={isFavorite ? `從最愛移除${item.name}` : `把${item.name}加到最愛`}
        aria-pressed={isFavorite}
        onClick={() => handlers.onToggleFavorite(item)}
      >
        {isFavorite ? '★' : '☆'}
      </button>
      <button type="button" className="style-library-card-more" aria-label={`${item.name} 的更多選項`} title="更多選項（也可以按右鍵）" onClick={menu}>
        ⋯
      </button>
    </article>
  );
});
