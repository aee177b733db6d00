import { describe, expect, it } from 'vitest';
import { editorFixture, FIXTURE_START_MS, videoClip } from './commandFixture.ts';

const linked = (id: string, start: number, length: number, group: string) => [
  videoClip(id, start, length, { linkGroupId: group }),
  videoClip(`${id}_sound`, start, length, { trackId: 'a1', linkGroupId: group }),
];

describe('the commit step', () => {
  it('selects the given clip, else the first clip, and keeps only selected ids that exist', () => {
    const editor = editorFixture([videoClip('a', 0, 50), videoClip('b', 50, 50)]);
    const clips = editor.state.document.clips;
    expect(editor.commands.commitTimelineClips(clips, 'b', ['b', 'gone'])).toBe(true);
    expect([editor.state.selectedClipId, editor.state.selectedClipIds]).toEqual(['b', ['b']]);
    editor.commands.commitTimelineClips(clips.slice(1));
    expect([editor.state.selectedClipId, editor.state.selectedClipIds]).toEqual(['b', ['b']]);
    expect(editor.state.document.updatedAt).toBe(new Date(FIXTURE_START_MS).toISOString());
    expect(editor.state.document.colorStandard).toMatchObject({ source: 'auto', transfer: 'rec709' });
  });

  it('refuses a change to a locked track or a text-pack violation and records nothing', () => {
    const locked = editorFixture([videoClip('a', 0, 50)], { locked: ['v1'] });
    expect(locked.commands.commitTimelineClips([])).toBe(false);
    expect(locked.status()).toEqual(['error', '鎖定軌道不能修改：V1。']);
    expect(locked.state.history.past).toHaveLength(0);
    expect(locked.state.document.clips).toHaveLength(1);

    const message = '「新聞字卡」仍受 Pack 保護；請先按「解除 Pack 保護」，或套用另一個 Pack。';
    const packed = editorFixture([videoClip('a', 0, 50)], { services: { textPackViolations: () => [{ message }] } });
    expect(packed.commands.commitTimelineClips([])).toBe(false);
    expect(packed.status()).toEqual(['error', message]);
    expect(packed.commands.commitTimelineClips([], undefined, undefined, { allowTextPackReplacement: true })).toBe(true);
  });

  it('merges commits with one key within 800 ms, but never two quick nudges', () => {
    const editor = editorFixture([videoClip('a', 0, 50)]);
    const moved = (start: number) => [videoClip('a', start, 50)];
    editor.commands.commitTimelineClips(moved(1), 'a', ['a'], { coalesceKey: 'update-clip:a' });
    editor.tick(500);
    editor.commands.commitTimelineClips(moved(2), 'a', ['a'], { coalesceKey: 'update-clip:a' });
    expect(editor.state.history.past).toHaveLength(1);
    editor.select('a');
    editor.commands.handleNudgeSelectedClips(1);
    editor.tick(10);
    editor.commands.handleNudgeSelectedClips(1);
    expect(editor.state.history.past).toHaveLength(3);
    editor.commands.handleUndo();
    editor.commands.handleUndo();
    editor.commands.handleUndo();
    expect(editor.clip('a')?.timelineStartFrame).toBe(0);
  });
});

