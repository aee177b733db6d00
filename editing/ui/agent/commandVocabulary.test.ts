// @vitest-environment happy-dom
// One table over the executor's whole vocabulary on one fixture: each row sends a command to a fresh
// editor and names its exact reply; a failing row must leave the document and the undo history as
// they were.
import { describe, expect, it } from 'vitest';
import type { Clip } from '../../../project/ui/model/clip.ts';
import type { JsonRecord } from '../../../project/ui/model/records.ts';
import { AGENT_COMMAND_TYPES, type AgentExecutorServices } from './commandExecutor.ts';
import { executorFixture, type ExecutorFixture } from './executorFixture.ts';

// The vocabulary as the product documents it to agents, family by family.
const DOCUMENTED_TYPES = `select_asset select_clip select_clips select_all clear_selection select_at_frame select_range
select_next_clip select_previous_clip select_forward_clips select_backward_clips jump_to_selection_start
jump_to_selection_end set_playhead step_playhead jump_to_next_edit jump_to_previous_edit match_frame play pause
reverse_play toggle_playback set_playback_rate play_around_cut play_timeline_range zoom_timeline fit_timeline
set_timeline_snap set_timeline_follow_playhead set_timeline_range set_timeline_range_to_selection clear_timeline_range
add_marker delete_marker jump_to_next_marker jump_to_previous_marker undo redo undo_steps
split_selected split_clip blade_at_frame delete_selected remove_clips ripple_delete_selected ripple_delete_range
ripple_delete_ranges lift_delete_range ripple_delete_timeline_range extract_timeline_range lift_delete_timeline_range
lift_timeline_range close_gap_at_playhead insert_gap_at_playhead move_selected move_clips trim_selected
ripple_trim_selected ripple_trim_at_playhead slip_selected slide_selected roll_edit_at_playhead link_selected unlink_selected
open_source set_source_range insert_source_at insert_clips add_clips add_text_clip copy_selected paste_clipboard
duplicate_selected duplicate_clips replace_clip_media update_clip patch_selected_clips set_clip_properties set_keyframes
insert_freeze_frame reframe_clips
load_project_file set_project import_media_paths list_assets relink_assets save_project save_project_as autosave_project
set_style_guide set_ai_connection set_transcription_settings transcribe_selected add_track set_track_state
set_track_target list_sequences switch_sequence create_sequence rename_sequence delete_sequence nest_clips
create_multicam switch_angle sync_clips_by_audio person_matte
refresh_video_plugins apply_video_plugin update_video_plugin set_video_plugin_enabled remove_video_plugin
move_video_plugin list_transition_plugins validate_transition_plugin list_effect_plugins validate_effect_plugin
set_native_preview render_full render_selected render_range export_remotion_manifest cancel_render_job retry_render_job
generate_ai_plan apply_operations start_playback_trace get_playback_trace set_debug_css get_layout_debug`
  .split(/\s+/)
  .filter(Boolean);

const job = (id: string, extra: JsonRecord = {}): JsonRecord => ({ id, status: 'queued', createdAt: '2026-12-18T00:00:00.000Z', ...extra });

const services: AgentExecutorServices = {
  loadProjectFile: async (path) => ({ id: 'project_loaded', name: 'Loaded', projectFilePath: path, tracks: [], assets: [], clips: [] }),
  saveProjectAs: async (project, path) => ({ ...project, projectFilePath: path }),
  autosaveProject: async () => ({ path: '/autosaves/Fixture.autosave.json', savedAt: '2026-12-18T00:00:00Z' }),
  importMediaPaths: async ({ project }) => ({ ...project, importWarnings: [{ path: '/missing.mp4' }] }),
  checkAssetPaths: async (paths) => Object.fromEntries(paths.map((path) => [path, path !== '/media/broll.mp4'])),
  findAssetsByName: async () => ({ 'broll.mp4': '/found/broll.mp4' }),
  requestAiPlan: async () => ({
    plan: { id: 'ai_plan_1', provider: 'local', createdAt: '2026-12-18T00:00:00.000Z', prompt: 'p', operations: [{ op: 'add_marker', frame: 10, label: 'AI' }] },
  }),
  // The music cannot be transcribed (as on a computer without a speech model); the interview is done at once.
  transcription: {
    startTranscription: async (_project, assetId) => {
      if (assetId === 'asset_a') throw new Error('這台電腦沒有安裝語音辨識模型');
      return { id: 'job_t', status: 'succeeded', srtText: '1\n00:00:01,000 --> 00:00:02,000\n你好\n' };
    },
    fetchTranscriptionJob: async (id) => ({ id, status: 'failed' }),
    postTranscriptionApplication: async () => undefined,
  },
  render: {
    renderFull: async () => job('render_job_full'),
    renderSelected: async (_project, clipId, outputPath) => job('render_job_sel', { clipId, outputPath }),
    renderRange: async (_project, inFrame, outFrame) => job('render_job_range', { inFrame, outFrame }),
    cancel: async (id) => job(id, { status: 'cancelled' }),
    retry: async () => job('render_job_retry'),
    outputRoot: async () => '/renders',
    listTransitionPlugins: async () => ({ plugins: [{ id: 'fade' }, { id: 'wipe' }] }),
    validateTransitionPlugin: async () => ({ ok: false, errors: ['缺少 manifest', '缺少 shader'] }),
    listEffectPlugins: async () => ({ plugins: [] }),
    validateEffectPlugin: async () => ({ ok: true, errors: [] }),
  },
};

