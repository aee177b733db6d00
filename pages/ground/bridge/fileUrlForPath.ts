import { RENDER_SERVICE_ORIGIN, renderServiceMediaUrl } from '../service/renderServiceOrigin.ts';
import { desktopScope, type DesktopGlobalScope } from './desktopGlobals';
import { withServiceToken } from './localService';

// The local render service, which serves media to pages running outside the desktop shell.
export { RENDER_SERVICE_ORIGIN as LOCAL_SERVICE_BASE_URL };

// Percent-encodes a path but keeps its slashes, as the shell's media endpoint reads it.
function encodePath(path: string): string {
  return encodeURIComponent(path).replace(/%2F/g, '/');
}

// The URL under which a page loads a local file (for <video>, <audio>, <img>): inside the desktop
// shell the core's loopback media endpoint (its address and secret come from the injected
// global); outside it the local service's "/media?path=" route with the service's secret.
export function fileUrlForPath(path: string, scope: DesktopGlobalScope = desktopScope()): string {
  const internals = scope.__KORVEL_INTERNALS__;
  if (internals) return `${internals.mediaBaseUrl}?path=${encodePath(path)}`;
  return withServiceToken(renderServiceMediaUrl(path));
}
