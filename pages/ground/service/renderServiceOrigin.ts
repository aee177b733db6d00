// Where the pages reach the local render service: its origin and the address of a file's media.
import { SERVICE_ROUTES, SERVICE_TOKEN_PARAM } from '../../../runtime/scripts/service-routes.mjs';

/** The local render service the pages reach over plain HTTP. */
export const RENDER_SERVICE_ORIGIN = 'http://127.0.0.1:5174';

/**
 * The render service's "/media?path=" address of a file, the whole path percent-encoded, with the
 * service's secret in the query when one is given (a media element cannot send it as a header).
 */
export function renderServiceMediaUrl(path: string, origin: string = RENDER_SERVICE_ORIGIN, token?: string): string {
  const secret = token === undefined ? '' : `&${SERVICE_TOKEN_PARAM}=${encodeURIComponent(token)}`;
  return `${origin}${SERVICE_ROUTES.media}?path=${encodeURIComponent(path)}${secret}`;
}
