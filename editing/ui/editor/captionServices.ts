// The caption tools the editor's caption commands call: the beat split of a long caption and the
// new document built from picked transcript stretches.
import { applyCaptionBeatSplit, proposeCaptionBeatSplit, type CaptionBeatSplitProposal } from '../captionBeats/beatSplit.ts';
import { buildTranscriptSequence } from '../transcriptEdit/model/transcriptSequence.ts';
import type { CaptionServices } from '../timeline/commands/captionCommands.ts';

export const editorCaptionServices: CaptionServices = {
  proposeCaptionBeatSplit,
  // The proposal under preview is the one this split made.
  applyCaptionBeatSplit: (request) => applyCaptionBeatSplit({ ...request, proposal: request.proposal as CaptionBeatSplitProposal }),
  buildTranscriptSequence: (document, picks) => buildTranscriptSequence(document, picks),
};
