// The project document: one JSON object that every feature reads and every edit replaces. This file
// holds the root record, the new-project factory and the document normaliser.
import { normalizeAssets, type Asset } from './assets.ts';
import { normalizeClips, type Clip, type ClipContext } from './clip.ts';
import { markDetachedAudio } from './linkedAudio.ts';
import type { PersonCutoutEffect, VideoEffect } from './clipVideo.ts';
import type { ColorStandard } from './colorStandard.ts';
import { projectId } from './ids.ts';
import { isFiniteNumber, isRecord, omitKeys, reuseList, reuseRecord, withoutHoles, type JsonRecord } from './records.ts';
import { normalizeSequences, type Sequence } from './sequences.ts';
import { normalizeAiConnection, normalizeSoftwareSettings, DEFAULT_AI_CONNECTION, type AiConnection, type SoftwareSettings } from './settings.ts';
import { factoryTracks, normalizeTracks, type Track } from './tracks.ts';

export const DEFAULT_FPS = 30;
export const UNTITLED_PROJECT_NAME = '未命名專案';

export interface StyleGuide {
  readonly projectGoal: string;
  readonly platform: string;
  readonly aspectRatio: string;
  readonly language: string;
  readonly globalPrompt: string;
  readonly solidBackground: { readonly enabled: boolean; readonly color: string } | unknown;
  readonly canvasSize?: unknown;
  readonly presetId?: unknown;
  readonly [key: string]: unknown;
}

export interface ProjectDocument {
  readonly id: string;
  readonly name: string;
  readonly fps: number;
  readonly styleGuide: StyleGuide;
  readonly colorStandard?: ColorStandard | unknown;
  readonly tracks: readonly Track[];
  readonly assets: readonly Asset[];
  readonly clips: readonly Clip[];
  readonly markers: readonly unknown[];
  readonly sequences?: readonly Sequence[];
  readonly activeSequenceId?: string;
  readonly importWarnings: readonly unknown[];
  readonly aiActions: readonly unknown[];
  readonly aiChatHistory: readonly unknown[];
  readonly aiConnection: AiConnection;
  readonly softwareSettings: SoftwareSettings;
  readonly renderJobs: readonly unknown[];
  readonly updatedAt?: unknown;
  readonly projectRootPath?: unknown;
  readonly projectFilePath?: unknown;
  readonly mediaFolderPath?: unknown;
  readonly cacheFolderPath?: unknown;
  readonly [key: string]: unknown;
}

export const FACTORY_STYLE_GUIDE: StyleGuide = {
  projectGoal: '',
  platform: 'YouTube',
  aspectRatio: '16:9',
  language: 'zh-TW',
  globalPrompt: '',
  solidBackground: { enabled: false, color: '#000000' },
};

/** A new unsaved project. */
export function createNewProject(now: Date = new Date()): ProjectDocument {
  return {
    id: projectId(now.getTime()),
    name: UNTITLED_PROJECT_NAME,
    fps: DEFAULT_FPS,
    styleGuide: FACTORY_STYLE_GUIDE,
    tracks: factoryTracks(),
    assets: [],
    clips: [],
    markers: [],
    importWarnings: [],
    aiActions: [],
    aiChatHistory: [],
    aiConnection: DEFAULT_AI_CONNECTION,
    softwareSettings: normalizeSoftwareSettings({}),
    renderJobs: [],
  };
}

/** A stored list as it is (holes become null, as a saved file holds them), or empty. */
function listOrEmpty(value: unknown): readonly unknown[] {
  return Array.isArray(value) ? withoutHoles(value) : [];
}

/** Factory keys first, then the stored keys, one level deep. */
function normalizeStyleGuide(stored: unknown): StyleGuide {
  if (!isRecord(stored)) return FACTORY_STYLE_GUIDE;
  return reuseRecord(stored, { ...FACTORY_STYLE_GUIDE, ...stored } as StyleGuide);
}

const PERSON_MATTE_PREFIX = 'asset_pmatte_';

/**
 * Older projects kept person mattes as track-matte source clips of "asset_pmatte_" assets. Such a
 * clip gets a person cut-out effect with the matte file instead, and the matte clips go away (their
 * assets too, once no clip uses them).
 */
