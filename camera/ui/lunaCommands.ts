// The Luna panel's calls into the core: each first checks that the page runs in the desktop shell
// and refuses with the feature's own text outside it; answers are read into the panel's records.
import { fileUrlForPath, isDesktopRuntime } from '../../pages/ground/bridge/index.ts';
import * as camera from '../../pages/ground/bridge/commands/cameraCommands.ts';
import {
  LUNA_DEFAULT_HOST,
  LUNA_USB_SCAN_TIMEOUT_MS,
  isUsbMedia,
  previewSource,
  readLunaMediaList,
  type LunaCameraStatus,
  type LunaMedia,
  type LunaStorage,
  type LunaUsbVolume,
} from './model/lunaMedia.ts';

function desktop<T>(refusal: string, call: () => Promise<T>): Promise<T> {
  if (!isDesktopRuntime()) return Promise.reject(refusal);
  return call();
}

function pathOf(answer: unknown): string {
  const path = (answer as { path?: unknown } | null)?.path;
  if (typeof path !== 'string') throw new Error('Luna 匯入結果缺少檔案路徑。');
  return path;
}

export function checkConnection(): Promise<LunaCameraStatus> {
  return desktop('Luna 相機連線需要在桌面版剪輯器中使用。', async () => (await camera.checkLunaCameraConnection(LUNA_DEFAULT_HOST)) as unknown as LunaCameraStatus);
}

export function openWifiSettings(): Promise<void> {
  return desktop('Wi\u2011Fi 設定需要在桌面版剪輯器中開啟。', () => camera.openLunaWifiSettings());
}

export function listCameraMedia(storageId: LunaStorage): Promise<readonly LunaMedia[]> {
  return desktop('Luna 相機素材需要在桌面版剪輯器中讀取。', async () => readLunaMediaList(await camera.listLunaCameraMedia({ host: LUNA_DEFAULT_HOST, storageId })));
}

export function downloadCameraMedia(media: LunaMedia, projectRootPath: string | null, destinationDirectory: string | null): Promise<string> {
  return desktop('Luna 相機素材需要在桌面版剪輯器中匯入。', async () =>
    pathOf(await camera.downloadLunaCameraMedia({ host: LUNA_DEFAULT_HOST, sourceUrl: media.sourceUrl, fileName: media.name, projectRootPath, destinationDirectory })),
  );
}

export function defaultImportDirectory(projectRootPath: string | null): Promise<string> {
  return desktop('Luna 匯入位置需要在桌面版剪輯器中選擇。', () => camera.defaultLunaImportDirectory(projectRootPath));
}

export function chooseImportDirectory(initialPath: string | null): Promise<string | null> {
  return desktop('Luna 匯入位置需要在桌面版剪輯器中選擇。', () => camera.chooseLunaImportDirectory(initialPath));
}

export async function listUsbVolumes(): Promise<readonly LunaUsbVolume[]> {
  if (!isDesktopRuntime()) return [];
  const answer: unknown = await camera.listLunaUsbVolumes();
  if (!Array.isArray(answer)) return [];
  return answer.filter((volume): volume is LunaUsbVolume => typeof volume?.name === 'string' && typeof volume?.path === 'string');
}

export function chooseUsbDirectory(initialPath: string | null): Promise<string | null> {
  return desktop('USB 磁碟選擇需要在桌面版剪輯器中使用。', () => camera.chooseLunaUsbDirectory(initialPath));
}

/** The disk scan, given up after 15 s (the scan itself goes on in the core). */
export function scanUsbMedia(directory: string): Promise<{ readonly directory: string; readonly items: readonly LunaMedia[] }> {
  return desktop('USB 素材需要在桌面版剪輯器中讀取。', () => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const giveUp = new Promise<never>((_, reject) => {
      timer = setTimeout(() => reject('USB 素材掃描逾時，請確認磁碟仍然連接後再試一次。'), LUNA_USB_SCAN_TIMEOUT_MS);
    });
    const scan = camera.listLunaUsbMedia(directory).then((answer) => {
      const record = answer as { directory?: unknown; items?: unknown };
      return { directory: typeof record.directory === 'string' ? record.directory : directory, items: readLunaMediaList(record.items) };
    });
    return Promise.race([scan, giveUp]).finally(() => clearTimeout(timer));
  });
}

export function importUsbMedia(media: LunaMedia, sourceDirectory: string, projectRootPath: string | null, destinationDirectory: string): Promise<string> {
  return desktop('USB 素材匯入需要在桌面版剪輯器中使用。', async () => {
    if (!media.localPath) throw `USB 素材「${media.name}」缺少可匯入的原始檔路徑。`;
    return pathOf(await camera.importLunaUsbMedia({ sourceDirectory, sourcePath: media.localPath, projectRootPath, destinationDirectory }));
  });
}

export interface PreviewStream {
  readonly streamId: string;
  readonly url: string;
}

function readStream(answer: unknown): PreviewStream {
  const record = answer as { streamId?: unknown; url?: unknown };
  if (typeof record?.streamId !== 'string' || typeof record.url !== 'string') throw new Error('無法開啟 Luna 快速預覽。');
  return { streamId: record.streamId, url: record.url };
}

export function startPreview(media: LunaMedia): Promise<PreviewStream> {
  const source = previewSource(media);
  if (isUsbMedia(media)) {
    return desktop('USB 快速預覽需要在桌面版剪輯器中使用。', async () => {
      if (!source) throw '這個素材沒有可用的本機預覽檔案。';
      return readStream(await camera.startLunaUsbPreviewStream(source));
    });
  }
  return desktop('Luna 快速預覽需要在桌面版剪輯器中使用。', async () => {
    if (!source) throw '這個素材沒有可用的快速預覽。';
    return readStream(await camera.startLunaCameraPreviewStream({ host: LUNA_DEFAULT_HOST, sourceUrl: source }));
  });
}

export function stopPreview(streamId: string | null): Promise<void> {
  if (!isDesktopRuntime()) return Promise.resolve();
  return camera.stopLunaCameraPreviewStream(streamId);
}

export function createThumbnail(media: LunaMedia): Promise<{ readonly path: string; readonly reused: boolean; readonly url: string }> {
  return desktop('Luna 縮圖需要在桌面版剪輯器中使用。', async () => {
    const source = previewSource(media);
    if (!source) throw '這個素材沒有可用的縮圖來源。';
    const answer = isUsbMedia(media)
      ? await camera.createLunaUsbThumbnail(source)
      : await camera.createLunaCameraThumbnail({ host: LUNA_DEFAULT_HOST, sourceUrl: source });
    const path = pathOf(answer);
    const url = fileUrlForPath(path);
    if (!url) throw 'Luna 縮圖路徑無法顯示。';
    return { path, reused: (answer as { reused?: unknown }).reused === true, url };
  });
}
