// The media bin ("素材庫"): the project's assets by category, searched, sorted and shown as cards
// with thumbnails; the import button; the background tab with the AI Gen library's pictures. It
// changes the project only through its host's callbacks.
import { useEffect, useMemo, useRef, useState, useSyncExternalStore, type PointerEvent as ReactPointerEvent, type ReactNode } from 'react';
import {
  failureMessage,
  fileUrlForPath,
  importAiGenLibraryAssets,
  listAiGenLibraries,
  openFileDialog,
  requestAutoTag,
  revealInFinder,
} from '../../../../pages/ground/bridge';
import { useOfferedUiServices, useOptionalActionDispatcher } from '../../../../editing/ui/actions/dispatcher';
import type { Asset } from '../../model/assets';
import { DEFAULT_SOLID_COLOR, normalizeSolidColor } from '../../actions/documentActions';
import type { ProjectDocument } from '../../model/document';
import { assetFilePath } from '../../model/mediaPaths';
import { autoTagCandidates, runAutoTag } from '../model/autoTag';
import { folderNames, organiseAssets, renameFolder, type OrganisePatch } from '../model/organise';
import { OrganiseBar, OrganiseMenu } from './Organise';
import { canvasSizeForStyleGuide } from '../../model/canvas';
import { withAsset } from '../../objectLibrary/model/objectClip';
import {
  ObjectLibraryPanel,
  type ObjectLibraryServices,
  type TextCardInsert,
  type CardDropTarget,
} from '../../objectLibrary/components/ObjectLibraryPanel/ObjectLibraryPanel';
import { SortMenu } from './SortMenu';
import { transcriptionStatus, type TranscriptionStatusStore } from '../../transcription/transcriptionStatus';
import {
  ALL_FOLDERS,
  assetCategory,
  BIN_CATEGORIES,
  DEFAULT_FILTER,
  DEFAULT_MEDIA_SORT,
  isDragMove,
  matchesFilter,
  matchesSearch,
  readMediaSort,
  sortMediaAssets,
  type BinCategory,
  type MediaSort,
} from '../model/binAssets';
import {
  activeLibraryId,
  lengthBadge,
  metaLine,
  placeholderSymbol,
  readCatalogView,
  thumbnailPath,
  typeBadge,
  type AiGenCatalogView,
  type AiGenEntry,
} from '../model/cards';

const IMAGE_EXTENSIONS = ['png', 'jpg', 'jpeg', 'webp', 'heic', 'tif', 'tiff', 'bmp', 'gif'];

export interface AiGenLibraryClient {
  list(): Promise<unknown>;
  importImages(libraryId: string, paths: readonly string[]): Promise<unknown>;
  pickImages(): Promise<readonly string[] | null>;
}

const desktopAiGenClient: AiGenLibraryClient = {
  list: () => listAiGenLibraries(),
  importImages: (libraryId, paths) => importAiGenLibraryAssets({ libraryId, paths }),
  pickImages: async () => {
    const chosen = await openFileDialog({ title: '加入 AI 生成的背景圖', multiple: true, filters: [{ name: '圖片', extensions: IMAGE_EXTENSIONS }] });
    if (chosen === null) return null;
    return Array.isArray(chosen) ? chosen : [chosen];
  },
};

