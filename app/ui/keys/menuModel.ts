// The in-page menu model: the editor's commands as menus of items, each item an action of the one
// registry. Outside the desktop shell it is drawn as a menu bar; inside it feeds the command palette.
import type { ActionArgs, ActionContext, ActionRegistry } from '../../../editing/ui/actions/index.ts';
import { PANELS } from '../workspace/panels.ts';
import { srtExportTracks } from '../../../project/ui/interchange/trackSrtExport.ts';

export interface EditorMenuItem {
  readonly label: string;
  /** The palette's Chinese label, when the item has one of its own. */
  readonly zhLabel?: string;
  readonly shortcut?: string;
  readonly disabled: boolean;
  readonly danger?: boolean;
  readonly checked?: boolean;
  readonly kind?: 'srt-file';
  /** Why the item cannot run in this editor at all (a feature it does not have), shown beside it. */
  readonly unavailable?: string;
  readonly onSelect: () => void;
}

export interface EditorMenu {
  readonly label: string;
  readonly groups: readonly (readonly EditorMenuItem[])[];
}

/** One item: the action it runs (none: not available yet), its labels and its shortcut text. */
interface ItemSpec {
  readonly action?: string;
  readonly args?: ActionArgs;
  readonly label: string;
  readonly zh?: string;
  readonly shortcut?: string;
  readonly danger?: boolean;
  readonly kind?: 'srt-file';
  /** What the item needs besides its action being enabled (a selection, a range …). */
  readonly when?: Need;
  /** For an item without an action: why it cannot run here. */
  readonly unavailable?: string;
}

type Need = 'clips' | 'selection' | 'selectionOrGap' | 'twoSelected' | 'range';

function needMet(need: Need | undefined, context: ActionContext): boolean {
  const editor = context.editor;
  if (need === undefined) return true;
  if (!editor) return false;
  const selected = editor.state.selectedClipIds.length;
  const { inFrame, outFrame } = editor.view.marks;
  switch (need) {
    case 'clips':
      return editor.state.document.clips.length > 0;
    case 'selection':
      return selected > 0;
    case 'selectionOrGap':
      return selected > 0 || editor.state.selectedGap !== undefined;
    case 'twoSelected':
      return selected >= 2;
    case 'range':
      return inFrame !== null && outFrame !== null && inFrame !== outFrame;
  }
}

const item = (action: string | undefined, label: string, zh?: string, shortcut?: string, extra: Partial<ItemSpec> = {}): ItemSpec => ({
  action,
  label,
  zh,
  shortcut,
  ...extra,
});

/** The Chinese names of the menus in the palette. */
export const MENU_GROUP_ZH: Readonly<Record<string, string>> = { File: '檔案', Edit: '編輯', View: '檢視', Timeline: '時間軸', Text: '文字', Window: '視窗' };

