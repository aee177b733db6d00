// Level envelopes of sound files for the monitor's meter, asked of the local render service once
// per file and kept; a file the service refuses to measure is not asked again. While the service
// cannot be reached or is not ready yet (still starting), the file is asked again a little later.
import type { AudioEnvelope } from '../../../pages/ui/playback/audioMeter.ts';
import { fetchLocalService } from '../../../pages/ground/bridge/localService.ts';
import { RENDER_SERVICE_ORIGIN } from '../../../pages/ground/service/renderServiceOrigin.ts';
import { SERVICE_ROUTES } from '../../../runtime/scripts/service-routes.mjs';

type Entry =
  | { readonly state: 'loading' }
  | { readonly state: 'failed' }
  | { readonly state: 'unanswered'; readonly retryAt: number }
  | { readonly state: 'ready'; readonly envelope: AudioEnvelope };

function numbers(value: unknown): readonly number[] {
  return Array.isArray(value) ? value.map((entry) => (typeof entry === 'number' && Number.isFinite(entry) ? entry : 0)) : [];
}

function envelopeOf(reply: unknown): AudioEnvelope | undefined {
  if (typeof reply !== 'object' || reply === null) return undefined;
  const record = reply as { [key: string]: unknown };
  if (!Array.isArray(record.left)) return undefined;
  const left = numbers(record.left);
  const right = Array.isArray(record.right) ? numbers(record.right) : left;
  return {
    hop: typeof record.hop === 'number' && record.hop > 0 ? record.hop : 0.05,
    left,
    right,
    leftPeak: Array.isArray(record.leftPeak) ? numbers(record.leftPeak) : left,
    rightPeak: Array.isArray(record.rightPeak) ? numbers(record.rightPeak) : right,
  };
}

export interface AudioEnvelopeCache {
  /** The envelope of an absolute path when known; the first call starts fetching it. */
  request(path: string): AudioEnvelope | undefined;
}

/** How long a file whose request found no service waits before it is asked again. */
export const ENVELOPE_RETRY_MS = 1000;

export function createAudioEnvelopeCache(
  baseUrl: string = RENDER_SERVICE_ORIGIN,
  fetcher: (url: string, init: RequestInit) => Promise<Response> = (url, init) => fetchLocalService(url, init),
  now: () => number = () => Date.now(),
): AudioEnvelopeCache {
  const entries = new Map<string, Entry>();
  return {
    request(path) {
      if (!path.startsWith('/')) return undefined;
      const entry = entries.get(path);
      if (entry?.state === 'ready') return entry.envelope;
      if (entry && (entry.state !== 'unanswered' || now() < entry.retryAt)) return undefined;
      entries.set(path, { state: 'loading' });
      const unanswered = (): Entry => ({ state: 'unanswered', retryAt: now() + ENVELOPE_RETRY_MS });
      void fetcher(`${baseUrl}${SERVICE_ROUTES.audioEnvelope}`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ path }) })
        .then(async (response) => {
          // A service that is not ready yet (or a proxy in front of none) answers 5xx: ask again.
          if (response.status >= 500) {
            entries.set(path, unanswered());
            return;
          }
          const envelope = response.ok ? envelopeOf(await response.json()) : undefined;
          entries.set(path, envelope ? { state: 'ready', envelope } : { state: 'failed' });
        })
        .catch(() => entries.set(path, unanswered()));
      return undefined;
    },
  };
}
