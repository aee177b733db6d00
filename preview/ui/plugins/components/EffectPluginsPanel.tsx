// The effect plug-ins of the selected video clip: every scanned exec plug-in with its panel (add,
// adjust, remove), the clip's applied effects in order with the native effects to add, and a rescan
// of the plug-in folders. Shown in the plug-in panel of the workspace.
import type { Clip } from '../../../../project/ui/model/clip.ts';
import type { Track } from '../../../../project/ui/model/tracks.ts';
import { rescanExecPlugins, useExecPlugins } from '../execPluginRegistry.ts';
import type { ColourMatchContext } from '../colourMatch/ColourMatchPanel.tsx';
import { ExecPluginEffectPanel } from './ExecPluginEffectPanel/ExecPluginEffectPanel.tsx';
import type { NativeRegionSlot } from './NativeEffectPanel/NativeEffectPanel.tsx';
import { NativeEffectsList, type AppliedEffectFocus } from './NativeEffectsList/NativeEffectsList.tsx';

export interface EffectPluginsPanelProps {
  readonly clip: Clip | undefined;
  readonly tracks: readonly Track[];
  readonly onUpdateClip: (clip: Clip) => void;
  /** The editor context of the colour match block. */
  readonly match?: ColourMatchContext;
  /** The region section of native effects with a region. */
  readonly region?: NativeRegionSlot;
  /** The applied effect a request of the workspace names. */
  readonly focus?: AppliedEffectFocus;
}

export function EffectPluginsPanel({ clip, tracks, onUpdateClip, match, region, focus }: EffectPluginsPanelProps) {
  const plugins = useExecPlugins();
  const track = clip ? tracks.find((candidate) => candidate.id === clip.trackId) : undefined;
  const usable = clip !== undefined && track?.type === 'video';
  return (
    <div className="effect-plugins-panel">
      <div className="effect-plugins-tools">
        <span className="effect-plugins-heading">效果外掛</span>
        <button type="button" onClick={() => void rescanExecPlugins()}>
          重新掃描外掛
        </button>
      </div>
      {!usable ? (
        <p className="panel-empty-hint">選取時間軸的影片片段後，這裡會顯示可以套用的效果外掛。</p>
      ) : track?.locked ? (
        <p className="panel-empty-hint">這段片段的軌道已鎖定，解除鎖定後才能加外掛。</p>
      ) : plugins.length === 0 ? (
        <p className="panel-empty-hint">沒有找到效果外掛。</p>
      ) : (
        plugins
          .filter((info) => typeof (info.manifest as { id?: unknown } | null)?.id === 'string')
          .map((info) => <ExecPluginEffectPanel key={info.dir} info={info} clip={clip} onUpdateClip={onUpdateClip} />)
      )}
      {usable && (
        <NativeEffectsList clip={clip} locked={track?.locked === true} onUpdateClip={onUpdateClip} execPlugins={plugins} match={match} region={region} focus={focus} />
      )}
    </div>
  );
}
