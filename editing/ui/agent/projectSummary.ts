// The agent-facing digest of a project that most command replies carry: names, counts, the tracks
// with their states and targets, and the assets, clips and markers by their placement fields.
import type { ProjectDocument } from '../../../project/ui/model/document.ts';
import { isRecord, nonBlankText } from '../../../project/ui/model/records.ts';
import { isDefaultTrack, resolveTrackIds } from '../timeline/ops/queries.ts';

export interface ProjectSummary {
  readonly id: string;
  readonly name: string;
  readonly projectFilePath: unknown;
  readonly aiConnection: unknown;
  readonly transcription: {
    readonly providerId: unknown;
    readonly providerName: unknown;
    readonly model: unknown;
    readonly language: unknown;
    readonly toolConfigured: boolean;
  };
  readonly assetCount: number;
  readonly clipCount: number;
  readonly markerCount: number;
  readonly importWarnings: readonly unknown[];
  readonly targetTrackIds: readonly string[];
  readonly tracks: readonly { id: string; type: string; locked: boolean; muted: boolean; solo: boolean; targeted: boolean }[];
  readonly assets: readonly { id: string; name: string; type: string; path: string; width: unknown; height: unknown; durationFrames: number }[];
  readonly clips: readonly {
    id: string;
    label: string;
    trackId: string;
    linkGroupId: unknown;
    timelineStartFrame: number;
    sourceInFrame: number;
    sourceOutFrame: number;
  }[];
  readonly markers: readonly { id: unknown; frame: unknown; label: unknown; color: unknown; note: unknown; source: unknown }[];
}

export function summarizeProject(document: ProjectDocument): ProjectSummary {
  const transcription = isRecord(document.softwareSettings?.transcription) ? document.softwareSettings.transcription : {};
  const markers = (document.markers ?? []).filter(isRecord);
  return {
    id: document.id,
    name: document.name,
    projectFilePath: document.projectFilePath ?? null,
    aiConnection: document.aiConnection,
    transcription: {
      providerId: transcription.providerId ?? null,
      providerName: transcription.providerName ?? null,
      model: transcription.model ?? null,
      language: transcription.language ?? null,
      toolConfigured: nonBlankText(transcription.toolPath) !== undefined,
    },
    assetCount: document.assets.length,
    clipCount: document.clips.length,
    markerCount: markers.length,
    importWarnings: document.importWarnings ?? [],
    targetTrackIds: resolveTrackIds(document),
    tracks: document.tracks.map((track) => ({
      id: track.id,
      type: track.type,
      locked: track.locked === true,
      muted: track.muted === true,
      solo: track.solo === true,
      targeted: typeof track.targeted === 'boolean' ? track.targeted : isDefaultTrack(track.id),
    })),
    assets: document.assets.map((asset) => ({
      id: asset.id,
      name: asset.name,
      type: asset.type,
      path: asset.path,
      width: asset.width ?? null,
      height: asset.height ?? null,
      durationFrames: asset.durationFrames,
    })),
    clips: document.clips.map((clip) => ({
      id: clip.id,
      label: clip.label,
      trackId: clip.trackId,
      linkGroupId: clip.linkGroupId ?? null,
      timelineStartFrame: clip.timelineStartFrame,
      sourceInFrame: clip.sourceInFrame,
      sourceOutFrame: clip.sourceOutFrame,
    })),
    markers: markers.map((marker) => ({
      id: marker.id,
      frame: marker.frame,
      label: marker.label,
      color: marker.color,
      note: marker.note,
      source: marker.source,
    })),
  };
}