describe('blade', () => {
  it('ignores a selected clip that ends at the playhead and cuts what lies under it on all tracks', () => {
    const editor = editorFixture([videoClip('left', 0, 100), ...linked('mid', 100, 100, 'g'), videoClip('top', 80, 100, { trackId: 'v2' })]);
    editor.select('left');
    editor.state.playheadFrame = 100;
    editor.commands.handleBladeAtPlayhead();
    // mid starts at the playhead, so only the clip on v2 is strictly across it.
    expect(editor.status()).toEqual(['success', '已在 frame 100 切開 1 個 clips。']);
    const right = `clip_top_blade_100_${FIXTURE_START_MS}`;
    expect(editor.layout('v2')).toEqual(['top@80', `${right}@100`]);
    expect(editor.state.selectedClipIds).toEqual([right]);
  });

  it('cuts linked partners together and moves the playhead to the cut', () => {
    const editor = editorFixture(linked('mid', 0, 100, 'g'));
    editor.commands.handleBladeClipAtFrame('mid', 39.6);
    expect(editor.status()).toEqual(['success', '已在 frame 40 切開 2 個 clips。']);
    expect(editor.state.playheadFrame).toBe(40);
    expect(editor.state.document.clips.map((clip) => clip.linkGroupId)).toEqual(['g', 'g_right_40', 'g', 'g_right_40']);
  });

  const bladeAtPlayhead = (editor: Editor): void => editor.commands.handleBladeAtPlayhead();
  it.each([
    ['nothing under the playhead', [], [], bladeAtPlayhead, '播放頭沒有可切開的 clip。'],
    ['a clip on a locked track', [videoClip('a', 0, 100)], ['v1'], bladeAtPlayhead, '鎖定軌道不能修改：V1。'],
    ['a clip that no longer exists', [videoClip('a', 0, 100)], [], (editor: Editor): void => editor.commands.handleBladeClipAtFrame('gone', 50), '找不到要切開的 clip。'],
  ] as const)('refuses %s', (_name, clips, locked, run, message) => {
    const editor = editorFixture(clips, { locked });
    editor.state.playheadFrame = 50;
    run(editor);
    expect(editor.status()).toEqual(['error', message]);
    expect(editor.state.history.past).toHaveLength(0);
  });

  it('cuts every unlocked track with the all-tracks blade and leaves locked ones whole', () => {
    const editor = editorFixture([videoClip('a', 0, 100), videoClip('b', 0, 100, { trackId: 'v2' })], { locked: ['v2'] });
    editor.state.playheadFrame = 30;
    editor.commands.handleBladeAllTracksAtPlayhead();
    expect(editor.status()).toEqual(['success', '已在 frame 30 切開 1 個 clips。']);
    expect(editor.layout('v2')).toEqual(['b@0']);
  });
});

describe('delete and ripple delete', () => {
  it('ripples only the title track for a title and every unlocked track for a video', () => {
    const clips = [
      videoClip('title', 0, 50, { trackId: 'v2', text: '標題' }),
      videoClip('after_title', 50, 50, { trackId: 'v2', text: '字' }),
      videoClip('v', 0, 50),
      videoClip('v_next', 60, 50),
      videoClip('sound', 70, 50, { trackId: 'a1', linkGroupId: null }),
    ];
    const titled = editorFixture(clips);
    titled.state.rippleDeleteEnabled = true;
    titled.select('title');
    titled.commands.handleDeleteSelectedClip();
    expect(titled.layout('v2')).toEqual(['after_title@0']);
    expect(titled.layout('v1')).toEqual(['v@0', 'v_next@60']);

    const video = editorFixture(clips);
    video.state.rippleDeleteEnabled = true;
    video.select('v');
    video.commands.handleDeleteSelectedClip();
    expect(video.layout('v1')).toEqual(['v_next@10']);
    expect(video.layout('a1')).toEqual(['sound@20']);
  });

  it('removes only the selected clip without ripple mode and selects the first remaining clip', () => {
    const editor = editorFixture([...linked('a', 0, 50, 'g'), videoClip('b', 60, 10)]);
    editor.select('b');
    editor.commands.handleDeleteSelectedClip();
    expect(editor.state.document.clips.map((clip) => clip.id)).toEqual(['a', 'a_sound']);
    expect(editor.state.selectedClipId).toBe('a');
  });

  it('ripple-deletes the selected span, names right pieces after its end and selects with partners', () => {
    const editor = editorFixture([videoClip('a', 0, 100), videoClip('b', 100, 50), ...linked('c', 150, 50, 'g'), videoClip('long', 80, 200, { trackId: 'v2' })]);
    editor.select('b');
    editor.commands.handleRippleDeleteSelectedClip();
    expect(editor.layout('v1')).toEqual(['a@0', 'c@100']);
    expect(editor.layout('v2')).toEqual(['long@80', `clip_long_after_150_${FIXTURE_START_MS}@100`]);
    expect(editor.state.selectedClipIds).toEqual(['c', 'c_sound']);

    // At 0.75 the 2 frames left of "slow" keep 2 source frames, which last 3 frames and would reach "next".
    const colliding = editorFixture([videoClip('slow', 0, 8, { speed: 0.75 }), videoClip('next', 11, 5), videoClip('x', 0, 9, { trackId: 'v2' })]);
    colliding.select('x');
    colliding.commands.handleRippleDeleteSelectedClip();
    expect(colliding.status()).toEqual(['error', 'clip overlaps next']);
    expect(colliding.state.history.past).toHaveLength(0);
  });
});

