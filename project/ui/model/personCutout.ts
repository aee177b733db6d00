// The person cutout of a clip: an alpha matte movie of the person made by the local service, the
// rules for when a stored matte serves a clip, where a new one is written, and attaching it.
import type { Asset } from './assets.ts';
import type { Clip } from './clip.ts';
import type { PersonCutoutEffect, PersonMatte, VideoEffect } from './clipVideo.ts';

interface CutoutProject {
  readonly clips: readonly Clip[];
  readonly assets: readonly Asset[];
  readonly cacheFolderPath?: unknown;
  readonly projectRootPath?: unknown;
}

export function isPersonCutout(effect: VideoEffect | undefined): effect is PersonCutoutEffect {
  return effect?.type === 'personCutout';
}

export function defaultPersonCutout(): PersonCutoutEffect {
  return { type: 'personCutout', id: 'person-cutout', enabled: true, background: 'transparent' };
}

/** The clip's first person cutout, when it is on. */
export function activePersonCutout(clip: Clip): PersonCutoutEffect | undefined {
  const cutout = clip.video?.effects.find(isPersonCutout);
  return cutout?.enabled ? cutout : undefined;
}

/** A matte serves a clip when it has a file and covers the clip's whole source range. */
export function hasUsableMatte(effect: PersonCutoutEffect, clip: Clip): boolean {
  const matte = effect.matte;
  return Boolean(matte && matte.path !== '' && matte.sourceInFrame <= clip.sourceInFrame && matte.sourceOutFrame >= clip.sourceOutFrame);
}

export function readyPersonCutout(clip: Clip): PersonCutoutEffect | undefined {
  const cutout = activePersonCutout(clip);
  return cutout && hasUsableMatte(cutout, clip) ? cutout : undefined;
}

// Asset ids become part of a file name: letters, digits, "_" and "-" only, so an id can never reach
// outside the matte folder ("../x") or name another file.
const SAFE_ID = /^[A-Za-z0-9_-]{1,160}$/;

/**
 * Where the matte of an asset's source range is written: <cache>/mattes/cutout_<id>_<in>_<out>.mov,
 * the cache being the project's cache folder, else <project root>/cache. Nothing without either, or
 * for an asset id that could not be part of a file name.
 */
export function personMattePath(
  project: Pick<CutoutProject, 'cacheFolderPath' | 'projectRootPath'>,
  assetId: string,
  inFrame: number,
  outFrame: number,
): string | undefined {
  if (!SAFE_ID.test(assetId) || !Number.isFinite(inFrame) || !Number.isFinite(outFrame)) return undefined;
  const cache =
    typeof project.cacheFolderPath === 'string' && project.cacheFolderPath !== ''
      ? project.cacheFolderPath.replace(/\/+$/, '')
      : typeof project.projectRootPath === 'string' && project.projectRootPath !== ''
        ? `${project.projectRootPath.replace(/\/+$/, '')}/cache`
        : undefined;
  return cache === undefined ? undefined : `${cache}/mattes/cutout_${assetId}_${Math.round(inFrame)}_${Math.round(outFrame)}.mov`;
}

/** Clips whose cutout is on but has no matte that serves them, of a video asset with a file. */
export function clipsNeedingMattes(project: CutoutProject): readonly Clip[] {
  return project.clips.filter((clip) => {
    const cutout = activePersonCutout(clip);
    if (!cutout || hasUsableMatte(cutout, clip)) return false;
    const asset = project.assets.find((candidate) => candidate.id === clip.assetId);
    return asset?.type === 'video' && typeof asset.path === 'string' && asset.path !== '';
  });
}

/** The matte given to every clip of the asset whose cutout lacks one and whose range it covers. */
export function attachPersonMatte<P extends CutoutProject>(project: P, assetId: string, matte: PersonMatte): P {
  let changed = false;
  const clips = project.clips.map((clip) => {
    const cutout = activePersonCutout(clip);
    if (clip.assetId !== assetId || !cutout || hasUsableMatte(cutout, clip)) return clip;
    if (matte.sourceInFrame > clip.sourceInFrame || matte.sourceOutFrame < clip.sourceOutFrame) return clip;
    changed = true;
    const effects = (clip.video?.effects ?? []).map((effect) => (effect === cutout ? { ...cutout, matte } : effect));
    return { ...clip, video: { ...clip.video, effects } };
  });
  return changed ? { ...project, clips } : project;
}
