// The temporary-area notice of the text-card cache: shown while the open project's cards sit there.
import type { TextCardProject } from '../textCards/index.ts';
import { showsTempNotice } from './textCardCacheClient.ts';
import { TextCardTempNotice } from './TextCardTempNotice.tsx';
import type { TextCardCacheState } from './useTextCardCache.ts';

interface CacheDocument extends TextCardProject {
  readonly softwareSettings?: unknown;
}

/** Background rendering of titles is on unless the playback setting switches it off. */
export function textBackgroundRenderOn(document: { readonly softwareSettings?: unknown }): boolean {
  const settings = document.softwareSettings;
  const playback = typeof settings === 'object' && settings !== null ? (settings as { playback?: unknown }).playback : undefined;
  return !(typeof playback === 'object' && playback !== null && (playback as { textBackgroundRender?: unknown }).textBackgroundRender === false);
}

export function TextCardCacheNotice({
  document,
  cache,
  onSave,
}: {
  readonly document: CacheDocument;
  /** The open project's card cache (the hook's state, kept by the monitor). */
  readonly cache: Pick<TextCardCacheState, 'location'>;
  readonly onSave: () => void;
}) {
  const enabled = textBackgroundRenderOn(document);
  const reply = cache.location ? { items: [], location: cache.location } : undefined;
  return <TextCardTempNotice shown={showsTempNotice(enabled, reply, document)} onSave={onSave} />;
}