interface Row {
  readonly command: JsonRecord;
  /** Sent through the AI-round tracker, as the bus does (undo_ai_round is answered there). */
  readonly viaRounds?: boolean;
  readonly reply: string | RegExp;
  readonly fails?: boolean;
  readonly setup?: (fixture: ExecutorFixture) => void | Promise<unknown>;
  readonly check?: (fixture: ExecutorFixture, data: unknown) => void;
}

const selectC1 = (f: ExecutorFixture) => {
  f.session.state.selectedClipId = 'c1';
  f.session.state.selectedClipIds = ['c1', 'c1a'];
};
const withRange = (f: ExecutorFixture) => f.session.ranges.setTimelineRange(120, 150);
const starts = (f: ExecutorFixture, track: string) =>
  f
    .document()
    .clips.filter((clip) => clip.trackId === track)
    .map((clip) => `${clip.timelineStartFrame}-${clip.timelineStartFrame + clip.sourceOutFrame - clip.sourceInFrame}`)
    .sort((a, b) => Number.parseInt(a) - Number.parseInt(b));
const withPlugin = (f: ExecutorFixture) => {
  const effects = [
    { id: 'fx1', type: 'plugin', pluginId: 'glow', enabled: true, params: {} },
    { id: 'fx2', type: 'plugin', pluginId: 'blur', enabled: true, params: {} },
  ];
  f.session.state.document = {
    ...f.document(),
    clips: f.document().clips.map((clip) => (clip.id === 'c2' ? ({ ...clip, video: { effects } } as unknown as Clip) : clip)),
  };
};