export interface MediaBinProps {
  readonly project: ProjectDocument;
  readonly selectedAssetId: string | null;
  /** The import status line: shown while loading or after an error. */
  readonly status: { readonly status: string; readonly message: string };
  readonly dropActive?: boolean;
  readonly onSelectAsset: (assetId: string) => void;
  readonly onOpenInSource?: (assetId: string) => void;
  /** Changes the project (sort order, AI Gen pictures taken in). */
  readonly onChangeProject: (update: (project: ProjectDocument) => ProjectDocument) => void;
  /**
   * Changes the asset list (folders, tags, stars, AI descriptions): the host takes the list the
   * updater answers, as one undo step, only when it is another list. Without it the bin changes the
   * project through `onChangeProject`.
   */
  readonly onOrganiseAssets?: (update: (assets: readonly Asset[]) => readonly Asset[]) => void;
  /** Turns an AI Gen entry into a project asset and answers its id. */
  readonly onEnsureAiGenAsset: (entry: AiGenEntry) => string;
  /** Solid backgrounds: apply a colour, create a named solid (applied), ensure a solid asset (answers its id). */
  readonly onApplySolid?: (color: string) => void;
  readonly onCreateSolid?: (solid: { readonly name: string; readonly color: string }) => void;
  readonly onEnsureSolid?: (solid: { readonly name: string; readonly color: string }) => string;
  readonly aiGen?: AiGenLibraryClient;
  /** Describes a picture or video file with AI (tags and a description). */
  readonly autoTag?: (request: { readonly path: string; readonly providerId: string }) => Promise<{ readonly tags: readonly unknown[]; readonly description: unknown }>;
  /** The object library's service calls (the local service's by default). */
  readonly objectLibrary?: ObjectLibraryServices;
  /** The transcription status, shown while a transcription runs or after it failed (the page's by default). */
  readonly transcription?: TranscriptionStatusStore;
  /** Controls the editor adds to the header (the transcript edit toggle). */
  readonly headerActions?: ReactNode;
}

interface AiGenState {
  readonly view?: AiGenCatalogView;
  readonly status: 'loading' | 'ready' | 'error';
  readonly error: string;
}

/** A card's press: where it went down and whether it became a drag. */
interface Press {
  readonly assetId: string;
  readonly x: number;
  readonly y: number;
  dragging: boolean;
}

/** A text asset without a picture shows its prompt, else its name. */
function textPreview(asset: Asset): string {
  return typeof asset.prompt === 'string' && asset.prompt.trim() ? asset.prompt : asset.name;
}

function AssetCard({
  asset,
  project,
  selected,
  onPress,
  onActivate,
  onContextMenu,
}: {
  readonly asset: Asset;
  readonly project: ProjectDocument;
  readonly selected: boolean;
  readonly onPress: (event: ReactPointerEvent, asset: Asset) => void;
  readonly onActivate: (asset: Asset, open: boolean) => void;
  readonly onContextMenu: (asset: Asset, x: number, y: number) => void;
}) {
  const thumbnail = thumbnailPath(asset, project.projectRootPath);
  const [broken, setBroken] = useState(false);
  const tags = Array.isArray(asset.tags) ? asset.tags.filter((tag): tag is string => typeof tag === 'string') : [];
  const rating = typeof asset.rating === 'number' ? asset.rating : 0;
  return (
    <div
      className={`asset-card${selected ? ' is-selected' : ''}`}
      role="button"
      tabIndex={0}
      aria-label={`${asset.name} ${selected ? '已選取' : '未選取'}`}
      data-asset-id={asset.id}
      title={asset.type === 'subtitle' ? '右鍵可查看來源' : '雙擊在中間預覽；也可拖到時間軸'}
      onPointerDown={(event) => onPress(event, asset)}
      onDoubleClick={() => onActivate(asset, true)}
      onKeyDown={(event) => {
        if (event.key === 'Enter') onActivate(asset, true);
        if (event.key === ' ') {
          event.preventDefault();
          onActivate(asset, false);
        }
      }}
      onContextMenu={(event) => {
        event.preventDefault();
        onContextMenu(asset, event.clientX, event.clientY);
      }}
    >
      <div className="asset-thumb">
        {thumbnail && !broken ? (
          <img src={fileUrlForPath(thumbnail)} alt="" draggable={false} onError={() => setBroken(true)} />
        ) : (
          <span className="asset-thumb-symbol">{assetCategory(asset) === 'text' ? textPreview(asset) : placeholderSymbol(asset)}</span>
        )}
        <span className="asset-badge asset-badge--type">{typeBadge(asset)}</span>
        <span className="asset-badge asset-badge--length">{lengthBadge(asset, project.fps)}</span>
      </div>
      <div className="asset-name">{asset.name}</div>
      <div className="asset-meta">{metaLine(asset, project.fps)}</div>
      {rating > 0 || tags.length > 0 ? (
        <div className="asset-organise">
          {'★'.repeat(rating)} {tags.map((tag) => `#${tag}`).join(' ')}
        </div>
      ) : null}
    </div>
  );
}

