// The timeline playback's text sounds: while the program plays forward, each move of the playback
// clock plays the title sounds it passes; a seek plays nothing. Off while Text Studio is open
// (it plays its own).
import { useEffect, useMemo, useRef } from 'react';
import type { TextSoundProject } from '../../../../../pages/ui/textSound/index.ts';
import { hitsBetween, isPlaybackMove, projectTextSoundHits, type PlaybackPace, type TextSoundHit } from '../model/textSoundHitsPlayback.ts';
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
  // counts from where it starts; and the pace of the playback since its start or its last seek.
  const previous = useRef<{ frame: number; pace?: PlaybackPace }>({ frame: playheadFrame });
  // The clock starts with the playback: its pace counts from here.
  useEffect(() => {
    if (playing) previous.current = { frame: previous.current.frame, pace: { frame: previous.current.frame, at: now(), rate: playbackRate } };
  }, [playing, playbackRate]);
  useEffect(() => {
    const { frame: from, pace } = previous.current;
    if (!playing) {
      previous.current = { frame: playheadFrame };
      return;
    }
    const moved = now();
    const fps = typeof project.fps === 'number' ? project.fps : Number.NaN;
    const played = isPlaybackMove(from, playheadFrame, playbackRate, fps, moved, pace);
    const keepPace = played && pace !== undefined && pace.rate === playbackRate;
    previous.current = { frame: playheadFrame, pace: keepPace ? pace : { frame: playheadFrame, at: moved, rate: playbackRate } };
    if (!enabled || !played) return;
    for (const hit of hitsBetween(hits, from, playheadFrame)) play(hit);
    // The hits and the play function are read as they are at each move, not followed.
  }, [playheadFrame]);
}