function fixedMenus(context: ActionContext): readonly { readonly label: string; readonly groups: readonly (readonly ItemSpec[])[] }[] {
  const view = context.editor?.view;
  const snapOn = view?.snapEnabled ?? true;
  const followOn = view?.followPlayhead ?? true;
  const document = context.editor?.state.document;
  const trackSrtItems = document
    ? srtExportTracks(document).map(({ trackId, label }) => item('export_track_srt', label, undefined, undefined, { args: { trackId } }))
    : [];
  return [
    {
      label: 'File',
      groups: [
        [
          item('project_open', 'Open Project...', '開啟專案…', 'Cmd+O'),
          item('project_save', 'Save', '儲存', 'Cmd+S'),
          item('project_save_as', 'Save As...', '另存新檔…', 'Shift+Cmd+S'),
          item('project_recovery', '開啟復原版本…'),
        ],
        [
          item('project_import_media', 'Import Media...', '匯入素材…', undefined, { args: { copyFiles: true } }),
          item('import_srt', 'Import SRT...', '匯入 SRT 字幕…', undefined, { kind: 'srt-file' }),
          item('import_jianying', '匯入剪映專案…'),
          item('transcribe_selected', 'Transcribe Selected Asset', '聽打選取的素材'),
        ],
        [
          item('render_selected', 'Export Selected Clip', '輸出選取片段', undefined, { when: 'selection' }),
          item('render_range', 'Export In/Out Range', '輸出 In／Out 範圍', 'Shift+Cmd+E', { when: 'range' }),
          item('render_full', 'Export Full Timeline', '輸出整條時間軸', 'Cmd+E'),
          item('render_remotion_manifest', 'Export Remotion Manifest', '產生 Remotion manifest'),
          item('premiere_sync', 'Sync to Premiere Pro', '⇄ 同步 Pr'),
          item('after_effects_sync', 'Send to After Effects', '⇄ 同步 AE'),
          ...trackSrtItems,
        ],
      ],
    },
    {
      label: 'Edit',
      groups: [
        [item('undo', 'Undo', '復原', 'Cmd+Z'), item('redo', 'Redo', '重做', 'Shift+Cmd+Z')],
        [
          item('copy_clips', 'Copy', '複製', 'Cmd+C', { when: 'selection' }),
          item('paste_clips', 'Paste', '貼上', 'Cmd+V'),
          item('duplicate_clips', 'Duplicate', '原地複製', 'Cmd+D', { when: 'selection' }),
          item('select_all', 'Select All', '全選', 'Cmd+A', { when: 'clips' }),
          item('clear_selection', 'Clear Selection', '取消選取', 'Esc', { when: 'selectionOrGap' }),
        ],
        [
          item('delete', 'Delete', '刪除（留空）', 'Delete', { danger: true, when: 'selection' }),
          item('ripple_delete', 'Ripple Delete', '波紋刪除（後面往前補）', 'Shift+Delete', { danger: true, when: 'selectionOrGap' }),
          item('link_clips', 'Link Clips', '連結片段', 'Cmd+L', { when: 'twoSelected' }),
          item('unlink_clips', 'Unlink Clips', '解除連結', 'Shift+Cmd+L', { when: 'selection' }),
          item('detach_clip_audio', 'Move Audio to Audio Track', '把聲音拆到聲音軌', undefined, { when: 'selection' }),
          item('text_to_speech', 'Dub Text with Speech', '文字轉語音配音', undefined, { when: 'selection' }),
        ],
      ],
    },
    {
      label: 'View',
      groups: [
        [
          item('zoom_in', 'Zoom In', '時間軸放大', '+'),
          item('zoom_out', 'Zoom Out', '時間軸縮小', '-'),
          item('fit_all', 'Fit All', '顯示整條時間軸'),
          item('fit_selection', 'Fit Selection', '縮放到選取範圍', undefined, { when: 'selection' }),
        ],
        [
          item('toggle_snap', snapOn ? 'Snap Off' : 'Snap On', snapOn ? '關閉吸附' : '開啟吸附', 'N'),
          item('toggle_follow', followOn ? 'Follow Playhead Off' : 'Follow Playhead On', followOn ? '關閉播放頭跟隨' : '開啟播放頭跟隨'),
        ],
      ],
    },
    {
      label: 'Timeline',
      groups: [
        [
          item('tool_select', 'Selection Tool', '選取工具', 'V'),
          item('tool_razor', 'Razor Tool', '刀片工具', 'B'),
          item('tool_ripple', 'Ripple Edit Tool', '波紋工具（拖邊緣修剪，後面自動跟上）', 'E'),
          item('tool_roll', 'Rolling Edit Tool', '滾動工具（拖剪輯點，總長不變）', 'C'),
          item('tool_slip', 'Slip Tool', '外滑工具（換用素材另一段內容）', 'Y'),
          item('tool_slide', 'Slide Tool', '內滑工具（整段在前後片段間滑動）', 'U'),
          item('blade_at_playhead', 'Blade at Playhead', '在播放頭切開', 'Cmd+B'),
          item('freeze_frame', 'Insert Freeze Frame', '在播放頭插入靜止畫格（2 秒）', 'Shift+F'),
          item('reframe_video', 'Reframe Video', '重新構圖（直式／橫式：自動跟拍、模糊背景、放大填滿）'),
          item('reframe_pick_subject', 'Pick Reframe Subject', '重新構圖：點選要跟拍的主體', undefined, { when: 'clips' }),
        ],
        [item('add_video_track', 'Add Video Track', '新增影片軌'), item('add_audio_track', 'Add Audio Track', '新增聲音軌')],
        [
          item('mark_in', 'Mark In', '設定 In 點', 'I'),
          item('mark_out', 'Mark Out', '設定 Out 點', 'O'),
          item('range_to_selection', 'Range to Selection', '以選取片段設定範圍', 'X', { when: 'clips' }),
          item('clear_range', 'Clear Range', '清除 In／Out 範圍', undefined, { when: 'range' }),
          item('play_in_out', 'Play Range', '播放範圍', undefined, { when: 'range' }),
          item('loop_in_out', 'Loop Range', '循環播放範圍', undefined, { when: 'range' }),
          item('extract_range', 'Extract Range', '抽出範圍（後面往前補）', "'", { danger: true, when: 'range' }),
          item('lift_range', 'Lift Range', '提起範圍（留空）', ';', { danger: true, when: 'range' }),
        ],
        [
          item('previous_edit', 'Previous Edit', '上一個剪點', 'Up'),
          item('next_edit', 'Next Edit', '下一個剪點', 'Down'),
          item('play_around_cut', 'Play Around Cut', '播放剪點前後', '\\'),
          item('close_gap', 'Close Gap', '關閉播放頭處空隙', 'G'),
          item('insert_gap', 'Insert Gap', '在播放頭插入空隙', 'Shift+G'),
        ],
        [
          item('trim_start', 'Trim Start to Playhead', '開頭修到播放頭', '[', { when: 'selection' }),
          item('trim_end', 'Trim End to Playhead', '結尾修到播放頭', ']', { when: 'selection' }),
          item('ripple_trim_start', 'Ripple Trim Start', '波紋修剪開頭（後面跟著移）', 'Q', { when: 'selection' }),
          item('ripple_trim_end', 'Ripple Trim End', '波紋修剪結尾（後面跟著移）', 'W', { when: 'selection' }),
          item('roll_edit', 'Roll Left', 'Roll 剪點往左 1 格', 'Shift+R', { args: { frames: -1 } }),
          item('roll_edit', 'Roll Right', 'Roll 剪點往右 1 格', 'R', { args: { frames: 1 } }),
          item('slide_clips', 'Slide Left', 'Slide 片段往左 1 格', 'Shift+S', { args: { frames: -1 }, when: 'selection' }),
          item('slide_clips', 'Slide Right', 'Slide 片段往右 1 格', 'S', { args: { frames: 1 }, when: 'selection' }),
          item('slip_clips', 'Slip Left', 'Slip 片段內容往前 1 格', 'Alt+[', { args: { frames: -1 }, when: 'selection' }),
          item('slip_clips', 'Slip Right', 'Slip 片段內容往後 1 格', 'Alt+]', { args: { frames: 1 }, when: 'selection' }),
        ],
      ],
    },
    {
      label: 'Text',
      groups: [
        [
          item('add_text', 'Add Text Clip', '新增文字片段', 'T'),
          item('ai_annotate', 'AI 圈選修改', undefined, 'P'),
          item('add_marker', 'Add Marker', '新增標記', 'M'),
          item('previous_marker', 'Previous Marker', '上一個標記'),
          item('next_marker', 'Next Marker', '下一個標記'),
          item('delete_marker', 'Delete Marker', '刪除播放頭處標記'),
          item('mark_shot_changes', 'Mark Shot Changes', '標記換鏡頭（整條時間軸的影片硬切）'),
        ],
        [
          item('style_library', '樣式庫', undefined, 'Shift+Cmd+Y'),
          item('text_preset_library', '管理文字樣式（匯入／匯出）…'),
          item('caption_check', '字幕檢查（模板建議／可讀性／鏡頭切點）…'),
          item('caption_beat_split', '預覽字幕節拍拆分…', undefined, undefined, { when: 'selection' }),
          item('text_motion_library', '文字動作庫…', undefined, 'Shift+Cmd+U'),
          item('text_packs', 'My Packs…'),
        ],
      ],
    },
    { label: '外掛', groups: [[item('plugins_open', '開啟外掛區'), item('plugins_all', '全部外掛'), item('plugins_manage', '管理外掛')]] },
  ];
}

