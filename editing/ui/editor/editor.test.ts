import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { createNewProject } from '../../../project/ui/model/document.ts';
import type { Marker } from '../../../project/ui/model/markers.ts';
import { newTrack } from '../../../project/ui/model/tracks.ts';
import { fixtureVideo, videoClip } from '../timeline/commands/commandFixture.ts';
import { createEditorActionRegistry } from '../../../app/ui/root/editorActionList.ts';
import { actionKeySymbols } from '../actions/actionKeys.ts';
import { createEditorSession } from './editorSession.ts';
import { filterMarkers, markerTimecode } from './markers.ts';

const editorRegistry = createEditorActionRegistry();

function session(clips: readonly Clip[] = [], markers: readonly Marker[] = [], locked: readonly string[] = []) {
  const tracks = ['v2', 'v1', 'a1'].map((id) => ({ ...newTrack(id), locked: locked.includes(id) }));
  const document = { ...createNewProject(new Date(0)), tracks, assets: [fixtureVideo], clips, markers };
  const pending: (() => void)[] = [];
  let clock = 1_700_000_000_000;
  const editor = createEditorSession(document, {
    now: () => (clock += 1),
    later: (task) => void pending.push(task),
    actionKey: (action) => actionKeySymbols(editorRegistry, action),
  });
  return { editor, runLater: () => pending.splice(0).forEach((task) => task()), status: () => editor.state.statusMessage };
}

const marker = (id: string, frame: number, extra: Partial<Marker> = {}): Marker => ({
  id,
  frame,
  label: id,
  color: 'yellow',
  source: 'user',
  createdAt: `2026-01-01T00:00:0${frame % 10}.000Z`,
  ...extra,
});

describe('markers', () => {
  const markers = [
    marker('m1', 10, { color: 'red', label: '開場' }),
    marker('m2', 20, { note: '換鏡頭的地方', source: 'ai' }),
    marker('m3', 30, { color: 'blue', label: 'Outro' }),
  ];

  it.each([
    ['a colour name', '紅色', ['m1']],
    ['a colour value', 'BLUE', ['m3']],
    ['a note only', '鏡頭', ['m2']],
    ['the user source by name', '人工', ['m1', 'm3']],
    ['nothing', '沒有這個', []],
  ])('search finds markers by %s', (_name, query, want) => {
    expect(filterMarkers(markers, { query, colors: [], source: 'all' }).map((m) => m.id)).toEqual(want);
  });

  it('filters by colour and source and lists same-frame markers older first', () => {
    const sameFrame = [marker('late', 5, { createdAt: '2026-02-01T00:00:00.000Z' }), marker('early', 5, { createdAt: '2026-01-01T00:00:00.000Z' })];
    expect(filterMarkers(sameFrame, { query: '', colors: [], source: 'all' }).map((m) => m.id)).toEqual(['early', 'late']);
    expect(filterMarkers(markers, { query: '', colors: ['red', 'blue'], source: 'user' }).map((m) => m.id)).toEqual(['m1', 'm3']);
    expect(filterMarkers(markers, { query: '', colors: [], source: 'ai' }).map((m) => m.id)).toEqual(['m2']);
  });

  it('deletes a batch as one undo step, skipping markers gone meanwhile', () => {
    const { editor, status } = session([], markers);
    editor.markers.handlePreviewMarkerDeletion(['m1', 'm3', 'gone']);
    expect(editor.view.markerDeletionIds).toEqual(['m1', 'm3', 'gone']);
    editor.markers.handleApplyMarkerDeletion();
    expect((editor.state.document.markers as Marker[]).map((m) => m.id)).toEqual(['m2']);
    expect(status()).toBe('已刪除 2 個 marker；可用一次 Undo 全部還原。');
    expect(editor.view.markerDeletionIds).toBeUndefined();
    editor.timeline.handleUndo();
    expect((editor.state.document.markers as Marker[]).map((m) => m.id)).toEqual(['m1', 'm2', 'm3']);
  });

  it('refuses a preview of markers that no longer exist, and an apply that finds none changes nothing', () => {
    const { editor, status } = session([], markers);
    editor.markers.handlePreviewMarkerDeletion(['gone']);
    expect(editor.view.markerDeletionIds).toBeUndefined();
    expect(status()).toBe('所選 marker 已不存在，請重新選取。');
    editor.markers.handlePreviewMarkerDeletion(['m1']);
    editor.markers.handleDeleteMarker('m1');
    const pastBefore = editor.state.history.past.length;
    editor.markers.handleApplyMarkerDeletion();
    expect(status()).toBe('所選 marker 已不存在，沒有更動時間軸。');
    expect(editor.state.history.past.length).toBe(pastBefore);
  });

  it('jumps to the next marker strictly after the playhead, and adds a checkpoint at the playhead', () => {
    const { editor } = session([], markers);
    editor.state.playheadFrame = 20;
    editor.markers.handleJumpToNextMarker();
    expect(editor.state.playheadFrame).toBe(30);
    editor.markers.handleJumpToNextMarker();
    expect(editor.state.playheadFrame).toBe(30);
    editor.markers.handleJumpToPreviousMarker();
    expect(editor.state.playheadFrame).toBe(20);
    editor.markers.handleAddMarkerAtPlayhead();
    const added = (editor.state.document.markers as Marker[]).filter((m) => m.frame === 20);
    expect(added.map((m) => [m.label, m.color, m.source])).toEqual([
      ['m2', 'yellow', 'ai'],
      ['檢查點', 'yellow', 'user'],
    ]);
  });

  it('writes timecodes as hours, minutes, seconds and frames', () => {
    expect(markerTimecode(0, 30)).toBe('00:00:00:00');
    expect(markerTimecode(30 * 3725 + 7, 30)).toBe('01:02:05:07');
    expect(markerTimecode(30 * 3600 * 100, 30)).toBe('100:00:00:00');
  });
});

