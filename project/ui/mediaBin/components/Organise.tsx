// The media bin's organise bar (folders, tags and star filters) and the organise part of an
// asset's source menu (folder, stars, tags).
import { useState, type KeyboardEvent, type ReactNode } from 'react';
import type { Asset } from '../../model/assets';
import { ALL_FOLDERS, UNFILED, type BinFilter } from '../model/binAssets';
import { assetFolder, assetTags, folderNames, normalizeFolderName, normalizeRating, parseTags, tagCounts, type OrganisePatch } from '../model/organise';

const SHOWN_TAGS = 12;

/** A one-line field: Enter (or leaving it) commits, Escape cancels. */
function InlineField({
  label,
  placeholder,
  initial = '',
  onCommit,
  onCancel,
}: {
  readonly label: string;
  readonly placeholder?: string;
  readonly initial?: string;
  readonly onCommit: (text: string) => void;
  readonly onCancel: () => void;
}) {
  const [text, setText] = useState(initial);
  const [done, setDone] = useState(false);
  const finish = (commit: boolean) => {
    if (done) return;
    setDone(true);
    if (commit) onCommit(text);
    else onCancel();
  };
  return (
    <input
      aria-label={label}
      placeholder={placeholder}
      value={text}
      autoFocus
      onChange={(event) => setText(event.target.value)}
      onKeyDown={(event: KeyboardEvent) => {
        if (event.key === 'Enter') finish(true);
        if (event.key === 'Escape') finish(false);
      }}
      onBlur={() => finish(true)}
    />
  );
}

export function OrganiseBar({
  assets,
  filter,
  onFilter,
  extraFolders,
  onAddFolder,
  onRenameFolder,
  tagging,
}: {
  /** The AI tagging chip and its message, shown in the folder row. */
  readonly tagging?: ReactNode;
  readonly assets: readonly Asset[];
  readonly filter: BinFilter;
  readonly onFilter: (filter: BinFilter) => void;
  readonly extraFolders: readonly string[];
  readonly onAddFolder: (name: string) => void;
  readonly onRenameFolder: (from: string, to: string) => void;
}) {
  const [renaming, setRenaming] = useState<string | null>(null);
  const [adding, setAdding] = useState(false);
  const [allTags, setAllTags] = useState(false);
  const folders = folderNames(assets, extraFolders);
  const tags = tagCounts(assets);
  const rated = assets.some((asset) => normalizeRating(asset.rating) > 0);
  const chip = (active: boolean) => `media-bin-chip${active ? ' is-active' : ''}`;
  return (
    <div className="media-bin-organise" aria-label="素材整理">
      <div className="media-bin-organise-row" aria-label="資料夾">
        <button type="button" className={chip(filter.folder === ALL_FOLDERS)} onClick={() => onFilter({ ...filter, folder: ALL_FOLDERS })}>
          全部 {assets.length}
        </button>
        {folders.length > 0 ? (
          <button type="button" className={chip(filter.folder === UNFILED)} onClick={() => onFilter({ ...filter, folder: UNFILED })}>
            未分類 {assets.filter((asset) => assetFolder(asset) === '').length}
          </button>
        ) : null}
        {folders.map((folder) =>
          renaming === folder ? (
            <InlineField
              key={folder}
              label={`把「${folder}」改名`}
              initial={folder}
              onCommit={(text) => {
                setRenaming(null);
                const name = normalizeFolderName(text);
                if (name !== folder) onRenameFolder(folder, name);
              }}
              onCancel={() => setRenaming(null)}
            />
          ) : (
            <button
              key={folder}
              type="button"
              className={chip(filter.folder === folder)}
              title={`${folder}（雙擊改名；素材右鍵可以移進來）`}
              onClick={() => onFilter({ ...filter, folder })}
              onDoubleClick={() => setRenaming(folder)}
            >
              📁 {folder} {assets.filter((asset) => assetFolder(asset) === folder).length}
            </button>
          ),
        )}
        {adding ? (
          <InlineField
            label="新資料夾名稱"
            placeholder="資料夾名稱"
            onCommit={(text) => {
              setAdding(false);
              const name = normalizeFolderName(text);
              if (name) {
                onAddFolder(name);
                onFilter({ ...filter, folder: name });
              }
            }}
            onCancel={() => setAdding(false)}
          />
        ) : (
          <button type="button" className="media-bin-chip" title="新增資料夾" onClick={() => setAdding(true)}>
            ＋ 資料夾
          </button>
        )}
        {tagging}
      </div>
      {tags.length > 0 || rated ? (
        <div className="media-bin-organise-row" aria-label="標籤與星等">
          {(allTags ? tags : tags.slice(0, SHOWN_TAGS)).map(({ tag, count }) => (
            <button
              key={tag}
              type="button"
              className={chip(filter.tag.toLowerCase() === tag.toLowerCase())}
              onClick={() => onFilter({ ...filter, tag: filter.tag.toLowerCase() === tag.toLowerCase() ? '' : tag })}
            >
              #{tag} {count}
            </button>
          ))}
          {tags.length > SHOWN_TAGS ? (
            <button type="button" className="media-bin-chip" onClick={() => setAllTags((shown) => !shown)}>
              {allTags ? '收起' : `更多 ${tags.length - SHOWN_TAGS}…`}
            </button>
          ) : null}
          {rated ? (
            <>
              <button
                type="button"
                className={chip(filter.minRating === 3)}
                title="只看 3 星以上"
                onClick={() => onFilter({ ...filter, minRating: filter.minRating === 3 ? 0 : 3 })}
              >
                ★★★↑
              </button>
              <button
                type="button"
                className={chip(filter.minRating === 5)}
                title="只看五星"
                onClick={() => onFilter({ ...filter, minRating: filter.minRating === 5 ? 0 : 5 })}
              >
                ★★★★★
              </button>
            </>
          ) : null}
        </div>
      ) : null}
    </div>
  );
}

