// Wrappers of the Luna camera commands: the camera over its Wi-Fi, and its card on a mounted disk.
import type { JsonRecord } from '../../../../project/ui/model/records.ts';
import { invokeCommand, invokeCommandForEffect } from '../invokeCommand';

// Camera over Wi-Fi

export function checkLunaCameraConnection(host?: string | null): Promise<JsonRecord> {
  return invokeCommand('check_luna_camera_connection', { host });
}

export function openLunaWifiSettings(): Promise<void> {
  return invokeCommandForEffect('open_luna_wifi_settings');
}

export function listLunaCameraMedia(args: { readonly host?: string | null; readonly storageId?: string | null } = {}): Promise<JsonRecord[]> {
  return invokeCommand('list_luna_camera_media', args);
}

export function downloadLunaCameraMedia(args: {
  readonly host?: string | null;
  readonly sourceUrl: string;
  readonly fileName: string;
  readonly projectRootPath?: string | null;
  readonly destinationDirectory?: string | null;
}): Promise<JsonRecord> {
  return invokeCommand('download_luna_camera_media', args);
}

export function createLunaCameraThumbnail(args: { readonly host: string; readonly sourceUrl: string }): Promise<JsonRecord> {
  return invokeCommand('create_luna_camera_thumbnail', args);
}

export function startLunaCameraPreviewStream(args: { readonly host: string; readonly sourceUrl: string }): Promise<JsonRecord> {
  return invokeCommand('start_luna_camera_preview_stream', args);
}

export function stopLunaCameraPreviewStream(streamId?: string | null): Promise<void> {
  return invokeCommandForEffect('stop_luna_camera_preview_stream', { streamId });
}

// Import folder

export function defaultLunaImportDirectory(projectRootPath?: string | null): Promise<string> {
  return invokeCommand('default_luna_import_directory', { projectRootPath });
}

/** The chosen folder, or null when the dialog is cancelled. */
export function chooseLunaImportDirectory(initialPath?: string | null): Promise<string | null> {
  return invokeCommand('choose_luna_import_directory', { initialPath });
}

// Camera card on a mounted disk

export function listLunaUsbVolumes(): Promise<JsonRecord[]> {
  return invokeCommand('list_luna_usb_volumes');
}

/** The chosen folder, or null when the dialog is cancelled. */
export function chooseLunaUsbDirectory(initialPath?: string | null): Promise<string | null> {
  return invokeCommand('choose_luna_usb_directory', { initialPath });
}

export function listLunaUsbMedia(directory: string): Promise<JsonRecord> {
  return invokeCommand('list_luna_usb_media', { directory });
}

export function createLunaUsbThumbnail(sourcePath: string): Promise<JsonRecord> {
  return invokeCommand('create_luna_usb_thumbnail', { sourcePath });
}

export function startLunaUsbPreviewStream(sourcePath: string): Promise<JsonRecord> {
  return invokeCommand('start_luna_usb_preview_stream', { sourcePath });
}

export function importLunaUsbMedia(args: {
  readonly sourceDirectory: string;
  readonly sourcePath: string;
  readonly projectRootPath?: string | null;
  readonly destinationDirectory?: string | null;
}): Promise<JsonRecord> {
  return invokeCommand('import_luna_usb_media', args);
}