describe('transport', () => {
  const clips = [videoClip('a', 0, 60), videoClip('b', 60, 60)];

  it.each([
    ['a rate above 4 plays at 4', 9, 4, 'play'],
    ['a negative rate plays backward', -0.5, -0.5, 'reverse'],
    ['text pauses', 'abc', 0, 'pause'],
  ])('%s', (_name, rate, want, action) => {
    const { editor } = session(clips);
    expect(editor.transport.handleSetPlaybackRate(rate)).toEqual({ playbackRate: want });
    expect(editor.view.playbackRequest?.action).toBe(action);
    expect(editor.view.playbackRequest?.playbackRate).toBe(Math.abs(want));
  });

  it('steps within 0 and the timeline end', () => {
    const { editor, status } = session(clips);
    editor.transport.handleStepTimelinePlayhead(-1);
    expect(editor.state.playheadFrame).toBe(0);
    editor.state.playheadFrame = 120;
    editor.transport.handleStepTimelinePlayhead(1);
    expect(editor.state.playheadFrame).toBe(120);
    expect(status()).toBe('播放頭移動到 frame 120。');
  });

  it('plays around a cut inside the timeline and pauses at the stop frame; an empty timeline has nothing to play', () => {
    const { editor, runLater, status } = session(clips);
    expect(editor.transport.handlePlayAroundCut(0)).toEqual({ frame: 0, startFrame: 0, stopFrame: 30 });
    runLater();
    expect(editor.view.playbackRequest?.action).toBe('play');
    editor.transport.handleTimelinePlayheadChange(30);
    expect(editor.view.playbackRequest?.action).toBe('pause');
    expect(editor.transport.handlePlayAroundCut(120)).toEqual({ frame: 120, startFrame: 90, stopFrame: 120 });
    // A second play-around while the first still waits to stop starts at once, with no pause between.
    editor.transport.handlePlayAroundCut(0);
    const before = editor.view.playbackRequest?.id;
    expect(editor.transport.handlePlayAroundCut(120)?.stopFrame).toBe(120);
    expect(editor.view.playbackRequest?.id).toBe(before);
    runLater();
    expect(editor.view.playbackRequest?.action).toBe('play');
    const empty = session();
    expect(empty.editor.transport.handlePlayAroundCut(0)).toBeUndefined();
    expect(empty.status()).toBe('沒有可播放的剪點預覽範圍。');
    expect(status()).toBe('播放剪點周圍：frame 90 - 120。');
  });

  it('loops an In/Out playback back to In, and a single one stops at Out with a pause', () => {
    const { editor, runLater } = session(clips);
    editor.ranges.setTimelineRange(80, 20);
    expect(editor.transport.handlePlayTimelineRange(true)).toEqual({ inFrame: 20, outFrame: 80, loop: true });
    runLater();
    const playId = editor.view.playbackRequest?.id;
    editor.transport.handleTimelinePlayheadChange(80);
    expect(editor.state.playheadFrame).toBe(20);
    expect(editor.view.playbackRequest?.id).toBe(playId);
    editor.transport.handlePlayTimelineRange(false);
    editor.transport.handleTimelinePlayheadChange(85);
    expect(editor.state.playheadFrame).toBe(80);
    expect(editor.view.playbackRequest?.action).toBe('pause');
    editor.ranges.setTimelineRange(40, 40);
    expect(editor.transport.handlePlayTimelineRange()).toBeUndefined();
  });

  it('keeps a meter reading only when a value moves by 0.01 or clipping flips', () => {
    const { editor } = session();
    const first = { level: 0.5, peak: 0.6, leftLevel: 0.5, rightLevel: 0.5, leftPeak: 0.6, rightPeak: 0.6, clipping: false };
    editor.transport.handleAudioMeterChange(first);
    editor.transport.handleAudioMeterChange({ ...first, rightPeak: 0.605 });
    expect(editor.view.audioMeter).toBe(first);
    const moved = { ...first, leftLevel: 0.51 };
    editor.transport.handleAudioMeterChange(moved);
    expect(editor.view.audioMeter).toBe(moved);
    const clipped = { ...moved, clipping: true };
    editor.transport.handleAudioMeterChange(clipped);
    expect(editor.view.audioMeter).toBe(clipped);
  });

  it('fits the selection, or the whole timeline when nothing is selected', () => {
    const { editor } = session(clips);
    expect(editor.transport.requestTimelineFit('selection')).toEqual({ mode: 'all' });
    expect(editor.view.zoomRequest).toMatchObject({ type: 'fit', startFrame: 0, endFrame: 120 });
    editor.selection.handleSelectClip('b');
    expect(editor.transport.requestTimelineFit('selection')).toEqual({ mode: 'selection', clipIds: ['b'] });
    expect(editor.view.zoomRequest).toMatchObject({ id: 2, startFrame: 60, endFrame: 120 });
  });
});

