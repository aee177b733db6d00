// Which panels are shown. One map for both workspace modes, stored whole on every change.
import { DEFAULT_PANEL_VISIBILITY, PANEL_IDS, type PanelId, type PanelVisibility } from './panels';
import { isPlainObject, readStoredJson, writeStoredJson } from '../../../pages/ground/storage/storage';

export const PANEL_VISIBILITY_KEY = 'floating-workspace-visibility-v4';

// Stored booleans over the defaults; an object holding no boolean at all counts as nothing stored.
export function normalizePanelVisibility(stored: unknown): PanelVisibility {
  if (!isPlainObject(stored)) return DEFAULT_PANEL_VISIBILITY;
  if (!Object.values(stored).some((value) => typeof value === 'boolean')) return DEFAULT_PANEL_VISIBILITY;
  const visibility = { ...DEFAULT_PANEL_VISIBILITY } as Record<PanelId, boolean>;
  for (const id of PANEL_IDS) {
    if (typeof stored[id] === 'boolean') visibility[id] = stored[id] as boolean;
  }
  return visibility;
}

export function readPanelVisibility(): PanelVisibility {
  return normalizePanelVisibility(readStoredJson(PANEL_VISIBILITY_KEY));
}

export function storePanelVisibility(visibility: PanelVisibility): void {
  writeStoredJson(PANEL_VISIBILITY_KEY, visibility);
}

export function withPanelVisible(visibility: PanelVisibility, id: PanelId, visible: boolean): PanelVisibility {
  return visibility[id] === visible ? visibility : { ...visibility, [id]: visible };
}

export function allPanelsVisible(visibility: PanelVisibility): PanelVisibility {
  return PANEL_IDS.every((id) => visibility[id]) ? visibility : (Object.fromEntries(PANEL_IDS.map((id) => [id, true])) as PanelVisibility);
}

// The ten [panel id, visible] payloads the native Window menu listens to, in panel order.
export function visibilityEventPayloads(visibility: PanelVisibility): [PanelId, boolean][] {
  return PANEL_IDS.map((id) => [id, visibility[id]]);
}
