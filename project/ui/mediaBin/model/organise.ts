// Folders, tags and star ratings of the media bin's assets: the normalised values and the edits
// that answer the same list when nothing changes (so no undo step is recorded).
import type { Asset } from '../../model/assets';
import { isFiniteNumber } from '../../model/records';

export function normalizeFolderName(text: string): string {
  return [...text.replace(/\s+/g, ' ').trim()].slice(0, 40).join('');
}

/** Tags from typed text: split on spaces and , ， 、 ; ； # ＃, each cut to 24 characters, repeats (any case) dropped. */
export function parseTags(text: string): string[] {
  const seen = new Set<string>();
  const tags: string[] = [];
  for (const part of text.split(/[\s,，、;；#＃]+/)) {
    const tag = [...part.trim()].slice(0, 24).join('');
    if (tag === '' || seen.has(tag.toLowerCase())) continue;
    seen.add(tag.toLowerCase());
    tags.push(tag);
  }
  return tags;
}

export function normalizeRating(value: unknown): number {
  return isFiniteNumber(value) ? Math.min(5, Math.max(0, Math.round(value))) : 0;
}

export function assetFolder(asset: Asset): string {
  return typeof asset.binFolder === 'string' ? asset.binFolder : '';
}

export function assetTags(asset: Asset): readonly string[] {
  return Array.isArray(asset.tags) ? asset.tags.filter((tag): tag is string => typeof tag === 'string') : [];
}

export interface OrganisePatch {
  readonly folder?: string;
  readonly tags?: readonly string[];
  readonly rating?: number;
}

function withField(asset: Asset, key: 'binFolder' | 'tags' | 'rating', value: unknown, empty: boolean): Asset {
  const next: Record<string, unknown> = { ...asset };
  if (empty) delete next[key];
  else next[key] = value;
  return next as Asset;
}

/** Applies the patch to the listed assets; an asset is replaced only when a field really changes. */
export function organiseAssets(assets: readonly Asset[], ids: ReadonlySet<string>, patch: OrganisePatch): readonly Asset[] {
  let changed = false;
  const next = assets.map((asset) => {
    if (!ids.has(asset.id)) return asset;
    let updated = asset;
    if (patch.folder !== undefined) {
      const folder = normalizeFolderName(patch.folder);
      if (folder !== assetFolder(asset)) updated = withField(updated, 'binFolder', folder, folder === '');
    }
    if (patch.tags !== undefined) {
      const tags = parseTags(patch.tags.join(' '));
      const old = assetTags(asset);
      if (tags.length !== old.length || tags.some((tag, index) => tag !== old[index])) updated = withField(updated, 'tags', tags, tags.length === 0);
    }
    if (patch.rating !== undefined) {
      const rating = normalizeRating(patch.rating);
      if (rating !== normalizeRating(asset.rating)) updated = withField(updated, 'rating', rating, rating === 0);
    }
    if (updated !== asset) changed = true;
    return updated;
  });
  return changed ? next : assets;
}

/** Renames a folder in every asset that has it; an empty name takes the folder away. */
export function renameFolder(assets: readonly Asset[], from: string, to: string): readonly Asset[] {
  const ids = new Set(assets.filter((asset) => assetFolder(asset) === from).map((asset) => asset.id));
  return organiseAssets(assets, ids, { folder: to });
}

const collator = new Intl.Collator('zh-Hant');

export function folderNames(assets: readonly Asset[], extra: readonly string[]): string[] {
  const names = new Set([...assets.map(assetFolder).filter((name) => name !== ''), ...extra]);
  return [...names].sort(collator.compare);
}

/** Every tag in use (first spelling met), with its count, most used first. */
export function tagCounts(assets: readonly Asset[]): { readonly tag: string; readonly count: number }[] {
  const counts = new Map<string, { tag: string; count: number }>();
  for (const asset of assets) {
    for (const tag of assetTags(asset)) {
      const key = tag.toLowerCase();
      const entry = counts.get(key) ?? { tag, count: 0 };
      entry.count += 1;
      counts.set(key, entry);
    }
  }
  return [...counts.values()].sort((a, b) => b.count - a.count || collator.compare(a.tag, b.tag));
}
