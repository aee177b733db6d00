// Still frames of the page's playback: the painted-frame test after a paused load or seek (a black
// frame shows the last still instead, and is tested again), the stills themselves (encoded in the
// decode worker when the decode plan runs one, else on a canvas), the decoded first frame of the
// next clip prepared ahead of a cut, and the cover that holds the picture across a cut.
import { useCallback, useEffect, useRef, useState, type RefObject } from 'react';
import { localServiceToken } from '../../../pages/ground/bridge/localService.ts';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { assetFilePath } from '../../../project/ui/model/mediaPaths.ts';
import { captureFrameDataUrl, captureFrameInWorker, isNearlyBlack } from '../../../pages/ui/playback/frameCapture.ts';
import { mediaUrl, releaseBlobUrl } from '../../../pages/ui/playback/mediaDisplay.ts';
import { framesToSeconds } from '../../../pages/ui/playback/playbackTiming.ts';
import { previewQualityProfile } from '../../../pages/ui/playback/previewQuality.ts';
import { prepareNativeFrame, usesNativeFrames } from '../frames/nativeFrameClient.ts';
import { createWorkerFrameEncoder, type WorkerFrameEncoder } from '../frames/workerFrameEncoder.ts';
import type { PageMediaStageProps } from './PageMediaStage.tsx';
import type { SlotIndex, VideoSlots } from './videoSlots.ts';

/** The longest a held frame stays up while the next element starts. */
export const FRAME_HOLD_MAX_MS = 5000;
const PAINT_RETRIES = 3;
const PAINT_RETRY_MS = 200;
/** How long a paused picture rests before its still is taken. */
const STILL_SETTLE_MS = 250;

interface StillsInputs {
  readonly props: PageMediaStageProps;
  readonly slots: VideoSlots;
  readonly pageMedia: boolean;
  /** Whether the page may read the picture's pixels (no HDR, no heavy source). */
  readonly samplingAllowed: boolean;
  /** The next clip when it follows the current one at a cut. */
  readonly upcomingClip?: Clip;
  /** The decode plan runs the worker: paused stills are encoded there instead of on a canvas. */
  readonly stillsInWorker: boolean;
}

function fpsOf(project: { readonly fps: number }): number {
  return project.fps > 0 ? project.fps : 30;
}

/** Decoded stills are kept per clip, its file and its in-point. */
function stillKeyOf(clip: Clip): string {
  return `${clip.id}:${clip.assetId}:${clip.sourceInFrame}`;
}

