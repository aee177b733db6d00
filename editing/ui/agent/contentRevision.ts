// The project's content revision: a counter that moves only when what an agent plans against (clips,
// tracks, markers, sequences, the active sequence, the assets' identity, path and length) changes.
// Settings, AI data and render jobs leave it where it is.
import type { ProjectDocument } from '../../../project/ui/model/document.ts';

export interface ContentRevisionCounter {
  /** The revision for this document; the first read gives 1. */
  read(document: ProjectDocument): number;
}

export function createContentRevisionCounter(): ContentRevisionCounter {
  let revision = 0;
  let lastKey: string | undefined;
  let lastParts: readonly unknown[] | undefined;

  return {
    read(document) {
      const parts = [document.clips, document.tracks, document.markers, document.sequences, document.assets, document.activeSequenceId];
      // The same six objects as last time: nothing to serialise.
      if (lastParts !== undefined && parts.every((part, index) => part === lastParts![index])) return revision;
      lastParts = parts;
      const key = JSON.stringify([
        document.id,
        document.activeSequenceId ?? '',
        document.clips,
        document.tracks,
        document.markers,
        document.sequences ?? [],
        document.assets.map((asset) => [asset.id, asset.path, asset.durationFrames]),
      ]);
      if (key !== lastKey) {
        lastKey = key;
        revision += 1;
      }
      return revision;
    },
  };
}
