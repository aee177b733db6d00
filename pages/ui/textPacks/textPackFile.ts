// The .korvel-textpack file: the pack record and its custom preview media as Base64, UTF-8 JSON
// with nothing of the sender's computer in it. Every check of an incoming file runs here before
// anything is installed; the native side checks the decoded bytes again.
import { isRec, normalizeTextPack, parsesAsDate, type PreviewAssetKind, type TextPack } from './textPack.ts';

export interface PortablePreviewAsset {
  readonly kind: PreviewAssetKind;
  readonly mimeType: string;
  readonly byteLength: number;
  readonly fileName: string;
  readonly sha256: string;
  readonly dataBase64: string;
}

export interface PortablePreviewAssets {
  readonly poster?: PortablePreviewAsset;
  readonly motion?: PortablePreviewAsset;
}

const MIMES: Record<PreviewAssetKind, readonly string[]> = { poster: ['image/png', 'image/jpeg', 'image/webp'], motion: ['video/mp4', 'video/webm'] };
const LIMITS: Record<PreviewAssetKind, number> = { poster: 2_000_000, motion: 12_000_000 };
const MOST_FILE_CHARACTERS = 20_000_000;

export function suggestedTextPackFileName(name: string): string {
  const base = name.trim() || 'text-pack';
  return `${Array.from(base.replace(/[\\/:*?"<>|]+/g, '-'))
    .slice(0, 80)
    .join('')}.korvel-textpack`;
}

export function validatePortablePreviewAsset(value: unknown, kind: PreviewAssetKind): PortablePreviewAsset | undefined {
  if (value === null || value === undefined) return undefined;
  if (!isRec(value)) throw new Error('Text Pack 內含的預覽素材格式錯誤。');
  if (value.kind !== kind) throw new Error('Text Pack 預覽素材類型不一致。');
  const mimeType = typeof value.mimeType === 'string' ? value.mimeType.trim().toLowerCase() : '';
  if (!MIMES[kind].includes(mimeType)) throw new Error('Text Pack 預覽素材格式不支援。');
  const byteLength = Math.round(Number(value.byteLength));
  if (!Number.isFinite(byteLength) || byteLength <= 0 || byteLength > LIMITS[kind]) throw new Error(`Text Pack ${kind === 'poster' ? '縮圖' : '短影片'}大小超過限制。`);
  const fileName = Array.from(typeof value.fileName === 'string' ? value.fileName.trim() : '')
    .slice(0, 120)
    .join('');
  if (fileName === '' || /[\\/\0]/.test(fileName)) throw new Error('Text Pack 預覽素材檔名無效。');
  const sha256 = typeof value.sha256 === 'string' ? value.sha256.trim().toLowerCase() : '';
  if (!/^[0-9a-f]{64}$/.test(sha256)) throw new Error('Text Pack 預覽素材缺少完整性驗證碼。');
  const data = typeof value.dataBase64 === 'string' ? value.dataBase64 : '';
  if (data === '' || data.length > 4 * Math.ceil(LIMITS[kind] / 3) || data.length % 4 !== 0 || !/^[a-zA-Z0-9+/]*={0,2}$/.test(data)) {
    throw new Error('Text Pack 預覽素材不是有效的 Base64 內容。');
  }
  const padding = data.endsWith('==') ? 2 : data.endsWith('=') ? 1 : 0;
  if ((data.length / 4) * 3 - padding !== byteLength) throw new Error('Text Pack 預覽素材標示大小與實際內容不一致。');
  return { kind, mimeType, byteLength, fileName, sha256, dataBase64: data };
}

export function validatePortablePreviewAssets(value: unknown): PortablePreviewAssets {
  if (!isRec(value)) return {};
  const poster = validatePortablePreviewAsset(value.poster, 'poster');
  const motion = validatePortablePreviewAsset(value.motion, 'motion');
  return { ...(poster ? { poster } : {}), ...(motion ? { motion } : {}) };
}

function withoutAssets(pack: TextPack): TextPack {
  const { assets: _assets, ...preview } = pack.preview;
  return { ...pack, preview };
}

export function serializeTextPackFile(pack: unknown, assets: unknown, now?: string): string {
  const normal = withoutAssets(normalizeTextPack(pack, 'user'));
  const exportedAt = parsesAsDate(now) ? now : new Date().toISOString();
  return JSON.stringify({ fileType: 'korvel.text-pack', fileVersion: 2, exportedAt, pack: normal, previewAssets: validatePortablePreviewAssets(assets) }, null, 2);
}

export interface ParsedTextPackFile {
  readonly fileVersion: 1 | 2;
  readonly exportedAt?: string;
  readonly pack: TextPack;
  readonly previewAssets: PortablePreviewAssets;
}

export function parseTextPackFile(text: unknown): ParsedTextPackFile {
  if (typeof text !== 'string' || text === '') throw new Error('Text Pack 檔案是空的。');
  if (text.length > MOST_FILE_CHARACTERS) throw new Error('Text Pack 檔案超過 20 MB，已拒絕匯入。');
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    throw new Error('Text Pack 不是有效的 JSON。');
  }
  if (!isRec(value)) throw new Error('Text Pack 檔案格式錯誤。');
  if (value.fileType !== 'korvel.text-pack' || (value.fileVersion !== 1 && value.fileVersion !== 2)) throw new Error('這不是支援的 .korvel-textpack 檔案。');
  const pack = withoutAssets(normalizeTextPack(value.pack, 'user'));
  return {
    fileVersion: value.fileVersion,
    ...(parsesAsDate(value.exportedAt) ? { exportedAt: value.exportedAt } : {}),
    pack,
    previewAssets: value.fileVersion === 2 ? validatePortablePreviewAssets(value.previewAssets) : {},
  };
}

const EXTENSIONS: Record<string, string> = { 'image/png': 'png', 'image/jpeg': 'jpg', 'image/webp': 'webp', 'video/mp4': 'mp4' };

export function attachPortablePreviewRefs(pack: unknown, assets: PortablePreviewAssets, time?: string): TextPack {
  const normal = normalizeTextPack(pack, 'user');
  const refs: Record<string, unknown> = {};
  for (const asset of [assets.poster, assets.motion]) {
    if (!asset) continue;
    refs[asset.kind] = {
      kind: asset.kind,
      cacheKey: `${normal.id}/${asset.kind}.${EXTENSIONS[asset.mimeType] ?? 'webm'}`,
      mimeType: asset.mimeType,
      byteLength: asset.byteLength,
      fileName: asset.fileName,
      ...(parsesAsDate(time) ? { updatedAt: time } : {}),
    };
  }
  if (Object.keys(refs).length === 0) return normal;
  return normalizeTextPack({ ...normal, preview: { ...normal.preview, assets: refs } }, 'user');
}

/** "（包含Logo／縮圖與短影片預覽）" for what is present, or empty text. */
export function packagedPreviewLabel(assets: { readonly poster?: unknown; readonly motion?: unknown }): string {
  const parts = [assets.poster ? 'Logo／縮圖' : '', assets.motion ? '短影片預覽' : ''].filter(Boolean);
  return parts.length > 0 ? `（包含${parts.join('與')}）` : '';
}