export function MediaBin({
  project,
  selectedAssetId,
  status,
  dropActive = false,
  onSelectAsset,
  onOpenInSource,
  onChangeProject,
  onOrganiseAssets,
  onEnsureAiGenAsset,
  onApplySolid,
  onCreateSolid,
  onEnsureSolid,
  aiGen = desktopAiGenClient,
  autoTag = requestAutoTag,
  objectLibrary,
  transcription = transcriptionStatus,
  headerActions,
}: MediaBinProps) {
  const transcribing = useSyncExternalStore(transcription.subscribe, transcription.get, transcription.get);
  const [tagging, setTagging] = useState<{ readonly done: number; readonly total: number } | null>(null);
  const [tagMessage, setTagMessage] = useState('');
  const tagRun = useRef(0);
  const [creatingSolid, setCreatingSolid] = useState(false);
  const [filter, setFilter] = useState(DEFAULT_FILTER);
  const [extraFolders, setExtraFolders] = useState<readonly string[]>([]);
  const [tab, setTab] = useState<BinCategory>('media');
  const [grid, setGrid] = useState(true);
  const [query, setQuery] = useState('');
  const [menu, setMenu] = useState<{ asset: Asset; x: number; y: number; error: string } | null>(null);
  const [library, setLibrary] = useState<AiGenState>({ status: 'loading', error: '' });
  const press = useRef<Press | null>(null);
  const dispatcher = useOptionalActionDispatcher();

  const runLibrary = (call: () => Promise<unknown>) => {
    setLibrary((old) => ({ ...old, status: 'loading' }));
    call().then(
      (view) => setLibrary({ view: readCatalogView(view), status: 'ready', error: '' }),
      (failure: unknown) => setLibrary((old) => ({ ...old, status: 'error', error: failureMessage(failure) })),
    );
  };
  useEffect(() => runLibrary(() => aiGen.list()), [aiGen]);

  const sort: MediaSort = readMediaSort(project.mediaSort ?? DEFAULT_MEDIA_SORT);
  const listed = useMemo(() => {
    if (tab === 'ai') return [];
    const inTab = project.assets.filter((asset) => assetCategory(asset) === tab && matchesSearch(asset, query));
    if (tab === 'media')
      return sortMediaAssets(
        inTab.filter((asset) => matchesFilter(asset, filter)),
        sort,
        project.fps,
      );
    if (tab !== 'solid') return inTab;
    // Background tab: the active library's pictures (the project's copy where it has one), then the
    // project's other generated pictures; solid colours are not listed.
    const libraryId = activeLibraryId(library.view);
    const entries = (library.view?.assets ?? []).filter((entry) => entry.libraryId === libraryId);
    const byId = new Map(project.assets.map((asset) => [asset.id, asset]));
    const fromLibrary = entries.map(
      (entry) => byId.get(entry.id) ?? ({ ...entry, type: 'generated', generatedKind: 'image', fps: project.fps, durationFrames: project.fps * 5 } as unknown as Asset),
    );
    const shown = new Set(fromLibrary.map((asset) => asset.id));
    const others = inTab.filter((asset) => !shown.has(asset.id) && typeof asset.solidColor !== 'string');
    return [...fromLibrary, ...others].filter((asset) => matchesSearch(asset, query));
  }, [project.assets, project.fps, tab, query, sort, library.view, filter]);

  const mediaAssets = project.assets.filter((asset) => assetCategory(asset) === 'media');
  /** An edit of the asset list; the project changes only when the list really does. */
  const organiseList = (update: (assets: readonly Asset[]) => readonly Asset[]) => {
    if (onOrganiseAssets) {
      onOrganiseAssets(update);
      return;
    }
    onChangeProject((current) => {
      const assets = update(current.assets);
      return assets === current.assets ? current : { ...current, assets: [...assets], updatedAt: new Date().toISOString() };
    });
  };
  /** Folder, tags or stars of assets. */
  const organise = (ids: ReadonlySet<string>, patch: OrganisePatch) => organiseList((assets) => organiseAssets(assets, ids, patch));
  const untagged = autoTagCandidates(mediaAssets);
  const toggleTagging = () => {
    if (tagging) {
      tagRun.current += 1;
      setTagging(null);
      setTagMessage('');
      return;
    }
    const run = ++tagRun.current;
    const candidates = autoTagCandidates(sortMediaAssets(mediaAssets, sort, project.fps));
    const providerId = project.aiConnection.providerId;
    setTagMessage('');
    setTagging({ done: 0, total: candidates.length });
    void runAutoTag(candidates, {
      filePath: (asset) => assetFilePath(asset, project.projectRootPath),
      tag: (path) => autoTag({ path, providerId }),
      merge: (assetId, update) => organiseList((assets) => assets.map((asset) => (asset.id === assetId ? update(asset) : asset))),
      stopped: () => tagRun.current !== run,
      progress: (done, total) => setTagging({ done, total }),
    }).then((message) => {
      if (tagRun.current !== run || message === undefined) return;
      setTagging(null);
      setTagMessage(message);
    });
  };
  const taggingChip =
    tagging || untagged.length > 0 ? (
      <>
        <button
          type="button"
          className="media-bin-chip media-bin-chip--ai"
          title={tagging ? '停止（已標好的會保留）' : `讓 AI 看畫面，幫 ${untagged.length} 個還沒標的素材加標籤和描述；之後可以用「騎馬」「海邊夕陽」這種話搜尋`}
          onClick={() => run('media_bin_auto_tag')}
        >
          {tagging ? `🏷 標籤中 ${tagging.done}/${tagging.total}（停止）` : `🏷 AI 標籤（${untagged.length}）`}
        </button>
      </>
    ) : null;

  // The bin's buttons run their actions; the actions reach the bin's operations through these services.
  const run = (id: string, args?: Readonly<Record<string, unknown>>) => void dispatcher?.dispatch(id, args);
  useOfferedUiServices({
    toggleMediaBinAutoTag: toggleTagging,
    addMediaBinAiPictures: () => void addPictures(),
    openMediaBinSolidCreator: () => setCreatingSolid(true),
    organiseMediaBinAssets: (assetIds, patch) => organise(new Set(assetIds), patch),
  });
  const importMedia = () => run('project_import_media', { copyFiles: false });

  const renameBinFolder = (from: string, to: string) => {
    organiseList((assets) => renameFolder(assets, from, to));
    setExtraFolders((folders) => folders.map((folder) => (folder === from ? to : folder)).filter(Boolean));
    setFilter((old) => ({ ...old, folder: to || ALL_FOLDERS }));
  };

  /** The project's asset for a card: a library entry is taken into the project first. */
  const projectAssetId = (asset: Asset): string => (typeof asset.libraryId === 'string' ? onEnsureAiGenAsset(asset as unknown as AiGenEntry) : asset.id);

  const onPress = (event: ReactPointerEvent, asset: Asset, ensure: () => string = () => projectAssetId(asset), click?: () => void) => {
    if (event.button !== 0) return;
    // The press takes the card's asset into the project first (a library picture, the house navy).
    const assetId = ensure();
    press.current = { assetId, x: event.clientX, y: event.clientY, dragging: false };
    const payload = { type: 'source-clip', assetId, sourceInFrame: 0, sourceOutFrame: Math.max(1, Math.round(asset.durationFrames)) };
    const move = (moved: PointerEvent) => {
      const current = press.current;
      if (!current || current.dragging || !isDragMove(current, { x: moved.clientX, y: moved.clientY })) return;
      current.dragging = asset.type !== 'subtitle';
      // The timeline shows where the card would land while it is dragged; Escape there cancels it.
      if (current.dragging) dispatcher?.dispatch('source_drag_begin', { payload });
    };
    const stopWatching = () => {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', up);
      window.removeEventListener('pointercancel', cancel);
    };
    // The press ends without a release (the window lost the pointer): nothing is placed, nothing is left listening.
    const cancel = () => {
      stopWatching();
      const current = press.current;
      press.current = null;
      if (current?.dragging) dispatcher?.dispatch('source_drag_end');
    };
    const up = (released: PointerEvent) => {
      stopWatching();
      const current = press.current;
      press.current = null;
      if (!current) return;
      if (!current.dragging && click) {
        click();
        return;
      }
      if (!current.dragging) {
        onSelectAsset(assetId);
        if (typeof asset.solidColor === 'string') onApplySolid?.(asset.solidColor);
        return;
      }
      dispatcher?.dispatch('source_release_drop', { clientX: released.clientX, clientY: released.clientY, payload, altKey: released.altKey, fromDrag: true });
    };
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', up);
    window.addEventListener('pointercancel', cancel);
  };

  // The object library tab: its assets come into the project as they are pressed; its cards reach
  // the timeline through the editor's actions.
  const ensureLibraryAsset = (asset: Asset): Asset => {
    const ensured = withAsset(project, asset);
    onChangeProject((current) => withAsset(current, asset).project);
    return ensured.asset;
  };
  const insertTextCard = (card: TextCardInsert, target?: CardDropTarget): boolean => {
    let placed = false;
    dispatcher?.dispatch('object_library_insert_text_card', { card, target, onResult: (ok: unknown) => (placed = ok === true) });
    return placed;
  };

  const activate = (asset: Asset, open: boolean) => {
    const assetId = projectAssetId(asset);
    onSelectAsset(assetId);
    if (open && asset.type !== 'subtitle') onOpenInSource?.(assetId);
  };

  const addPictures = async () => {
    const libraryId = activeLibraryId(library.view);
    if (!libraryId) return;
    try {
      const paths = await aiGen.pickImages();
      if (!paths || paths.length === 0) return;
      runLibrary(() => aiGen.importImages(libraryId, paths));
    } catch (failure) {
      setLibrary((old) => ({ ...old, status: 'error', error: failureMessage(failure) }));
    }
  };

  // The import's message while it runs or after it failed, else the transcription's.
  const shown = (line: { readonly status: string; readonly message: string }) => (line.status === 'loading' || line.status === 'error') && line.message !== '';
  const statusShown = shown(status) ? status : shown(transcribing) ? transcribing : undefined;
  const statusLine = statusShown?.message ?? '';
  const filtering = filter.folder !== ALL_FOLDERS || filter.tag !== '' || filter.minRating > 0;
  const emptyHint = query.trim()
    ? '換個搜尋詞看看'
    : tab === 'media' && filtering && mediaAssets.length > 0
      ? '這個資料夾／篩選還沒有素材；素材按右鍵可以移進來'
      : tab === 'media'
        ? '按右上角匯入媒體'
        : '建立後會顯示在這裡';

  return (
    <section
      className="panel media-bin"
      data-panel-id="media-bin"
      title="雙擊空白處導入素材；也可從檔案管理員拖入"
      onDoubleClick={(event) => {
        if (tab === 'media' && !(event.target as HTMLElement).closest('.asset-card, button, input, .media-bin-menu')) importMedia();
      }}
    >
      {dropActive ? (
        <div className="media-bin-drop">
          <strong>放開以匯入素材</strong>
          <span>放在這裡：加入素材庫｜放到時間軸：直接放進那條軌道</span>
        </div>
      ) : null}
      <header className="media-bin-header">
        <div>
          <p className="panel-eyebrow">Project</p>
          <h2 className="panel-title">Assets</h2>
        </div>
        {headerActions}
        <button type="button" className="media-bin-luna" title="從 Luna Ultra 相機或 USB 磁碟匯入" onClick={() => run('media_bin_open_luna_camera')}>
          Luna 相機
        </button>
        <button type="button" className="media-bin-import" title="匯入媒體" onClick={importMedia}>
          ＋ 匯入
        </button>
      </header>
      <nav className="media-bin-tabs" aria-label="素材分類">
        {BIN_CATEGORIES.map((category) => (
          <button
            key={category.id}
            type="button"
            className={`media-bin-tab${tab === category.id ? ' active' : ''}`}
            aria-pressed={tab === category.id}
            onClick={() => setTab(category.id)}
          >
            {category.label}
          </button>
        ))}
      </nav>
      <div className="media-bin-tools">
        <input type="search" placeholder="搜尋素材" aria-label="搜尋素材" value={query} onChange={(event) => setQuery(event.target.value)} />
        {tab === 'media' ? (
          <SortMenu sort={sort} onChoose={(choice) => onChangeProject((current) => ({ ...current, mediaSort: choice, updatedAt: new Date().toISOString() }))} />
        ) : null}
        <button
          type="button"
          aria-label={grid ? '切換成素材清單' : '切換成縮圖格狀檢視'}
          title={grid ? '切換成素材清單' : '切換成縮圖格狀檢視'}
          onClick={() => setGrid((value) => !value)}
        >
          {grid ? '☷' : '▦'}
        </button>
      </div>
      {tab === 'media' && mediaAssets.length > 0 ? (
        <OrganiseBar
          assets={mediaAssets}
          filter={filter}
          onFilter={setFilter}
          extraFolders={extraFolders}
          onAddFolder={(name) => setExtraFolders((folders) => (folders.includes(name) ? folders : [...folders, name]))}
          onRenameFolder={renameBinFolder}
          tagging={taggingChip}
        />
      ) : null}
      {tab === 'media' && tagMessage ? <p className="media-bin-status">{tagMessage}</p> : null}
      {statusLine ? (
        <p className={`media-bin-status media-bin-status--${statusShown?.status ?? ''}`} role="status">
          {statusLine}
        </p>
      ) : null}
      {tab === 'solid' && library.status === 'error' ? (
        <p className="media-bin-status media-bin-status--error" role="status">
          {library.error}
        </p>
      ) : null}
      {tab === 'ai' ? (
        <ObjectLibraryPanel
          projectFps={project.fps}
          canvas={canvasSizeForStyleGuide(project.styleGuide)}
          searchQuery={query}
          onEnsureAsset={ensureLibraryAsset}
          onBeginAssetDrag={(event, asset) => onPress(event, asset, () => asset.id)}
          onSelectAsset={(asset) => onSelectAsset(asset.id)}
          onInsertTextCard={insertTextCard}
          beginCardDrag={
            dispatcher
              ? (press, label, onDrop) =>
                  dispatcher.dispatch('object_library_drag_card', { button: press.button, clientX: press.clientX, clientY: press.clientY, label, onDrop })
              : undefined
          }
          {...(objectLibrary ? { services: objectLibrary } : {})}
        />
      ) : (
        <div className={grid ? 'asset-grid' : 'asset-list'}>
          {tab === 'solid' ? (
            <button type="button" className="asset-card asset-card--action" title="建立自己的純色背景" onClick={() => run('media_bin_new_solid')}>
              <span className="asset-name">新增 Solid</span>
              <span className="asset-meta">建立自己的純色背景</span>
            </button>
          ) : null}
          {tab === 'solid' ? (
            <button
              type="button"
              className="asset-card asset-card--action"
              title="把 AI 生成的圖片加入背景"
              disabled={library.status === 'loading' || !activeLibraryId(library.view)}
              onClick={() => run('media_bin_add_ai_pictures')}
            >
              <span className="asset-name">加入 AI 素材</span>
              <span className="asset-meta">匯入 AI 生成的背景圖</span>
            </button>
          ) : null}
          {tab === 'solid' ? (
            <HouseSolidCard project={project} onPress={onPress} onApply={() => onApplySolid?.(HOUSE_SOLID.color)} onEnsure={() => onEnsureSolid?.(HOUSE_SOLID) ?? ''} />
          ) : null}
          {listed.map((asset) => (
            <AssetCard
              key={asset.id}
              asset={asset}
              project={project}
              selected={asset.id === selectedAssetId}
              onPress={onPress}
              onActivate={activate}
              onContextMenu={(target, x, y) => {
                projectAssetId(target);
                setMenu({ asset: target, x, y, error: '' });
              }}
            />
          ))}
          {listed.length === 0 && tab !== 'solid' ? (
            <div className="media-bin-empty">
              <strong>這裡還沒有素材</strong>
              <span>{emptyHint}</span>
            </div>
          ) : null}
        </div>
      )}
      {creatingSolid ? (
        <SolidCreator
          initialColor={solidBackgroundColor(project)}
          onCancel={() => setCreatingSolid(false)}
          onCreate={(solid) => {
            setCreatingSolid(false);
            onCreateSolid?.(solid);
          }}
        />
      ) : null}
      {menu ? (
        <SourceMenu menu={menu} project={project} onClose={() => setMenu(null)} onError={(error) => setMenu({ ...menu, error })}>
          {assetCategory(menu.asset) === 'media' && project.assets.some((asset) => asset.id === menu.asset.id) ? (
            <OrganiseMenu
              asset={project.assets.find((asset) => asset.id === menu.asset.id) ?? menu.asset}
              folders={folderNames(mediaAssets, extraFolders)}
              onOrganise={(patch) => run('media_bin_organise', { assetIds: [menu.asset.id], patch })}
            />
          ) : null}
        </SourceMenu>
      ) : null}
    </section>
  );
}

