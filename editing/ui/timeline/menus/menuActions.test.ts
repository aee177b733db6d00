// The menus', drops' and source monitor's actions on a real editor session, through the registry:
// each edit is one undo step that redoes to the same document; refusals change nothing.
import { describe, expect, it, vi } from 'vitest';
import type { Asset } from '../../../../project/ui/model/assets.ts';
import { createNewProject, type ProjectDocument } from '../../../../project/ui/model/document.ts';
import { newTrack } from '../../../../project/ui/model/tracks.ts';
import { createEditorActionRegistry } from '../../../../app/ui/root/editorActionList.ts';
import { createEditorSession, type EditorSession } from '../../editor/editorSession.ts';
import { makeClip } from '../ops/fixtures.ts';
import type { Clip } from '../ops/types.ts';
import { installTimelineMenuServices, timelineMenuServices, type TimelineMenuBackends } from './menuServices.ts';

const cam: Asset = { id: 'cam', type: 'video', name: 'cam.mp4', path: '/m/cam.mp4', fps: 30, durationFrames: 900, audioStreams: 1 };
const mute: Asset = { id: 'mute', type: 'video', name: 'mute.mp4', path: '/m/mute.mp4', fps: 30, durationFrames: 900, audioStreams: 0 };
const pic: Asset = { id: 'pic', type: 'image', name: 'pic.png', path: '/m/pic.png', fps: 30, durationFrames: 150 };
const still: Asset = { id: 'still', type: 'image', name: 'freeze.png', path: '/p/media/freeze.png', fps: 30, durationFrames: 150 };

const registry = createEditorActionRegistry();

interface Fixture {
  readonly session: EditorSession;
  readonly backends: TimelineMenuBackends & { extractFreezeFrame: ReturnType<typeof vi.fn> };
  run(id: string, args?: Record<string, unknown>): void;
  status(): readonly [string, string];
  clip(id: string): Clip | undefined;
}

function fixture(clips: readonly Clip[], options: { locked?: readonly string[]; tracks?: readonly string[]; saved?: boolean } = {}): Fixture {
  const locked = new Set(options.locked ?? []);
  const tracks = (options.tracks ?? ['v2', 'v1', 'a1', 'a2']).map((id) => ({ ...newTrack(id), locked: locked.has(id) }));
  const document: ProjectDocument = {
    ...createNewProject(new Date(0)),
    ...(options.saved === false ? {} : { projectRootPath: '/p', projectFilePath: '/p/a.kvcut' }),
    tracks,
    assets: [cam, mute, pic],
    clips,
  };
  let clock = 1_700_000_000_000;
  let status: [string, string] = ['idle', ''];
  const session = createEditorSession(document, {
    now: () => (clock += 1000),
    changed: () => {
      if (session.state.statusMessage !== '') status = [session.state.statusTone, session.state.statusMessage];
    },
  });
  const backends = {
    extractFreezeFrame: vi.fn(async () => ({ outputPath: '/p/media/freeze.png', fileName: 'freeze.png' })),
    importMediaPaths: vi.fn(async ({ project }: { project: ProjectDocument }) => ({ ...project, assets: [...project.assets, still] })),
    reveal: vi.fn(async () => undefined),
  };
  installTimelineMenuServices(session, backends);
  return {
    session,
    backends,
    run: (id, args = {}) => expect(registry.dispatch(id, { editor: session, timeline: session.timeline }, args).status).toBe('done'),
    status: () => status,
    clip: (id) => session.state.document.clips.find((clip) => clip.id === id),
  };
}

const timelineOf = (document: ProjectDocument) => ({ clips: document.clips, tracks: document.tracks, assets: document.assets });
const flush = () => new Promise((done) => setTimeout(done, 0));

const pair = (id: string, start: number, length: number, extra: Partial<Clip> = {}) => [
  makeClip(id, 'v1', start, 0, length, { assetId: 'cam', linkGroupId: `g_${id}`, ...extra }),
  makeClip(`${id}_s`, 'a1', start, 0, length, { assetId: 'cam', linkGroupId: `g_${id}` }),
];