describe('gaps', () => {
  const gapClips = () => [videoClip('a', 0, 100), videoClip('b', 130, 50), videoClip('top', 40, 300, { trackId: 'v2' })];

  it('closes a selected gap on its own track when other tracks are busy there', () => {
    const editor = editorFixture(gapClips());
    editor.state.selectedGap = { trackId: 'v1', startFrame: 100, endFrame: 130 };
    editor.commands.handleRippleDeleteTimelineGap();
    expect(editor.status()).toEqual(['success', '已漣漪刪除 V1 的 30 frames 空白，後段 Clips 已往前貼齊。']);
    expect(editor.state.selectedGap).toBeUndefined();
    expect(editor.state.playheadFrame).toBe(100);
  });

  it('ripples a gap that is clear on every track across all of them, unless a later clip is locked', () => {
    const clips = [videoClip('a', 0, 100), videoClip('b', 130, 50), videoClip('top', 200, 50, { trackId: 'v2' })];
    const editor = editorFixture(clips);
    editor.commands.handleRippleDeleteTimelineGap({ trackId: 'v1', startFrame: 100, endFrame: 130 });
    expect(editor.status()).toEqual(['success', '已漣漪刪除所有軌道共同的 30 frames 空白，全部後段 Clips 已往前貼齊。']);
    expect(editor.layout('v2')).toEqual(['top@170']);

    const blocked = editorFixture([...clips, videoClip('s', 150, 10, { trackId: 'a1' })], { locked: ['v2', 'a1'] });
    blocked.commands.handleRippleDeleteTimelineGap({ trackId: 'v1', startFrame: 100, endFrame: 130 });
    expect(blocked.status()).toEqual(['error', '整段空白跨越所有軌道，但 V2、A1 已鎖定；請先解除鎖定。']);
  });

  it('refuses a gap that changed, and a leading gap that is not clear everywhere with the close-gap reason', () => {
    const editor = editorFixture(gapClips());
    editor.state.selectedGap = { trackId: 'v1', startFrame: 100, endFrame: 120 };
    editor.commands.handleRippleDeleteTimelineGap();
    expect(editor.status()).toEqual(['error', '這段空白已經改變，請重新按右鍵選取。']);
    expect(editor.state.selectedGap).toBeUndefined();

    const leading = editorFixture([videoClip('late', 50, 50), videoClip('top', 0, 80, { trackId: 'v2' })]);
    leading.commands.handleRippleDeleteTimelineGap({ trackId: 'v1', startFrame: 0, endFrame: 50 });
    expect(leading.status()).toEqual(['error', 'frame is not inside a timeline gap']);
  });

  it('closes the gap under the playhead and inserts one second of gap by default', () => {
    const editor = editorFixture([videoClip('a', 0, 100), videoClip('b', 130, 50)]);
    editor.state.playheadFrame = 110;
    editor.commands.handleCloseGapAtPlayhead();
    expect(editor.status()).toEqual(['success', '已關閉播放頭所在 gap：100-130']);
    expect(editor.layout('v1')).toEqual(['a@0', 'b@100']);
    editor.commands.handleCloseGapAtPlayhead();
    expect(editor.status()).toEqual(['error', 'frame is not inside a timeline gap']);

    const inserted = editor.commands.handleInsertGapAtPlayhead(undefined, undefined, 50);
    expect(inserted).toEqual({ frame: 50, durationFrames: 30, trackIds: ['v1', 'a1'] });
    expect(editor.status()).toEqual(['success', '已在 frame 50 插入 30 frames 空白。']);
    expect(editor.layout('v1')).toEqual(['a@0', `clip_a_after_gap_50_${FIXTURE_START_MS}@80`, 'b@130']);
  });

  it('refuses gap edits on locked tracks', () => {
    const editor = editorFixture([videoClip('a', 0, 100)], { locked: ['a1'] });
    expect(editor.commands.handleInsertGapAtPlayhead(10, ['v1', 'a1'], 0)).toBeUndefined();
    expect(editor.status()).toEqual(['error', '鎖定軌道不能修改：A1。']);
  });
});