describe('selection', () => {
  const clips = [videoClip('a', 0, 30), videoClip('a_sound', 0, 30, { trackId: 'a1' }), videoClip('b', 40, 30), videoClip('c', 100, 30, { trackId: 'v2' })];

  it('selects a video clip with its sound, unless the pair was unlinked', () => {
    const { editor } = session(clips);
    editor.selection.handleSelectClip('a');
    expect(editor.state.selectedClipIds).toEqual(['a', 'a_sound']);
    editor.ranges.unlinkSelectedClips();
    editor.selection.handleSelectClip('a');
    expect(editor.state.selectedClipIds).toEqual(['a']);
    expect(editor.state.document.clips.find((clip) => clip.id === 'a')?.audioDetached).toBe(true);
  });

  it('Tab walks clip groups from the playhead and stops at the ends', () => {
    const { editor, status } = session(clips);
    editor.state.playheadFrame = 10;
    editor.selection.handleSelectAdjacentClip(1);
    expect(editor.state.selectedClipIds).toEqual(['c']);
    editor.selection.handleSelectAdjacentClip(1);
    expect(status()).toBe('已經是最後一個 clip。');
    expect(editor.state.selectedClipIds).toEqual(['c']);
    editor.selection.handleClearSelection();
    editor.state.playheadFrame = 50;
    editor.selection.handleSelectAdjacentClip(-1);
    expect(editor.state.selectedClipIds).toEqual(['a', 'a_sound']);
  });

  it('"a" skips locked tracks and partners, "d" adds partners, and a gap survives "d" only', () => {
    const { editor } = session(clips, [], ['v2']);
    editor.state.playheadFrame = 0;
    editor.selection.handleSelectClipsAfterPlayhead();
    expect(editor.state.selectedClipIds).toEqual(['a', 'a_sound', 'b']);
    editor.view.tool = 'razor';
    editor.selection.handleTimelineGapSelectionChange({ trackId: 'v1', startFrame: 30, endFrame: 40 });
    expect([editor.state.selectedClipIds, editor.view.tool]).toEqual([[], 'select']);
    editor.selection.handleSelectClipsAtPlayhead();
    expect(editor.state.selectedGap).toBeDefined();
    editor.selection.handleSelectAllClips();
    expect(editor.state.selectedGap).toBeUndefined();
    expect(editor.state.selectedClipIds).toHaveLength(4);
  });

  it('clears the selection when nothing is under the playhead, and drops ids of deleted clips', () => {
    const { editor, status } = session(clips);
    editor.selection.handleSelectClip('b');
    editor.state.playheadFrame = 35;
    expect(editor.selection.handleSelectClipsAtPlayhead()).toEqual([]);
    expect(editor.state.selectedClipIds).toEqual([]);
    expect(status()).toBe('播放頭下面沒有 clip。');
    editor.selection.handleSelectClips(['gone', 'b']);
    expect(editor.state.selectedClipIds).toEqual(['b']);
  });
});

