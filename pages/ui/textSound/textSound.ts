// Text sounds: short sounds a title plays as it enters, once or once per character. For an export
// each sound becomes a record of where its hits fall (frames from the clip start), which file or
// built-in sound plays, and how loud, so the render service can mix it in.
import type { Asset } from '../../../project/ui/model/assets.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { isVirtualMediaReference, resolveProjectPath } from '../../../project/ui/model/mediaPaths.ts';
import { clamp, clampedNumber, isRecord, nonBlankText, toNumber } from '../../../project/ui/model/records.ts';

export const TEXT_SOUND_IDS = ['pop', 'ding', 'whoosh', 'tick', 'boing', 'sparkle'] as const;
export type TextSoundId = (typeof TEXT_SOUND_IDS)[number];

/** The built-in sounds' labels and hints, as the sound pickers show them. */
export const BUILTIN_TEXT_SOUNDS: { readonly [I in TextSoundId]: { readonly label: string; readonly hint: string } } = {
  pop: { label: '啵', hint: '短促的彈出聲' },
  ding: { label: '叮', hint: '清脆的提示音' },
  whoosh: { label: '咻', hint: '快速掠過' },
  tick: { label: '答', hint: '打字機的單一聲' },
  boing: { label: '噗', hint: 'Q 彈的彈跳' },
  sparkle: { label: '閃', hint: '亮晶晶' },
};

/** `Clip.textSound` as drawn and exported. */
export interface TextSound {
  readonly enabled: boolean;
  readonly source: 'builtin' | 'asset';
  readonly soundId?: TextSoundId;
  readonly assetId?: string;
  readonly volume: number;
  readonly mode: 'start' | 'perChar';
  readonly offsetSeconds?: number;
}

/** What a clip of a prepared project carries for the mix: a file or a built-in sound, and its hits. */
export interface TextSoundExport {
  readonly assetPath?: string;
  readonly builtinId?: TextSoundId;
  readonly volume: number;
  readonly hitOffsetsFrames: readonly number[];
}

/** Never more hits than this for one title. */
const MAX_HITS = 14;
/** The shortest gap between two per-character hits, in seconds. */
const HIT_GAP_SECONDS = 0.07;

/** A stored text sound with every field in range; none when the value is not an object. */
export function normalizeTextSound(value: unknown): TextSound | undefined {
  if (!isRecord(value)) return undefined;
  const source = value.source === 'asset' ? 'asset' : 'builtin';
  const assetId = source === 'asset' ? nonBlankText(value.assetId) : undefined;
  const offset = toNumber(value.offsetSeconds);
  const offsetSeconds = Number.isFinite(offset) ? Math.round(clamp(offset, -5, 5) * 100) / 100 : 0;
  return {
    enabled: value.enabled !== false,
    source,
    ...(source === 'builtin' ? { soundId: (TEXT_SOUND_IDS as readonly unknown[]).includes(value.soundId) ? (value.soundId as TextSoundId) : 'pop' } : {}),
    ...(assetId === undefined ? {} : { assetId }),
    volume: clampedNumber(value.volume, 0, 1, 0.8),
    mode: value.mode === 'perChar' ? 'perChar' : 'start',
    ...(offsetSeconds === 0 ? {} : { offsetSeconds }),
  };
}

/** What a title's sound is called: "無" when there is none, the asset's name, or the built-in sound's label. */
export function textSoundLabel(value: unknown, assets: readonly Pick<Asset, 'id' | 'name'>[] = []): string {
  const sound = normalizeTextSound(value);
  if (!sound?.enabled) return '無';
  if (sound.source === 'asset') return nonBlankText(assets.find((asset) => asset.id === sound.assetId)?.name) ?? '自選音檔';
  return sound.soundId ? BUILTIN_TEXT_SOUNDS[sound.soundId].label : '音效';
}

/** A clip has a text sound when it stores one that is not switched off. */
export function hasTextSound(clip: Partial<Clip>): boolean {
  return isRecord(clip.textSound) && clip.textSound.enabled !== false;
}

function lenientSeconds(value: unknown, fallback: number): number {
  const number = toNumber(value);
  return Number.isFinite(number) ? number : fallback;
}

