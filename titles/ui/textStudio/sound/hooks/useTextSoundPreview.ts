// The timeline playback's text sounds: while the program plays forward, each playhead move no longer
// than playback could have gone since the last one plays the title sounds it passes; a seek plays
// nothing. Off while Text Studio is open
// (it plays its own).
import { useEffect, useMemo, useRef } from 'react';
import type { TextSoundProject } from '../../../../../pages/ui/textSound/index.ts';
import { hitsToPlay, playedStepFrames, projectTextSoundHits, type TextSoundHit } from '../model/textSoundHitsPlayback.ts';
import { playTextSoundFile, previewTextSound } from '../model/textSoundPlayer.ts';

/** Plays one hit: a built-in sound through the service's file, an asset's sound from its file. */
export function playTextSoundHit(hit: TextSoundHit): void {
  if (hit.soundId) void previewTextSound(hit.soundId, hit.volume);
  else if (hit.assetPath) playTextSoundFile(hit.assetPath, hit.volume);
}

const now = (): number => (typeof performance === 'undefined' ? Date.now() : performance.now());

export function useTextSoundPreview(
  project: TextSoundProject,
  playheadFrame: number,
  playing: boolean,
  playbackRate: number,
  enabled: boolean,
  play: (hit: TextSoundHit) => void = playTextSoundHit,
): void {
  const hits = useMemo(() => projectTextSoundHits(project), [project]);
  // Where the playhead was at the last move, followed while paused too, so a playback that starts
  // counts from where it starts.
  const previous = useRef({ frame: playheadFrame, at: Number.NaN });
  useEffect(() => {
    const { frame: from, at } = previous.current;
    const moved = now();
    // A move while paused starts no pace: the first move of a playback is held to the fixed step.
    previous.current = { frame: playheadFrame, at: playing ? moved : Number.NaN };
    if (!enabled || !playing) return;
    const maxStep = playedStepFrames(moved - at, typeof project.fps === 'number' ? project.fps : Number.NaN, playbackRate);
    for (const hit of hitsToPlay(hits, from, playheadFrame, playbackRate, maxStep)) play(hit);
    // The hits and the play function are read as they are at each move, not followed.
  }, [playheadFrame]);
}
