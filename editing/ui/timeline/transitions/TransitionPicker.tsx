// The transition catalogue inside the settings menu: a search, tabs by category with the user's
// favourites and recent choices, cards with moving thumbnails and a star, and ordering by drag.
import { useEffect, useRef, useState, type DragEvent } from 'react';
import { transitionThumbnail } from '../../../../pages/ground/bridge/commands/previewCommands.ts';
import { isDesktopRuntime } from '../../../../pages/ground/bridge/desktopRuntime.ts';
import { isRecord } from '../../../../project/ui/model/records.ts';
import type { TransitionEntry } from '../../../../preview/ui/plugins/transitionCatalogue.ts';
import {
  matchesTransitionSearch,
  moveTransitionInOrder,
  orderTransitions,
  PICKER_CATEGORIES,
  PICKER_KEYS,
  readIdList,
  readPickerTab,
  toggleFavorite,
  transitionCategory,
  writeStored,
} from './transitionPicker.ts';

interface Sprite {
  readonly dataUrl: string;
  readonly frames: number;
}

const sprites = new Map<string, Promise<Sprite | undefined>>();

/** The thumbnail strip of a transition, asked once per id for the page's lifetime. */
function spriteFor(id: string): Promise<Sprite | undefined> {
  let request = sprites.get(id);
  if (!request) {
    request = isDesktopRuntime()
      ? transitionThumbnail({ pluginId: id, frames: 14, width: 160, height: 90 }).then(
          (reply) =>
            isRecord(reply) && reply.ok === true && typeof reply.dataUrl === 'string'
              ? { dataUrl: reply.dataUrl, frames: typeof reply.frames === 'number' ? reply.frames : 14 }
              : undefined,
          () => undefined,
        )
      : Promise.resolve(undefined);
    sprites.set(id, request);
  }
  return request;
}

export const clearTransitionThumbnails = (): void => sprites.clear();

/** The frame shown t ms after hovering began: the strip over 1100 ms, then the last frame until 1450. */
export function hoverFrame(t: number, frames: number): number {
  const inCycle = t % 1450;
  if (inCycle >= 1100) return frames - 1;
  return Math.min(frames - 1, Math.floor((inCycle / 1100) * frames));
}

function Thumbnail({ id, hovered }: { readonly id: string; readonly hovered: boolean }) {
  const [sprite, setSprite] = useState<Sprite | undefined>();
  const [frame, setFrame] = useState<number | undefined>();
  useEffect(() => {
    let live = true;
    void spriteFor(id).then((loaded) => live && setSprite(loaded));
    return () => {
      live = false;
    };
  }, [id]);
  useEffect(() => {
    if (!hovered || !sprite) return setFrame(undefined);
    const start = performance.now();
    const timer = setInterval(() => setFrame(hoverFrame(performance.now() - start, sprite.frames)), 50);
    return () => clearInterval(timer);
  }, [hovered, sprite]);
  if (!sprite) return <span className="transition-card-thumb is-empty" />;
  const shown = frame ?? Math.max(0, Math.round((sprite.frames - 1) / 2));
  const shift = sprite.frames > 1 ? (shown / (sprite.frames - 1)) * 100 : 0;
  return (
    <span
      className="transition-card-thumb"
      style={{ backgroundImage: `url(${sprite.dataUrl})`, backgroundSize: `${sprite.frames * 100}% 100%`, backgroundPosition: `${shift}% 0` }}
    />
  );
}

export interface TransitionPickerProps {
  readonly entries: readonly TransitionEntry[];
  readonly recentIds: readonly string[];
  readonly currentId: string;
  readonly onChoose: (entry: TransitionEntry) => void;
  readonly onReload?: () => void;
}

interface DropMark {
  readonly id: string;
  readonly after: boolean;
}

