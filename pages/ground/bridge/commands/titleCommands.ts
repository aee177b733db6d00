// Wrappers of the title commands: system fonts and colours, the Text Studio window, factory styles,
// the installed text-pack library and the preview assets of text packs.
import type { JsonRecord } from '../../../../project/ui/model/records.ts';
import { desktopOr } from '../desktopRuntime';
import { invokeCommand, invokeCommandForEffect } from '../invokeCommand';

// System fonts and colours

/** Empty outside the desktop shell. */
export function listSystemFontFamilies(): Promise<string[]> {
  return desktopOr<string[]>([], () => invokeCommand('list_system_font_families'));
}

/** Empty outside the desktop shell. */
export function listSystemFontFaces(): Promise<JsonRecord[]> {
  return desktopOr<JsonRecord[]>([], () => invokeCommand('list_system_font_faces'));
}

/** Opens the colour chooser; the choice comes back in "system-color-panel-change" events with the request id. */
export function openSystemColorPanel(args: { readonly color: string; readonly requestId: string }): Promise<void> {
  return invokeCommandForEffect('open_system_color_panel', args);
}

// Text Studio window

export function openTextStudioWindow(): Promise<void> {
  return invokeCommandForEffect('open_text_studio_window');
}

export function closeTextStudioWindow(): Promise<void> {
  return invokeCommandForEffect('close_text_studio_window');
}

// Factory styles

export function factoryStylesStatus(): Promise<JsonRecord> {
  return invokeCommand('factory_styles_status');
}

export function factoryStylesLoad(): Promise<unknown> {
  return invokeCommand('factory_styles_load');
}

export function factoryStylesSave(contents: string): Promise<unknown> {
  return invokeCommand('factory_styles_save', { contents });
}

// Installed text packs

export function loadInstalledTextPacks(): Promise<unknown> {
  return invokeCommand('load_installed_text_packs');
}

/** Answers the library as stored. */
export function saveInstalledTextPacks(library: unknown): Promise<unknown> {
  return invokeCommand('save_installed_text_packs', { library });
}

/** The chosen pack file, or null when the dialog is cancelled. */
export function importTextPackFile(): Promise<JsonRecord | null> {
  return invokeCommand('import_text_pack_file');
}

/** The path written, or null when the dialog is cancelled. */
export function exportTextPackFile(args: { readonly suggestedName: string; readonly content: string }): Promise<string | null> {
  return invokeCommand('export_text_pack_file', args);
}

// Preview assets of text packs

/** The chosen asset, or null when the dialog is cancelled. */
export function chooseTextPackPreviewAsset(args: { readonly packId: string; readonly kind: string }): Promise<JsonRecord | null> {
  return invokeCommand('choose_text_pack_preview_asset', args);
}

export function readTextPackPreviewAsset(cacheKey: string): Promise<JsonRecord> {
  return invokeCommand('read_text_pack_preview_asset', { cacheKey });
}

export function removeTextPackPreviewAsset(cacheKey: string): Promise<boolean> {
  return invokeCommand('remove_text_pack_preview_asset', { cacheKey });
}

/** The asset's absolute path, or null when there is none. */
export function resolveTextPackPreviewAsset(cacheKey: string): Promise<string | null> {
  return invokeCommand('resolve_text_pack_preview_asset', { cacheKey });
}

export function inspectTextPackPreviewAsset(cacheKey: string): Promise<JsonRecord> {
  return invokeCommand('inspect_text_pack_preview_asset', { cacheKey });
}

export function generateTextPackPosterFromMotion(args: { readonly cacheKey: string; readonly positionRatio: number }): Promise<JsonRecord> {
  return invokeCommand('generate_text_pack_poster_from_motion', args);
}

export function installTextPackPortablePreviewAssets(args: { readonly packId: string; readonly assets: readonly JsonRecord[] }): Promise<JsonRecord[]> {
  return invokeCommand('install_text_pack_portable_preview_assets', args);
}