function migratePersonMattes(clips: readonly Clip[], assets: readonly Asset[]): { clips: readonly Clip[]; assets: readonly Asset[] } {
  if (!clips.some((clip) => clip.trackMatte?.enabled)) return { clips, assets };
  const byId = new Map(clips.map((clip) => [clip.id, clip]));
  const assetById = new Map(assets.map((asset) => [asset.id, asset]));
  const removedClipIds = new Set<string>();
  let changed = false;
  const rewritten = clips.map((clip) => {
    const matte = clip.trackMatte;
    if (!matte?.enabled) return clip;
    const source = byId.get(matte.sourceClipId);
    const matteAsset = source && assetById.get(source.assetId);
    if (!source || !matteAsset || !source.assetId.startsWith(PERSON_MATTE_PREFIX)) return clip;
    if (typeof matteAsset.path !== 'string' || matteAsset.path === '') return clip;
    const sourceInFrame = clip.sourceInFrame - source.sourceInFrame;
    const matteLength = isFiniteNumber(matteAsset.durationFrames) ? matteAsset.durationFrames : source.sourceOutFrame - source.sourceInFrame;
    const cutout: PersonCutoutEffect = {
      type: 'personCutout',
      id: 'person-cutout',
      enabled: true,
      background: 'transparent',
      ...(matte.inverted === true ? { inverted: true as const } : {}),
      matte: { path: matteAsset.path, sourceInFrame, sourceOutFrame: sourceInFrame + matteLength },
    };
    // The cut-out takes the place of an existing one, so the effect order stays as the user set it.
    const existing = clip.video?.effects ?? [];
    const at = existing.findIndex((effect) => effect.type === 'personCutout');
    const effects: VideoEffect[] = existing.filter((effect) => effect.type !== 'personCutout');
    effects.splice(at < 0 ? effects.length : at, 0, cutout);
    removedClipIds.add(source.id);
    changed = true;
    return { ...omitKeys(clip, ['trackMatte']), video: { ...(clip.video ?? {}), effects } } as Clip;
  });
  if (!changed) return { clips, assets };
  const kept = rewritten.filter((clip) => !removedClipIds.has(clip.id));
  const usedAssets = new Set(kept.map((clip) => clip.assetId));
  const removedAssets = new Set(clips.filter((clip) => removedClipIds.has(clip.id) && !usedAssets.has(clip.assetId)).map((clip) => clip.assetId));
  return { clips: kept, assets: assets.filter((asset) => !removedAssets.has(asset.id)) };
}

/**
 * Any value in, a `ProjectDocument` out. Never throws; keys it does not name are kept; normalising a
 * normal document hands back the same object.
 */
export function normalizeProjectDocument(input: unknown, now: Date = new Date()): ProjectDocument {
  const stored: JsonRecord = isRecord(input) ? input : {};
  const fps = isFiniteNumber(stored.fps) && stored.fps > 0 ? stored.fps : DEFAULT_FPS;
  const tracks = normalizeTracks(stored.tracks);
  const normalAssets = normalizeAssets(stored.assets, fps);
  const context: ClipContext = { assets: normalAssets, tracks };
  const normalClips = markDetachedAudio({ clips: normalizeClips(stored.clips, context), tracks }).clips;
  const migrated = migratePersonMattes(normalClips, normalAssets);
  const clips = reuseList(stored.clips, migrated.clips);
  const assets = reuseList(stored.assets, migrated.assets);

  const normal: Record<string, unknown> = { ...stored };
  normal.id = typeof stored.id === 'string' && stored.id !== '' ? stored.id : projectId(now.getTime());
  normal.name = typeof stored.name === 'string' ? stored.name : UNTITLED_PROJECT_NAME;
  normal.fps = fps;
  normal.styleGuide = normalizeStyleGuide(stored.styleGuide);
  normal.tracks = tracks;
  normal.assets = assets;
  normal.clips = clips;
  for (const key of ['markers', 'importWarnings', 'aiActions', 'aiChatHistory', 'renderJobs'] as const) {
    normal[key] = listOrEmpty(stored[key]);
  }
  const sequences = normalizeSequences(stored.sequences, stored.activeSequenceId, { assets, tracks });
  if (sequences) {
    normal.sequences = sequences.sequences;
    normal.activeSequenceId = sequences.activeSequenceId;
  } else {
    delete normal.sequences;
    delete normal.activeSequenceId;
  }
  normal.aiConnection = normalizeAiConnection(stored.aiConnection);
  normal.softwareSettings = normalizeSoftwareSettings(stored.softwareSettings);
  return reuseRecord(stored, normal as ProjectDocument);
}

/** The document with `updatedAt` set to an ISO 8601 time, as the editor stamps every change. */
export function stampUpdatedAt<D extends object>(document: D, now: Date = new Date()): D {
  return { ...document, updatedAt: now.toISOString() };
}

/**
 * Merges a render job into the list: a known id is merged over its entry, a new one goes in front;
 * the list is then ordered by `createdAt`, latest first.
 */
export function upsertRenderJob<D extends { readonly renderJobs: readonly unknown[] }>(document: D, job: JsonRecord): D {
  const jobs = document.renderJobs.filter(isRecord);
  const index = jobs.findIndex((entry) => entry.id === job.id);
  const next = index >= 0 ? jobs.map((entry, i) => (i === index ? { ...entry, ...job } : entry)) : [job, ...jobs];
  const createdAt = (entry: JsonRecord): string => (typeof entry.createdAt === 'string' ? entry.createdAt : String(entry.createdAt ?? ''));
  const sorted = next
    .map((entry, position) => ({ entry, position }))
    .sort((a, b) => {
      const left = createdAt(a.entry);
      const right = createdAt(b.entry);
      return left === right ? a.position - b.position : left < right ? 1 : -1;
    })
    .map(({ entry }) => entry);
  return { ...document, renderJobs: sorted };
}
