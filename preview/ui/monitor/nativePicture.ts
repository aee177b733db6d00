// Whether the native player draws the program picture under the monitor's page layers, for the
// layers the monitor is handed from outside; and which track matte it then draws itself.
import { createContext } from 'react';
import type { Asset } from '../../../project/ui/model/assets';
import type { ProjectDocument } from '../../../project/ui/model/document';
import { activeTrackMatteAt } from '../overlays/model/trackMatte';
import { engineDrawsTrackMatte } from '../plan/previewRules';

/** True while the native player shows the program under the page. */
export const NativePictureContext = createContext(false);

/** The native player composites the track matte active at the frame (two videos), so the page must not. */
export function nativeDrawsMatteAt(project: ProjectDocument, frame: number): boolean {
  const active = activeTrackMatteAt(project, frame);
  if (!active) return false;
  const assets = new Map<string, Asset>(project.assets.map((asset) => [asset.id, asset]));
  return engineDrawsTrackMatte(active.target, project.clips, (clip) => assets.get(clip.assetId));
}