const HOUSE_SOLID = { name: '柯維深藍', color: DEFAULT_SOLID_COLOR };

function solidBackgroundColor(project: ProjectDocument): { readonly enabled: boolean; readonly color: string } {
  const background = project.styleGuide.solidBackground;
  const record = typeof background === 'object' && background !== null ? (background as { enabled?: unknown; color?: unknown }) : {};
  return { enabled: record.enabled === true, color: normalizeSolidColor(record.color) };
}

/** The built-in navy: a click applies it; a press ensures its asset and may start a drag. */
function HouseSolidCard({
  project,
  onPress,
  onApply,
  onEnsure,
}: {
  readonly project: ProjectDocument;
  readonly onPress: (event: ReactPointerEvent, asset: Asset, ensure: () => string, click: () => void) => void;
  readonly onApply: () => void;
  readonly onEnsure: () => string;
}) {
  const background = solidBackgroundColor(project);
  const solid = {
    id: 'house-solid',
    type: 'generated',
    name: HOUSE_SOLID.name,
    path: '',
    fps: project.fps,
    durationFrames: project.fps * 5,
    solidColor: HOUSE_SOLID.color,
  } as Asset;
  return (
    <div
      className="asset-card asset-card--solid"
      role="button"
      tabIndex={0}
      aria-label="柯維深藍 Solid"
      title="按一下套用專案背景；也可拖到時間軸"
      onPointerDown={(event) => onPress(event, solid, onEnsure, onApply)}
      onKeyDown={(event) => {
        if (event.key === 'Enter' || event.key === ' ') {
          event.preventDefault();
          onApply();
        }
      }}
    >
      <div className="asset-thumb" style={{ background: HOUSE_SOLID.color }}>
        <span className="asset-badge asset-badge--type">SOLID</span>
        {background.enabled && background.color === HOUSE_SOLID.color ? <span className="asset-solid-dot" aria-label="使用中" /> : null}
      </div>
      <div className="asset-name">{HOUSE_SOLID.name}</div>
      <div className="asset-meta">{HOUSE_SOLID.color.toUpperCase()}</div>
    </div>
  );
}

