// The transitions of a video row drawn where they play: a bar over each cut (or clip edge) from the
// first frame of the transition's window over its length, labelled with the transition's name; its
// tooltip says what and how long, and when the media is too short, how many frames are frozen.
import type { TransitionPlacement } from '../../../../project/ui/model/transitionPairing.ts';
import { transitionLabel } from './transitionCuts.ts';

/** A place on a lane: frames times the share of the lane one frame takes (set on the content). */
const lanePlace = (frames: number): string => `calc(var(--timeline-frame-share) * ${frames})`;

/** What the catalogue says of a transition plug-in: its name, and why it failed to load when it did. */
export interface TransitionPluginFacts {
  readonly name?: string;
  readonly error?: string;
}

/**
 * The tooltip of a transition bar: "{入場・|出場・}{label}・{seconds} 秒", with the frozen frames when
 * there are any and the plug-in's problem when it failed to load.
 */
export function transitionBarTitle(placement: TransitionPlacement, fps: number, plugin: TransitionPluginFacts = {}): string {
  const prefix = placement.type === 'in' ? '入場・' : placement.type === 'out' ? '出場・' : '';
  const seconds = (placement.window.durationFrames / Math.max(1, fps)).toFixed(2);
  const frozen = placement.window.freezeFrames > 0 ? `・素材不夠長，有 ${placement.window.freezeFrames} 格停格補上` : '';
  const broken = plugin.error !== undefined ? `・外掛有問題：${plugin.error}` : '';
  return `${prefix}${transitionLabel(placement.settings.type, plugin.name)}・${seconds} 秒${frozen}${broken}`;
}

/** The clip that owns a placement's transition: the incoming clip of a cut, else the clip itself. */
export function transitionOwnerId(placement: TransitionPlacement): string {
  return 'incoming' in placement ? placement.incoming.id : placement.clip.id;
}

export function TransitionBars({ placements, fps }: { readonly placements: readonly TransitionPlacement[]; readonly fps: number }) {
  return (
    <>
      {placements.map((placement) => (
        <span
          key={`${placement.type}:${transitionOwnerId(placement)}`}
          className={`timeline-transition-bar is-${placement.type}${placement.window.freezeFrames > 0 ? ' is-frozen' : ''}`}
          style={{ left: lanePlace(placement.window.startFrame), width: lanePlace(placement.window.durationFrames) }}
          title={transitionBarTitle(placement, fps)}
          data-clip-id={transitionOwnerId(placement)}
          data-start-frame={placement.window.startFrame}
          data-duration-frames={placement.window.durationFrames}
        >
          <span className="timeline-transition-bar-label">{transitionLabel(placement.settings.type)}</span>
        </span>
      ))}
    </>
  );
}
