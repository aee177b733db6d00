// The Luna import panel: media from a Luna Ultra camera over its Wi-Fi or from a mounted disk,
// listed with thumbnails, looked at in a quick look, ticked and imported into a folder, then handed
// to the project's media import.
import { useEffect, useMemo, useRef, useState, type MouseEvent as ReactMouseEvent } from 'react';
import * as luna from '../../lunaCommands.ts';
import {
  CONNECTION_LABELS,
  FILTER_LABELS,
  LUNA_DEFAULT_HOST,
  SOURCE_LABELS,
  STORAGE_LABELS,
  allVisibleSelected,
  connectionState,
  failureText,
  formatCaptureDate,
  importDoneText,
  importStepText,
  kindCounts,
  lastFolderName,
  selectMedia,
  selectedMedia,
  shortFolder,
  toggleAllVisible,
  visibleMedia,
  type LunaCameraStatus,
  type LunaFilter,
  type LunaMedia,
  type LunaSource,
  type LunaStorage,
  type LunaUsbVolume,
} from '../../model/lunaMedia.ts';
import { LunaMediaThumbnail } from './LunaMediaThumbnail.tsx';
import { LunaQuickLook } from './LunaQuickLook.tsx';

export const DESTINATION_KEY = 'korvel.luna.importDestination';
export const USB_SOURCE_KEY = 'korvel.luna.lastUsbSource';

function readStored(key: string): string {
  try {
    return window.localStorage.getItem(key) ?? '';
  } catch {
    return '';
  }
}

function writeStored(key: string, value: string | null): void {
  try {
    if (value === null) window.localStorage.removeItem(key);
    else window.localStorage.setItem(key, value);
  } catch {
    // Storage may be unavailable; the panel works without it.
  }
}

export interface LunaImportPanelProps {
  readonly open: boolean;
  readonly projectRootPath: string | null;
  readonly onClose: () => void;
  readonly onImportDownloadedPaths: (paths: readonly string[]) => Promise<void>;
}

