import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import type { CaptionBeatSplitProposal, CaptionServices } from './captionCommands.ts';
import { editorFixture, FIXTURE_START_MS, videoClip } from './commandFixture.ts';

const caption = videoClip('cap', 0, 60, { trackId: 'v2', text: '第一句。第二句。' });
const proposal: CaptionBeatSplitProposal = { clipId: 'cap', sourceText: '第一句。第二句。', segments: [{ id: 'beat_1' }, { id: 'beat_2' }] };

/** Caption tools that split at the middle and check the text, as the real ones do. */
function captionTools(answer: CaptionBeatSplitProposal | null = proposal): CaptionServices {
  return {
    proposeCaptionBeatSplit: () => answer,
    applyCaptionBeatSplit: ({ clips, proposal: shown, makeClipId }) => {
      const clip = clips.find((candidate) => candidate.id === shown.clipId) as Clip;
      if (clip.text !== shown.sourceText) return { clips, changed: false, selectedClipIds: [], reason: 'caption text changed after preview' };
      const pieces = shown.segments.map((segment, index) => ({
        ...clip,
        id: makeClipId(segment, index),
        timelineStartFrame: index * 30,
        sourceInFrame: 200 + index * 30,
        sourceOutFrame: 230 + index * 30,
      }));
      return {
        clips: clips.flatMap((entry) => (entry === clip ? pieces : [entry])),
        changed: true,
        selectedClipId: pieces[0].id,
        selectedClipIds: pieces.map((piece) => piece.id),
      };
    },
    buildTranscriptSequence: (document, picks) =>
      Array.isArray(picks) && picks.length > 0
        ? { ok: true, project: { ...document, clips: [] }, message: '已建立聽打剪接序列。' }
        : { ok: false, message: '沒有選取任何段落。' },
  };
}

describe('caption beat split', () => {
  it('keeps the previewed proposal and applies it as one undo step with stamped ids', () => {
    const editor = editorFixture([caption], { services: { captions: captionTools() } });
    editor.commands.handlePreviewCaptionBeatSplit(caption, 8);
    expect(editor.state.captionSplitProposal).toBe(proposal);
    editor.commands.handleApplyCaptionBeatSplit();
    expect(editor.status()).toEqual(['success', '已把字幕拆成 2 段；可用 Undo 還原。']);
    expect(editor.state.selectedClipIds).toEqual([`cap_beat_1_${FIXTURE_START_MS}_1`, `cap_beat_2_${FIXTURE_START_MS}_2`]);
    expect(editor.state.captionSplitProposal).toBeUndefined();
    editor.commands.handleUndo();
    expect(editor.state.document.clips.map((clip) => clip.id)).toEqual(['cap']);
  });

  it('says when a caption needs no split', () => {
    const editor = editorFixture([caption], { services: { captions: captionTools(null) } });
    editor.commands.handlePreviewCaptionBeatSplit(caption, 40);
    expect(editor.status()).toEqual(['success', '這段字幕已在舒適閱讀量內，或片段太短，暫時不需要拆分。']);
    expect(editor.state.captionSplitProposal).toBeUndefined();
  });

  it.each([
    ['a caption that is gone', [], [], '原字幕已不存在，請重新選取後預覽。', undefined],
    ['a caption whose text changed', [{ ...caption, text: '改過了' }], [], '字幕內容已變更，請重新預覽拆分。', undefined],
    ['a caption on a locked track', [caption], ['v2'], '鎖定軌道不能修改：V2。', proposal],
  ] as const)('refuses %s', (_name, clips, locked, message, kept) => {
    const editor = editorFixture(clips, { locked, services: { captions: captionTools() } });
    editor.state.captionSplitProposal = proposal;
    editor.commands.handleApplyCaptionBeatSplit();
    expect(editor.status()).toEqual(['error', message]);
    expect(editor.state.captionSplitProposal).toBe(kept);
    expect(editor.state.history.past).toHaveLength(0);
  });
});

describe('subtitle sequence', () => {
  it('replaces the timeline without an undo entry, clears the selection and rewinds', () => {
    const editor = editorFixture([caption], { services: { captions: captionTools() } });
    editor.select('cap');
    editor.state.playheadFrame = 40;
    editor.commands.handleBuildSubtitleSequence([]);
    expect(editor.status()).toEqual(['error', '沒有選取任何段落。']);
    editor.commands.handleBuildSubtitleSequence([{ clipId: 'cap' }]);
    expect(editor.status()).toEqual(['success', '已建立聽打剪接序列。']);
    expect([editor.state.document.clips, editor.state.selectedClipIds, editor.state.playheadFrame]).toEqual([[], [], 0]);
    expect(editor.state.history.past).toHaveLength(0);
  });

  it('jumps to a subtitle clip and selects it', () => {
    const editor = editorFixture([videoClip('sub', 75, 30, { trackId: 'v2', text: '字幕' })]);
    editor.commands.handleSubtitleSequenceJump('sub');
    expect([editor.state.playheadFrame, editor.state.selectedClipId, editor.state.selectedClipIds]).toEqual([75, 'sub', ['sub']]);
  });
});
