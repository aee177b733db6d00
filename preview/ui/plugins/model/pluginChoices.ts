// The video plug-ins a user can put on a clip, from the workspace's cards and from the 外掛 menu:
// the built-in person cutout, the native shader effects that loaded, and the exec plug-ins that are
// available. A choice knows its name, the key its applied row is known by, and how it is added.
import type { Clip } from '../../../../project/ui/model/clip.ts';
import type { Track } from '../../../../project/ui/model/tracks.ts';
import { setClipVideoEffects, upsertPluginEffect, type NativeEffect, type PersonCutoutEffect, type VideoEffect } from '../../../../project/ui/model/clipVideo.ts';
import { isRecord } from '../../../../project/ui/model/records.ts';
import type { EffectPluginInfo } from '../../plan/planOptions.ts';
import type { ExecPluginManifest } from '../../renderers/model/execPluginParams.ts';
import { appliedEffectKey, isOrderedEffect } from './appliedEffects.ts';
import { placeNativeEffect, type NativePluginEntry } from './nativeEffects.ts';
import { createPluginEffect, pluginEffectId } from './pluginEffects.ts';

export const PERSON_CUTOUT_ID = 'person-cutout';
export const PERSON_CUTOUT_NAME = '人物去背';

export type PluginChoice =
  | { readonly kind: 'person'; readonly key: string; readonly name: string }
  | { readonly kind: 'native'; readonly key: string; readonly name: string; readonly entry: NativePluginEntry }
  | { readonly kind: 'exec'; readonly key: string; readonly name: string; readonly manifest: ExecPluginManifest };

export interface PluginSources {
  readonly nativeEffects: readonly NativePluginEntry[];
  readonly execPlugins: readonly EffectPluginInfo[];
}

/** The manifest id of an exec plug-in, when its manifest has one. */
export function execManifestId(info: EffectPluginInfo): string | undefined {
  const id = isRecord(info.manifest) ? info.manifest.id : undefined;
  return typeof id === 'string' && id !== '' ? id : undefined;
}

export function execChoice(info: EffectPluginInfo): PluginChoice | undefined {
  const id = execManifestId(info);
  if (id === undefined) return undefined;
  const manifest = info.manifest as ExecPluginManifest;
  const name = typeof manifest.name === 'string' && manifest.name !== '' ? manifest.name : id;
  return { kind: 'exec', key: id, name, manifest };
}

export const nativeChoice = (entry: NativePluginEntry): PluginChoice => ({ kind: 'native', key: entry.id, name: entry.name, entry });
export const personChoice: PluginChoice = { kind: 'person', key: PERSON_CUTOUT_ID, name: PERSON_CUTOUT_NAME };

/**
 * The choice a 外掛 menu entry names: "person-cutout", "native:" + an effect that loaded, or the
 * manifest id of an exec plug-in that is available; none for anything else.
 */
export function menuPluginChoice(entryId: string, sources: PluginSources): PluginChoice | undefined {
  if (entryId === PERSON_CUTOUT_ID) return personChoice;
  if (entryId.startsWith('native:')) {
    const entry = sources.nativeEffects.find((candidate) => candidate.id === entryId.slice('native:'.length));
    return entry?.ok ? nativeChoice(entry) : undefined;
  }
  const info = sources.execPlugins.find((candidate) => candidate.available && execManifestId(candidate) === entryId);
  return info ? execChoice(info) : undefined;
}

/** Whether the clip already carries the choice's effect. */
export function clipHasChoice(clip: Clip, choice: PluginChoice): boolean {
  return (clip.video?.effects ?? []).some((effect) => isOrderedEffect(effect) && appliedEffectKey(effect) === choice.key && effect.type === choiceType(choice));
}

function choiceType(choice: PluginChoice): VideoEffect['type'] {
  return choice.kind === 'person' ? 'personCutout' : choice.kind === 'native' ? 'effect' : 'plugin';
}

/** The clip with the choice's effect added (unchanged when it has it already). */
export function addPluginChoice(clip: Clip, choice: PluginChoice): Clip {
  if (clipHasChoice(clip, choice)) return clip;
  const effects = clip.video?.effects ?? [];
  if (choice.kind === 'person') {
    const cutout: PersonCutoutEffect = { type: 'personCutout', id: PERSON_CUTOUT_ID, enabled: true, background: 'transparent' };
    const at = effects.findIndex((effect) => effect.type === 'personCutout');
    return setClipVideoEffects(clip, at >= 0 ? effects.map((effect, index) => (index === at ? cutout : effect)) : [...effects, cutout]);
  }
  if (choice.kind === 'native') {
    const version = choice.entry.version;
    const effect: NativeEffect = { type: 'effect', id: choice.entry.id, ...(version === undefined ? {} : { version }), enabled: true, params: {} };
    return setClipVideoEffects(clip, placeNativeEffect(effects, effect));
  }
  const effect = createPluginEffect(choice.manifest, pluginEffectId(choice.key, clip.id));
  return setClipVideoEffects(clip, upsertPluginEffect(effects, effect, choice.manifest.analysis !== undefined));
}

/** Where a plug-in choice from the 外掛 menu leaves the editor. */
export type MenuPluginOutcome =
  | { readonly ok: false; readonly message: string; readonly view?: 'all' }
  | { readonly ok: true; readonly clip: Clip; readonly changed: boolean; readonly message: string; readonly focusKey: string };

/**
 * Puts the menu's choice on the clip in focus: it must be a video clip on an unlocked track. The
 * message is the status line's text; a refusal for a missing or non-video clip sends the user to the
 * all tab.
 */
export function applyMenuPlugin(
  project: { readonly clips: readonly Clip[]; readonly tracks: readonly Track[]; readonly assets: readonly { readonly id: string; readonly type: string }[] },
  clipId: string,
  choice: PluginChoice,
): MenuPluginOutcome {
  const clip = project.clips.find((candidate) => candidate.id === clipId);
  const asset = clip ? project.assets.find((candidate) => candidate.id === clip.assetId) : undefined;
  const isText = clip !== undefined && (typeof clip.text === 'string' || asset?.type === 'text');
  if (!clip || isText || asset?.type !== 'video') return { ok: false, message: `要套用「${choice.name}」，先在時間軸選一段影片片段。`, view: 'all' };
  if (project.tracks.some((track) => track.id === clip.trackId && track.locked === true)) {
    return { ok: false, message: '這段片段的軌道已鎖定，解除鎖定後才能加外掛。' };
  }
  const next = addPluginChoice(clip, choice);
  const label = typeof clip.label === 'string' && clip.label !== '' ? clip.label : clip.id;
  return { ok: true, clip: next, changed: next !== clip, message: `已把「${choice.name}」加到「${label}」。`, focusKey: choice.key };
}
