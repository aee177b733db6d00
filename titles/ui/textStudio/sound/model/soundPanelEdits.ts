// The sound panel's edits of a card's `textSound`: every change goes through the text-sound
// normaliser, so the record is always one the renderer and the export read as it is.
import type { Asset } from '../../../../../project/ui/model/assets.ts';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { normalizeTextSound, textSoundHits, type TextSound, type TextSoundId } from '../../../../../pages/ui/textSound/index.ts';

/** A sound switched on for the first time. */
const NEW_TEXT_SOUND: TextSound = { enabled: true, source: 'builtin', soundId: 'pop', volume: 0.8, mode: 'start' };

/** The card's sound as the panel shows it; none when it has none. */
export function cardSound(clip: Clip): TextSound | undefined {
  return normalizeTextSound(clip.textSound);
}

/** The clip with `fields` merged into its sound (a new sound's defaults first), normalised. */
export function withSound(clip: Clip, fields: Partial<TextSound>): Clip {
  const merged: Record<string, unknown> = { ...NEW_TEXT_SOUND, ...cardSound(clip), ...fields };
  for (const key of Object.keys(fields) as (keyof TextSound)[]) if (fields[key] === undefined) delete merged[key];
  return { ...clip, textSound: normalizeTextSound(merged) };
}

/** Switching the sound off keeps its record with `enabled` false; on fills what it lacks with the defaults. */
export function withSoundEnabled(clip: Clip, enabled: boolean): Clip {
  return withSound(clip, { enabled });
}

/** A built-in sound chosen: source builtin with that id, no asset. */
export function withBuiltinSound(clip: Clip, soundId: TextSoundId): Clip {
  return withSound(clip, { source: 'builtin', soundId, assetId: undefined });
}

/** A project audio asset chosen; the empty choice returns to the default built-in sound. */
export function withAssetSound(clip: Clip, assetId: string): Clip {
  if (assetId === '') return withSound(clip, { source: 'builtin', soundId: NEW_TEXT_SOUND.soundId, assetId: undefined });
  return withSound(clip, { source: 'asset', assetId, soundId: undefined });
}

/** The project's audio assets a card may sound with. */
export function audioAssets(assets: readonly Asset[]): readonly Asset[] {
  return assets.filter((asset) => asset.type === 'audio');
}

/** How many times the card sounds as the panel reports it. */
export function soundHitCount(clip: Clip, fps: number): number {
  return textSoundHits(clip, fps).length;
}