describe('clipboard', () => {
  it('duplicates right after the copied clips, and refuses on a locked track', () => {
    const clips = [videoClip('a', 100, 30), videoClip('b', 130, 30)];
    const editor = editorFixture(clips);
    editor.select('a', 'b');
    editor.commands.handleDuplicateSelectedClips();
    expect(editor.status()).toEqual(['success', '已貼上 2 個 clips。']);
    expect(editor.layout('v1').slice(2)).toEqual([`clip_a_copy_${FIXTURE_START_MS}_0@160`, `clip_b_copy_${FIXTURE_START_MS}_1@190`]);
    expect(editor.state.clipClipboard).toBeUndefined();

    const locked = editorFixture(clips, { locked: ['v1'] });
    locked.select('a', 'b');
    locked.commands.handleDuplicateSelectedClips();
    expect(locked.status()).toEqual(['error', '鎖定軌道不能修改：V1。']);
  });

  it('copies the selection and pastes it at the playhead', () => {
    const editor = editorFixture([videoClip('a', 0, 30)]);
    editor.commands.handleCopySelectedClips();
    expect(editor.status()).toEqual(['error', '沒有可複製的 clip。']);
    editor.commands.handlePasteClipClipboard();
    expect(editor.status()).toEqual(['error', '剪貼簿沒有 clip。']);
    editor.select('a');
    editor.commands.handleCopySelectedClips();
    expect(editor.status()).toEqual(['success', '已複製 1 個 clips。']);
    editor.state.playheadFrame = 10;
    editor.commands.handlePasteClipClipboard();
    expect(editor.status()).toEqual(['error', '貼上位置會和同軌 clip 重疊，請移到沒有重疊的空白處。']);
    editor.commands.handlePasteClipClipboard(30);
    expect(editor.layout('v1')).toHaveLength(2);
  });
});