/** The span the enter animation reveals the text over, in seconds from the clip start; none when it is off. */
function enterSpan(enter: unknown): { readonly start: number; readonly span: number } | undefined {
  if (!isRecord(enter) || enter.enabled !== true) return undefined;
  const delay = clamp(lenientSeconds(enter.delay, 0), 0, 10);
  const startOffset = Math.max(0, lenientSeconds(enter.startOffset, 0));
  return { start: Math.max(0, delay + startOffset), span: Math.max(0.2, lenientSeconds(enter.duration, 0.6)) };
}

/** The frames (from the clip start) at which the clip's text sound plays; none when it is off. */
export function textSoundHits(clip: Pick<Clip, 'text' | 'label'> & { readonly textSound?: unknown; readonly enterAnimation?: unknown }, fps: number): readonly number[] {
  const sound = normalizeTextSound(clip.textSound);
  if (!sound?.enabled || !(fps > 0)) return [];
  const offset = sound.offsetSeconds ?? 0;
  const text = typeof clip.text === 'string' ? clip.text : typeof clip.label === 'string' ? clip.label : '';
  const characters = Array.from(text).filter((character) => character.trim() !== '').length;
  if (sound.mode === 'start' || characters <= 1) return [Math.round(offset * fps)];
  const { start, span } = enterSpan(clip.enterAnimation) ?? { start: 0, span: Math.max(0.4, characters * 0.08) };
  // The small allowance keeps a span that is a whole number of gaps (0.7 s) from losing a hit to rounding.
  const count = Math.max(1, Math.min(characters, MAX_HITS, Math.floor(span / HIT_GAP_SECONDS + 1e-9) + 1));
  const hits: number[] = [];
  for (let index = 0; index < count; index += 1) {
    const seconds = start + (count === 1 ? 0 : (span * index) / (count - 1)) + offset;
    const frame = Math.round(seconds * fps);
    if (hits[hits.length - 1] !== frame) hits.push(frame);
  }
  return hits;
}

/** The file an audio asset plays from: its own path, else its source path, resolved against the project folder. */
function audioFilePath(asset: Asset, projectRootPath: unknown): string | undefined {
  const root = typeof projectRootPath === 'string' && projectRootPath !== '' ? projectRootPath : undefined;
  for (const candidate of [asset.path, asset.sourcePath]) {
    const path = nonBlankText(candidate);
    if (path === undefined || isVirtualMediaReference(path)) continue;
    const resolved = resolveProjectPath(path, root);
    if (resolved) return resolved;
  }
  return undefined;
}

/** The export record of the clip's text sound; none when it is off, has no hits, or its audio asset or file is missing. */
export function buildTextSoundExport(
  clip: Parameters<typeof textSoundHits>[0],
  fps: number,
  assets: readonly Asset[],
  projectRootPath: unknown,
): TextSoundExport | undefined {
  const sound = normalizeTextSound(clip.textSound);
  const hitOffsetsFrames = textSoundHits(clip, fps);
  if (!sound || hitOffsetsFrames.length === 0) return undefined;
  if (sound.source === 'builtin') return { builtinId: sound.soundId ?? 'pop', volume: sound.volume, hitOffsetsFrames };
  const asset = assets.find((entry) => entry.id === sound.assetId && entry.type === 'audio');
  const assetPath = asset && audioFilePath(asset, projectRootPath);
  return assetPath ? { assetPath, volume: sound.volume, hitOffsetsFrames } : undefined;
}

/** The project fields the export pass reads. */
export interface TextSoundProject {
  readonly fps?: unknown;
  readonly tracks: readonly { readonly id: string; readonly type: string; readonly muted?: boolean }[];
  readonly clips: readonly Clip[];
  readonly assets: readonly Asset[];
  readonly projectRootPath?: unknown;
}

/**
 * Every clip with a text sound on a track that is not muted gets its `textSoundExport`; a sound
 * that cannot be exported leaves its clip as it is. The same project when no clip changed.
 */
export function prepareTextSoundExports<D extends TextSoundProject>(project: D): D {
  const fps = typeof project.fps === 'number' ? project.fps : Number.NaN;
  const muted = new Set(project.tracks.filter((track) => track.muted === true).map((track) => track.id));
  let changed = false;
  const clips = project.clips.map((clip) => {
    if (!hasTextSound(clip) || muted.has(clip.trackId)) return clip;
    const textSoundExport = buildTextSoundExport(clip, fps, project.assets, project.projectRootPath);
    if (!textSoundExport) return clip;
    changed = true;
    return { ...clip, textSoundExport };
  });
  return changed ? { ...project, clips } : project;
}
