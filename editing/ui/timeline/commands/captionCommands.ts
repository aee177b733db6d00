// Caption commands of the editor: preview and apply the split of a long caption into short beats,
// build a subtitle sequence from picked transcript stretches, and jump to a subtitle clip. The split
// proposal and the sequence builder come from the caption tools through the editor's services.
import type { Clip } from '../../../../project/ui/model/clip.ts';
import type { ProjectDocument } from '../../../../project/ui/model/document.ts';
import { lockedTrackMessage, touchesLockedTrack } from '../ops/index.ts';
import type { TimelineEditContext } from './timelineEditor.ts';

export interface CaptionBeatSegment {
  readonly id: string;
  readonly [key: string]: unknown;
}

export interface CaptionBeatSplitProposal {
  readonly clipId: string;
  readonly segments: readonly CaptionBeatSegment[];
  readonly [key: string]: unknown;
}

export interface CaptionBeatSplitResult {
  readonly clips: readonly Clip[];
  readonly changed: boolean;
  readonly selectedClipId?: string;
  readonly selectedClipIds: readonly string[];
  readonly reason?: string;
}

/** The caption tools the commands call; the editor page passes them in. */
export interface CaptionServices {
  proposeCaptionBeatSplit(request: { readonly clip: Clip; readonly fps: number; readonly maxCharactersPerSegment: number }): CaptionBeatSplitProposal | null;
  applyCaptionBeatSplit(request: {
    readonly clips: readonly Clip[];
    readonly proposal: CaptionBeatSplitProposal;
    readonly makeClipId: (segment: CaptionBeatSegment, index: number) => string;
  }): CaptionBeatSplitResult;
  buildTranscriptSequence?(
    document: ProjectDocument,
    picks: unknown,
  ): { readonly ok: false; readonly message: string } | { readonly ok: true; readonly project: ProjectDocument; readonly message: string };
}

export interface CaptionCommands {
  handlePreviewCaptionBeatSplit(clip: Clip, maxCharactersPerSegment: number): void;
  handleApplyCaptionBeatSplit(): void;
  /** Drops the proposal under preview without splitting. */
  handleCloseCaptionBeatSplit(): void;
  /**
   * Builds a new sequence of the picked transcript stretches. With `replaceProject` (the project's
   * own replacement, which asks about unsaved changes first) the new document goes through it and
   * nothing changes when it answers false; without it the document is replaced in place.
   */
  handleBuildSubtitleSequence(picks: unknown, replaceProject?: (project: ProjectDocument) => Promise<boolean>): Promise<void>;
  handleSubtitleSequenceJump(clipId: string): void;
}

export function createCaptionCommands(context: TimelineEditContext, captions: CaptionServices | undefined): CaptionCommands {
  const { state } = context;

  function setProposal(proposal: CaptionBeatSplitProposal | undefined): void {
    state.captionSplitProposal = proposal;
    context.services.changed?.();
  }

  return {
    handlePreviewCaptionBeatSplit(clip, maxCharactersPerSegment) {
      if (!captions) return;
      const proposal = captions.proposeCaptionBeatSplit({ clip, fps: state.document.fps, maxCharactersPerSegment });
      setProposal(proposal ?? undefined);
      if (!proposal) context.report('success', '這段字幕已在舒適閱讀量內，或片段太短，暫時不需要拆分。');
    },

    handleApplyCaptionBeatSplit() {
      const proposal = state.captionSplitProposal;
      if (!captions || !proposal) return;
      const project = state.document;
      const clip = project.clips.find((candidate) => candidate.id === proposal.clipId);
      if (!clip) {
        setProposal(undefined);
        context.refuse('原字幕已不存在，請重新選取後預覽。');
        return;
      }
      if (touchesLockedTrack(project, [clip.id])) {
        context.refuse(lockedTrackMessage(project, [clip.trackId]));
        return;
      }
      const stamp = context.now();
      const result = captions.applyCaptionBeatSplit({
        clips: project.clips,
        proposal,
        makeClipId: (segment, index) => `${clip.id}_${segment.id}_${stamp}_${index + 1}`,
      });
      if (!result.changed) {
        setProposal(undefined);
        context.refuse(result.reason === 'caption text changed after preview' ? '字幕內容已變更，請重新預覽拆分。' : '這段字幕目前無法拆分。');
        return;
      }
      if (!context.commitTimelineClips(result.clips, result.selectedClipId, result.selectedClipIds)) return;
      setProposal(undefined);
      context.report('success', `已把字幕拆成 ${proposal.segments.length} 段；可用 Undo 還原。`);
    },

    handleCloseCaptionBeatSplit() {
      if (state.captionSplitProposal) setProposal(undefined);
    },

    async handleBuildSubtitleSequence(picks, replaceProject) {
      const build = captions?.buildTranscriptSequence;
      if (!build) return;
      const built = build(state.document, picks);
      if (!built.ok) {
        context.refuse(built.message);
        return;
      }
      // A new sequence replaces the timeline without an undo entry.
      if (replaceProject) {
        if (!(await replaceProject(built.project))) return;
      } else {
        state.document = built.project;
      }
      context.setSelection('', []);
      context.setPlayhead(0);
      context.report('success', built.message);
    },

    handleSubtitleSequenceJump(clipId) {
      const clip = state.document.clips.find((candidate) => candidate.id === clipId);
      if (!clip) return;
      context.setPlayhead(clip.timelineStartFrame);
      context.setSelection(clip.id, [clip.id]);
    },
  };
}