export function usePageStills(inputs: StillsInputs, videoRefs: readonly [RefObject<HTMLVideoElement | null>, RefObject<HTMLVideoElement | null>]) {
  const latest = useRef(inputs);
  latest.current = inputs;
  const holdCanvasRef = useRef<HTMLCanvasElement>(null);
  const holdImageRef = useRef<HTMLImageElement>(null);
  const lastStill = useRef<string | undefined>(undefined);
  const stillTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const paintRetries = useRef(0);
  const encoderRef = useRef<WorkerFrameEncoder | null>(null);
  const [snapshotUrl, setSnapshotUrl] = useState<string | undefined>(undefined);

  useEffect(
    () => () => {
      clearTimeout(stillTimer.current);
      encoderRef.current?.dispose();
      encoderRef.current = null;
      releaseBlobUrl(lastStill.current);
    },
    [],
  );

  // ---- Stills ----

  const keepStill = useCallback((url: string | undefined) => {
    if (!url || url === lastStill.current) return;
    const previous = lastStill.current;
    lastStill.current = url;
    // The shown snapshot may still be the previous still; it is released once replaced.
    setSnapshotUrl((shown) => (shown === previous ? url : shown));
    releaseBlobUrl(previous);
  }, []);

  const takeStill = useCallback(
    async (element: HTMLVideoElement) => {
      const { props, stillsInWorker } = latest.current;
      if (stillsInWorker && typeof Worker === 'function') {
        try {
          encoderRef.current ??= createWorkerFrameEncoder();
          const frame = await captureFrameInWorker(element, encoderRef.current, props.previewQuality);
          if (frame) {
            keepStill(URL.createObjectURL(new Blob([frame.buffer], { type: frame.mimeType })));
            return;
          }
        } catch {
          // Any worker failure falls back to the canvas below.
        }
      }
      keepStill(captureFrameDataUrl(element, props.previewQuality));
    },
    [keepStill],
  );

  /** After a load, seek or data event while paused: is the frame painted? If not, the last still stands in. */
  const onVideoSettled = useCallback(
    (slot: SlotIndex) => {
      const { props, slots, samplingAllowed } = latest.current;
      const element = videoRefs[slot].current;
      if (!element || slot !== slots.active || props.playing) return;
      if (!samplingAllowed) {
        setSnapshotUrl(undefined);
        return;
      }
      const check = () => {
        if (latest.current.props.playing || videoRefs[latest.current.slots.active].current !== element || element.seeking) return;
        if (isNearlyBlack(element, element.videoWidth, element.videoHeight)) {
          if (paintRetries.current < PAINT_RETRIES) {
            paintRetries.current += 1;
            setTimeout(check, PAINT_RETRY_MS);
          }
          if (lastStill.current) setSnapshotUrl(lastStill.current);
          return;
        }
        paintRetries.current = 0;
        setSnapshotUrl(undefined);
        // The still is taken once the picture rests, not on every step of a scrub.
        clearTimeout(stillTimer.current);
        stillTimer.current = setTimeout(() => {
          if (latest.current.props.playing || element.seeking) return;
          void takeStill(element);
        }, STILL_SETTLE_MS);
      };
      paintRetries.current = 0;
      check();
    },
    [takeStill, videoRefs],
  );

  /** The paused picture changed clip: the last still covers it until the new frame is painted. */
  const showLastStill = useCallback(() => {
    if (lastStill.current) setSnapshotUrl(lastStill.current);
  }, []);

  /** Nothing to show a still of (paused, no video): the still goes. */
  const dropStill = useCallback(() => {
    releaseBlobUrl(lastStill.current);
    lastStill.current = undefined;
    setSnapshotUrl(undefined);
  }, []);

  /** A still of the current frame for the monitor's tools, or the last one. */
  const snapshot = useCallback((element: HTMLVideoElement | null): string | undefined => {
    if (!element || !latest.current.samplingAllowed) return lastStill.current;
    return captureFrameDataUrl(element, latest.current.props.previewQuality) ?? lastStill.current;
  }, []);

  // ---- Decoded first frames of the next clip (when the playback settings turn them on) ----

  const decodedStills = useRef(new Map<string, string>());
  const { props, pageMedia, upcomingClip } = inputs;
  const stillsKey = [props.nativeFramesEnabled === true, previewQualityProfile(props.previewQuality).value, props.project.id].join('|');
  const stillsKeyRef = useRef(stillsKey);
  if (stillsKeyRef.current !== stillsKey) {
    stillsKeyRef.current = stillsKey;
    decodedStills.current = new Map();
  }
  const upcomingKey = upcomingClip ? stillKeyOf(upcomingClip) : undefined;
  useEffect(() => {
    const { props: current } = latest.current;
    if (!pageMedia || !upcomingClip || !upcomingKey || current.nativeFramesEnabled !== true || decodedStills.current.has(upcomingKey)) return;
    const root = typeof current.project.projectRootPath === 'string' ? current.project.projectRootPath : undefined;
    const asset = current.project.assets.find((candidate) => candidate.id === upcomingClip.assetId);
    const sourcePath = asset ? assetFilePath(asset, root) : undefined;
    if (!asset || !sourcePath || !usesNativeFrames({ enabled: true, monitorMode: 'timeline', assetType: asset.type, sourcePath, projectRoot: root })) return;
    const stills = decodedStills.current;
    prepareNativeFrame({
      sourcePath,
      projectRootPath: root,
      assetId: asset.id,
      sourceSeconds: framesToSeconds(upcomingClip.sourceInFrame, fpsOf(current.project)),
      maxEdge: previewQualityProfile(current.previewQuality).maxDimension,
    })
      .then((frame) => {
        const url = mediaUrl(frame.outputPath, root, latest.current.props.environment ?? { serviceToken: localServiceToken() });
        if (url) stills.set(upcomingKey, url);
      })
      .catch(() => undefined);
  }, [pageMedia, upcomingClip, upcomingKey, stillsKey]);

  // ---- The cover across a cut ----

  /**
   * Covers the cut until the incoming element plays and has painted: with the incoming clip's
   * decoded first frame when one was prepared, else with the outgoing element's last frame.
   */
  const holdCut = useCallback((outgoing: HTMLVideoElement, incoming: HTMLVideoElement, incomingClip: Clip | undefined) => {
    const canvas = holdCanvasRef.current;
    const image = holdImageRef.current;
    const decoded = incomingClip ? decodedStills.current.get(stillKeyOf(incomingClip)) : undefined;
    let cover: HTMLElement | null = null;
    if (decoded && image) {
      image.src = decoded;
      cover = image;
    } else if (canvas && latest.current.samplingAllowed && outgoing.videoWidth > 0) {
      try {
        canvas.width = outgoing.videoWidth;
        canvas.height = outgoing.videoHeight;
        canvas.getContext('2d')?.drawImage(outgoing, 0, 0, canvas.width, canvas.height);
        cover = canvas;
      } catch {
        return;
      }
    }
    if (!cover) return;
    const shown = cover;
    shown.hidden = false;
    let done = false;
    const release = () => {
      if (done) return;
      done = true;
      clearTimeout(timer);
      incoming.removeEventListener('playing', onPlaying);
      shown.hidden = true;
    };
    const timer = setTimeout(release, FRAME_HOLD_MAX_MS);
    const afterPaint = () => {
      if (typeof incoming.requestVideoFrameCallback === 'function') incoming.requestVideoFrameCallback(() => release());
      else requestAnimationFrame(() => requestAnimationFrame(release));
    };
    const onPlaying = () => afterPaint();
    if (!incoming.paused && incoming.readyState >= 2) afterPaint();
    else incoming.addEventListener('playing', onPlaying);
  }, []);

  return {
    holdCanvasRef,
    holdImageRef,
    // A still stands for the page's own picture only: under the native player it would cover it.
    snapshotUrl: props.playing || !pageMedia ? undefined : snapshotUrl,
    onVideoSettled,
    showLastStill,
    dropStill,
    snapshot,
    holdCut,
  };
}
