// The effect layer the monitor wraps its media in: while the page plays with its own media, the
// clip's effects are approximated here — the blurred fill behind a reframed clip, the curves through
// the graphics card, and plug-in and native effects through the frame runner.
import { useMemo, useRef, type ReactNode } from 'react';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { curvesLookupTable, curvesSignature, enabledCurvesEffect } from '../../plan/curves.ts';
import { bridgeFrameRunner } from '../frameRunner.ts';
import { execPluginLookup, useExecPlugins } from '../../plugins/execPluginRegistry.ts';
import { buildEffectStages, type EffectStage, type PluginFrameRunner, type PluginRegistryEntry } from '../model/effectStages.ts';
import { CurvePreviewCanvas } from './CurvePreviewCanvas.tsx';
import { PluginEffectLayer } from './PluginEffectLayer.tsx';
import { ReframeBlurBackground } from './ReframeBlurBackground.tsx';
import './renderers.css';

export interface ProgramVideoEffectLayerProps {
  readonly clip: Clip | undefined;
  readonly children?: ReactNode;
  /** The preview quality's largest picture side. */
  readonly maximumDimension?: number;
  readonly fps?: number;
  readonly sourceFps?: number;
  /** The native preview draws the effects: the layer leaves them out. */
  readonly nativeEffectsActive?: boolean;
  /** The available exec plug-ins by manifest id; the page's plug-in registry when not given. */
  readonly pluginRegistry?: (pluginId: string) => PluginRegistryEntry | undefined;
  /** Changes when the plug-in registry rescans, so stages are rebuilt. */
  readonly registryRevision?: number;
  /** The frame runner; the core's raw frame commands by default. */
  readonly runFrame?: PluginFrameRunner;
  readonly className?: string;
}

function reframeMode(clip: Clip | undefined): unknown {
  const reframe = clip?.reframe;
  return typeof reframe === 'object' && reframe !== null ? (reframe as { mode?: unknown }).mode : undefined;
}

export function ProgramVideoEffectLayer(props: ProgramVideoEffectLayerProps) {
  const { clip, maximumDimension = 1280, fps = 30, nativeEffectsActive = false } = props;
  const layer = useRef<HTMLDivElement | null>(null);
  const scanned = useExecPlugins();
  const pageRegistry = useMemo(() => execPluginLookup(scanned), [scanned]);
  const registry = props.pluginRegistry ?? pageRegistry;
  const effects = clip?.video?.effects;
  const registryRevision = props.registryRevision ?? 0;

  const { stages, stageError } = useMemo((): { stages: readonly EffectStage[]; stageError?: string } => {
    try {
      return { stages: buildEffectStages(effects ?? [], registry, registryRevision) };
    } catch (error) {
      return { stages: [], stageError: typeof error === 'string' && error ? error : '外掛無法載入' };
    }
  }, [effects, registry, registryRevision]);

  const curves = clip ? enabledCurvesEffect(clip) : undefined;
  const signature = curves ? curvesSignature(curves) : '';
  // The table is rebuilt only when the curves' signature changes.
  const table = useMemo(() => (curves ? curvesLookupTable(curves) : undefined), [signature]);

  const blur = reframeMode(clip) === 'blur';
  const showCurves = table !== undefined && stages.length === 0 && stageError === undefined && !nativeEffectsActive;
  const showPlugins = (stages.length > 0 || stageError !== undefined) && !nativeEffectsActive;
  const classes = ['program-video-effect-layer', showCurves || showPlugins ? 'has-video-effect' : '', blur ? 'has-reframe-blur' : '', props.className ?? '']
    .filter(Boolean)
    .join(' ');

  return (
    <div className={classes} ref={layer}>
      {blur && <ReframeBlurBackground layer={layer} />}
      {props.children}
      {showCurves && table && <CurvePreviewCanvas layer={layer} table={table} maximumDimension={maximumDimension} />}
      {showPlugins && clip && (
        <PluginEffectLayer
          layer={layer}
          stages={stages}
          stageError={stageError}
          curvesTable={table}
          sourceRange={{ fps, sourceFps: props.sourceFps, sourceInFrame: clip.sourceInFrame, sourceOutFrame: clip.sourceOutFrame }}
          maximumDimension={maximumDimension}
          run={props.runFrame ?? bridgeFrameRunner}
        />
      )}
    </div>
  );
}
