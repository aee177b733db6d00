// The timeline playback's text sounds: while the program plays forward, each playhead move of a
// few frames plays the title sounds it passes; a seek plays nothing. Off while Text Studio is open
// (it plays its own).
import { useEffect, useMemo, useRef } from 'react';
import type { TextSoundProject } from '../../../../../pages/ui/textSound/index.ts';
import { hitsToPlay, projectTextSoundHits, type TextSoundHit } from '../model/textSoundHitsPlayback.ts';
import { playTextSoundFile, previewTextSound } from '../model/textSoundPlayer.ts';

/** Plays one hit: a built-in sound through the service's file, an asset's sound from its file. */
export function playTextSoundHit(hit: TextSoundHit): void {
  if (hit.soundId) void previewTextSound(hit.soundId, hit.volume);
  else if (hit.assetPath) playTextSoundFile(hit.assetPath, hit.volume);
}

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
  const previous = useRef(playheadFrame);
  useEffect(() => {
    const from = previous.current;
    previous.current = playheadFrame;
    if (!enabled || !playing) return;
    for (const hit of hitsToPlay(hits, from, playheadFrame, playbackRate)) play(hit);
    // The hits and the play function are read as they are at each move, not followed.
  }, [playheadFrame]);
}