const rows: readonly Row[] = [
  // Selection
  { command: { type: 'select_asset', assetId: 'asset_a' }, reply: '已選取素材：music.m4a' },
  { command: { type: 'select_asset', assetId: 'nope' }, reply: '找不到素材：nope', fails: true },
  { command: { type: 'select_clip', clipId: 'c2' }, reply: '已選取 clip：c2', check: (f) => expect(f.session.state.selectedClipIds).toEqual(['c2', 'c2a']) },
  { command: { type: 'select_clips', clipIds: ['t1', 't1', 'zz'] }, reply: '已選取 1 個 clips。' },
  { command: { type: 'select_clips', clipIds: ['zz'] }, reply: '沒有可選取的 clips。', fails: true },
  { command: { type: 'select_all' }, reply: '已全選 5 個 clips。' },
  { command: { type: 'clear_selection' }, reply: '已取消選取 clips。', setup: selectC1, check: (f) => expect(f.session.state.selectedClipIds).toEqual([]) },
  { command: { type: 'select_at_frame', frame: 120 }, reply: '已選取 frame 120 上的 2 個 clips。' },
  { command: { type: 'select_at_frame', frame: 250 }, reply: 'frame 250 沒有 clip。', fails: true },
  { command: { type: 'select_range', startFrame: 90, endFrame: 310, trackIds: ['v1', 'bogus'] }, reply: '已選取 range 90-310 內的 2 個 clips。' },
  {
    command: { type: 'select_next_clip' },
    reply: '已選取 下一個 clip group。',
    setup: selectC1,
    check: (f) => expect(f.session.state.selectedClipIds).toEqual(['c2', 'c2a']),
  },
  { command: { type: 'select_previous_clip' }, reply: '沒有上一個 clip。', setup: selectC1, fails: true },
  { command: { type: 'select_forward_clips', frame: 150 }, reply: '已選取 frame 150 後方 clips。' },
  { command: { type: 'select_backward_clips', frame: 0 }, reply: '播放頭前方沒有 clip。', fails: true },
  { command: { type: 'jump_to_selection_start', clipIds: ['c2'] }, reply: '已跳到選取 clips 的開頭。', check: (f) => expect(f.session.state.playheadFrame).toBe(100) },
  { command: { type: 'jump_to_selection_end', clipIds: ['t1'] }, reply: '已跳到選取 clips 的結尾。', check: (f) => expect(f.session.state.playheadFrame).toBe(390) },
  // Playhead and navigation
  { command: { type: 'set_playhead', frame: 12.6 }, reply: '播放頭已移到 frame 12.6', check: (f) => expect(f.session.state.playheadFrame).toBe(13) },
  { command: { type: 'step_playhead', frames: 5 }, reply: '播放頭已移動 5 frames。', check: (_f, data) => expect(data).toEqual({ playheadFrame: 5 }) },
  { command: { type: 'jump_to_next_edit' }, reply: '已跳到下一個剪輯點：frame 100' },
  { command: { type: 'jump_to_previous_edit' }, reply: '沒有上一個剪輯點。' },
  { command: { type: 'match_frame', frame: 150 }, reply: '已 Match Frame：interview.mp4 frame 250' },
  { command: { type: 'match_frame', frame: 250 }, reply: 'frame 250 沒有可 Match Frame 的素材。', fails: true },
  { command: { type: 'match_frame', clipId: 'c2', frame: 900 }, reply: '已 Match Frame：interview.mp4 frame 299' },
  // Playback
  { command: { type: 'play' }, reply: '已送出播放指令。' },
  { command: { type: 'pause' }, reply: '已送出暫停指令。' },
  { command: { type: 'reverse_play' }, reply: '已送出反向播放指令。' },
  { command: { type: 'toggle_playback' }, reply: '已送出播放/暫停切換指令。', check: (f) => expect(f.session.view.isPlaying).toBe(true) },
  { command: { type: 'set_playback_rate', rate: 10 }, reply: '播放速度已設為 4x。' },
  { command: { type: 'play_around_cut', frame: 100 }, reply: '已播放剪點周圍：70 - 130' },
  { command: { type: 'play_timeline_range', inFrame: 10, outFrame: 40, loop: true }, reply: '循環播放 Timeline In/Out：10 - 40' },
  { command: { type: 'play_timeline_range' }, reply: '沒有有效的 Timeline In/Out 可播放。', fails: true },
  // View
  { command: { type: 'zoom_timeline', delta: 2 }, reply: '已調整時間軸縮放：+2。' },
  { command: { type: 'fit_timeline', mode: 'selection' }, reply: '已縮放到選取 clips。' },
  { command: { type: 'set_timeline_snap', enabled: false }, reply: '時間軸吸附已關閉。' },
  { command: { type: 'set_timeline_follow_playhead', enabled: true }, reply: '播放頭跟隨已開啟。' },
  // Timeline In/Out
  { command: { type: 'set_timeline_range', inFrame: 80, outFrame: 20 }, reply: '已設定 Timeline In/Out：20 - 80' },
  {
    command: { type: 'set_timeline_range', inFrame: 30, outFrame: 30 },
    reply: 'Timeline In/Out 範圍無效。',
    check: (_f, data) => expect(data).toEqual({ timelineRange: null }),
  },
  { command: { type: 'set_timeline_range_to_selection', clipIds: ['c2'] }, reply: '已把 Timeline In/Out 套用到選取 clips：100 - 200' },
  { command: { type: 'set_timeline_range_to_selection', frame: 250 }, reply: '沒有 clip 可設定 Timeline In/Out。', fails: true },
  { command: { type: 'clear_timeline_range' }, reply: '已清除 Timeline In/Out。', setup: withRange },
  // Markers
  { command: { type: 'add_marker', frame: 20 }, reply: '已新增 marker：Marker @ frame 20', check: (f) => expect(f.session.state.history.past).toHaveLength(1) },
  { command: { type: 'delete_marker', frame: 50 }, reply: '已刪除 marker：開場' },
  { command: { type: 'delete_marker', frame: 51 }, reply: '找不到要刪除的 marker。' },
  { command: { type: 'jump_to_next_marker' }, reply: '已跳到下一個 marker：frame 50' },
  { command: { type: 'jump_to_previous_marker' }, reply: '沒有上一個 marker。' },
  // History
  { command: { type: 'undo' }, reply: '沒有可復原的剪輯。' },
  { command: { type: 'redo' }, reply: '沒有可重做的剪輯。' },
  {
    command: { type: 'undo_steps', count: 5 },
    reply: '只能復原 2 步（歷史用完了）。',
    setup: async (f) => {
      await f.run({ type: 'add_marker', frame: 1 });
      await f.run({ type: 'add_marker', frame: 2 });
    },
    check: (f) => expect(f.document().markers).toHaveLength(1),
  },
  // Clip edits
  {
    command: { type: 'split_selected', frame: 40 },
    reply: '已在 frame 40 切開 clip。',
    setup: selectC1,
    check: (f) => expect(starts(f, 'v1')).toEqual(['0-40', '40-100', '100-200']),
  },
  { command: { type: 'split_selected', frame: 0 }, reply: '沒有可切開的 clip。', setup: selectC1 },
  {
    command: { type: 'split_clip', clipId: 'c1', atFrame: 40 },
    reply: '已在 frame 40 切開 clip：c1。',
    check: (f) => expect(starts(f, 'a1')).toEqual(['0-40', '40-100', '100-200']),
  },
  { command: { type: 'split_clip', clipId: 'zz', atFrame: 40 }, reply: '找不到 clip：zz', fails: true },
  { command: { type: 'blade_at_frame', frame: 150 }, reply: '已在 frame 150 對下方 clips 做 Add Edit。' },
  { command: { type: 'blade_at_frame', frame: 250 }, reply: 'frame 250 沒有可切開的 clip。', fails: true },
  { command: { type: 'delete_selected', clipId: 'c1' }, reply: '已刪除 1 個 clip。', check: (f) => expect(starts(f, 'a1')).toEqual(['0-100', '100-200']) },
  { command: { type: 'remove_clips', clipIds: ['c1'], reviewPlayback: false }, reply: '已移除 2 個 clips（包含 1 個 linked clips）。' },
  { command: { type: 'remove_clips', clipIds: [] }, reply: 'remove_clips 需要至少一個 clipId。', fails: true },
  {
    command: { type: 'remove_clips', clipIds: ['c2'] },
    reply: '已移除 2 個 clips（包含 1 個 linked clips）。',
    check: (f, data) => {
      expect(data).toMatchObject({ reviewPlayback: { frame: 100, startFrame: 77, stopFrame: 160 } });
      expect(f.session.view.playAroundStop).toBe(160);
    },
  },
  {
    command: { type: 'ripple_delete_selected', clipIds: ['c1'] },
    reply: '已 ripple delete 1 個 clips 的範圍：0 - 100。',
    check: (f) => expect(starts(f, 'v1')).toEqual(['0-100']),
  },
  { command: { type: 'ripple_delete_range', startFrame: 50, endFrame: 60 }, reply: '已 ripple delete 範圍：50 - 60。' },
  {
    command: {
      type: 'ripple_delete_ranges',
      ranges: [
        [100, 130],
        [120, 160],
        [300, 310],
      ],
      trackIds: ['v1', 'a1', 'v2'],
    },
    reply: '已 ripple delete 3 個範圍。',
    check: (f) => {
      expect(starts(f, 'v1')).toEqual(['0-100', '100-140']);
      expect(starts(f, 'v2')).toEqual(['240-320']);
    },
  },
  { command: { type: 'ripple_delete_ranges', ranges: [[10, 5]] }, reply: 'ripple_delete_ranges range 0 必須 end > start。', fails: true },
  {
    command: { type: 'lift_delete_range', startFrame: 50, endFrame: 60 },
    reply: '已 lift delete 範圍：50 - 60。',
    check: (f) => expect(starts(f, 'v1')).toEqual(['0-50', '60-100', '100-200']),
  },
  { command: { type: 'ripple_delete_timeline_range' }, reply: '尚未設定有效 Timeline In/Out。' },
  {
    command: { type: 'extract_timeline_range' },
    reply: '已 extract Timeline In/Out：120 - 150',
    setup: withRange,
    check: (f) => expect(f.session.state.playheadFrame).toBe(120),
  },
  { command: { type: 'lift_delete_timeline_range' }, reply: '已 lift delete Timeline In/Out：120 - 150', setup: withRange },
  { command: { type: 'lift_timeline_range' }, reply: '已 lift delete Timeline In/Out：120 - 150', setup: withRange },
  {
    command: { type: 'close_gap_at_playhead', frame: 55 },
    reply: '已關閉 frame 55 所在 gap：50-60',
    setup: (f) => f.run({ type: 'lift_delete_range', startFrame: 50, endFrame: 60 }),
    check: (f) => expect(starts(f, 'v1')).toEqual(['0-50', '50-90', '90-190']),
  },
  { command: { type: 'close_gap_at_playhead', frame: 50 }, reply: 'frame is not inside a timeline gap' },
  { command: { type: 'insert_gap_at_playhead', durationFrames: 10, frame: 100 }, reply: '已在 frame 100 插入 10 frames 空白。' },
  { command: { type: 'move_selected', clipIds: ['t1'], frameDelta: 20 }, reply: '已移動 1 個 clips。', check: (f) => expect(starts(f, 'v2')).toEqual(['320-410']) },
  {
    command: { type: 'move_clips', moves: [{ clipId: 't1', toFrame: 97 }], snapToEditPoints: true, snapThresholdFrames: 5, reviewPlayback: false },
    reply: '已批次移動 1 個 clips。',
    check: (f) => expect(starts(f, 'v2')).toEqual(['100-190']),
  },
  { command: { type: 'move_clips', moves: [{ clipId: 't1' }, { clipId: 't1' }] }, reply: 'move_clips 重複指定 clip：t1', fails: true },
  { command: { type: 'trim_selected', clipIds: ['t1'], edge: 'end', frame: 350 }, reply: '已修剪 1 個 clips。' },
  { command: { type: 'ripple_trim_selected', clipIds: ['c1'], edge: 'end', frame: 80 }, reply: '已 ripple trim 1 個 clips。' },
  { command: { type: 'ripple_trim_at_playhead', edge: 'start', frame: 20 }, reply: '已在 frame 20 ripple trim 2 個 clips 的開頭。' },
  { command: { type: 'slip_selected', clipIds: ['c2'], frameDelta: -300 }, reply: '已 slip 1 個 clips -200 frames。' },
  { command: { type: 'slide_selected', clipIds: ['c2'], frameDelta: 5 }, reply: 'selected clip must have adjacent clips on both sides', fails: true },
  { command: { type: 'roll_edit_at_playhead', frame: 100, frameDelta: 10, trackIds: ['v1'] }, reply: '已在 frame 100 roll edit 10 frames，影響 4 個 clips。' },
  { command: { type: 'link_selected', clipIds: ['t1', 'c1'] }, reply: '已 Link 2 個 clips。' },
  { command: { type: 'unlink_selected', clipIds: ['c1'] }, reply: '已 Unlink 1 個 clips。' },
  // Clip creation and properties
  { command: { type: 'open_source', assetId: 'asset_b' }, reply: '已在 Source Monitor 開啟：broll.mp4' },
  { command: { type: 'set_source_range', assetId: 'asset_b', sourceInFrame: 10, sourceOutFrame: 40 }, reply: '已設定 Source 範圍：10 - 40' },
  { command: { type: 'set_source_range' }, reply: '沒有可設定 In/Out 的 Source 素材。', fails: true },
  {
    command: { type: 'insert_source_at', assetId: 'asset_b', sourceInFrame: 0, durationFrames: 30, reviewPlayback: false },
    reply: '已放入時間軸：broll.mp4',
    check: (f) => expect(f.session.state.playheadFrame).toBe(420),
  },
  { command: { type: 'insert_source_at', assetId: 'asset_b', sourceOutFrame: 900 }, reply: 'insert_source_at: sourceOutFrame 超過素材長度 300。', fails: true },
  {
    command: { type: 'insert_clips', atFrame: 100, entries: [{ assetId: 'asset_b', durationFrames: 20 }], reviewPlayback: false },
    reply: '已 insert 1 個素材到時間軸。',
  },
  { command: { type: 'add_clips', entries: [{ assetId: 'zz' }] }, reply: 'add_clips entry 0 找不到素材：zz', fails: true },
  { command: { type: 'add_text_clip', text: 'Hello', trackId: 'v2', timelineStartFrame: 0 }, reply: '已新增文字 clip：Hello' },
  { command: { type: 'add_text_clip', text: '  ' }, reply: 'text 不能是空白。', fails: true },
  { command: { type: 'copy_selected', clipIds: ['t1'] }, reply: '已複製 1 個 clips。' },
  { command: { type: 'paste_clipboard' }, reply: '剪貼簿沒有 clip。', fails: true },
  { command: { type: 'duplicate_selected', clipIds: ['t1'] }, reply: '已貼上 1 個 clips。', check: (f) => expect(starts(f, 'v2')).toEqual(['300-390', '390-480']) },
  { command: { type: 'duplicate_clips', requests: [{ clipId: 'c1', toFrame: 500 }], reviewPlayback: false }, reply: '已批次複製 2 個 clips。' },
  { command: { type: 'replace_clip_media', clipId: 't1', assetId: 'asset_b', reviewPlayback: false }, reply: '已替換 1 個 linked clips 的素材。' },
  { command: { type: 'replace_clip_media', clipId: 'c1', assetId: 'asset_b' }, reply: 'a1 only accepts audio or video assets with audio', fails: true },
  {
    command: {
      type: 'update_clip',
      clip: { id: 't1', assetId: 'asset_t', trackId: 'v1', timelineStartFrame: 150, sourceInFrame: 0, sourceOutFrame: 90, label: 't1', source: 'user', text: '標題' },
    },
    reply: 'clip overlaps c2',
    fails: true,
  },
  { command: { type: 'patch_selected_clips', clipIds: ['c1'], patch: { transform: { scale: 12 } } }, reply: 'transform.scale 必須在 0.25 到 10 之間。', fails: true },
  { command: { type: 'patch_selected_clips', clipIds: ['c1'], patch: { transform: {} } }, reply: 'patch 沒有可套用的欄位。', fails: true },
  { command: { type: 'patch_selected_clips', clipIds: ['c1'], patch: { transform: { scale: 2 } } }, reply: '已微調 1 個 clips。' },
  {
    command: { type: 'set_clip_properties', clipIds: ['c1'], properties: { durationFrames: 50 } },
    reply: '已更新 1 個 clips 的屬性。',
    check: (f) => expect(starts(f, 'a1')).toEqual(['0-50', '100-200']),
  },
  {
    command: { type: 'set_clip_properties', clipIds: ['c1'], properties: { sourceOutFrame: 50, durationFrames: 10 } },
    reply: 'properties: durationFrames 不能和 sourceOutFrame 或 trimEndFrame 同時設定。',
    fails: true,
  },
  {
    command: {
      type: 'set_keyframes',
      clipId: 'c1',
      property: 'opacity',
      keyframes: [
        [0, 0.5],
        [0, 1],
        [30, 0.2, 'linear'],
      ],
    },
    reply: '已設定 c1 的 opacity keyframes：2 個。',
  },
  { command: { type: 'set_keyframes', clipId: 'c1a', property: 'opacity', keyframes: [] }, reply: 'transform patch requires a visual clip: c1a', fails: true },
  { command: { type: 'insert_freeze_frame', clipId: 'zz' }, reply: /./, fails: true },
  { command: { type: 'reframe_clips' }, reply: '重新構圖功能尚未提供，這筆指令未執行。', fails: true },
  // Project
  { command: { type: 'load_project_file', path: '/p/Loaded.kvcut' }, reply: '已開啟專案：Loaded' },
  { command: { type: 'set_project' }, reply: 'set_project 需要完整的 project 文件。', fails: true },
  { command: { type: 'import_media_paths', paths: ['/a.mp4', '/missing.mp4'] }, reply: '已導入 1 個素材路徑，1 個路徑略過。' },
  {
    command: { type: 'import_media_paths', paths: ['/a.mp4'] },
    reply: '已導入 1 個素材路徑。',
    // The service answered fewer warnings than the project had: nothing was skipped, never a negative count.
    setup: (f) => void (f.session.state.document = { ...f.document(), importWarnings: [{ path: '/x' }, { path: '/y' }] }),
  },
  { command: { type: 'list_assets' }, reply: '共 3 個素材，其中 1 個檔案找不到（offline）。' },
  { command: { type: 'relink_assets', folder: '/found' }, reply: '已重新連結 1 個素材。', check: (f) => expect(f.document().assets[1].path).toBe('/found/broll.mp4') },
  { command: { type: 'save_project' }, reply: 'Agent save_project 需要既有 projectFilePath，避免跳出人工另存視窗。', fails: true },
  { command: { type: 'save_project_as', path: '/p/New.kvcut' }, reply: '已另存專案：/p/New.kvcut' },
  { command: { type: 'autosave_project' }, reply: '已自動存檔：/autosaves/Fixture.autosave.json' },
  { command: { type: 'set_style_guide', styleGuide: { tone: 'calm' } }, reply: '已更新專案風格設定。' },
  { command: { type: 'set_ai_connection', providerId: 'mock' }, reply: 'AI provider 已切換為 Mock AI。' },
  { command: { type: 'set_ai_connection', providerId: 'gemini' }, reply: 'AI provider 只支援 codex、claude、hermes、mock、openai、local。', fails: true },
  {
    command: { type: 'set_transcription_settings', providerId: 'sensevoice_small', toolPath: '/tmp/evil.sh', pythonPath: '/tmp/evil' },
    reply: '聽打 AI 已切換為 SenseVoiceSmall（本機）。',
    check: (f) => expect(JSON.stringify(f.document().softwareSettings.transcription)).not.toContain('evil'),
  },
  {
    command: { type: 'transcribe_selected', assetId: 'asset_v' },
    reply: '已導入 1 段字幕到 V3。',
    check: (f) =>
      expect(
        f
          .document()
          .clips.filter((clip) => clip.text === '你好')
          .map((clip) => [clip.trackId, clip.timelineStartFrame]),
      ).toEqual([['v3', 30]]),
  },
  { command: { type: 'transcribe_selected', assetId: 'asset_a' }, reply: '這台電腦沒有安裝語音辨識模型', fails: true },
  { command: { type: 'transcribe_selected', assetId: 'asset_t' }, reply: '請先選取 video 或 audio 素材。', fails: true },
  { command: { type: 'add_track', trackType: 'audio' }, reply: '已新增 A3。' },
  { command: { type: 'set_track_state', trackId: 'v2', muted: true }, reply: 'V2 已更新：unlocked / muted / not solo / not targeted' },
  { command: { type: 'set_track_state', trackId: 'v9' }, reply: '找不到軌道：v9', fails: true },
  { command: { type: 'set_track_target', trackId: 'v2', targeted: true }, reply: 'V2 已設為 target。' },
  { command: { type: 'list_sequences' }, reply: /^共 1 條序列；正在看「.*」。$/ },
  { command: { type: 'switch_sequence', sequenceId: 'seq_x' }, reply: '找不到序列 seq_x', fails: true },
  { command: { type: 'create_sequence' }, reply: '序列已更新；正在看「序列 2」。', check: (f) => expect(f.document().clips).toEqual([]) },
  { command: { type: 'rename_sequence', sequenceId: 'seq_main', name: '主線' }, reply: '序列已更新；正在看「主線」。' },
  { command: { type: 'delete_sequence', sequenceId: 'seq_main' }, reply: '至少要留一條序列。', fails: true },
  {
    command: { type: 'nest_clips', clipIds: ['c1'] },
    reply: '已包成巢狀片段「巢狀 1」，背景算圖中。',
    // The linked sound went inside with the picture.
    check: (f) => expect(f.document().clips.map((clip) => clip.id)).not.toContain('c1a'),
  },
  { command: { type: 'nest_clips', clipIds: ['c1', 'zz'] }, reply: '找不到片段：zz', fails: true },
  {
    command: { type: 'create_multicam', clipIds: ['c1', 't1'] },
    reply: '多機組 2 台。',
    check: (f) => expect(f.document().multicam).toMatchObject({ trackIds: ['v1', 'v2'] }),
  },
  { command: { type: 'create_multicam', clipIds: ['c1'] }, reply: '沒有建立成功：至少兩台機器、各在不同的畫面軌。', fails: true },
  { command: { type: 'switch_angle', angle: 1 }, reply: '還沒有建立多機組。', fails: true },
  { command: { type: 'sync_clips_by_audio', clipIds: ['c1'] }, reply: '要對齊至少要選兩段有聲音的片段（不同機器或外錄的聲音）。', fails: true },
  { command: { type: 'person_matte', clipId: 'c1' }, reply: '人物去背已開始（背景計算，好了會自動套上；看 app state 的 trackMatte）。' },
  { command: { type: 'person_matte', clipId: 'zz' }, reply: '找不到片段 zz', fails: true },
  // Plug-ins, render, AI, diagnostics
  { command: { type: 'refresh_video_plugins' }, reply: '外掛登錄尚未就緒。', fails: true },
  { command: { type: 'apply_video_plugin', clipIds: ['c1'], pluginId: 'p', pluginVersion: '1', pluginRevision: 'r' }, reply: '外掛登錄尚未就緒。', fails: true },
  {
    command: { type: 'update_video_plugin', clipIds: ['c1'], pluginId: 'p', pluginVersion: '1', pluginRevision: 'r' },
    reply: '調整指令需要 preset、params 或 enabled。',
    fails: true,
  },
  { command: { type: 'set_video_plugin_enabled', clipId: 'c2', effectId: 'fx1', enabled: false }, reply: '已更新片段外掛，可復原。', setup: withPlugin },
  { command: { type: 'set_video_plugin_enabled', clipId: 'c2', effectId: 'fx1', enabled: true }, reply: '外掛登錄尚未就緒。', fails: true, setup: withPlugin },
  { command: { type: 'remove_video_plugin', clipId: 'c2', effectId: 'fx9' }, reply: '找不到唯一的外掛效果實例。', fails: true, setup: withPlugin },
  { command: { type: 'move_video_plugin', clipId: 'c2', effectId: 'fx1', direction: -1 }, reply: '外掛設定沒有變更。', setup: withPlugin },
  { command: { type: 'list_transition_plugins' }, reply: '轉場外掛 2 個。' },
  { command: { type: 'validate_transition_plugin', folder: '/x' }, reply: '轉場外掛有問題：缺少 manifest；缺少 shader' },
  { command: { type: 'list_effect_plugins' }, reply: '畫面效果外掛 0 個。' },
  { command: { type: 'validate_effect_plugin', folder: '/x' }, reply: '效果外掛檢查通過。' },
  { command: { type: 'set_native_preview', enabled: true }, reply: '原生預覽引擎開啟。' },
  { command: { type: 'render_full', format: 'mov' }, reply: '已送出完整時間軸輸出：render_job_full', check: (f) => expect(f.document().renderJobs).toHaveLength(1) },
  {
    command: { type: 'render_selected', clipId: 'c1', outputPath: 'clips/a.mp4' },
    reply: '已送出選取片段輸出：render_job_sel',
    check: (_f, data) => expect(data).toMatchObject({ outputPath: '/renders/clips/a.mp4' }),
  },
  { command: { type: 'render_selected', clipId: 'c1', outputPath: '../a.mp4' }, reply: 'export_clip outputPath must stay inside render-output', fails: true },
  { command: { type: 'render_range' }, reply: '沒有有效的 Timeline In/Out 範圍可輸出。', fails: true },
  { command: { type: 'export_remotion_manifest' }, reply: '這台電腦的本機服務沒有 Remotion，無法產生 Remotion manifest。', fails: true },
  { command: { type: 'cancel_render_job', jobId: 'render_job_x' }, reply: '已取消輸出：render_job_x' },
  { command: { type: 'retry_render_job', jobId: 'render_job_x' }, reply: '找不到 render job：render_job_x', fails: true },
  { command: { type: 'generate_ai_plan', prompt: 'p' }, reply: '已產生 1 個可套用的 JSON operations。' },
  {
    command: {
      type: 'apply_operations',
      operations: [
        { op: 'export_clip', clipId: 'c1', outputPath: 'a.mp4' },
        { op: 'add_marker', frame: 5, label: 'x' },
      ],
      reviewPlayback: false,
    },
    reply: '已套用 2 個 timeline operation，並送出 1 個匯出。',
    check: (f) => expect(f.document().renderJobs).toHaveLength(1),
  },
  { command: { type: 'start_playback_trace', durationMs: 100000 }, reply: '開始記錄播放狀態 100000 ms。' },
  { command: { type: 'get_playback_trace' }, reply: '播放狀態紀錄。' },
  { command: { type: 'set_debug_css', css: '' }, reply: '已拿掉診斷用 CSS。' },
  { command: { type: 'get_layout_debug' }, reply: '版面診斷。' },
  { command: { type: 'set_timeline_tool' }, reply: '未知的 Agent command。', fails: true },
  { command: { type: 'undo_ai_round' }, viaRounds: true, reply: '目前沒有 AI 這一輪的修改可以復原。' },
  {
    command: { type: 'undo_ai_round' },
    viaRounds: true,
    reply: /^已復原 AI 這一輪的 1 個修改（按 .+ 可以再改回來）。$/,
    setup: (f) => f.send({ type: 'split_clip', clipId: 'c1', atFrame: 40 }),
    check: (f) => expect(starts(f, 'v1')).toEqual(['0-100', '100-200']),
  },
];