export function TransitionPicker({ entries, recentIds, currentId, onChoose, onReload }: TransitionPickerProps) {
  const [query, setQuery] = useState('');
  const [tab, setTabState] = useState(readPickerTab);
  const [favorites, setFavorites] = useState(() => readIdList(PICKER_KEYS.favorites));
  const [order, setOrder] = useState(() => readIdList(PICKER_KEYS.order));
  const [hovered, setHovered] = useState<string | null>(null);
  const [mark, setMark] = useState<DropMark | null>(null);
  const dragged = useRef<string | null>(null);

  const setTab = (next: string) => {
    setTabState(next);
    writeStored(PICKER_KEYS.tab, next);
  };
  const storeFavorites = (next: readonly string[]) => {
    setFavorites(next);
    writeStored(PICKER_KEYS.favorites, JSON.stringify(next));
  };
  const ordered = orderTransitions(entries, order);
  const byId = new Map(entries.map((entry) => [entry.id, entry]));
  const categories = PICKER_CATEGORIES.filter((category) => entries.some((entry) => transitionCategory(entry) === category));

  const dropSide = (event: DragEvent<HTMLElement>) => {
    const box = event.currentTarget.getBoundingClientRect();
    return event.clientX > box.left + box.width / 2;
  };

  const onDrop = (row: 'favorites' | 'other', rowIds: readonly string[], target: string | null, after: boolean) => {
    const id = dragged.current;
    setMark(null);
    if (!id) return;
    if (row === 'favorites') {
      if (!favorites.includes(id)) return storeFavorites([...favorites, id]);
      if (target !== null) storeFavorites(moveTransitionInOrder(favorites, [], id, target, after));
      return;
    }
    if (target === null) return;
    const next = moveTransitionInOrder(rowIds, order.length > 0 ? order : entries.map((entry) => entry.id), id, target, after);
    setOrder(next);
    writeStored(PICKER_KEYS.order, JSON.stringify(next));
  };

  const card = (entry: TransitionEntry, row: 'favorites' | 'other', rowIds: readonly string[]) => {
    const favorite = favorites.includes(entry.id);
    const tooltip = entry.ok ? `${entry.description ?? entry.name}\n拖一拖可以排順序` : `外掛有問題：${entry.error ?? ''}`;
    const marked = mark?.id === entry.id ? (mark.after ? ' drop-after' : ' drop-before') : '';
    return (
      <div
        key={entry.id}
        className={`transition-card${entry.id === currentId ? ' is-active' : ''}${marked}`}
        title={tooltip}
        data-transition-id={entry.id}
        draggable
        onDragStart={(event) => {
          dragged.current = entry.id;
          event.dataTransfer.effectAllowed = 'move';
          event.dataTransfer.setData('text/plain', entry.id);
        }}
        onDragEnd={() => {
          dragged.current = null;
          setMark(null);
        }}
        onDragOver={(event) => {
          event.preventDefault();
          event.stopPropagation();
          setMark({ id: entry.id, after: dropSide(event) });
        }}
        onDrop={(event) => {
          event.preventDefault();
          event.stopPropagation();
          onDrop(row, rowIds, entry.id, dropSide(event));
        }}
        onMouseEnter={() => setHovered(entry.id)}
        onMouseLeave={() => setHovered((current) => (current === entry.id ? null : current))}
      >
        <button type="button" className="transition-card-main" aria-label={entry.name} disabled={!entry.ok} onClick={() => onChoose(entry)}>
          <Thumbnail id={entry.id} hovered={hovered === entry.id} />
          <span className="transition-card-name">
            {entry.name}
            {!entry.ok && <span className="transition-card-broken">!</span>}
          </span>
        </button>
        <button
          type="button"
          className={`transition-card-star${favorite ? ' is-on' : ''}`}
          title={favorite ? '從我的最愛移除' : '加入我的最愛'}
          aria-label={favorite ? '從我的最愛移除' : '加入我的最愛'}
          onClick={() => storeFavorites(toggleFavorite(favorites, entry.id))}
        >
          ★
        </button>
      </div>
    );
  };

  const row = (title: string, list: readonly TransitionEntry[], kind: 'favorites' | 'other' = 'other', empty?: string) => {
    const ids = list.map((entry) => entry.id);
    return (
      <section
        className="transition-picker-row"
        key={title}
        onDragOver={(event) => kind === 'favorites' && event.preventDefault()}
        onDrop={(event) => {
          if (kind !== 'favorites') return;
          event.preventDefault();
          onDrop('favorites', ids, null, false);
        }}
      >
        <h4>{title}</h4>
        <div className="transition-picker-cards">{list.map((entry) => card(entry, kind, ids))}</div>
        {empty && list.length === 0 && <p className="transition-picker-empty">{empty}</p>}
      </section>
    );
  };

  let body;
  if (query.trim() !== '') {
    const found = ordered.filter((entry) => matchesTransitionSearch(entry, query));
    body = found.length > 0 ? row(`找到 ${found.length} 種`, found) : <p className="transition-picker-empty">沒有符合「{query}」的轉場</p>;
  } else if (tab === '最近') {
    const favoriteEntries = favorites.flatMap((id) => byId.get(id) ?? []);
    const recent = recentIds.flatMap((id) => byId.get(id) ?? []);
    body = (
      <>
        {row('我的最愛', favoriteEntries, 'favorites', '（按卡片右上的 ★，或把卡片拖到這裡）')}
        {recent.length > 0 && row('最近用過', recent)}
      </>
    );
  } else if (tab === '全部') {
    body = row(`全部（${entries.length} 種）`, ordered);
  } else {
    const list = ordered.filter((entry) => transitionCategory(entry) === tab);
    body = list.length > 0 ? row(tab, list) : <p className="transition-picker-empty">這一類還沒有轉場</p>;
  }

  return (
    <div className="transition-picker" onMouseDown={(event) => event.stopPropagation()}>
      <div className="transition-picker-search">
        <input
          type="search"
          placeholder="搜尋轉場（例：光、推、模糊）"
          value={query}
          onChange={(event) => setQuery(event.target.value)}
          onKeyDown={(event) => event.key !== 'Escape' && event.key !== 'Enter' && event.stopPropagation()}
        />
        {onReload && (
          <button type="button" className="link-button" title="重新載入 ~/Documents/柯維迅裁_轉場外掛 裡的外掛" onClick={onReload}>
            重新載入
          </button>
        )}
      </div>
      {query.trim() === '' && (
        <div className="transition-picker-tabs" role="tablist">
          {[['最近', '⭐ 最愛／最近'] as const, ...categories.map((category) => [category, category] as const), ['全部', `全部 (${entries.length})`] as const].map(
            ([id, text]) => (
              <button key={id} type="button" role="tab" aria-selected={tab === id} className={tab === id ? 'is-active' : ''} onClick={() => setTab(id)}>
                {text}
              </button>
            ),
          )}
        </div>
      )}
      <div className="transition-picker-body">{body}</div>
    </div>
  );
}