/** The menus for the registry and the page's services of the moment. */
export function buildEditorMenus(registry: ActionRegistry, context: ActionContext, visiblePanels: (id: string) => boolean = () => true): readonly EditorMenu[] {
  const toItem = (spec: ItemSpec): EditorMenuItem => {
    const { action, args } = spec;
    const runnable = action !== undefined && needMet(spec.when, context) && registry.isEnabled(action, context);
    return {
      label: spec.label,
      ...(spec.zh ? { zhLabel: spec.zh } : {}),
      ...(spec.shortcut ? { shortcut: spec.shortcut } : {}),
      ...(spec.danger ? { danger: true } : {}),
      ...(spec.kind ? { kind: spec.kind } : {}),
      ...(spec.unavailable ? { unavailable: spec.unavailable } : {}),
      disabled: !runnable,
      onSelect: () => {
        if (action !== undefined) registry.dispatch(action, context, args);
      },
    };
  };
  const menus: EditorMenu[] = fixedMenus(context).map((menu) => ({ label: menu.label, groups: menu.groups.map((group) => group.map(toItem)) }));
  const panelItems: EditorMenuItem[] = PANELS.map((panel) => ({
    ...toItem(item('window_toggle_panel', panel.title, undefined, undefined, { args: { panel: panel.id } })),
    checked: visiblePanels(panel.id),
  }));
  menus.push({
    label: 'Window',
    groups: [[toItem(item('ai_workbench', 'AI 剪接對話', undefined, 'Shift+Cmd+A')), ...panelItems], [toItem(item('open_settings', '軟體設定...', undefined, 'Cmd+,'))]],
  });
  return menus;
}