export function LunaImportPanel({ open, projectRootPath, onClose, onImportDownloadedPaths }: LunaImportPanelProps) {
  const [source, setSource] = useState<LunaSource>('wifi');
  const [status, setStatus] = useState<LunaCameraStatus | null>(null);
  const [checking, setChecking] = useState(false);
  const [storage, setStorage] = useState<LunaStorage>('storage_internal');
  const [items, setItems] = useState<readonly LunaMedia[]>([]);
  const [selection, setSelection] = useState<{ ids: ReadonlySet<string>; anchor: string | null }>({ ids: new Set(), anchor: null });
  const [filter, setFilter] = useState<LunaFilter>('all');
  const [destination, setDestination] = useState('');
  const [customDestination, setCustomDestination] = useState(false);
  const [loading, setLoading] = useState(false);
  const [importing, setImporting] = useState(false);
  const [progress, setProgress] = useState('');
  const [error, setError] = useState('');
  const [focused, setFocused] = useState<string | null>(null);
  const [quickLook, setQuickLook] = useState<LunaMedia | null>(null);
  const [usbDirectory, setUsbDirectory] = useState('');
  const [usbVolumes, setUsbVolumes] = useState<readonly LunaUsbVolume[]>([]);

  const resetBrowser = () => {
    setSelection({ ids: new Set(), anchor: null });
    setItems([]);
    setFilter('all');
    setFocused(null);
    setQuickLook(null);
    setProgress('');
    setError('');
  };

  const showList = (list: readonly LunaMedia[]) => {
    setItems(list);
    setSelection({ ids: new Set(), anchor: null });
    setFilter('all');
    setFocused(null);
    setQuickLook(null);
  };

  // Destination, whenever the panel opens or the project changes while open.
  useEffect(() => {
    if (!open) return undefined;
    let live = true;
    const stored = readStored(DESTINATION_KEY).trim();
    if (stored) {
      setDestination(stored);
      setCustomDestination(true);
    } else {
      luna.defaultImportDirectory(projectRootPath).then(
        (folder) => {
          if (!live) return;
          setDestination(folder);
          setCustomDestination(false);
        },
        (failure: unknown) => live && setError(failureText(failure, '無法取得預設 Luna 匯入位置。')),
      );
    }
    return () => {
      live = false;
    };
  }, [open, projectRootPath]);

  // The disk side, when the panel opens.
  useEffect(() => {
    if (!open) return undefined;
    let live = true;
    setUsbDirectory((current) => current || readStored(USB_SOURCE_KEY));
    luna.listUsbVolumes().then(
      (volumes) => live && setUsbVolumes(volumes),
      () => live && setUsbVolumes([]),
    );
    return () => {
      live = false;
    };
  }, [open]);

  const state = connectionState(checking, status);
  const browsing = source === 'wifi' ? state === 'connected' : usbDirectory !== '';
  const visible = useMemo(() => visibleMedia(items, filter), [items, filter]);
  const chosen = useMemo(() => selectedMedia(items, selection.ids), [items, selection.ids]);
  const counts = kindCounts(items);
  const chosenCounts = kindCounts(chosen);

  const check = async () => {
    setChecking(true);
    setError('');
    setProgress('');
    try {
      const answer = await luna.checkConnection();
      setStatus(answer);
      if (!answer.connected && source === 'wifi') resetBrowser();
    } catch (failure) {
      setStatus(null);
      setError(failureText(failure, 'Luna 連線檢查失敗。'));
    } finally {
      setChecking(false);
    }
  };

  const readCamera = async () => {
    setLoading(true);
    setError('');
    setProgress(`正在讀取${STORAGE_LABELS[storage]}素材\u2026`);
    try {
      const list = await luna.listCameraMedia(storage);
      showList(list);
      setProgress(list.length > 0 ? `找到 ${list.length} 個素材。` : '這個儲存位置沒有可匯入的素材。');
    } catch (failure) {
      resetBrowser();
      setError(failureText(failure, '無法讀取 Luna 素材。'));
    } finally {
      setLoading(false);
    }
  };

  const scanUsb = async (folder: string) => {
    if (!folder.trim()) return;
    setLoading(true);
    setError('');
    setProgress('正在掃描 USB 磁碟的影片、照片與 LRV\u2026');
    try {
      const answer = await luna.scanUsbMedia(folder);
      setSource('usb');
      setUsbDirectory(answer.directory);
      if (answer.directory.trim()) writeStored(USB_SOURCE_KEY, answer.directory);
      showList(answer.items);
      setProgress(answer.items.length > 0 ? `USB 磁碟已找到 ${answer.items.length} 個可預覽素材。` : '這個 USB 磁碟沒有找到可預覽的影片或照片。');
    } catch (failure) {
      setProgress('');
      setError(failureText(failure, '無法讀取 USB 磁碟素材。'));
    } finally {
      setLoading(false);
    }
  };

  const chooseUsb = async () => {
    setError('');
    try {
      const folder = await luna.chooseUsbDirectory(usbDirectory || null);
      if (folder !== null) await scanUsb(folder);
    } catch (failure) {
      setError(failureText(failure, '無法選擇 USB 磁碟。'));
    }
  };

  const openWifi = async () => {
    setError('');
    try {
      await luna.openWifiSettings();
    } catch (failure) {
      setError(failureText(failure, '無法開啟 Wi\u2011Fi 設定。'));
    }
  };

  const chooseDestination = async () => {
    setError('');
    try {
      const folder = await luna.chooseImportDirectory(destination || null);
      if (folder === null) return;
      setDestination(folder);
      setCustomDestination(true);
      writeStored(DESTINATION_KEY, folder.trim());
    } catch (failure) {
      setError(failureText(failure, '無法選擇 Luna 匯入位置。'));
    }
  };

  const restoreDestination = async () => {
    setError('');
    try {
      const folder = await luna.defaultImportDirectory(projectRootPath);
      setDestination(folder);
      setCustomDestination(false);
      writeStored(DESTINATION_KEY, null);
    } catch (failure) {
      setError(failureText(failure, '無法恢復預設 Luna 匯入位置。'));
    }
  };

  const runImport = async () => {
    if (chosen.length === 0) {
      setError('請先勾選要匯入的 Luna 素材。');
      return;
    }
    setImporting(true);
    setError('');
    setFocused(null);
    setQuickLook(null);
    try {
      const folder = destination || (await luna.defaultImportDirectory(projectRootPath));
      setDestination(folder);
      const target = folder.trim();
      if (!target) throw '請先選擇素材匯入位置。';
      if (source === 'usb' && !usbDirectory.trim()) throw '請先選擇 USB 磁碟。';
      const paths: string[] = [];
      for (const [index, media] of chosen.entries()) {
        setProgress(importStepText(source, index + 1, chosen.length, media.name));
        paths.push(
          source === 'wifi' ? await luna.downloadCameraMedia(media, projectRootPath, target) : await luna.importUsbMedia(media, usbDirectory, projectRootPath, target),
        );
      }
      setProgress('正在加入 Assets\u2026');
      await onImportDownloadedPaths(paths);
      setProgress(importDoneText(source, paths.length, folder));
      setSelection({ ids: new Set(), anchor: null });
    } catch (failure) {
      setProgress('');
      setError(failureText(failure, 'Luna 素材匯入失敗。'));
    } finally {
      setImporting(false);
    }
  };

  // Keys while open: Escape closes the quick look, then the panel; Space previews the focused card.
  const keyState = useRef({ importing, quickLook, focused, items, onClose });
  keyState.current = { importing, quickLook, focused, items, onClose };
  useEffect(() => {
    if (!open) return undefined;
    const onKey = (event: KeyboardEvent) => {
      const now = keyState.current;
      if (event.repeat || now.importing) return;
      if (event.key === 'Escape') {
        event.preventDefault();
        if (now.quickLook) setQuickLook(null);
        else now.onClose();
        return;
      }
      if (event.code !== 'Space' && event.key !== ' ') return;
      if (now.quickLook) {
        event.preventDefault();
        setQuickLook(null);
        return;
      }
      const target = event.target as HTMLElement | null;
      const typing = target?.closest?.('input, textarea, select, [contenteditable=""], [contenteditable="true"]');
      const media = now.items.find((item) => item.id === now.focused);
      if (media && !typing) {
        event.preventDefault();
        setQuickLook(media);
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [open]);

  if (!open) return null;

  const switchSource = (next: LunaSource) => {
    if (next === source) return;
    setSource(next);
    resetBrowser();
  };

  const pressCard = (event: ReactMouseEvent, media: LunaMedia) => {
    setFocused(media.id);
    if (event.shiftKey) setSelection((old) => selectMedia(old, visible, media.id, true));
    else setSelection((old) => ({ ids: old.ids, anchor: media.id }));
  };

  const usbName = lastFolderName(usbDirectory);
  const headline = source === 'usb' ? (usbDirectory ? `USB 已選擇：${usbName || '尚未選擇'}` : '等待選擇 USB 磁碟') : `Wi\u2011Fi 相機：${CONNECTION_LABELS[state]}`;
  const line =
    error ||
    (source === 'usb'
      ? usbDirectory
        ? `從 ${usbDirectory} 預覽；匯入時才複製到下方指定位置。`
        : '選擇已掛載的 USB 磁碟或素材資料夾，不會自動匯入。'
      : (status?.message ?? '按「檢查連線」後才會連接相機。'));
  const indicator = source === 'usb' ? (usbDirectory ? 'connected' : 'idle') : state;

  return (
    <div className="luna-backdrop" onPointerDown={(event) => event.target === event.currentTarget && !importing && onClose()}>
      <section className="luna-panel" role="dialog" aria-modal="true" aria-label="Luna Ultra 素材匯入">
        <header className="luna-header">
          <div>
            <p className="luna-eyebrow">Camera media import</p>
            <h2>Luna Ultra 素材匯入</h2>
          </div>
          <button type="button" className="luna-close" aria-label="關閉 Luna 相機視窗" disabled={importing} onClick={onClose}>
            ×
          </button>
        </header>

        <div className="luna-tabs" role="tablist" aria-label="連接方式">
          {(['wifi', 'usb'] as const).map((tab) => (
            <button key={tab} type="button" role="tab" aria-selected={source === tab} disabled={importing} onClick={() => switchSource(tab)}>
              {SOURCE_LABELS[tab]}
            </button>
          ))}
        </div>

        <div className="luna-status" data-state={indicator}>
          <span className="luna-indicator" aria-hidden="true" />
          <div>
            <strong>{headline}</strong>
            <p className={error ? 'luna-error' : undefined}>{line}</p>
          </div>
        </div>

        <div className="luna-body">
          {!browsing && source === 'wifi' ? (
            <div className="luna-steps">
              <ol>
                <li>開啟 Luna Ultra，讓相機建立 Wi‑Fi。</li>
                <li>在電腦連上 Luna Ultra 相機網路。</li>
                <li>回到這裡按「檢查連線」。</li>
              </ol>
              <dl>
                <dt>相機位址</dt>
                <dd>{status?.host ?? LUNA_DEFAULT_HOST}</dd>
                <dt>媒體連線</dt>
                <dd>{status?.httpAvailable ? '可使用' : '未偵測到'}</dd>
                <dt>控制連線</dt>
                <dd>{status?.controlAvailable ? '可使用' : '未偵測到'}</dd>
              </dl>
            </div>
          ) : null}

          {!browsing && source === 'usb' ? (
            <div className="luna-volumes">
              <button type="button" disabled={loading || importing} onClick={() => void chooseUsb()}>
                選擇 USB 磁碟或資料夾…
              </button>
              {usbVolumes.length > 0 ? (
                <div role="group" aria-label="已偵測的 USB 磁碟">
                  <span className="luna-caption">已偵測磁碟</span>
                  {usbVolumes.map((volume) => (
                    <button key={volume.path} type="button" title={volume.path} disabled={loading || importing} onClick={() => void scanUsb(volume.path)}>
                      {volume.name}
                    </button>
                  ))}
                </div>
              ) : (
                <p>目前沒有偵測到外接磁碟，也可以手動選擇資料夾。</p>
              )}
            </div>
          ) : null}

          {browsing ? (
            <div className="luna-browser">
              <div className="luna-toolbar">
                {source === 'wifi' ? (
                  <div className="luna-tabs" role="tablist" aria-label="相機儲存位置">
                    {(['storage_internal', 'sdcard'] as const).map((id) => (
                      <button
                        key={id}
                        type="button"
                        role="tab"
                        aria-selected={storage === id}
                        disabled={importing}
                        onClick={() => {
                          if (id === storage) return;
                          setStorage(id);
                          resetBrowser();
                        }}
                      >
                        {STORAGE_LABELS[id]}
                      </button>
                    ))}
                  </div>
                ) : (
                  <strong>{usbName}</strong>
                )}
                <button type="button" disabled={loading || importing} onClick={() => void (source === 'wifi' ? readCamera() : scanUsb(usbDirectory))}>
                  {loading ? '讀取中…' : source === 'wifi' ? '讀取相機素材' : '重新掃描 USB'}
                </button>
                {source === 'usb' ? (
                  <button type="button" disabled={loading || importing} onClick={() => void chooseUsb()}>
                    更換 USB 磁碟…
                  </button>
                ) : null}
              </div>

              {items.length > 0 ? (
                <>
                  <div className="luna-tabs" role="tablist" aria-label="素材類型">
                    {(['all', 'video', 'image'] as const).map((kind) => (
                      <button
                        key={kind}
                        type="button"
                        role="tab"
                        aria-selected={filter === kind}
                        onClick={() => {
                          setFilter(kind);
                          setSelection((old) => ({ ids: old.ids, anchor: null }));
                        }}
                      >
                        {FILTER_LABELS[kind]} {counts[kind]}
                      </button>
                    ))}
                  </div>
                  <p className="luna-hint">
                    Shift 點選可連續加選；
                    {source === 'usb' ? '縮圖來自 USB；Space 直接播放 LRV，勾選後才複製原始檔。' : '縮圖只讀取畫面附近素材；Space 串流 LRV，不會下載原始影片。'}
                  </p>
                  <div className="luna-selection">
                    <span>
                      已選 {chosen.length}（影片 {chosenCounts.video} · 照片 {chosenCounts.image}）
                    </span>
                    <button
                      type="button"
                      disabled={visible.length === 0 || importing}
                      onClick={() => setSelection((old) => ({ ids: toggleAllVisible(visible, old.ids), anchor: old.anchor }))}
                    >
                      {allVisibleSelected(visible, selection.ids) ? '取消目前分類' : '全選目前分類'}
                    </button>
                  </div>
                  <ul className="luna-cards">
                    {visible.map((media) => {
                      const checked = selection.ids.has(media.id);
                      return (
                        <li
                          key={media.id}
                          className={`luna-card${checked ? ' selected' : ''}${focused === media.id ? ' focused' : ''}`}
                          onDoubleClick={() => !importing && setQuickLook(media)}
                        >
                          <input
                            type="checkbox"
                            aria-label={`選擇 ${media.name}`}
                            checked={checked}
                            disabled={importing}
                            onClick={(event) => {
                              const shift = event.shiftKey;
                              setSelection((old) => selectMedia(old, visible, media.id, shift));
                            }}
                            onChange={() => undefined}
                          />
                          <button
                            type="button"
                            className="luna-card-preview"
                            aria-label={`選取預覽 ${media.name}`}
                            disabled={importing}
                            onClick={(event) => pressCard(event, media)}
                          >
                            <LunaMediaThumbnail media={media} />
                          </button>
                          <span className="luna-card-name" title={media.name}>
                            {media.name}
                          </span>
                          <span className="luna-card-meta">
                            {media.kind === 'video' ? '影片' : '照片'} · {formatCaptureDate(media.capturedAt)} · {media.extension.toUpperCase()}
                          </span>
                        </li>
                      );
                    })}
                  </ul>
                </>
              ) : (
                <div className="luna-empty">
                  <strong>尚未讀取素材</strong>
                  <p>{source === 'usb' ? '按「重新掃描 USB」讀取素材；不會自動複製。' : '選擇相機內建或 SD 卡，再按「讀取相機素材」。'}</p>
                </div>
              )}
            </div>
          ) : null}
        </div>

        <div className="luna-destination">
          <span className="luna-caption">匯入位置</span>
          <span className="luna-destination-line" title={destination}>
            {customDestination ? '自訂' : '預設'} · {shortFolder(destination)}
          </span>
          {customDestination ? (
            <button type="button" disabled={importing} onClick={() => void restoreDestination()}>
              恢復預設
            </button>
          ) : null}
          <button type="button" disabled={importing} onClick={() => void chooseDestination()}>
            選擇資料夾…
          </button>
        </div>

        {progress ? (
          <p className="luna-progress" aria-live="polite">
            {progress}
          </p>
        ) : null}

        <footer className="luna-footer">
          {source === 'wifi' ? (
            <>
              <button type="button" disabled={importing} onClick={() => void openWifi()}>
                開啟 Wi‑Fi 設定
              </button>
              <button type="button" disabled={checking || importing} onClick={() => void check()}>
                {checking ? '檢查中…' : '檢查連線'}
              </button>
            </>
          ) : null}
          {browsing && items.length > 0 ? (
            <button type="button" className="primary" disabled={chosen.length === 0 || importing || !destination} onClick={() => void runImport()}>
              {importing ? '匯入中…' : `匯入到選擇位置（${chosen.length}）`}
            </button>
          ) : null}
        </footer>
      </section>
      {quickLook ? <LunaQuickLook media={quickLook} onClose={() => setQuickLook(null)} /> : null}
    </div>
  );
}