describe('range and tools', () => {
  it('extracts the marked range on v1 and a1 and leaves the playhead at In', () => {
    const { editor } = session([videoClip('a', 0, 100), videoClip('c', 0, 100, { trackId: 'v2' })]);
    editor.ranges.setTimelineRange(50, 20);
    editor.ranges.handleRippleDeleteTimelineRange();
    const byId = Object.fromEntries(editor.state.document.clips.map((clip) => [clip.id, clip]));
    expect(byId.c.sourceOutFrame - byId.c.sourceInFrame).toBe(100);
    expect(editor.state.document.clips.filter((clip) => clip.trackId === 'v1').reduce((sum, clip) => sum + clip.sourceOutFrame - clip.sourceInFrame, 0)).toBe(70);
    expect(editor.state.playheadFrame).toBe(20);
    expect(editor.view.marks).toEqual({ inFrame: null, outFrame: null });
  });

  it('"b" twice goes back to select with the same message; trim keys name their tool', () => {
    const { editor, status } = session();
    editor.ranges.handleToggleRazorTool();
    const first = status();
    editor.ranges.handleToggleRazorTool();
    expect(editor.view.tool).toBe('select');
    expect(status()).toBe(first);
    editor.ranges.handleToggleTrimTool('y');
    expect(editor.view.tool).toBe('slip');
    expect(status()).toMatch(/^Y：外滑工具 — .*（再按一次回到選取工具）。$/);
  });

  it('refuses to link one clip, and shift+E disables then enables the selection', () => {
    const { editor, status } = session([videoClip('a', 0, 10), videoClip('b', 10, 10)]);
    editor.selection.handleSelectClips(['a']);
    editor.ranges.linkSelectedClips();
    expect(status()).toBe('至少選取 2 個 clips 才能 Link。');
    editor.selection.handleSelectClips(['a', 'b']);
    editor.ranges.handleToggleSelectedClipsEnabled();
    expect(editor.state.document.clips.map((clip) => clip.disabled)).toEqual([true, true]);
    expect(status()).toBe('已停用 2 段（⇧E）。');
    editor.ranges.handleToggleSelectedClipsEnabled();
    expect(status()).toBe('已啟用 2 段（⇧E）。');
    editor.ranges.handleGoToMark('in');
    expect(status()).toBe('還沒設入點（I）。');
  });

  it('names the keys of actions in its messages as their records hold them, and no key where there is none', () => {
    const keys: Record<string, string> = { toggle_enable: '⌥D', mark_out: '' };
    const document = { ...createNewProject(new Date(0)), assets: [fixtureVideo], clips: [videoClip('a', 0, 10)] };
    const editor = createEditorSession(document, { now: () => 1, actionKey: (action) => keys[action] ?? '' });
    editor.selection.handleSelectClips(['a']);
    editor.ranges.handleToggleSelectedClipsEnabled();
    expect(editor.state.statusMessage).toBe('已停用 1 段（⌥D）。');
    editor.ranges.handleGoToMark('out');
    expect(editor.state.statusMessage).toBe('還沒設出點。');
  });
});

describe('arrow keys with a chosen cut', () => {
  it('roll the cut when its clips touch, by ten with Shift, and step the playhead otherwise', () => {
    const { editor } = session([videoClip('a', 0, 50), videoClip('b', 50, 50), videoClip('c', 120, 30)]);
    const registry = createEditorActionRegistry();
    const press = (chord: string) => {
      const match = registry.forChord('editor', chord)!;
      registry.dispatch(match.action.id, { editor, timeline: editor.timeline }, match.args);
    };
    editor.view.rollEditPoint = { leftClipId: 'a', rightClipId: 'b', trackId: 'v1' };
    press('right');
    expect(editor.state.document.clips.find((clip) => clip.id === 'b')?.timelineStartFrame).toBe(51);
    press('shift+left');
    expect(editor.state.document.clips.find((clip) => clip.id === 'b')?.timelineStartFrame).toBe(41);

    editor.view.rollEditPoint = { leftClipId: 'b', rightClipId: 'c', trackId: 'v1' };
    editor.state.playheadFrame = 10;
    press('right');
    expect(editor.state.playheadFrame).toBe(11);
    press('shift+right');
    expect(editor.state.playheadFrame).toBe(11);
  });
});

