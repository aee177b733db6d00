// The monitor's level meter while something plays: every 66 ms the level envelopes of the clips
// heard at the frame (source mode: the source asset at gain 1) are mixed with each clip's gain, pan
// and channel mode, and the meter falls smoothly between readings; when playback stops a silent
// reading is reported.
import { useEffect, useRef } from 'react';
import { assetFilePath, clipsSoundingAt } from '../../../project/ui/model/mediaPaths.ts';
import { decayMeterLevels, mixMeterLevels, type AudioMeterSource } from '../../../pages/ui/playback/audioMeter.ts';
import { clipAudioParams, silentMeterReading } from '../../../pages/ui/playback/clipAudio.ts';
import { framesToSeconds } from '../../../pages/ui/playback/playbackTiming.ts';
import type { AudioEnvelopeCache } from './audioEnvelopes.ts';
import type { PageMediaStageProps } from './PageMediaStage.tsx';
import { clipMediaSeconds } from './programMedia.ts';

/** Levels are reported this often while playing. */
export const METER_INTERVAL_MS = 66;

interface MeterInputs {
  readonly props: PageMediaStageProps;
  readonly envelopes: AudioEnvelopeCache;
  readonly sourceMode: boolean;
  /** The program frame being heard. */
  readonly frame: () => number;
}

export function usePageMeter(on: boolean, inputs: MeterInputs): void {
  const latest = useRef(inputs);
  latest.current = inputs;
  useEffect(() => {
    const onMeter = latest.current.props.onAudioMeter;
    if (!on) {
      onMeter?.(silentMeterReading());
      return;
    }
    let shown = silentMeterReading();
    const timer = setInterval(() => {
      const { props: p, envelopes, sourceMode, frame: heard } = latest.current;
      const fps = p.project.fps > 0 ? p.project.fps : 30;
      const root = p.project.projectRootPath;
      const sources: AudioMeterSource[] = [];
      if (sourceMode) {
        const asset = p.sourceAsset;
        const path = asset ? assetFilePath(asset, root) : undefined;
        const envelope = path ? envelopes.request(path) : undefined;
        if (envelope)
          sources.push({
            gain: p.muted ? 0 : Math.min(1, Math.max(0, p.volume)),
            envelope,
            sourceSeconds: framesToSeconds(p.sourceFrame ?? 0, fps),
            channelMode: 'stereo',
            pan: 0,
          });
      } else {
        const frame = heard();
        const assets = new Map(p.project.assets.map((asset) => [asset.id, asset]));
        // Every clip heard at the frame, also while the native preview plays the sound.
        for (const sounding of clipsSoundingAt(p.project, frame)) {
          const asset = assets.get(sounding.assetId);
          const path = asset ? assetFilePath(asset, root) : undefined;
          const envelope = path ? envelopes.request(path) : undefined;
          if (!envelope) continue;
          const params = clipAudioParams(sounding, frame, p.volume, p.muted);
          sources.push({
            gain: params.muted ? 0 : params.gain,
            envelope,
            sourceSeconds: clipMediaSeconds(sounding, frame, fps),
            channelMode: params.channelMode,
            pan: params.pan,
          });
        }
      }
      shown = decayMeterLevels(shown, mixMeterLevels(sources));
      p.onAudioMeter?.(shown);
    }, METER_INTERVAL_MS);
    return () => clearInterval(timer);
  }, [on]);
}