describe('every menu, drop and source operation is one undo step that redoes to the same document', () => {
  it.each<[string, readonly Clip[], string, Record<string, unknown>]>([
    ['a source clip on a track', [], 'source_create_clip', { assetId: 'cam', sourceInFrame: 0, sourceOutFrame: 60, trackId: 'v1', timelineStartFrame: 30 }],
    ['a source clip on a new track', [], 'source_create_clip_on_new_track', { assetId: 'pic', sourceInFrame: 0, sourceOutFrame: 60, timelineStartFrame: 0 }],
    ['a replace from the source', pair('c', 0, 90), 'source_replace_clip', { clipId: 'c', assetId: 'mute', timing: 'fromStart', sourceInFrame: 0 }],
    ['an audio detach', [makeClip('v', 'v1', 0, 0, 90, { assetId: 'cam' })], 'detach_clip_audio', { clipIds: ['v'] }],
    ['a speed preset', pair('c', 0, 90), 'clip_menu_speed', { clipId: 'c', speed: 2 }],
    ['disabling', pair('c', 0, 90), 'clip_menu_toggle_disabled', { clipId: 'c' }],
    ['a colour label', pair('c', 0, 90), 'clip_menu_color', { clipId: 'c', color: 'red' }],
    ['a gap ripple delete', [...pair('a', 0, 30), ...pair('b', 60, 30)], 'ripple_delete_gap', { trackId: 'v1', startFrame: 30, endFrame: 60 }],
  ])('%s', (_name, clips, id, args) => {
    const editor = fixture(clips);
    const before = timelineOf(editor.session.state.document);
    editor.run(id, args);
    const after = timelineOf(editor.session.state.document);
    expect(after).not.toEqual(before);
    expect(editor.session.state.history.past).toHaveLength(1);
    editor.session.timeline.handleUndo();
    expect(timelineOf(editor.session.state.document)).toEqual(before);
    editor.session.timeline.handleRedo();
    expect(timelineOf(editor.session.state.document)).toEqual(after);
  });

  it('a freeze frame and an append from the source monitor', async () => {
    const editor = fixture(pair('c', 0, 90));
    const before = timelineOf(editor.session.state.document);
    editor.run('insert_freeze_frame_at', { clipId: 'c', frame: 30 });
    await flush();
    expect(editor.status()[0]).toBe('success');
    const after = timelineOf(editor.session.state.document);
    expect(editor.session.state.history.past).toHaveLength(1);
    editor.session.timeline.handleUndo();
    expect(timelineOf(editor.session.state.document)).toEqual(before);
    editor.session.timeline.handleRedo();
    expect(timelineOf(editor.session.state.document)).toEqual(after);

    editor.run('open_asset_in_source', { assetId: 'pic' });
    editor.run('source_append');
    expect(editor.session.state.history.past).toHaveLength(2);
    expect(editor.session.state.document.clips.some((clip) => clip.assetId === 'pic' && clip.timelineStartFrame === 150)).toBe(true);
  });
});

describe('the clip menu', () => {
  it('refuses a speed change that would overlap the next clip, like any overlapping edit', () => {
    const editor = fixture([...pair('c', 0, 90), ...pair('next', 100, 30)]);
    const before = editor.session.state.document;
    editor.run('clip_menu_speed', { clipId: 'c', speed: 0.5 });
    expect(editor.session.state.document).toBe(before);
    expect(editor.session.state.history.past).toHaveLength(0);
    expect(editor.status()).toEqual(['error', '這裡會碰到同一軌的「next」，所以沒有移動。']);
  });

  it('sets the speed of a linked pair together, and 1x removes the key', () => {
    const editor = fixture(pair('c', 0, 90));
    editor.run('clip_menu_speed', { clipId: 'c', speed: 0.5 });
    expect(editor.status()).toEqual(['success', '速度改成 0.5x（畫面和聲音一起）。']);
    expect([editor.clip('c')?.speed, editor.clip('c_s')?.speed]).toEqual([0.5, 0.5]);
    editor.run('clip_menu_speed', { clipId: 'c', speed: 1 });
    expect(editor.clip('c') && 'speed' in editor.clip('c')!).toBe(false);
  });

  it('enables every selected clip from a disabled one, including those already enabled', () => {
    const editor = fixture([makeClip('x', 'v1', 0, 0, 30, { assetId: 'cam', disabled: true }), makeClip('y', 'v1', 40, 0, 30, { assetId: 'cam' })]);
    editor.session.selection.handleSelectClips(['x', 'y']);
    editor.run('clip_menu_toggle_disabled', { clipId: 'x' });
    expect([editor.clip('x')?.disabled, editor.clip('y')?.disabled]).toEqual([undefined, undefined]);
  });
});

