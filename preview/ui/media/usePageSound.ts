// The sound of the page's playback: each clip's gain, pan and channel mode applied to its element
// (through the preview audio graph when it needs one), the other clips heard at the frame kept
// within 0.15 s of their place, the next sound clip parked at its in-point, the separate sound
// element pulled back into step with the picture, and the chosen output device.
import { useCallback, useEffect, useRef, type RefObject } from 'react';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { normalizeClipSpeed } from '../../../project/ui/model/clipTiming.ts';
import type { PreviewAudioGraph } from '../../../project/ui/audio/previewAudioGraph.ts';
import type { PreviewAudioSettings } from '../../../project/ui/model/audioLevels.ts';
import { clipAudioParams } from '../../../pages/ui/playback/clipAudio.ts';
import { setOutputDevice } from '../../../pages/ui/playback/mediaDisplay.ts';
import { SEEK_TOLERANCE_SECONDS, clampPlaybackRate, framesToSeconds, isOffBy } from '../../../pages/ui/playback/playbackTiming.ts';
import { audioProcessingErrorText, outputDeviceErrorText } from './mediaErrors.ts';
import type { PageMediaStageProps } from './PageMediaStage.tsx';
import { clipMediaSeconds, timelineFrameOfMedia, type ProgramMedia } from './programMedia.ts';
import { INITIAL_SOUND_RESYNC, soundResync, type SoundResyncState } from './timelineClock.ts';

/** Drift a secondary sound element may have before it is put back in place. */
export const SECONDARY_DRIFT_SECONDS = 0.15;

interface SoundInputs {
  readonly props: PageMediaStageProps;
  readonly media: ProgramMedia;
  readonly sourceMode: boolean;
  readonly pageMedia: boolean;
  readonly graph: PreviewAudioGraph | null;
  readonly setErrorText: (text: string | undefined) => void;
  /** The frame being played. */
  readonly shown: () => number;
  /** Changes whenever the set of sound elements does. */
  readonly soundSources: string;
}

export interface SoundElements {
  readonly videoRefs: readonly [RefObject<HTMLVideoElement | null>, RefObject<HTMLVideoElement | null>];
  readonly soundRef: RefObject<HTMLAudioElement | null>;
  readonly nextAudioRef: RefObject<HTMLAudioElement | null>;
  readonly secondaryEls: RefObject<Map<string, HTMLAudioElement>>;
  readonly activeVideo: () => HTMLVideoElement | null;
  readonly mainSoundElement: () => HTMLMediaElement | null;
  readonly allElements: () => HTMLMediaElement[];
  readonly play: (element: HTMLMediaElement) => void;
}

function fpsOf(project: { readonly fps: number }): number {
  return project.fps > 0 ? project.fps : 30;
}

function speedOf(clip: Clip | undefined): number {
  return clip ? normalizeClipSpeed(clip.speed) : 1;
}

/** Element playback rates browsers accept. */
export function elementRate(rate: number): number {
  return Math.min(16, Math.max(0.0625, rate));
}

