// The sound plug-ins stored on the clip in focus: each can be switched off and on, removed, and the
// ducking curve edited point by point. Every change is one edit of the clip.
import {
  AUDIO_PLUGIN_REGISTRY,
  clipAudioPlugins,
  removeClipAudioPlugin,
  setClipAudioPlugin,
  type AudioPluginInstance,
} from '../../../../../project/ui/audio/audioPlugins.ts';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { appliedPluginSummary } from '../../model/audioStudioModel.ts';
import { DuckCurveEditor } from './DuckCurveEditor.tsx';

export interface AppliedPluginsListProps {
  readonly clip: Clip;
  readonly fps: number;
  readonly locked: boolean;
  /** Stores the clip the change makes of the latest copy of it. */
  readonly onStore: (change: (clip: Clip) => Clip) => void;
}

export function AppliedPluginsList({ clip, fps, locked, onStore }: AppliedPluginsListProps) {
  const plugins = clipAudioPlugins(clip);
  if (plugins.length === 0) return null;
  const store = (plugin: AudioPluginInstance) => onStore((latest) => setClipAudioPlugin(latest, plugin));
  return (
    <div className="audio-studio-applied" aria-label="已套用的聲音外掛">
      {plugins.map((plugin) => (
        <section key={plugin.id} className="audio-studio-applied-item" data-plugin-id={plugin.id}>
          <div className="audio-studio-applied-head">
            <strong>{AUDIO_PLUGIN_REGISTRY.find((entry) => entry.id === plugin.id)?.name ?? plugin.id}</strong>
            <label>
              <input type="checkbox" checked={plugin.enabled} disabled={locked} onChange={(event) => store({ ...plugin, enabled: event.target.checked })} />
              啟用
            </label>
            <button type="button" disabled={locked} onClick={() => onStore((latest) => removeClipAudioPlugin(latest, plugin.id))}>
              移除
            </button>
          </div>
          <p className="audio-studio-note">{appliedPluginSummary(plugin)}</p>
          {plugin.id === 'korvel.audio.duck' ? (
            <details className="audio-studio-curve">
              <summary>調整避讓曲線</summary>
              <DuckCurveEditor plugin={plugin} clip={clip} fps={fps} disabled={locked} onChange={store} />
            </details>
          ) : null}
        </section>
      ))}
    </div>
  );
}
