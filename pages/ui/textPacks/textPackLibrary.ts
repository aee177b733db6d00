// The installed pack library ("My Packs"): at most 100 user packs with unique ids, the install
// plan of an incoming pack and the edits of the My Packs dialog. Nothing here saves; callers save
// the next library through `saveTextPackLibrary`.
import { isDesktopRuntime } from '../../ground/bridge/desktopRuntime.ts';
import { loadInstalledTextPacks, saveInstalledTextPacks } from '../../ground/bridge/commands/titleCommands.ts';
import {
  cleanList,
  cut,
  isRec,
  normalizePreviewAssetRef,
  normalizeTextPack,
  parsesAsDate,
  uniqueTextPackName,
  type PreviewAssetKind,
  type TextPack,
} from './textPack.ts';

export interface TextPackLibrary {
  readonly schemaVersion: 1;
  readonly packs: readonly TextPack[];
  /**
   * Entries of the stored file that are not packs this version can read (a newer schema, a hand
   * edit). They are written back as they were, so a save never throws a pack away.
   */
  readonly keptEntries?: readonly unknown[];
}

export const MOST_INSTALLED_PACKS = 100;
const STORAGE_KEY = 'korvel.text-packs.library.v1';

export function emptyTextPackLibrary(): TextPackLibrary {
  return { schemaVersion: 1, packs: [] };
}

export function normalizeTextPackLibrary(value: unknown): TextPackLibrary {
  const entries = isRec(value) && Array.isArray(value.packs) ? value.packs : [];
  const packs: TextPack[] = [];
  const kept: unknown[] = isRec(value) && Array.isArray(value.keptEntries) ? [...value.keptEntries] : [];
  for (const entry of entries.slice(0, MOST_INSTALLED_PACKS)) {
    let pack: TextPack;
    try {
      pack = normalizeTextPack(entry, 'user');
    } catch {
      kept.push(entry);
      continue;
    }
    if (!packs.some((other) => other.id === pack.id)) packs.push(pack);
  }
  return kept.length > 0 ? { schemaVersion: 1, packs, keptEntries: kept } : { schemaVersion: 1, packs };
}

/** The value stored: the packs, then the entries kept verbatim. */
export function storedTextPackLibrary(library: TextPackLibrary): { schemaVersion: 1; packs: unknown[] } {
  return { schemaVersion: 1, packs: [...library.packs, ...(library.keptEntries ?? [])] };
}

function reread(stored: unknown): TextPackLibrary {
  const packs = isRec(stored) && Array.isArray(stored.packs) ? stored.packs : [];
  // Kept entries travel in the packs list on disk; read them back apart again.
  return normalizeTextPackLibrary({ packs });
}

export async function loadTextPackLibrary(): Promise<TextPackLibrary> {
  if (isDesktopRuntime()) return reread(await loadInstalledTextPacks());
  try {
    const text = localStorage.getItem(STORAGE_KEY);
    return text === null ? emptyTextPackLibrary() : reread(JSON.parse(text));
  } catch {
    return emptyTextPackLibrary();
  }
}

export async function saveTextPackLibrary(library: TextPackLibrary): Promise<TextPackLibrary> {
  const normal = normalizeTextPackLibrary(library);
  const stored = storedTextPackLibrary(normal);
  if (isDesktopRuntime()) return reread(await saveInstalledTextPacks(stored));
  localStorage.setItem(STORAGE_KEY, JSON.stringify(stored));
  return normal;
}

export interface InstallPlan {
  readonly action: 'add' | 'replace' | 'duplicate';
  readonly pack: TextPack;
  readonly existing?: TextPack;
  readonly nextLibrary: TextPackLibrary;
}

export function planTextPackInstall(library: TextPackLibrary, incoming: unknown): InstallPlan {
  const lib = normalizeTextPackLibrary(library);
  let pack = normalizeTextPack(incoming, 'user');
  const existing = lib.packs.find((candidate) => candidate.id === pack.id);
  if (existing?.preview.assets && !pack.preview.assets) pack = { ...pack, preview: { ...pack.preview, assets: existing.preview.assets } };
  if (existing && JSON.stringify(pack) === JSON.stringify(existing)) return { action: 'duplicate', pack, existing, nextLibrary: lib };
  if (existing) return { action: 'replace', pack, existing, nextLibrary: { ...lib, packs: lib.packs.map((candidate) => (candidate.id === pack.id ? pack : candidate)) } };
  if (lib.packs.length >= MOST_INSTALLED_PACKS) throw new Error(`My Packs 最多安裝 ${MOST_INSTALLED_PACKS} 組。`);
  const named = {
    ...pack,
    name: uniqueTextPackName(
      pack.name,
      lib.packs.map((candidate) => candidate.name),
    ),
  };
  return { action: 'add', pack: named, nextLibrary: { ...lib, packs: [...lib.packs, named] } };
}

export function removeTextPackFromLibrary(library: TextPackLibrary, id: string): TextPackLibrary {
  const lib = normalizeTextPackLibrary(library);
  return { ...lib, packs: lib.packs.filter((pack) => pack.id !== id) };
}

function stamp(now: unknown): string {
  return parsesAsDate(now) ? now : new Date().toISOString();
}

function editPack(library: TextPackLibrary, id: string, edit: (pack: TextPack, others: readonly TextPack[]) => TextPack): TextPackLibrary {
  const lib = normalizeTextPackLibrary(library);
  const pack = lib.packs.find((candidate) => candidate.id === id);
  if (!pack) throw new Error('找不到要編輯的 My Pack。');
  const next = edit(
    pack,
    lib.packs.filter((candidate) => candidate.id !== id),
  );
  return { ...lib, packs: lib.packs.map((candidate) => (candidate.id === id ? next : candidate)) };
}

export function updateTextPackInfo(
  library: TextPackLibrary,
  id: string,
  info: { readonly name: unknown; readonly tags: unknown; readonly collection: unknown },
  now?: string,
): TextPackLibrary {
  return editPack(library, id, (pack, others) => {
    const name = typeof info.name === 'string' ? cut(info.name.trim(), 80) : '';
    if (name === '') throw new Error('名稱不能空白。');
    const collection = typeof info.collection === 'string' ? cut(info.collection.trim(), 48) : '';
    const { collection: _dropped, ...rest } = pack;
    return {
      ...rest,
      name: uniqueTextPackName(
        name,
        others.map((other) => other.name),
      ),
      tags: cleanList(info.tags, 28, 12),
      ...(collection ? { collection } : {}),
      updatedAt: stamp(now),
    };
  });
}

export function setTextPackPreviewAsset(
  library: TextPackLibrary,
  id: string,
  change: { readonly kind: PreviewAssetKind; readonly asset?: unknown },
  now?: string,
): TextPackLibrary {
  return editPack(library, id, (pack) => {
    const assets: { poster?: unknown; motion?: unknown } = { ...pack.preview.assets };
    if (change.asset !== undefined && change.asset !== null) {
      const ref = normalizePreviewAssetRef(change.asset, change.kind);
      if (!ref) throw new Error('Text Pack 預覽素材資訊無效。');
      assets[change.kind] = ref;
    } else {
      delete assets[change.kind];
    }
    const { assets: _old, ...preview } = pack.preview;
    const hasAny = assets.poster !== undefined || assets.motion !== undefined;
    return { ...pack, preview: hasAny ? { ...preview, assets: assets as TextPack['preview']['assets'] } : preview, updatedAt: stamp(now) };
  });
}
