// Which processed sound the timeline needs: for every clip heard on the timeline whose sound plug-ins
// change its samples, the request the render service's audio studio makes it from; identical
// requests are made once and serve all their clips.
import { audioProcessingRequest, groupAudioRequests, type AudioProcessingRequest } from '../model/audioLevels.ts';
import type { Asset } from '../model/assets.ts';
import type { Clip } from '../model/clip.ts';
import { assetFilePath, audibleClips } from '../model/mediaPaths.ts';
import type { Track } from '../model/tracks.ts';

export interface ProcessedAudioGroup {
  /** The request's JSON: equal keys are one job. */
  readonly key: string;
  readonly request: AudioProcessingRequest;
  readonly clipIds: readonly string[];
}

interface BatchDocument {
  readonly tracks: readonly Track[];
  readonly clips: readonly Clip[];
  readonly assets: readonly Asset[];
  readonly projectRootPath?: unknown;
}

/** The jobs the timeline's sound needs, in timeline order. */
export function processedAudioGroups(document: BatchDocument): readonly ProcessedAudioGroup[] {
  const requests = [];
  for (const clip of audibleClips(document)) {
    const asset = document.assets.find((candidate) => candidate.id === clip.assetId);
    const path = asset ? assetFilePath(asset, document.projectRootPath) : undefined;
    const request = path ? audioProcessingRequest(path, clip.audio) : undefined;
    if (request) requests.push({ clipId: clip.id, request });
  }
  return [...groupAudioRequests(requests)].map(([key, group]) => ({ key, ...group }));
}
