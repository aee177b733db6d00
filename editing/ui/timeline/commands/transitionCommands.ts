// Transition commands of the editor: set or remove a clip's transition, apply one to every cut of a
// track or to the chosen cuts from the menu, and toggle the transition at the playhead.
import type { Clip } from '../../../../project/ui/model/clip.ts';
import type { ClipTransition } from '../../../../project/ui/model/clipParts.ts';
import { lockedTrackMessage, touchesLockedTrack } from '../ops/index.ts';
import {
  applyTransitionType,
  defaultTransition,
  fitTransition,
  fittingChanged,
  nearestCutPoint,
  transitionCutPoints,
  transitionLabel,
  transitionTargets,
  type TransitionCutPoint,
} from '../transitions/transitionCuts.ts';
import type { TransitionEdge } from '../../../../project/ui/model/transitionPairing.ts';
import { selectedClipIdsOf, trackIdsOf } from './commandClips.ts';
import type { TimelineEditContext } from './timelineEditor.ts';

export interface TransitionPreset {
  readonly id: string;
  readonly name: string;
  readonly easing?: string;
}

export interface TransitionCommands {
  handleSetClipTransition(clipId: string, transition?: ClipTransition, edge?: TransitionEdge): void;
  handleApplyTransitionToTrack(trackId: string, settings: ClipTransition): void;
  handleApplyTransitionFromMenu(preset: TransitionPreset): void;
  handleToggleTransitionAtPlayhead(): void;
}

/** "（{k} 個素材不夠長，自動縮短或改位置）" when the fitting changed k transitions, then "。". */
function adjustmentNote(adjusted: number): string {
  return `${adjusted > 0 ? `（${adjusted} 個素材不夠長，自動縮短或改位置）` : ''}。`;
}

function withTransitions(clips: readonly Clip[], transitions: ReadonlyMap<string, ClipTransition>): readonly Clip[] {
  return clips.map((clip) => {
    const transition = transitions.get(clip.id);
    return transition ? { ...clip, transition } : clip;
  });
}

export function createTransitionCommands(context: TimelineEditContext): TransitionCommands {
  const { state, services } = context;
  const fps = () => (state.document.fps > 0 ? state.document.fps : 30);
  const label = (type: string) => transitionLabel(type, services.transitionPluginName?.(type));
  const standardTransition = () => defaultTransition(fps(), {}, services.userDefaultTransition?.(fps()));

  /** Refuses when an incoming clip of the cuts sits on a locked track. */
  function lockedIncoming(points: readonly TransitionCutPoint[]): boolean {
    const project = state.document;
    const ids = points.map((point) => point.incoming.id);
    if (!touchesLockedTrack(project, ids)) return false;
    context.refuse(lockedTrackMessage(project, trackIdsOf(project.clips, ids)));
    return true;
  }

  /** Puts the fitted default transition on the incoming clip of every cut; false when the commit refused. */
  function addDefaultAt(points: readonly TransitionCutPoint[]): boolean {
    const project = state.document;
    const fitted = new Map(points.map((point) => [point.incoming.id, fitTransition(project, point.previous, point.incoming, standardTransition())]));
    return context.commitTimelineClips(withTransitions(project.clips, fitted), state.selectedClipId, state.selectedClipIds);
  }

  function handleSetClipTransition(clipId: string, transition?: ClipTransition, edge: TransitionEdge = 'in'): void {
    const project = state.document;
    const clip = project.clips.find((candidate) => candidate.id === clipId);
    if (!clip) {
      context.refuse('找不到要設定轉場的 clip。');
      return;
    }
    if (touchesLockedTrack(project, [clipId])) {
      context.refuse(lockedTrackMessage(project, [clip.trackId]));
      return;
    }
    const key = edge === 'out' ? 'transitionOut' : 'transition';
    const { [key]: _old, ...rest } = clip;
    const changed = (transition ? { ...rest, [key]: transition } : rest) as Clip;
    const next = project.clips.map((candidate) => (candidate === clip ? changed : candidate));
    if (!context.commitTimelineClips(next, clipId, [clipId])) return;
    if (!transition) context.report('success', edge === 'out' ? '已移除出場轉場。' : '已移除轉場。');
    else context.report('success', `已設定${edge === 'out' ? '出場' : ''}轉場：${label(transition.type)} ${transition.durationFrames} 幀`);
  }

  return {
    handleSetClipTransition,

    handleApplyTransitionToTrack(trackId, settings) {
      const project = state.document;
      const points = transitionCutPoints(project, [trackId]);
      if (points.length === 0 || lockedIncoming(points)) return;
      let adjusted = 0;
      const fitted = new Map<string, ClipTransition>();
      for (const point of points) {
        const result = fitTransition(project, point.previous, point.incoming, settings);
        if (fittingChanged(settings, result)) adjusted += 1;
        fitted.set(point.incoming.id, result);
      }
      if (!context.commitTimelineClips(withTransitions(project.clips, fitted), state.selectedClipId, state.selectedClipIds)) return;
      context.report('success', `已在這一軌 ${points.length} 個剪接點套用「${label(settings.type)}」${adjustmentNote(adjusted)}`);
    },

    handleApplyTransitionFromMenu(preset) {
      const project = state.document;
      const selected = selectedClipIdsOf(state);
      const points = transitionTargets(project, selected, state.playheadFrame);
      if (points.length === 0) {
        context.refuse(
          selected.length > 0
            ? `選取的片段前面沒有緊接的片段，沒地方放「${preset.name}」。選後面那一段，或選相鄰的兩段。`
            : `播放頭附近（1 秒內）沒有剪接點。先選一段片段，「${preset.name}」會加在它的開頭。`,
        );
        return;
      }
      if (lockedIncoming(points)) return;
      const applied = applyTransitionType(project, points, preset.id, preset.easing, services.userDefaultTransition?.(fps()));
      if (!context.commitTimelineClips(applied.clips, state.selectedClipId, state.selectedClipIds)) return;
      context.report('success', `已在 ${points.length} 個剪接點加上「${preset.name}」${adjustmentNote(applied.adjusted)}`);
    },

    handleToggleTransitionAtPlayhead() {
      const project = state.document;
      const points = transitionCutPoints(project);
      const selected = new Set(selectedClipIdsOf(state));
      const between = selected.size > 1 ? points.filter((point) => selected.has(point.previous.id) && selected.has(point.incoming.id)) : [];
      if (between.length > 0) {
        const open = between.filter((point) => !point.incoming.transition);
        if (open.length === 0) {
          context.refuse('所選片段之間的剪接點都已經有轉場了。');
          return;
        }
        if (lockedIncoming(open) || !addDefaultAt(open)) return;
        context.report('success', `已在所選片段之間的 ${open.length} 個剪接點加上交叉淡化。`);
        return;
      }
      const nearest = nearestCutPoint(points, state.playheadFrame, Math.round(fps()));
      if (!nearest) {
        context.refuse('播放頭附近（1 秒內）沒有可以做轉場的剪接點（影片、字卡之間）。');
        return;
      }
      const fitted = nearest.incoming.transition ? undefined : fitTransition(project, nearest.previous, nearest.incoming, standardTransition());
      handleSetClipTransition(nearest.incoming.id, fitted, 'in');
    },
  };
}
