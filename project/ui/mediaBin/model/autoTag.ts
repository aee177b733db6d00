// AI tagging of the media bin: each untagged picture or video is described by the AI service one at
// a time; its tags and description are merged into the asset. Failures are counted and do not stop
// the run; a stopped run leaves what it already merged.
import type { Asset } from '../../model/assets';
import { assetCategory } from './binAssets';
import { assetTags } from './organise';

export const MAX_TAGS = 20;

export function autoTagCandidates(assets: readonly Asset[]): Asset[] {
  return assets.filter(
    (asset) =>
      assetCategory(asset) === 'media' && (asset.type === 'video' || asset.type === 'image') && !(typeof asset.aiDescription === 'string' && asset.aiDescription),
  );
}

/** The asset with the reply merged in: tags appended without exact repeats (at most 20), the description when given. */
export function mergeAutoTags(asset: Asset, reply: { readonly tags: readonly unknown[]; readonly description: unknown }): Asset {
  const tags = [
    ...new Set([...assetTags(asset), ...reply.tags.filter((tag): tag is string => typeof tag === 'string' && tag.trim() !== '').map((tag) => tag.trim())]),
  ].slice(0, MAX_TAGS);
  const description = typeof reply.description === 'string' && reply.description.trim() ? reply.description.trim() : asset.aiDescription;
  return { ...asset, tags, ...(description === undefined ? {} : { aiDescription: description }) };
}

export interface AutoTagRun {
  /** The file of an asset, or nothing when it cannot be found. */
  readonly filePath: (asset: Asset) => string | undefined;
  readonly tag: (path: string) => Promise<{ readonly tags: readonly unknown[]; readonly description: unknown }>;
  readonly merge: (assetId: string, update: (asset: Asset) => Asset) => void;
  readonly stopped: () => boolean;
  readonly progress: (done: number, total: number) => void;
}

/** Runs the candidates in order; answers the closing message, or nothing when the run was stopped. */
export async function runAutoTag(candidates: readonly Asset[], run: AutoTagRun): Promise<string | undefined> {
  let failed = 0;
  let lastFailure = '';
  for (const [index, asset] of candidates.entries()) {
    if (run.stopped()) return undefined;
    try {
      const path = run.filePath(asset);
      if (!path) throw new Error('找不到檔案');
      const reply = await run.tag(path);
      if (run.stopped()) return undefined;
      run.merge(asset.id, (current) => mergeAutoTags(current, reply));
    } catch (error) {
      failed += 1;
      lastFailure = error instanceof Error ? error.message : String(error);
    }
    run.progress(index + 1, candidates.length);
  }
  if (run.stopped()) return undefined;
  return failed > 0 ? `有 ${failed} 個素材沒標成功：${lastFailure}` : `已幫 ${candidates.length} 個素材加好標籤，可以直接用中文搜尋（例如「騎馬」「海邊夕陽」）。`;
}
