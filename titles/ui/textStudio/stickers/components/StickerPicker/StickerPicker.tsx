// The "stickers" node: the card's stickers, and the object library's stickers to add, searched by
// name, category and tags. A chosen sticker is made for the canvas, appended to the card and selected.
import { useEffect, useState, type ReactElement } from 'react';
import {
  addSticker,
  fetchLibraryIndex,
  libraryFileUrl,
  stickerFromObject,
  stickersOf,
  type LibraryIndex,
  type LibraryObject,
} from '../../../../../../project/ui/objectLibrary/index.ts';
import type { StudioPanelProps } from '../../../studioPanel.ts';
import { DEFAULT_STICKER_ANCHOR, matchingStickers } from '../../model/stickerEdits.ts';
import './StickerPicker.css';

export interface StickerPickerProps extends StudioPanelProps {
  /** Reads the library's index (the local service's by default). */
  readonly loadIndex?: () => Promise<LibraryIndex>;
  /** The page address of a library file (the local service's by default). */
  readonly fileUrl?: (path: string | undefined) => string;
}

type IndexState = { readonly kind: 'loading' } | { readonly kind: 'ready'; readonly index: LibraryIndex } | { readonly kind: 'failed'; readonly message: string };

const NOTE = '貼紙會跟著這張字卡一起移動、一起修剪；在中間的畫面上可以直接拖、拉角縮放、轉圓點旋轉。存成字卡時會一起存進去。';

export function StickerPicker(props: StickerPickerProps): ReactElement {
  const { clip, loadIndex = fetchLibraryIndex, fileUrl = libraryFileUrl } = props;
  const [state, setState] = useState<IndexState>({ kind: 'loading' });
  const [query, setQuery] = useState('');
  useEffect(() => {
    let live = true;
    loadIndex().then(
      (index) => live && setState({ kind: 'ready', index }),
      (error: unknown) => live && setState({ kind: 'failed', message: error instanceof Error ? error.message : String(error) }),
    );
    return () => {
      live = false;
    };
  }, [loadIndex]);

  const attached = stickersOf(clip);
  const choose = (index: LibraryIndex, object: LibraryObject) => {
    // A new sticker is linked to the main text, as the editor's link menu starts.
    const sticker = stickerFromObject(object, index.root, props.canvas, { positionLink: { target: 'text', anchor: DEFAULT_STICKER_ANCHOR } });
    if (!sticker) return;
    props.onUpdateClip(addSticker(clip, sticker));
    props.onSelectSection(`sticker:${sticker.id}`);
  };
  const found = state.kind === 'ready' ? matchingStickers(state.index.objects, query) : [];

  return (
    <section className="studio-stickers" aria-label="貼紙">
      <p className="studio-stickers-note">{NOTE}</p>
      {attached.length > 0 ? (
        <div className="studio-stickers-attached" role="group" aria-label="這張字卡的貼紙">
          {attached.map((sticker) => (
            <button key={sticker.id} type="button" className="studio-stickers-chip" onClick={() => props.onSelectSection(`sticker:${sticker.id}`)}>
              {`★ ${sticker.name}`}
            </button>
          ))}
        </div>
      ) : null}
      <label className="studio-stickers-search">
        <span>搜尋貼紙</span>
        <input type="search" aria-label="搜尋貼紙" placeholder="搜尋貼紙（例如：眼淚、愛心）" value={query} onChange={(event) => setQuery(event.currentTarget.value)} />
      </label>
      {state.kind === 'loading' ? <p className="studio-stickers-note">正在讀取物件資料庫…</p> : null}
      {state.kind === 'failed' ? (
        <p className="studio-stickers-error" role="alert">
          {state.message}
        </p>
      ) : null}
      {state.kind === 'ready' && found.length === 0 ? <p className="studio-stickers-note">沒有符合的貼紙。</p> : null}
      {found.length > 0 ? (
        <div className="studio-stickers-grid">
          {found.map((object) => (
            <button
              key={object.key}
              type="button"
              className="studio-stickers-object"
              title={object.description || object.name}
              onClick={() => state.kind === 'ready' && choose(state.index, object)}
            >
              {object.thumb ? (
                <img className="studio-stickers-thumb" src={fileUrl(object.thumb)} alt="" draggable={false} />
              ) : (
                <span className="studio-stickers-thumb">★</span>
              )}
              <span className="studio-stickers-name">{object.name}</span>
            </button>
          ))}
        </div>
      ) : null}
    </section>
  );
}
