// Playing text sounds in the page: the built-in sounds' files come from the local render service,
// asked once per sound for the page's lifetime (two asks at once share one answer; a failed ask is
// not kept, so the next one asks again), and each sound plays once through a fresh audio element
// at a volume clamped to 0..1. Every failure is silent: a preview that cannot sound does nothing.
import { fetchOf, readJsonOrNull, type LocalServiceOptions } from '../../../../../pages/ground/bridge/localService.ts';
import { fileUrlForPath } from '../../../../../pages/ground/bridge/fileUrlForPath.ts';
import { RENDER_SERVICE_ORIGIN } from '../../../../../pages/ground/service/renderServiceOrigin.ts';
import { isRecord } from '../../../../../project/ui/model/records.ts';
import { SERVICE_ROUTES } from '../../../../../runtime/scripts/service-routes.mjs';

/** Plays the file at a page address once at a volume of 0..1. */
export type SoundSink = (url: string, volume: number) => void;

/** What the player reads sound files from and plays them through; tests give their own. */
export interface TextSoundPlayerOptions extends LocalServiceOptions {
  readonly sink?: SoundSink;
  readonly fileUrl?: (path: string) => string;
}

const paths = new Map<string, Promise<string | undefined>>();

async function askPath(id: string, options: LocalServiceOptions): Promise<string | undefined> {
  try {
    const base = options.baseUrl ?? RENDER_SERVICE_ORIGIN;
    const response = await fetchOf(options)(`${base}${SERVICE_ROUTES.textSoundsEnsure}?id=${encodeURIComponent(id)}`, { method: 'GET' });
    const reply = await readJsonOrNull(response);
    return response.ok && isRecord(reply) && typeof reply.path === 'string' && reply.path !== '' ? reply.path : undefined;
  } catch {
    return undefined;
  }
}

/** The file of a built-in text sound; undefined when the service cannot give one. */
export function textSoundPath(id: string, options: LocalServiceOptions = {}): Promise<string | undefined> {
  const known = paths.get(id);
  if (known) return known;
  const asked = askPath(id, options).then((path) => {
    if (path === undefined) paths.delete(id);
    return path;
  });
  paths.set(id, asked);
  return asked;
}

/** Forgets every known sound file (tests start from an empty page). */
export function forgetTextSoundPaths(): void {
  paths.clear();
}

const clampVolume = (volume: number): number => (Number.isFinite(volume) ? Math.min(1, Math.max(0, volume)) : 0.8);

/** Plays a file through a new audio element; a refused or failed play is ignored. */
const audioElementSink: SoundSink = (url, volume) => {
  try {
    const audio = new Audio(url);
    audio.volume = volume;
    void audio.play().catch(() => undefined);
  } catch {
    // No audio in this page: the sound stays silent.
  }
};

/** Plays a local sound file once. */
export function playTextSoundFile(path: string, volume: number, options: TextSoundPlayerOptions = {}): void {
  const url = (options.fileUrl ?? fileUrlForPath)(path);
  (options.sink ?? audioElementSink)(url, clampVolume(volume));
}

/** Plays a built-in text sound once; resolves when it was started or given up. */
export async function previewTextSound(soundId: string, volume = 0.8, options: TextSoundPlayerOptions = {}): Promise<void> {
  const path = await textSoundPath(soundId, options);
  if (path === undefined) return;
  try {
    playTextSoundFile(path, volume, options);
  } catch {
    // A sound that cannot be addressed stays silent.
  }
}