describe('source placement and detach', () => {
  it('keeps the source monitor shown after a placement made from it, and the timeline after one made from the timeline', () => {
    const editor = fixture([]);
    editor.run('open_asset_in_source', { assetId: 'cam' });
    editor.run('source_create_clip', { assetId: 'cam', sourceInFrame: 0, sourceOutFrame: 30, trackId: 'v1', timelineStartFrame: 0 });
    expect(editor.session.view.monitorMode).toBe('source');
    expect(editor.session.state.playheadFrame).toBe(30);
    editor.session.view.monitorMode = 'timeline';
    editor.run('source_create_clip', { assetId: 'cam', sourceInFrame: 0, sourceOutFrame: 30, trackId: 'v1', timelineStartFrame: 30 });
    expect(editor.session.view.monitorMode).toBe('timeline');
  });

  it('does nothing when appending with no source asset open', () => {
    const editor = fixture([]);
    const before = editor.session.state.document;
    expect(registry.isEnabled('source_append', { editor: editor.session })).toBe(false);
    timelineMenuServices(editor.session).source.handleAppendSourceToTimeline();
    expect(editor.session.state.document).toBe(before);
    expect(editor.status()).toEqual(['idle', '']);
  });

  it('refuses a replace onto a locked track without changing anything', () => {
    const editor = fixture(pair('c', 0, 90), { locked: ['v1'] });
    let answer: unknown;
    editor.run('source_replace_clip', { clipId: 'c', assetId: 'mute', onResult: (result: unknown) => (answer = result) });
    expect(answer).toEqual({ ok: false, kind: 'invalid', message: '這條軌道鎖住了。' });
    expect(editor.session.state.history.past).toHaveLength(0);
  });

  it('adds a sound track when the only one is taken and names it in capitals', () => {
    const editor = fixture(
      [makeClip('v', 'v1', 0, 0, 90, { assetId: 'cam' }), makeClip('w', 'v2', 0, 0, 90, { assetId: 'cam' }), makeClip('m', 'a1', 0, 0, 200, { assetId: 'mute' })],
      {
        tracks: ['v2', 'v1', 'a1'],
      },
    );
    editor.run('detach_clip_audio', { clipIds: ['v', 'w'] });
    expect(editor.status()[1]).toMatch(/^已把 2 段影片的聲音拆到聲音軌（新增 A2、A3）；/u);
    expect(editor.session.state.history.past).toHaveLength(1);
  });

  it('refuses a detach that would change a clip on a locked track', () => {
    const editor = fixture([makeClip('v', 'v1', 0, 0, 90, { assetId: 'cam' })], { locked: ['v1'] });
    editor.run('detach_clip_audio', { clipIds: ['v'] });
    expect(editor.status()).toEqual(['error', '鎖定軌道不能修改：V1。']);
    expect(editor.session.state.history.past).toHaveLength(0);
  });
});

describe('comma and period place the marked source range at the playhead', () => {
  const layout = (editor: Fixture) =>
    editor.session.state.document.clips.map((clip) => `${clip.trackId}:${clip.assetId}@${clip.timelineStartFrame}+${clip.sourceOutFrame - clip.sourceInFrame}`).sort();
  const press = (editor: Fixture, chord: string) => {
    const match = registry.forChord('editor', chord)!;
    editor.run(match.action.id, match.args);
  };

  it.each([
    [
      'comma inserts, pushing the rest of the pair right',
      'comma',
      'insert',
      ['a1:cam@0+30', 'a1:cam@30+60', 'a1:cam@90+60', 'v1:cam@0+30', 'v1:cam@30+60', 'v1:cam@90+60'],
    ],
    ['period overwrites the pair, its own sound track counting as free', 'period', 'overwrite', ['a1:cam@0+30', 'a1:cam@30+60', 'v1:cam@0+30', 'v1:cam@30+60']],
  ] as const)('%s', (_name, chord, mode, want) => {
    const editor = fixture(pair('c', 0, 90));
    editor.run('open_asset_in_source', { assetId: 'cam' });
    timelineMenuServices(editor.session).source.handleSourceRangeChange({ inFrame: 30, outFrame: 90 });
    editor.session.state.playheadFrame = 30;
    press(editor, chord);
    expect(editor.status()).toEqual(['success', `已 ${mode} 到時間軸：cam.mp4`]);
    expect(layout(editor)).toEqual(want);
    expect(editor.session.view.sourceEditMode).toBe(mode);
    expect([editor.session.state.playheadFrame, editor.session.view.monitorMode]).toEqual([90, 'source']);
    const placed = editor.session.state.selectedClipIds.map((id) => editor.clip(id)!);
    expect(placed.map((clip) => clip.trackId).sort()).toEqual(['a1', 'v1']);
    expect(new Set(placed.map((clip) => clip.linkGroupId)).size).toBe(1);
    expect(editor.session.state.history.past).toHaveLength(1);
  });

  it('comma only chooses the edit mode with nothing open in the source; a locked track refuses without a change', () => {
    const editor = fixture(pair('c', 0, 90), { locked: ['v1'] });
    const before = editor.session.state.document;
    press(editor, 'comma');
    expect(editor.status()).toEqual(['success', 'Source edit mode：Insert']);
    expect(editor.session.state.document).toBe(before);
    editor.run('open_asset_in_source', { assetId: 'cam' });
    press(editor, 'period');
    expect(editor.status()).toEqual(['error', '鎖定軌道不能修改：V1。']);
    expect(editor.session.view.sourceEditMode).toBe('overwrite');
    expect(editor.session.state.document).toBe(before);
    expect(editor.session.state.history.past).toHaveLength(0);
  });
});

