// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { mount, settle, type Mounted } from '../../../../app/ui/root/testing/mount.tsx';
import type { LunaMedia } from '../../model/lunaMedia.ts';

const commands = vi.hoisted(() => ({
  checkConnection: vi.fn(),
  openWifiSettings: vi.fn(),
  listCameraMedia: vi.fn(),
  downloadCameraMedia: vi.fn(),
  defaultImportDirectory: vi.fn(),
  chooseImportDirectory: vi.fn(),
  listUsbVolumes: vi.fn(),
  chooseUsbDirectory: vi.fn(),
  scanUsbMedia: vi.fn(),
  importUsbMedia: vi.fn(),
  startPreview: vi.fn(),
  stopPreview: vi.fn(),
  createThumbnail: vi.fn(),
}));
vi.mock('../../lunaCommands.ts', () => commands);

const { DESTINATION_KEY, LunaImportPanel } = await import('./LunaImportPanel.tsx');

function media(name: string, kind = 'video'): LunaMedia {
  return {
    id: name,
    cameraPath: `/DCIM/${name}`,
    name,
    kind,
    extension: 'mp4',
    sourceUrl: `http://192.168.42.1/${name}`,
    previewUrl: null,
    capturedAt: null,
    storageId: 'storage_internal',
  };
}

const CONNECTED = { host: '192.168.42.1', httpAvailable: true, controlAvailable: true, connected: true, message: '已找到 Luna Ultra，相機的媒體與控制連線都可使用。' };
let mounted: Mounted | undefined;
let imported: ReturnType<typeof vi.fn<(paths: readonly string[]) => Promise<void>>>;

beforeEach(() => {
  localStorage.clear();
  for (const command of Object.values(commands)) command.mockReset();
  commands.defaultImportDirectory.mockResolvedValue('/p/proj/media/luna-camera');
  commands.listUsbVolumes.mockResolvedValue([]);
  commands.createThumbnail.mockReturnValue(new Promise(() => undefined));
  commands.stopPreview.mockResolvedValue(undefined);
  imported = vi.fn<(paths: readonly string[]) => Promise<void>>(async () => undefined);
});

afterEach(async () => {
  await mounted?.unmount();
  mounted = undefined;
});

async function show(): Promise<HTMLElement> {
  mounted = await mount(<LunaImportPanel open projectRootPath="/p/proj" onClose={() => undefined} onImportDownloadedPaths={imported} />);
  await settle();
  return mounted.container;
}

function button(root: HTMLElement, text: string): HTMLButtonElement {
  const found = [...root.querySelectorAll('button')].find((b) => b.textContent?.includes(text));
  if (!found) throw new Error(`no button ${text}`);
  return found;
}

async function click(element: HTMLElement, init: MouseEventInit = {}): Promise<void> {
  await act(async () => {
    element.dispatchEvent(new MouseEvent('click', { bubbles: true, ...init }));
  });
  await settle();
  await settle();
}

async function browseCamera(root: HTMLElement, items: readonly LunaMedia[]): Promise<void> {
  commands.checkConnection.mockResolvedValue(CONNECTED);
  commands.listCameraMedia.mockResolvedValue(items);
  await click(button(root, '檢查連線'));
  await click(button(root, '讀取相機素材'));
}

describe('the Luna import panel', () => {
  it('keeps a partial connection out of browsing', async () => {
    const root = await show();
    commands.checkConnection.mockResolvedValue({ ...CONNECTED, controlAvailable: false, connected: false, message: '已找到部分 Luna 服務，請稍候數秒後再檢查一次。' });
    await click(button(root, '檢查連線'));
    expect(root.querySelector('.luna-status strong')?.textContent).toBe('Wi\u2011Fi 相機：連線不完整');
    expect(root.textContent).toContain('控制連線未偵測到');
    expect(root.textContent).not.toContain('讀取相機素材');
  });

  it('stops an import at the first failed download and hands nothing to the project', async () => {
    const root = await show();
    await browseCamera(root, [media('A.MP4'), media('B.MP4'), media('C.MP4')]);
    commands.downloadCameraMedia.mockResolvedValueOnce('/p/proj/media/luna-camera/A.MP4').mockRejectedValueOnce('無法連到 Luna 相機：timeout');
    await click(button(root, '全選目前分類'));
    await click(button(root, '匯入到選擇位置（3）'));
    expect(commands.downloadCameraMedia).toHaveBeenCalledTimes(2);
    expect(imported).not.toHaveBeenCalled();
    expect(root.querySelector('.luna-status .luna-error')?.textContent).toBe('無法連到 Luna 相機：timeout');
  });

  it('imports the ticked media one after the other and hands their paths over', async () => {
    const root = await show();
    await browseCamera(root, [media('A.MP4'), media('P.JPG', 'image')]);
    commands.downloadCameraMedia.mockImplementation(async (item: LunaMedia) => `/p/proj/media/luna-camera/${item.name}`);
    await click(root.querySelector<HTMLElement>('input[aria-label="選擇 A.MP4"]')!);
    await click(root.querySelector<HTMLElement>('input[aria-label="選擇 P.JPG"]')!);
    await click(button(root, '匯入到選擇位置（2）'));
    expect(imported).toHaveBeenCalledWith(['/p/proj/media/luna-camera/A.MP4', '/p/proj/media/luna-camera/P.JPG']);
    expect(root.querySelector('.luna-progress')?.textContent).toBe('已從Wi\u2011Fi 相機匯入 2 個素材到 …/proj/media/luna-camera，並加入 Assets。');
  });

  it('prefers a stored folder and forgets it on 恢復預設', async () => {
    localStorage.setItem(DESTINATION_KEY, '/home/u/Luna');
    const root = await show();
    expect(root.querySelector('.luna-destination-line')?.textContent).toBe('自訂 · /home/u/Luna');
    await click(button(root, '恢復預設'));
    expect(root.querySelector('.luna-destination-line')?.textContent).toBe('預設 · …/proj/media/luna-camera');
    expect(localStorage.getItem(DESTINATION_KEY)).toBeNull();
  });

  it('opens the quick look of the focused card with Space and closes it with Escape', async () => {
    const root = await show();
    await browseCamera(root, [media('A.MP4')]);
    commands.startPreview.mockResolvedValue({ streamId: 'luna_1', url: 'http://127.0.0.1:1/luna_1' });
    await click(root.querySelector<HTMLElement>('.luna-card-preview')!);
    await act(async () => {
      window.dispatchEvent(new KeyboardEvent('keydown', { key: ' ', code: 'Space', bubbles: true }));
    });
    await settle();
    expect(document.querySelector('[aria-label="快速預覽 A.MP4"]')).not.toBeNull();
    await act(async () => {
      window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    });
    await settle();
    expect(document.querySelector('[aria-label="快速預覽 A.MP4"]')).toBeNull();
    expect(commands.stopPreview).toHaveBeenCalledWith('luna_1');
  });
});
