// The colour match block of the match effect: choose a reference clip and align this clip's exposure,
// contrast and white balance to it, align every other picture of the timeline to this one in one
// undo step, or clear the alignment. A failed match leaves the clips unchanged.
import { useState } from 'react';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { findNativeEffect, type NativePluginEntry } from '../model/nativeEffects.ts';
import {
  defaultReferenceId,
  holdsMatchParams,
  matchClipName,
  matchParams,
  measureClip,
  referenceOptionText,
  visualClips,
  withMatchParams,
  withoutMatchParams,
  type MatchProject,
  type MeasureCommands,
} from './colourMatch.ts';

/** What the match needs of the editor: the project as shown, the project as it is now, and a write of several clips as one undo step. */
export interface ColourMatchContext {
  readonly project: MatchProject;
  readonly getProject: () => MatchProject;
  readonly onUpdateClips: (clips: readonly Clip[]) => void;
  /** The measuring commands; the native ones unless given. */
  readonly commands?: MeasureCommands;
}

export interface ColourMatchPanelProps {
  readonly info: NativePluginEntry;
  readonly clip: Clip;
  readonly context: ColourMatchContext;
}

type Status = { readonly kind: 'idle' | 'busy' | 'done' | 'error'; readonly text: string };

export const COLOUR_MATCH_HINT = '比對的是原始畫面，所以「統一」會放在效果的最前面；對齊的是曝光、對比和白平衡，顏色濃度要的話下面可以開。';

const messageOf = (error: unknown) => (error instanceof Error && error.message !== '' ? error.message : typeof error === 'string' && error !== '' ? error : '比對失敗');

/** The other picture clips that may take the match: those on locked tracks stay as they are. */
function writableOthers(project: MatchProject, clipId: string) {
  const locked = new Set(project.tracks.filter((track) => track.locked === true).map((track) => track.id));
  return visualClips(project).filter((candidate) => candidate.id !== clipId && !locked.has(candidate.trackId));
}

export function ColourMatchPanel({ info, clip, context }: ColourMatchPanelProps) {
  const { project } = context;
  const [chosen, setChosen] = useState<string | undefined>(undefined);
  const [status, setStatus] = useState<Status>({ kind: 'idle', text: '' });
  const others = visualClips(project).filter((candidate) => candidate.id !== clip.id);
  const writable = writableOthers(project, clip.id);
  const referenceId = chosen !== undefined && others.some((candidate) => candidate.id === chosen) ? chosen : defaultReferenceId(project, clip.id);
  const busy = status.kind === 'busy';
  const effect = findNativeEffect(clip.video?.effects ?? [], info.id);

  const run = async (work: () => Promise<Status>) => {
    try {
      setStatus(await work());
    } catch (error) {
      setStatus({ kind: 'error', text: messageOf(error) });
    }
  };

  const alignToReference = () =>
    run(async () => {
      const start = context.getProject();
      const source = start.clips.find((candidate) => candidate.id === clip.id);
      const reference = start.clips.find((candidate) => candidate.id === referenceId);
      if (!source || !reference) return { kind: 'error', text: '找不到基準片段' };
      setStatus({ kind: 'busy', text: '正在比對兩段的顏色…' });
      const measuredSource = await measureClip(start, source, context.commands);
      const measuredReference = await measureClip(start, reference, context.commands);
      const now = context.getProject().clips.find((candidate) => candidate.id === clip.id);
      if (!now) return { kind: 'error', text: '這段已經不在時間軸上' };
      context.onUpdateClips([withMatchParams(now, info, matchParams(measuredSource, measuredReference))]);
      return { kind: 'done', text: `已對齊到「${matchClipName(start, reference)}」` };
    });

  const alignOthers = () =>
    run(async () => {
      const start = context.getProject();
      const targets = writableOthers(start, clip.id);
      if (targets.length === 0) return { kind: 'error', text: '時間軸上沒有其他影片或圖片' };
      const self = start.clips.find((candidate) => candidate.id === clip.id);
      if (!self) return { kind: 'error', text: '這段已經不在時間軸上' };
      setStatus({ kind: 'busy', text: '正在分析基準（這顆）…' });
      const reference = await measureClip(start, self, context.commands);
      const written = new Map<string, Readonly<Record<string, number>>>();
      const failed: string[] = [];
      for (const [index, target] of targets.entries()) {
        setStatus({ kind: 'busy', text: `正在對齊第 ${index + 1}／${targets.length} 段…` });
        try {
          written.set(target.id, matchParams(await measureClip(start, target, context.commands), reference));
        } catch {
          failed.push(matchClipName(start, target));
        }
      }
      const current = context.getProject().clips.flatMap((candidate) => {
        const params = written.get(candidate.id);
        return params ? [withMatchParams(candidate, info, params)] : [];
      });
      if (current.length > 0) context.onUpdateClips(current);
      let text = `已把 ${current.length} 段對齊到這顆，可以一次復原`;
      if (failed.length > 0) text += `；${failed.length} 段算不出來（${failed.slice(0, 3).join('、')}${failed.length > 3 ? '…' : ''}）`;
      return { kind: failed.length > 0 && current.length === 0 ? 'error' : 'done', text };
    });

  const clear = () => {
    context.onUpdateClips([withoutMatchParams(clip, info)]);
    setStatus({ kind: 'done', text: '已清除對齊（畫面回到原本）' });
  };

  return (
    <div className="colour-match">
      <div className="colour-match-row">
        <label className="colour-match-reference">
          基準
          <select value={referenceId ?? ''} disabled={busy || others.length === 0} onChange={(event) => setChosen(event.target.value)}>
            {others.map((candidate) => (
              <option key={candidate.id} value={candidate.id}>
                {referenceOptionText(project, candidate)}
              </option>
            ))}
          </select>
        </label>
        <button type="button" disabled={busy || referenceId === undefined} onClick={() => void alignToReference()}>
          對齊基準
        </button>
      </div>
      <div className="colour-match-row">
        <button type="button" title="以這顆為基準，時間軸上其他影片、圖片都加上「統一」並對齊它" disabled={busy} onClick={() => void alignOthers()}>
          把其他 {writable.length} 段都對齊這顆
        </button>
        {holdsMatchParams(effect) && (
          <button type="button" disabled={busy} onClick={clear}>
            清除對齊
          </button>
        )}
      </div>
      {status.text !== '' && (
        <p className={`colour-match-status is-${status.kind}`} role="status">
          {status.text}
        </p>
      )}
      <p className="colour-match-hint">{COLOUR_MATCH_HINT}</p>
    </div>
  );
}
