// Merging an import result into the open project: an import may add assets but never clips.
import type { Asset } from '../../../../project/ui/model/assets.ts';
import type { ProjectDocument } from '../../../../project/ui/model/document.ts';

/** The imported document with only the clips the project already has, stamped now. */
export function keepExistingClips(project: ProjectDocument, imported: ProjectDocument, now: Date = new Date()): ProjectDocument {
  const existing = new Set(project.clips.map((clip) => clip.id));
  return { ...imported, clips: imported.clips.filter((clip) => existing.has(clip.id)), updatedAt: now.toISOString() };
}

/** The imported assets whose ids the project does not have, in order. */
export function newAssets(project: ProjectDocument, imported: ProjectDocument): readonly Asset[] {
  const existing = new Set(project.assets.map((asset) => asset.id));
  return imported.assets.filter((asset) => !existing.has(asset.id));
}