describe('moves and trims', () => {
  /** Nudges the free clip on v2, which has room on both sides. */
  const nudge = (editor: Editor, delta: number) => {
    editor.select('free');
    editor.commands.handleNudgeSelectedClips(delta);
  };

  it.each([
    ['a right nudge', (e: Editor) => nudge(e, 5), '已右移 1 個 clips 5 frame。'],
    ['a left nudge', (e: Editor) => nudge(e, -5), '已左移 1 個 clips 5 frame。'],
    ['a move up', (e: Editor) => e.commands.handleMoveSelectedClipsToAdjacentTrack(-1), '已把選取 clip 移到上一條同類型軌道。'],
    ['a trim of the start', (e: Editor) => e.commands.handleTrimSelectedClipsToPlayhead('start'), '已把 1 個 clips 的開頭修到 frame 120。'],
    ['a trim of the end', (e: Editor) => e.commands.handleTrimSelectedClipsToPlayhead('end'), '已把 1 個 clips 的結尾修到 frame 120。'],
    ['a slip later', (e: Editor) => e.commands.handleSlipSelectedClips(7), '已 slip 1 個 clips 往後 7 frame。'],
    ['a slide left', (e: Editor) => e.commands.handleSlideSelectedClips(-3), '已 slide 1 個 clips 往左 3 frame。'],
    ['a roll right', (e: Editor) => e.commands.handleRollEditAtPlayhead(4, { frame: 100 }), '已把 frame 100 的剪點 往右 roll 4 frame，影響 2 個 clips。'],
    ['a ripple trim of the end', (e: Editor) => e.commands.handleRippleTrimSelectedClipsToPlayhead('end'), '已 ripple trim 1 個 clips 的結尾到 frame 120。'],
  ] as const)('reports %s', (_name, run, message) => {
    const editor = editorFixture([videoClip('a', 0, 100), videoClip('mid', 100, 50), videoClip('c', 150, 100), videoClip('free', 300, 20, { trackId: 'v2' })]);
    editor.select('mid');
    editor.state.playheadFrame = 120;
    run(editor);
    expect(editor.status()).toEqual(['success', message]);
    expect(editor.state.history.past).toHaveLength(1);
  });

  it.each([
    ['a nudge without a selection', [], (e: Editor) => e.commands.handleNudgeSelectedClips(5), '沒有選取 clip。'],
    ['a nudge past frame 0', ['a'], (e: Editor) => e.commands.handleNudgeSelectedClips(-5), '沒有移動任何 clip。'],
    ['a slip past the media start', ['a'], (e: Editor) => e.commands.handleSlipSelectedClips(-5000), 'slip is at media boundary'],
    ['a slide without neighbours', ['a'], (e: Editor) => e.commands.handleSlideSelectedClips(2), 'selected clip must have adjacent clips on both sides'],
    ['a roll where no clips meet', ['a'], (e: Editor) => e.commands.handleRollEditAtPlayhead(2, { frame: 40 }), 'no edit point at frame'],
    ['a move to a track that is not there', ['a'], (e: Editor) => e.commands.handleMoveSelectedClipsToAdjacentTrack(1), 'target track out of range'],
  ] as const)('refuses %s', (_name, selected, run, message) => {
    const editor = editorFixture([videoClip('a', 0, 100, { sourceInFrame: 0 })]);
    editor.select(...selected);
    run(editor);
    expect(editor.status()[1]).toBe(message);
    expect(editor.state.history.past).toHaveLength(0);
  });

  it('moves the playhead with a roll and refuses a roll that touches a locked track', () => {
    const editor = editorFixture([videoClip('a', 0, 100), videoClip('b', 100, 50)]);
    editor.commands.handleRollEditAtPlayhead(-6, { frame: 100 });
    expect(editor.state.playheadFrame).toBe(94);
    const locked = editorFixture([videoClip('a', 0, 100), videoClip('b', 100, 50)], { locked: ['v1'] });
    locked.commands.handleRollEditAtPlayhead(3, { frame: 100 });
    expect(locked.status()).toEqual(['error', 'target track is locked']);
  });
});

describe('tracks and markers', () => {
  it('records a track flag change as one undo step', () => {
    const editor = editorFixture([]);
    editor.commands.handleTrackStateChange('v1', { locked: true, muted: true });
    expect(editor.state.document.tracks.find((track) => track.id === 'v1')).toMatchObject({ locked: true, muted: true });
    editor.commands.handleTrackStateChange('v9', { locked: true });
    expect(editor.state.history.past).toHaveLength(1);
    editor.commands.handleUndo();
    expect(editor.state.document.tracks.find((track) => track.id === 'v1')?.locked).toBe(false);
  });

  it('moves a marker as one step, and refuses a marker that no longer exists without a step', () => {
    const editor = editorFixture([]);
    editor.state.document = {
      ...editor.state.document,
      markers: [
        { id: 'm1', frame: 10 },
        { id: 'm2', frame: 20 },
      ],
    };
    editor.commands.handleTimelineMarkerFrameChange('m1', 44.4);
    expect(editor.status()).toEqual(['success', 'Marker 已移動到 frame 44。']);
    expect(editor.state.document.markers).toEqual([
      { id: 'm2', frame: 20 },
      { id: 'm1', frame: 44 },
    ]);
    editor.commands.handleTimelineMarkerFrameChange('gone', 5);
    expect(editor.status()).toEqual(['error', '找不到要移動的 marker，可能已被刪除。']);
    expect(editor.state.history.past).toHaveLength(1);
    editor.commands.handleUndo();
    expect(editor.state.document.markers).toEqual([
      { id: 'm1', frame: 10 },
      { id: 'm2', frame: 20 },
    ]);
  });
});

type Editor = ReturnType<typeof editorFixture>;
