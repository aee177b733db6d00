// The object library inside the media bin: the shared library's text cards, stickers and sounds,
// filtered by type and by the bin's search, polled while shown. A text card goes onto the timeline
// or the preview by a drag, a double click or its ＋ button; stickers and sounds are dragged like
// media. The sound shelf ("我的音效") takes imported sound files and gives them up again. Nothing
// here changes the project until a card is inserted or an asset is taken in.
import { useCallback, useEffect, useMemo, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { failureMessage, fileUrlForPath, openFileDialog } from '../../../../../pages/ground/bridge';
import type { Asset } from '../../../model/assets';
import type { CanvasSize } from '../../../model/canvas';
import { isRecord } from '../../../model/records';
import { deleteSound, fetchLibraryIndex, fetchTextCardFile, importSounds, openLibraryManager } from '../../bridge/libraryClient';
import { CARD_STICKERS_KEY } from '../../model/cardStickers';
import {
  LIBRARY_TYPE_LABELS,
  libraryAsset,
  libraryFilePath,
  sameLibraryIndex,
  searchLibraryObjects,
  type LibraryIndex,
  type LibraryObject,
  type LibraryObjectType,
} from '../../model/libraryObjects';
import type { CanvasPoint } from '../../model/objectClip';
import { isShelfSound, SOUND_FILE_EXTENSIONS, soundImportSummary, type SoundImportResult } from '../../model/soundShelf';
import { cardPreviewStyle, cardStickersFromCard, textCardClipContent, type TextCardClipContent, type TextCardFile } from '../../model/textCards';
import { programViewerPoint } from '../../programViewerPoint';

/** How often the index is read again while the panel shows (and the page is not hidden). */
export const LIBRARY_POLL_MS = 15_000;
/** How long a delete button stays armed after its first press. */
const DELETE_ARM_MS = 3_000;
const THUMB_TEXT_WIDTH = 150;

const TEMPLATE_LOADING = '字卡模板還在讀取，請再按一次';
const CARD_NOT_PLACED = '字卡無法放在這個位置，請檢查軌道空間。';
export const DROP_ELSEWHERE = '請拖到未鎖定的字幕軌、影片軌或預覽畫面。';
const LIBRARY_EMPTY = '資料庫還是空的。外部 AI 代理交件、你在「管理」裡審核通過後，物件就會出現在這裡；也可以按「＋匯入音效」放進自己的聲音。';
const NOTHING_MATCHES = '沒有符合的物件。';
const SERVICE_HINT = '（本機服務還沒啟動？）';
const MANAGER_TITLE = '在瀏覽器開啟物件資料庫管理介面（審核外部 AI 代理交的物件、改名稱標籤）';
const DELETE_TITLE = '從音效架刪除（檔案搬到資料庫的 _trash，可以救回來；已經用在時間軸上的不受影響）';

/** A timeline place a dragged card was let go over: the track and the frame. */
export interface CardDropTarget {
  readonly frame: number;
  readonly trackId: string;
}

/** A card made ready for the timeline: its clip content, and the asset of its own sound when it has one. */
export interface TextCardInsert extends TextCardClipContent {
  readonly soundAsset?: Asset;
}

/**
 * The drag of a library card over the window (the style library's gesture): follows a press, and
 * on release hands over the timeline target under the pointer (or none) and the release point.
 */
export type BeginCardDrag = (
  press: { readonly button: number; readonly clientX: number; readonly clientY: number },
  label: string,
  onDrop: (target: CardDropTarget | null, x: number, y: number) => void,
) => void;

/** The library calls the panel makes; the local service's by default. */
export interface ObjectLibraryServices {
  readonly fetchIndex: () => Promise<LibraryIndex>;
  readonly fetchTemplate: (object: LibraryObject) => Promise<TextCardFile | undefined>;
  readonly importSounds: (paths: readonly string[]) => Promise<readonly SoundImportResult[]>;
  readonly deleteSound: (object: LibraryObject) => Promise<void>;
  readonly openManager: () => Promise<void>;
  /** The sound files the user picks; none when the dialog is cancelled. */
  readonly pickSoundFiles: () => Promise<readonly string[]>;
  readonly playFile: (url: string) => void;
}

const serviceObjectLibrary: ObjectLibraryServices = {
  fetchIndex: () => fetchLibraryIndex(),
  fetchTemplate: (object) => fetchTextCardFile(object),
  importSounds: (paths) => importSounds(paths),
  deleteSound: (object) => deleteSound(object),
  openManager: () => openLibraryManager(),
  pickSoundFiles: async () => {
    const chosen = await openFileDialog({ title: '匯入音效', multiple: true, filters: [{ name: '聲音', extensions: [...SOUND_FILE_EXTENSIONS] }] });
    if (chosen === null) return [];
    return Array.isArray(chosen) ? chosen : [chosen];
  },
  playFile: (url) => {
    try {
      void new Audio(url).play().catch(() => undefined);
    } catch {
      // No sound here: nothing to tell.
    }
  },
};

export interface ObjectLibraryPanelProps {
  readonly projectFps: number;
  /** The project canvas. */
  readonly canvas: CanvasSize;
  /** The media bin's search text. */
  readonly searchQuery: string;
  /** Takes the asset into the project (merging it into one of the same id) and answers it as stored. */
  readonly onEnsureAsset: (asset: Asset) => Asset;
  /** The media bin's own asset drag, started from this press. */
  readonly onBeginAssetDrag: (event: ReactPointerEvent, asset: Asset) => void;
  readonly onSelectAsset: (asset: Asset) => void;
  /** Puts a card on the timeline (at the playhead without a target); false when it cannot go there. */
  readonly onInsertTextCard: (card: TextCardInsert, target?: CardDropTarget) => boolean;
  /** The card drag gesture; without it a text card is placed by its ＋ button or a double click only. */
  readonly beginCardDrag?: BeginCardDrag;
  readonly services?: ObjectLibraryServices;
}

type TypeTab = '' | LibraryObjectType;
const TYPE_TABS: readonly { readonly id: TypeTab; readonly label: string }[] = [
  { id: '', label: '全部' },
  { id: 'textCard', label: LIBRARY_TYPE_LABELS.textCard },
  { id: 'sticker', label: LIBRARY_TYPE_LABELS.sticker },
  { id: 'sound', label: LIBRARY_TYPE_LABELS.sound },
];

const round1 = (value: number) => Math.round(value * 10) / 10;
const typeLabel = (type: string) => (LIBRARY_TYPE_LABELS as Record<string, string | undefined>)[type] ?? type;

/** A card's tooltip: name, description, tags, and what to do with it. */
function cardTitle(object: LibraryObject): string {
  const lines = [object.name];
  if (object.description) lines.push(object.description);
  if (object.tags.length > 0) lines.push(object.tags.join('、'));
  lines.push(object.type === 'textCard' ? '拖到時間軸或預覽畫面；按 ＋ 加到播放頭' : '拖到預覽畫面或時間軸');
  return lines.join('\n');
}

export function ObjectLibraryPanel({
  projectFps,
  canvas,
  searchQuery,
  onEnsureAsset,
  onBeginAssetDrag,
  onSelectAsset,
  onInsertTextCard,
  beginCardDrag,
  services = serviceObjectLibrary,
}: ObjectLibraryPanelProps) {
  const [index, setIndex] = useState<LibraryIndex | null>(null);
  const [error, setError] = useState('');
  const [message, setMessage] = useState('');
  const [tab, setTab] = useState<TypeTab>('');
  const [templates, setTemplates] = useState<ReadonlyMap<string, TextCardFile | null>>(new Map());
  const [hoverKey, setHoverKey] = useState('');
  const [armedKey, setArmedKey] = useState('');
  const [importing, setImporting] = useState(false);
  const servicesRef = useRef(services);
  servicesRef.current = services;
  const alive = useRef(true);
  useEffect(
    () => () => {
      alive.current = false;
    },
    [],
  );

  // The index: read at once, then on every poll; an equal index keeps the one shown.
  const refresh = useCallback(async () => {
    try {
      const next = await servicesRef.current.fetchIndex();
      if (!alive.current) return;
      setIndex((current) => (current && sameLibraryIndex(current, next) ? current : next));
      setError('');
    } catch (failure) {
      if (alive.current) setError(failureMessage(failure));
    }
  }, []);
  useEffect(() => {
    void refresh();
    const timer = window.setInterval(() => {
      if (document.visibilityState !== 'hidden') void refresh();
    }, LIBRARY_POLL_MS);
    return () => window.clearInterval(timer);
  }, [refresh]);

  const filtered = useMemo(() => searchLibraryObjects(index?.objects ?? [], tab || undefined, searchQuery), [index, tab, searchQuery]);

  // Templates of the shown text cards, fetched together; kept only when the filter is still the same.
  const filterKey = `${tab}\u0000${searchQuery}`;
  const currentFilter = useRef(filterKey);
  currentFilter.current = filterKey;
  useEffect(() => {
    const missing = filtered.filter((object) => object.type === 'textCard' && !templates.has(object.key));
    if (missing.length === 0) return;
    const asked = filterKey;
    void Promise.all(missing.map((object) => servicesRef.current.fetchTemplate(object).catch(() => undefined))).then((files) => {
      if (!alive.current || currentFilter.current !== asked) return;
      setTemplates((old) => {
        const next = new Map(old);
        missing.forEach((object, at) => next.set(object.key, files[at] ?? null));
        return next;
      });
    });
  }, [filtered, templates, filterKey]);

  // The delete button disarms after a while, or when its card is no longer shown.
  const armedShown = armedKey !== '' && filtered.some((object) => object.key === armedKey);
  useEffect(() => {
    if (armedKey === '') return;
    if (!armedShown) {
      setArmedKey('');
      return;
    }
    const timer = window.setTimeout(() => setArmedKey(''), DELETE_ARM_MS);
    return () => window.clearTimeout(timer);
  }, [armedKey, armedShown]);

  const placeTextCard = (object: LibraryObject, point?: CanvasPoint, target?: CardDropTarget) => {
    const template = templates.get(object.key);
    if (!template || !index) {
      setMessage(TEMPLATE_LOADING);
      return;
    }
    const sound = isRecord(template.clip.textSound) ? template.clip.textSound : undefined;
    const soundAsset = sound?.source === 'object' && object.files.sound ? libraryAsset(object, index.root, projectFps, 'sound') : undefined;
    const content = textCardClipContent(object, template, canvas, projectFps, soundAsset?.id);
    const { stickers, missing } = cardStickersFromCard(template, index, canvas);
    const patch: Record<string, unknown> = { ...content.patch };
    if (stickers.length > 0) patch[CARD_STICKERS_KEY] = stickers;
    if (point) patch.textStyle = { ...(isRecord(patch.textStyle) ? patch.textStyle : {}), xPercent: round1(point.x), yPercent: round1(point.y) };
    const card: TextCardInsert = { ...content, patch, ...(soundAsset ? { soundAsset } : {}) };
    if (!onInsertTextCard(card, target)) {
      setMessage(CARD_NOT_PLACED);
      return;
    }
    setMessage(missing.length > 0 ? `已加入「${object.name}」，但資料庫裡找不到 ${missing.length} 個貼紙` : `已加入「${object.name}」`);
  };

  const pressCard = (event: ReactPointerEvent, object: LibraryObject) => {
    if (event.button !== 0 || (event.target as HTMLElement).closest('button')) return;
    // The press is the start of a drag: it selects no text (a selection would be dragged instead).
    event.preventDefault();
    if (object.type === 'textCard') {
      beginCardDrag?.(event, object.name, (target, x, y) => {
        if (target) return placeTextCard(object, undefined, target);
        const point = programViewerPoint(x, y);
        if (point) return placeTextCard(object, point);
        setMessage(DROP_ELSEWHERE);
      });
      return;
    }
    if (!index) return;
    const made = libraryAsset(object, index.root, projectFps);
    if (!made) return;
    const stored = onEnsureAsset(made);
    onSelectAsset(stored);
    onBeginAssetDrag(event, stored);
  };

  const importShelfSounds = async () => {
    setImporting(true);
    try {
      const paths = await servicesRef.current.pickSoundFiles();
      if (paths.length === 0) return;
      setMessage(`正在匯入 ${paths.length} 個聲音…`);
      const results = await servicesRef.current.importSounds(paths);
      if (!alive.current) return;
      setMessage(soundImportSummary(results));
      await refresh();
    } catch (failure) {
      if (alive.current) setMessage(failureMessage(failure));
    } finally {
      if (alive.current) setImporting(false);
    }
  };

  const pressDelete = async (object: LibraryObject) => {
    if (armedKey !== object.key) {
      setArmedKey(object.key);
      return;
    }
    setArmedKey('');
    try {
      await servicesRef.current.deleteSound(object);
      if (!alive.current) return;
      setMessage(`已刪除「${object.name}」`);
      await refresh();
    } catch (failure) {
      if (alive.current) setMessage(failureMessage(failure));
    }
  };

  const fileUrl = (file: string | undefined) => (file && index ? fileUrlForPath(libraryFilePath(index.root, file)) : '');
  const showsImport = tab === '' || tab === 'sound';

  return (
    <div className="object-library">
      <div className="object-library-toolbar">
        {TYPE_TABS.map((entry) => (
          <button
            key={entry.id || 'all'}
            type="button"
            className={tab === entry.id ? 'active' : undefined}
            aria-pressed={tab === entry.id}
            onClick={() => setTab(entry.id)}
          >
            {entry.label}
          </button>
        ))}
        <span className="object-library-spacer" />
        {showsImport ? (
          <button type="button" className="object-library-import" disabled={importing} onClick={() => void importShelfSounds()}>
            {importing ? '匯入中…' : '＋匯入音效'}
          </button>
        ) : null}
        <button type="button" title="重新讀取資料庫" aria-label="重新讀取資料庫" onClick={() => void refresh()}>
          ↻
        </button>
        <button
          type="button"
          title={MANAGER_TITLE}
          onClick={() => void servicesRef.current.openManager().catch((failure: unknown) => setMessage(failureMessage(failure)))}
        >
          管理
        </button>
      </div>
      {error ? (
        <p className="object-library-note is-error" role="alert">
          {error}
          {SERVICE_HINT}
        </p>
      ) : null}
      {message ? (
        <p className="object-library-note object-library-message" role="status">
          {message}
        </p>
      ) : null}
      {index && filtered.length === 0 ? <p className="object-library-note object-library-empty">{index.objects.length === 0 ? LIBRARY_EMPTY : NOTHING_MATCHES}</p> : null}
      {index ? (
        <div className="object-library-grid">
          {filtered.map((object) => {
            const template = templates.get(object.key);
            const hovered = hoverKey === object.key;
            const picture = hovered ? (object.preview ?? object.thumb) : (object.thumb ?? object.preview);
            const armed = armedKey === object.key;
            return (
              <div
                key={object.key}
                className={`object-library-card type-${object.type}`}
                data-object-key={object.key}
                title={cardTitle(object)}
                onPointerEnter={() => setHoverKey(object.key)}
                onPointerLeave={() => setHoverKey((key) => (key === object.key ? '' : key))}
                onPointerDown={(event) => pressCard(event, object)}
                onDoubleClick={(event) => {
                  if (object.type === 'textCard' && !(event.target as HTMLElement).closest('button')) placeTextCard(object);
                }}
              >
                <div className="object-library-thumb">
                  {object.type === 'textCard' ? (
                    <span className="object-library-sample" style={template ? cardPreviewStyle(template, THUMB_TEXT_WIDTH) : undefined}>
                      {template ? template.sampleText || object.name : 'Aa'}
                    </span>
                  ) : picture ? (
                    <img src={fileUrl(picture)} alt="" loading="lazy" draggable={false} />
                  ) : (
                    <span className="object-library-symbol">{object.type === 'sound' ? '♪' : '★'}</span>
                  )}
                  <span className="object-library-badge">{typeLabel(object.type)}</span>
                  {object.type === 'textCard' ? (
                    <button type="button" className="object-library-add" aria-label={`加入${object.name}`} onClick={() => placeTextCard(object)}>
                      ＋
                    </button>
                  ) : null}
                  {isShelfSound(object) ? (
                    <button
                      type="button"
                      className={`object-library-delete${armed ? ' armed' : ''}`}
                      aria-label={armed ? `確定刪除${object.name}` : `刪除${object.name}`}
                      title={armed ? undefined : DELETE_TITLE}
                      onClick={() => void pressDelete(object)}
                    >
                      {armed ? '確定？' : '✕'}
                    </button>
                  ) : null}
                  {object.type === 'sound' ? (
                    <button
                      type="button"
                      className="object-library-play"
                      aria-label={`試聽${object.name}`}
                      onClick={() => servicesRef.current.playFile(fileUrl(object.files.main))}
                    >
                      ▶
                    </button>
                  ) : null}
                </div>
                <div className="object-library-name">{object.name}</div>
                <div className="object-library-category">{object.category}</div>
              </div>
            );
          })}
        </div>
      ) : null}
    </div>
  );
}