describe('font size keys', () => {
  it('step every selected text clip from the first one’s size, up to 2000', () => {
    const text = (id: string, fontSize?: number) =>
      videoClip(id, 0, 30, { trackId: 'v2', text: id, ...(fontSize ? { textStyle: { fontSize } as Clip['textStyle'] } : {}) });
    const { editor } = session([text('t1', 1998), text('t2', 40), videoClip('v', 0, 30)]);
    editor.selection.handleSelectClips(['t2', 't1', 'v']);
    editor.ranges.stepSelectedTextFontSize(4);
    const sizes = () => editor.state.document.clips.map((clip) => (clip.textStyle as { fontSize?: number } | undefined)?.fontSize);
    expect(sizes()).toEqual([2000, 2000, undefined]);
    editor.ranges.stepSelectedTextFontSize(4);
    expect(sizes()).toEqual([2000, 2000, undefined]);
    editor.selection.handleSelectClips(['v']);
    expect(editor.ranges.stepSelectedTextFontSize(-4)).toBe(false);
  });
});

describe('adding tracks', () => {
  it('adds the first free id with no undo step, and says when every id is used', () => {
    const { editor, status } = session();
    editor.ranges.handleAddTimelineTrack('audio');
    expect(editor.state.document.tracks.map((track) => track.id)).toEqual(['v2', 'v1', 'a1', 'a2']);
    expect(status()).toBe('已新增 A2。');
    expect(editor.state.history.past).toHaveLength(0);
    for (let i = 0; i < 4; i += 1) editor.ranges.handleAddTimelineTrack('video');
    editor.ranges.handleAddTimelineTrack('video');
    expect(status()).toBe('已經沒有可新增的影片軌。');
  });
});

describe('adding a text clip', () => {
  const registry = createEditorActionRegistry();
  const pressT = (editor: ReturnType<typeof session>['editor']) => registry.dispatch(registry.forChord('editor', 't')!.action.id, { editor });

  it('puts "文字" at the playhead on the first free picture track, selected, as one undo step', () => {
    const { editor, status } = session([videoClip('a', 0, 90)]);
    editor.transport.handleTimelinePlayheadChange(30);
    expect(pressT(editor).status).toBe('done');
    const clip = editor.state.document.clips.find((c) => c.text === '文字')!;
    expect(clip).toMatchObject({ trackId: 'v2', timelineStartFrame: 30, sourceInFrame: 0, sourceOutFrame: 90, label: '文字', source: 'user' });
    expect(editor.state.document.assets.find((a) => a.id === clip.assetId)).toMatchObject({ type: 'generated', generatedKind: 'text', name: '文字', prompt: '文字' });
    expect(editor.state.selectedClipIds).toEqual([clip.id]);
    expect(status()).toBe('已新增文字 clip。');
    editor.timeline.handleUndo();
    expect(editor.state.document.clips.map((c) => c.id)).toEqual(['a']);
    expect(editor.state.document.assets.some((a) => a.id === clip.assetId)).toBe(false);
  });

  it('adds a video track when every picture track is busy there', () => {
    const { editor } = session([videoClip('a', 0, 90), videoClip('b', 0, 90, { trackId: 'v2' })]);
    pressT(editor);
    expect(editor.state.document.tracks.map((t) => t.id)).toEqual(['v3', 'v2', 'v1', 'a1']);
    expect(editor.state.document.clips.find((c) => c.text === '文字')?.trackId).toBe('v3');
  });

  it('refuses a locked track with the locked-track message and changes nothing', () => {
    const { editor, status } = session([], [], ['v1', 'v2']);
    pressT(editor);
    expect(status()).toBe('鎖定軌道不能修改：V1。');
    expect(editor.state.document.clips).toEqual([]);
    expect(editor.state.history.past).toHaveLength(0);
  });
});
