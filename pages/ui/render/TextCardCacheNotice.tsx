// Keeps the render service's text-card cache in step with the open project (cards offered nearest
// to the playhead first) and shows the temporary-area notice while they sit there.
import type { TextCardProject } from '../textCards/index.ts';
import { showsTempNotice } from './textCardCacheClient.ts';
import { TextCardTempNotice } from './TextCardTempNotice.tsx';
import { useTextCardCache } from './useTextCardCache.ts';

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
  playheadFrame,
  paused = false,
  onSave,
}: {
  readonly document: CacheDocument;
  readonly playheadFrame: number;
  readonly paused?: boolean;
  readonly onSave: () => void;
}) {
  const enabled = textBackgroundRenderOn(document);
  const cache = useTextCardCache(document, playheadFrame, enabled, paused);
  const reply = cache.location ? { items: [], location: cache.location } : undefined;
  return <TextCardTempNotice shown={showsTempNotice(enabled, reply, document)} onSave={onSave} />;
}
