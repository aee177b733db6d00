// The editor page's hook around the text-card cache client: rebuilds the offered cards when the
// project or the setting changes, keeps the last reply and gives each clip its card state.
import { useEffect, useMemo, useReducer } from 'react';
import { onProjectSaved } from '../../ground/app/projectSaved.ts';
import { fetchLocalService, jsonPost, localServiceToken, readJsonOrNull } from '../../ground/bridge/localService.ts';
import { RENDER_SERVICE_ORIGIN, renderServiceMediaUrl } from '../../ground/service/renderServiceOrigin.ts';
import type { TextCardProject } from '../textCards/index.ts';
import { CACHE_PATHS, TextCardCacheClient, cardStates, type CacheTransport, type CardState } from './textCardCacheClient.ts';

async function okJson(response: Promise<Response>): Promise<unknown> {
  const answer = await response;
  return answer.ok ? readJsonOrNull(answer) : undefined;
}

const serviceTransport: CacheTransport = {
  sync: (body) => okJson(fetchLocalService(`${RENDER_SERVICE_ORIGIN}${CACHE_PATHS.sync}`, jsonPost(body))),
  status: () => okJson(fetchLocalService(`${RENDER_SERVICE_ORIGIN}${CACHE_PATHS.status}`)),
};

const measured = new Map<string, boolean>();

/** Whether the page can draw a font family: text in it measures unlike the generic fallbacks. */
export function pageFontAvailable(family: string): boolean {
  const known = measured.get(family);
  if (known !== undefined) return known;
  const context = typeof document === 'undefined' ? null : document.createElement('canvas').getContext('2d');
  if (!context) return true;
  const sample = 'mmmWWli字卡測試 0123';
  const width = (font: string) => {
    context.font = `72px ${font}`;
    return context.measureText(sample).width;
  };
  const quoted = `"${family.replace(/"/g, '')}"`;
  const available = ['monospace', 'serif', 'sans-serif'].some((generic) => width(`${quoted}, ${generic}`) !== width(generic));
  measured.set(family, available);
  return available;
}

export interface TextCardCacheState {
  readonly byClipId: ReadonlyMap<string, CardState>;
  readonly location?: string;
  readonly renderFolder?: string;
  readonly syncAfterSave: () => void;
  /** The project the cards of `byClipId` were offered for (each card shows that project's clip). */
  readonly itemsProject?: TextCardProject;
}

export function useTextCardCache(project: TextCardProject, playheadFrame: number, enabled: boolean, paused: boolean): TextCardCacheState {
  const [, changed] = useReducer((count: number) => count + 1, 0);
  const client = useMemo(() => new TextCardCacheClient(serviceTransport, changed), []);
  useEffect(() => () => client.stop(), [client]);
  // Every save of the project tells the service at once, letting it drop the cards no longer used.
  useEffect(() => onProjectSaved(() => client.syncAfterSave()), [client]);
  useEffect(() => {
    // New items draw again, so that no card is shown for a clip that has changed since.
    if (client.update({ project, playheadFrame, enabled, paused, fontAvailable: pageFontAvailable }) && client.reply) changed();
    // The playhead is read when the project or the setting changes, not on every move.
  }, [client, project, enabled, paused]);
  const reply = client.reply;
  const items = client.currentItems;
  // The same states while neither the items nor the reply change: the monitor's plan follows them.
  const byClipId = useMemo(() => cardStates(items, reply, (path) => renderServiceMediaUrl(path, RENDER_SERVICE_ORIGIN, localServiceToken())), [items, reply]);
  return {
    byClipId,
    ...(enabled && reply?.location ? { location: reply.location } : {}),
    ...(reply?.renderFolder ? { renderFolder: reply.renderFolder } : {}),
    syncAfterSave: () => client.syncAfterSave(),
    ...(client.itemsProject ? { itemsProject: client.itemsProject } : {}),
  };
}