export function usePageSound(inputs: SoundInputs, elements: SoundElements) {
  const latest = useRef(inputs);
  latest.current = inputs;
  const resync = useRef<SoundResyncState>(INITIAL_SOUND_RESYNC);
  const { videoRefs, soundRef, nextAudioRef, secondaryEls, activeVideo, mainSoundElement, allElements, play } = elements;

  // ---- Sound settings ----

  const applyAudio = useCallback(() => {
    const { graph, media: current, props: p, sourceMode: source, setErrorText } = latest.current;
    if (!graph) return;
    const frame = latest.current.shown();
    const kept: HTMLMediaElement[] = [];
    const flat = (): PreviewAudioSettings => ({ gain: Math.min(1, Math.max(0, p.volume)), muted: p.muted, pan: 0, channelMode: 'stereo' });
    const main = mainSoundElement();
    if (main) {
      const settings = !source && current.audioClip ? clipAudioParams(current.audioClip, frame, p.volume, p.muted) : flat();
      try {
        graph.apply(main, settings);
        kept.push(main);
      } catch (reason) {
        setErrorText(audioProcessingErrorText(reason, false));
        main.muted = true;
      }
    }
    for (const ref of videoRefs) {
      const element = ref.current;
      if (!element || element === main) continue;
      if (graph.hasGraph(element)) graph.apply(element, { gain: 0, muted: true, pan: 0, channelMode: 'stereo' });
      else element.muted = true;
    }
    if (!source) {
      for (const { clip: secondary } of current.secondary) {
        const element = secondaryEls.current.get(secondary.id);
        if (!element) continue;
        try {
          graph.apply(element, clipAudioParams(secondary, frame, p.volume, p.muted));
          kept.push(element);
        } catch (reason) {
          setErrorText(audioProcessingErrorText(reason, true));
          element.muted = true;
        }
      }
    }
    graph.retain(kept);
  }, [mainSoundElement, videoRefs]);

  // ---- Secondary and parked sound elements ----

  const syncSecondary = useCallback(
    (forward: boolean, rate: number) => {
      const { media: current, props: p } = latest.current;
      const fpsNow = fpsOf(p.project);
      for (const { clip: secondary } of current.secondary) {
        const element = secondaryEls.current.get(secondary.id);
        if (!element) continue;
        const target = clipMediaSeconds(secondary, latest.current.shown(), fpsNow);
        if (isOffBy(element.currentTime, target, SECONDARY_DRIFT_SECONDS)) element.currentTime = target;
        if (forward) {
          element.playbackRate = elementRate(clampPlaybackRate(rate) * speedOf(secondary));
          if (element.paused) play(element);
        } else if (!element.paused) element.pause();
      }
      const parked = nextAudioRef.current;
      if (parked && current.nextAudio) {
        if (!parked.paused) parked.pause();
        const inPoint = framesToSeconds(current.nextAudio.clip.sourceInFrame, fpsNow);
        if (isOffBy(parked.currentTime, inPoint, SEEK_TOLERANCE_SECONDS)) parked.currentTime = inPoint;
      }
    },
    [play],
  );

  const resyncSound = useCallback(
    (nowMs: number, rate: number) => {
      const { media: current, props: p } = latest.current;
      const sound = soundRef.current;
      const audioClip = current.audioClip;
      if (!sound || !current.sound || !audioClip || sound.paused) return;
      const fpsNow = fpsOf(p.project);
      const video = activeVideo();
      const videoFrame =
        current.video && video && current.backgroundClip ? timelineFrameOfMedia(current.backgroundClip, video.currentTime, fpsNow) : latest.current.shown();
      const audioFrame = timelineFrameOfMedia(audioClip, sound.currentTime, fpsNow);
      const result = soundResync(resync.current, {
        nowMs,
        fps: fpsNow,
        videoFrame,
        audioFrame,
        videoPositionSeconds: clipMediaSeconds(audioClip, videoFrame, fpsNow),
        clipSpeed: speedOf(audioClip) * clampPlaybackRate(rate),
      });
      resync.current = result.state;
      if (result.seekTo !== undefined) sound.currentTime = result.seekTo;
    },
    [activeVideo],
  );

  // The chosen output device: the graph's context and every element outside it follow it.
  const outputDeviceId = inputs.props.outputDeviceId;
  const soundSources = inputs.soundSources;
  const pageMedia = inputs.pageMedia;
  useEffect(() => {
    if (outputDeviceId === undefined || !pageMedia) return;
    const { graph, setErrorText } = latest.current;
    const failed = (reason: unknown) => setErrorText(outputDeviceErrorText(reason));
    if (graph?.hasContext()) graph.setOutputDevice(outputDeviceId).catch(failed);
    for (const element of allElements()) if (!graph?.hasGraph(element)) setOutputDevice(element, outputDeviceId).catch(failed);
  }, [outputDeviceId, pageMedia, soundSources, allElements]);

  /** A new start of the sound element forgets the learnt lead. */
  const resetSoundResync = useCallback(() => {
    resync.current = INITIAL_SOUND_RESYNC;
  }, []);

  return { applyAudio, syncSecondary, resyncSound, resetSoundResync };
}