function SolidCreator({
  initialColor,
  onCancel,
  onCreate,
}: {
  readonly initialColor: { readonly color: string };
  readonly onCancel: () => void;
  readonly onCreate: (solid: { readonly name: string; readonly color: string }) => void;
}) {
  const [name, setName] = useState('深藍背景');
  const [color, setColor] = useState(initialColor.color);
  return (
    <div className="media-bin-menu media-bin-solid-creator" role="dialog" aria-label="新增 Solid">
      <div className="asset-thumb" style={{ background: color }} />
      <label>
        名稱
        <input value={name} onChange={(event) => setName(event.target.value)} />
      </label>
      <label>
        顏色
        <input type="color" value={color} onChange={(event) => setColor(normalizeSolidColor(event.target.value))} />
        <span>{color.toUpperCase()}</span>
      </label>
      <div className="media-bin-solid-buttons">
        <button type="button" onClick={onCancel}>
          取消
        </button>
        <button type="button" onClick={() => onCreate({ name: name.trim() || 'Solid', color })}>
          建立並套用
        </button>
      </div>
    </div>
  );
}

function SourceMenu({
  menu,
  project,
  onClose,
  onError,
  children,
}: {
  readonly children?: ReactNode;
  readonly menu: { asset: Asset; x: number; y: number; error: string };
  readonly project: ProjectDocument;
  readonly onClose: () => void;
  readonly onError: (message: string) => void;
}) {
  const source = typeof menu.asset.sourcePath === 'string' && menu.asset.sourcePath ? menu.asset.sourcePath : menu.asset.path;
  const file = assetFilePath(menu.asset, project.projectRootPath);
  // Escape, a press anywhere outside the menu (the window's own menus too, which take the focus
  // from the page), a resize or a scroll (of any element) closes it.
  useEffect(() => {
    const close = (event: Event) => {
      if (event.type === 'keydown' && (event as KeyboardEvent).key !== 'Escape') return;
      if (event.type === 'blur' && event.target instanceof Node) return;
      if (event.type === 'pointerdown' && event.target instanceof Element && event.target.closest('.media-bin-source-menu')) return;
      // A field of the menu being left saves what was typed before the menu goes away.
      const focused = document.activeElement;
      if (focused instanceof HTMLElement && focused.closest('.media-bin-source-menu')) focused.blur();
      onClose();
    };
    const events = ['keydown', 'pointerdown', 'resize', 'scroll', 'blur'] as const;
    for (const name of events) window.addEventListener(name, close, true);
    return () => {
      for (const name of events) window.removeEventListener(name, close, true);
    };
  }, [onClose]);
  return (
    <div className="media-bin-menu media-bin-source-menu" role="menu" aria-label="來源" style={{ left: menu.x, top: menu.y }}>
      <strong>{menu.asset.name}</strong>
      <span className="media-bin-menu-label">來源</span>
      <span className="media-bin-menu-path">{source}</span>
      {children}
      {file ? (
        <button type="button" onClick={() => revealInFinder(file).then(onClose, (failure: unknown) => onError(failureMessage(failure)))}>
          在檔案管理員顯示
        </button>
      ) : null}
      <button type="button" onClick={() => void navigator.clipboard?.writeText(source).finally(onClose)}>
        複製來源
      </button>
      {menu.error ? <p role="alert">{menu.error}</p> : null}
    </div>
  );
}