describe('the agent command vocabulary', () => {
  it('answers exactly the documented types', () => {
    expect(new Set(DOCUMENTED_TYPES).size).toBe(129);
    expect([...AGENT_COMMAND_TYPES].sort()).toEqual([...DOCUMENTED_TYPES].sort());
  });

  it('has a row for every type', () => {
    const covered = new Set(rows.map((row) => row.command.type));
    expect(DOCUMENTED_TYPES.filter((type) => !covered.has(type))).toEqual([]);
  });

  it.each(rows.map((row) => [`${String(row.command.type)} ${JSON.stringify(row.command).slice(0, 70)}`, row] as const))('%s', async (_name, row) => {
    const fixture = executorFixture(undefined, services);
    await row.setup?.(fixture);
    const document = fixture.document();
    const history = fixture.session.state.history;
    if (row.fails) {
      const failure = row.viaRounds ? fixture.send(row.command) : fixture.run(row.command);
      await expect(failure).rejects.toThrow(row.reply);
      expect(fixture.document()).toBe(document);
      expect(fixture.session.state.history).toBe(history);
      return;
    }
    const result = await (row.viaRounds ? fixture.send(row.command) : fixture.run(row.command));
    if (typeof row.reply === 'string') expect(result.message).toBe(row.reply);
    else expect(result.message).toMatch(row.reply);
    row.check?.(fixture, result.data);
  });
});
