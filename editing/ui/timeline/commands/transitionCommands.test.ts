import { describe, expect, it } from 'vitest';
import { editorFixture, videoClip } from './commandFixture.ts';

/** Three adjacent videos on v1 with cuts at 100 and 200, media to spare on every side. */
const threeClips = () => [videoClip('a', 0, 100), videoClip('b', 100, 100), videoClip('c', 200, 100)];

describe('transition at the playhead', () => {
  it('adds the fitted default transition at the nearest cut, and removes it when toggled again', () => {
    const editor = editorFixture(threeClips());
    editor.state.playheadFrame = 110;
    editor.commands.handleToggleTransitionAtPlayhead();
    expect(editor.status()).toEqual(['success', '已設定轉場：交叉淡化 15 幀']);
    expect(editor.clip('b')?.transition).toEqual({ type: 'dissolve', durationFrames: 15 });
    expect(editor.state.selectedClipIds).toEqual(['b']);
    editor.commands.handleToggleTransitionAtPlayhead();
    expect(editor.status()).toEqual(['success', '已移除轉場。']);
    expect(editor.clip('b')).not.toHaveProperty('transition');
    expect(editor.state.history.past).toHaveLength(2);
  });

  it('fits the default to the media when the cut has little to spare', () => {
    // Five frames after a's out-point and none before b's in-point: the dissolve goes after the cut.
    const editor = editorFixture([videoClip('a', 0, 100, { sourceInFrame: 895 }), videoClip('b', 100, 100, { sourceInFrame: 0 })], {
      services: { userDefaultTransition: () => ({ type: 'dipToBlack', durationFrames: 20, alignment: 'center' }) },
    });
    editor.state.playheadFrame = 100;
    editor.commands.handleToggleTransitionAtPlayhead();
    expect(editor.clip('b')?.transition).toEqual({ type: 'dipToBlack', durationFrames: 5 });
    expect(editor.status()).toEqual(['success', '已設定轉場：淡入黑 5 幀']);
  });

  it('fills only the open cuts between selected clips, then says they all have one', () => {
    const clips = threeClips().map((clip) => (clip.id === 'b' ? { ...clip, transition: { type: 'push', durationFrames: 10 } } : clip));
    const editor = editorFixture(clips);
    editor.select('a', 'b', 'c');
    editor.commands.handleToggleTransitionAtPlayhead();
    expect(editor.status()).toEqual(['success', '已在所選片段之間的 1 個剪接點加上交叉淡化。']);
    expect(editor.clip('b')?.transition?.type).toBe('push');
    expect(editor.clip('c')?.transition?.type).toBe('dissolve');
    editor.commands.handleToggleTransitionAtPlayhead();
    expect(editor.status()).toEqual(['error', '所選片段之間的剪接點都已經有轉場了。']);
  });

  it('refuses when no cut lies within one second of the playhead', () => {
    const editor = editorFixture(threeClips());
    editor.state.playheadFrame = 131;
    editor.commands.handleToggleTransitionAtPlayhead();
    expect(editor.status()).toEqual(['error', '播放頭附近（1 秒內）沒有可以做轉場的剪接點（影片、字卡之間）。']);
  });
});

describe('setting and applying transitions', () => {
  it('sets and removes the out transition with its own messages', () => {
    const editor = editorFixture(threeClips(), { services: { transitionPluginName: (type) => (type === 'korvel.flash' ? '閃光' : undefined) } });
    editor.commands.handleSetClipTransition('c', { type: 'korvel.flash', durationFrames: 12 }, 'out');
    expect(editor.status()).toEqual(['success', '已設定出場轉場：閃光 12 幀']);
    expect(editor.clip('c')?.transitionOut).toEqual({ type: 'korvel.flash', durationFrames: 12 });
    editor.commands.handleSetClipTransition('c', undefined, 'out');
    expect(editor.status()).toEqual(['success', '已移除出場轉場。']);
  });

  it.each([
    ['a missing clip', [], 'gone', '找不到要設定轉場的 clip。'],
    ['a clip on a locked track', ['v1'], 'b', '鎖定軌道不能修改：V1。'],
  ] as const)('refuses %s', (_name, locked, clipId, message) => {
    const editor = editorFixture(threeClips(), { locked });
    editor.commands.handleSetClipTransition(clipId, { type: 'dissolve', durationFrames: 10 });
    expect(editor.status()).toEqual(['error', message]);
    expect(editor.state.history.past).toHaveLength(0);
  });

  it('applies to every cut of a track and counts the cuts whose media forced a change', () => {
    // The cut at 200 has 5 frames after b's out-point and 10 before c's in-point.
    const clips = [videoClip('a', 0, 100), videoClip('b', 100, 100, { sourceInFrame: 895 }), videoClip('c', 200, 100, { sourceInFrame: 10 })];
    const editor = editorFixture(clips);
    editor.commands.handleApplyTransitionToTrack('v1', { type: 'dissolve', durationFrames: 30 });
    expect(editor.status()).toEqual(['success', '已在這一軌 2 個剪接點套用「交叉淡化」（1 個素材不夠長，自動縮短或改位置）。']);
    expect(editor.clip('b')?.transition).toEqual({ type: 'dissolve', durationFrames: 30 });
    expect(editor.clip('c')?.transition).toEqual({ type: 'dissolve', durationFrames: 15 });
    editor.commands.handleApplyTransitionToTrack('v2', { type: 'dissolve', durationFrames: 30 });
    expect(editor.state.history.past).toHaveLength(1);
  });

  it('applies a menu preset to the cut before the selected clip, or explains why it cannot', () => {
    const editor = editorFixture(threeClips());
    editor.select('a');
    editor.commands.handleApplyTransitionFromMenu({ id: 'push', name: '推入', easing: 'ease_in' });
    expect(editor.status()).toEqual(['error', '選取的片段前面沒有緊接的片段，沒地方放「推入」。選後面那一段，或選相鄰的兩段。']);
    editor.select();
    editor.state.playheadFrame = 150;
    editor.commands.handleApplyTransitionFromMenu({ id: 'push', name: '推入' });
    expect(editor.status()).toEqual(['error', '播放頭附近（1 秒內）沒有剪接點。先選一段片段，「推入」會加在它的開頭。']);
    editor.select('c');
    editor.commands.handleApplyTransitionFromMenu({ id: 'push', name: '推入', easing: 'ease_in' });
    expect(editor.status()).toEqual(['success', '已在 1 個剪接點加上「推入」。']);
    expect(editor.clip('c')?.transition).toEqual({ type: 'push', durationFrames: 15, params: {}, easing: 'ease_in' });
  });

  it('leaves no trace of a menu visit that is cancelled', () => {
    const editor = editorFixture(threeClips());
    editor.commands.handleSetClipTransition('b', { type: 'dissolve', durationFrames: 10 });
    const before = editor.state.history;
    const visit = editor.commands.beginTimelineTransaction();
    editor.commands.handleSetClipTransition('b', { type: 'dissolve', durationFrames: 20 });
    editor.commands.handleSetClipTransition('b', { type: 'dissolve', durationFrames: 10 });
    editor.commands.endTimelineTransaction(visit, 'cancel');
    expect(editor.state.history).toBe(before);
  });
});