describe('freeze frames', () => {
  it('on v2 cuts the linked a1 sound at the frame and moves later clips right, a spanning title stays', async () => {
    const clips = [
      makeClip('p', 'v2', 0, 0, 90, { assetId: 'cam', linkGroupId: 'g' }),
      makeClip('s', 'a1', 0, 0, 90, { assetId: 'cam', linkGroupId: 'g' }),
      makeClip('late', 'v1', 120, 0, 30, { assetId: 'mute' }),
      makeClip('title', 'v1', 0, 0, 100, { text: '標題', assetId: 'pic' }),
    ];
    const editor = fixture(clips.filter((clip) => clip.id !== 'late'));
    editor.run('insert_freeze_frame_at', { clipId: 'p', frame: 45 });
    await flush();
    expect(editor.backends.extractFreezeFrame).toHaveBeenCalledWith({ sourcePath: '/m/cam.mp4', projectRootPath: '/p', assetId: 'cam', sourceSeconds: 1.5 });
    expect(editor.status()).toEqual(['success', '已插入 2 秒靜止畫格，後面的內容往後推；可拖曳邊緣調整長度。']);
    const byTrack = (trackId: string) =>
      editor.session.state.document.clips.filter((clip) => clip.trackId === trackId).map((clip) => [clip.timelineStartFrame, clip.sourceInFrame, clip.sourceOutFrame]);
    expect(byTrack('v2')).toEqual([
      [0, 0, 45],
      [105, 45, 90],
      [45, 0, 60],
    ]);
    expect(byTrack('a1')).toEqual([
      [0, 0, 45],
      [105, 45, 90],
    ]);
    expect(editor.clip('title')?.timelineStartFrame).toBe(0);
    expect(editor.session.state.selectedClipId).toMatch(/^clip_freeze_/u);
  });

  it('refuses an unsaved project before anything is extracted, and a frame without a video clip', async () => {
    const unsaved = fixture(pair('c', 0, 90), { saved: false });
    unsaved.run('insert_freeze_frame_at', { clipId: 'c', frame: 10 });
    await flush();
    expect(unsaved.status()).toEqual(['error', '找不到這段影片的原始檔，或專案還沒存檔，無法建立靜止畫格。']);
    expect(unsaved.backends.extractFreezeFrame).not.toHaveBeenCalled();

    const empty = fixture([]);
    empty.run('insert_freeze_frame_at', { frame: 10 });
    await flush();
    expect(empty.status()).toEqual(['error', '播放頭位置沒有影片片段，無法建立靜止畫格。']);
  });

  it('does not apply the still when the project changed while the frame was extracted', async () => {
    const editor = fixture(pair('c', 0, 90));
    editor.backends.extractFreezeFrame.mockImplementationOnce(async () => {
      editor.run('clip_menu_color', { clipId: 'c', color: 'red' });
      return { outputPath: '/p/media/freeze.png', fileName: 'freeze.png' };
    });
    editor.run('insert_freeze_frame_at', { clipId: 'c', frame: 10 });
    await flush();
    expect(editor.status()).toEqual(['error', '工作期間專案已有新修改，結果未覆蓋目前內容。請重新讀取狀態。']);
    expect(editor.session.state.document.clips.some((clip) => clip.assetId === 'still')).toBe(false);
  });
});