export function OrganiseMenu({
  asset,
  folders,
  onOrganise,
}: {
  readonly asset: Asset;
  readonly folders: readonly string[];
  readonly onOrganise: (patch: OrganisePatch) => void;
}) {
  const [newFolder, setNewFolder] = useState(false);
  const folder = assetFolder(asset);
  const rating = normalizeRating(asset.rating);
  const tags = assetTags(asset);
  const commitTags = (text: string) => {
    const parsed = parseTags(text);
    if (parsed.length !== tags.length || parsed.some((tag, index) => tag !== tags[index])) onOrganise({ tags: parsed });
  };
  return (
    <div className="media-bin-organise-menu">
      <span className="media-bin-menu-label">資料夾</span>
      <div className="media-bin-organise-row">
        <button type="button" className={`media-bin-chip${folder === '' ? ' is-active' : ''}`} onClick={() => onOrganise({ folder: '' })}>
          未分類
        </button>
        {folders.map((name) => (
          <button key={name} type="button" className={`media-bin-chip${folder === name ? ' is-active' : ''}`} onClick={() => onOrganise({ folder: name })}>
            📁 {name}
          </button>
        ))}
        {newFolder ? (
          <InlineField
            label="新資料夾名稱"
            placeholder="資料夾名稱，按 Enter"
            onCommit={(text) => {
              setNewFolder(false);
              const name = normalizeFolderName(text);
              if (name) onOrganise({ folder: name });
            }}
            onCancel={() => setNewFolder(false)}
          />
        ) : (
          <button type="button" className="media-bin-chip" onClick={() => setNewFolder(true)}>
            ＋ 新資料夾
          </button>
        )}
      </div>
      <span className="media-bin-menu-label">星等</span>
      <div className="media-bin-organise-row">
        {[1, 2, 3, 4, 5].map((stars) => (
          <button
            key={stars}
            type="button"
            className="media-bin-star"
            aria-pressed={stars <= rating}
            title={stars === rating ? '再按一次取消星等' : `${stars} 星`}
            onClick={() => onOrganise({ rating: stars === rating ? 0 : stars })}
          >
            {stars <= rating ? '★' : '☆'}
          </button>
        ))}
      </div>
      <span className="media-bin-menu-label">標籤</span>
      <input
        aria-label="標籤"
        placeholder="例如：訪談、空拍（按 Enter 存）"
        defaultValue={tags.join('、')}
        onKeyDown={(event) => {
          if (event.key === 'Enter') commitTags(event.currentTarget.value);
        }}
        onBlur={(event) => commitTags(event.currentTarget.value)}
      />
    </div>
  );
}
