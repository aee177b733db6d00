// The timeline toolbar in the panel's title row: tools, quick actions, the drop and delete modes,
// zoom, fit, snapping and following, and the panel that chooses which buttons show.
import { memo, useRef, useState, type ReactNode } from 'react';
import { TRIM_TOOL_KEYS } from '../../editor/rangeTools.ts';
import {
  customisePanelPlacement,
  defaultToolbarVisibility,
  readToolbarVisibility,
  TOOLBAR_ITEMS,
  writeToolbarVisibility,
  type ToolbarItemId,
  type ToolbarVisibility,
} from './model/toolbarItems.ts';
import { useDismiss } from './popups.tsx';
import { useActionKeys } from '../../actions/actionKeys.ts';
import { shortcutText } from '../../../../pages/ground/keys/keyTable.ts';
import { pageStorage } from '../../../../project/ui/state/useTimeDisplay.ts';
import type { SourceEditMode, TimelineTool, TimelineToolbarCallbacks } from './types.ts';
import { AFTER_EFFECTS_SYNC_BUTTON, PREMIERE_SYNC_BUTTON, SyncButton } from '../../../../project/ui/interchange/SyncButton.tsx';
import { afterEffectsSyncStatus, premiereSyncStatus } from '../../../../project/ui/interchange/syncStatus.ts';

export interface TimelineToolbarProps extends TimelineToolbarCallbacks {
  readonly tool: TimelineTool;
  readonly selectedClipId: string | null;
  readonly sourceEditMode: SourceEditMode;
  readonly rippleDeleteEnabled: boolean;
  readonly snapEnabled: boolean;
  readonly followPlayheadEnabled: boolean;
  readonly onStepZoom: (direction: 'in' | 'out') => void;
  readonly onFit: () => void;
}

/** The trim tools in toolbar order, from the editor's one table of tool keys, labels and hints. */
const TRIM_TOOLS = Object.entries(TRIM_TOOL_KEYS).map(([key, { tool, label, hint }]) => ({ tool: tool as TimelineTool & ToolbarItemId, label, key, hint }));

const selectTip = (key: string) =>
  [
    `${key}：選取工具（游標停在哪裡，時間軸下方會說明拖下去會怎樣）`,
    '・拖片段中間：移動；⌥ 拖＝複製',
    '・拖片段邊緣（紅 [ ]）：修剪那一邊（碰到隔壁會停）',
    '・⇧ 拖片段邊緣（黃 [ ]）：波紋（後面跟著移）',
    '・拖兩段相接的正中間（][）：滾動（前後一起移，總長不變）',
    '・⌘⌥ 拖片段：外滑（換用素材另一段內容）',
    '・⌥⇧ 拖片段：內滑（整段在前後片段間移動）',
  ].join('\n');

function Key({ children }: { readonly children: ReactNode }) {
  return <kbd className="timeline-keycap">{children}</kbd>;
}

function ToolButton(props: {
  readonly active?: boolean;
  readonly pressed?: boolean;
  readonly title: string;
  readonly label?: string;
  readonly disabled?: boolean;
  readonly onClick?: () => void;
  readonly children: ReactNode;
}) {
  return (
    <button
      type="button"
      className={`timeline-tool-button${props.active ? ' active' : ''}`}
      title={shortcutText(props.title)}
      aria-label={props.label}
      aria-pressed={props.pressed}
      disabled={props.disabled || !props.onClick}
      onClick={props.onClick}
    >
      {props.children}
    </button>
  );
}

// Drawn again only when its own props change, not on each window step of a scroll of the panel.
export const TimelineToolbar = memo(function TimelineToolbar(props: TimelineToolbarProps) {
  const [visible, setVisible] = useState<ToolbarVisibility>(() => readToolbarVisibility(pageStorage()));
  const [customising, setCustomising] = useState(false);
  const customiseButton = useRef<HTMLButtonElement>(null);
  const customisePanel = useRef<HTMLDivElement>(null);
  useDismiss(customisePanel, customising, () => setCustomising(false), customiseButton);
  const show = (id: ToolbarItemId) => visible[id];
  const choose = (tool: TimelineTool) => props.onTimelineToolChange?.(props.tool === tool ? 'select' : tool);
  const store = (next: ToolbarVisibility) => {
    setVisible(next);
    writeToolbarVisibility(pageStorage(), next);
  };
  // Every key named on the toolbar is its action's key in the registry.
  const key = useActionKeys();
  const insert = props.sourceEditMode === 'insert';
  const ripple = props.rippleDeleteEnabled;
  const rect = customising ? customiseButton.current?.getBoundingClientRect() : undefined;
  const placement = rect ? customisePanelPlacement(rect, window.innerWidth, window.innerHeight) : undefined;

  return (
    <div className="timeline-toolbar" role="toolbar" aria-label="Timeline quick tools">
      <div className="timeline-toolbar-group" role="group" aria-label="Tools">
        <ToolButton active={props.tool === 'select'} title={selectTip(key('tool_select'))} onClick={() => props.onTimelineToolChange?.('select')}>
          選取 <Key>{key('tool_select')}</Key>
        </ToolButton>
        {show('razor') && (
          <ToolButton
            active={props.tool === 'razor'}
            pressed={props.tool === 'razor'}
            title={`${key('tool_razor')}：刀片工具；點片段切開，⇧ 點所有未鎖定軌道一起切（再按 ${key('tool_razor')} 回選取工具）`}
            onClick={() => choose('razor')}
          >
            刀片 <Key>{key('tool_razor')}</Key>
          </ToolButton>
        )}
        {TRIM_TOOLS.filter(({ tool }) => show(tool) || props.tool === tool).map(({ tool, label, hint }) => (
          <ToolButton
            key={tool}
            active={props.tool === tool}
            pressed={props.tool === tool}
            title={`${key(`tool_${tool}`)}：${label}工具 — ${hint}（再按一次 ${key(`tool_${tool}`)} 回選取工具）`}
            onClick={() => choose(tool)}
          >
            {label} <Key>{key(`tool_${tool}`)}</Key>
          </ToolButton>
        ))}
        {show('selectAfter') && (
          <ToolButton
            title={`${key('select_after_playhead')}：選取播放頭之後所有未鎖定軌道的片段；拖其中一段就能整批往後移（${key('select_before_playhead')}＝選取播放頭之前）`}
            onClick={props.onSelectClipsAfterPlayhead}
          >
            選取後段 <Key>{key('select_after_playhead')}</Key>
          </ToolButton>
        )}
        {show('bladeAll') && props.onBladeAllTracks && (
          <ToolButton title={`${key('blade_all_tracks_at_playhead')}：在播放頭位置，所有未鎖定的軌道一起切斷（不用先選片段）`} onClick={props.onBladeAllTracks}>
            全部切斷
          </ToolButton>
        )}
        {show('split') && (
          <ToolButton title={`${key('blade_at_playhead')}：在播放頭把選取的片段切成兩段`} disabled={!props.selectedClipId} onClick={props.onSplitSelectedClip}>
            切開選取的
          </ToolButton>
        )}
        {show('addText') && (
          <ToolButton title={`${key('add_text')}：在播放頭新增文字片段`} onClick={props.onAddTextClip}>
            文字 <Key>{key('add_text')}</Key>
          </ToolButton>
        )}
        {show('addMarker') && (
          <ToolButton title={`${key('add_marker')}：在播放頭加標記`} onClick={props.onAddMarker}>
            標記 <Key>{key('add_marker')}</Key>
          </ToolButton>
        )}
        {show('undoRedo') && (
          <>
            <ToolButton title={`${key('undo')}：復原`} onClick={props.onUndo}>
              ↶ 復原
            </ToolButton>
            <ToolButton title={`${key('redo')}：重做`} onClick={props.onRedo}>
              ↷ 重做
            </ToolButton>
          </>
        )}
      </div>
      {show('sourceMode') && (
        <ToolButton
          pressed={!insert}
          label={insert ? '拖曳放下時預設插入；按一下切換' : '拖曳放下時預設覆蓋；按一下切換'}
          title={
            insert
              ? '拖曳放下時：插入（後面往後推）。拖曳中按住 ⌘ 暫時改成覆蓋。按一下切換；逗號＝插入、句號＝覆蓋'
              : '拖曳放下時：覆蓋（蓋掉底下的片段）。拖曳中按住 ⌘ 暫時改成插入。按一下切換；逗號＝插入、句號＝覆蓋'
          }
          onClick={props.onSourceEditModeChange && (() => props.onSourceEditModeChange?.(insert ? 'overwrite' : 'insert'))}
        >
          拖曳：{insert ? '插入' : '覆蓋'}
        </ToolButton>
      )}
      {show('deleteMode') && (
        <ToolButton
          pressed={ripple}
          label={ripple ? '刪除模式：補起來（後面往前補）；按一下切換' : '刪除模式：留空隙；按一下切換'}
          title={
            ripple
              ? '按 Delete 刪片段：後面的片段往前補起來（不留空隙）。按一下改成留空隙；⇧Delete 永遠是補起來'
              : '按 Delete 刪片段：留下空隙（後面不動）。按一下改成補起來；⇧Delete 永遠是補起來'
          }
          onClick={props.onToggleRippleDelete}
        >
          刪除：{ripple ? '補起來' : '留空隙'}
        </ToolButton>
      )}
      <div className="timeline-toolbar-group" role="group" aria-label="View">
        {show('markInOut') && (
          <>
            <ToolButton title={`${key('mark_in')}：在播放頭設定入點`} onClick={props.onMarkTimelineIn}>
              入點 <Key>{key('mark_in')}</Key>
            </ToolButton>
            <ToolButton title={`${key('mark_out')}：在播放頭設定出點`} onClick={props.onMarkTimelineOut}>
              出點 <Key>{key('mark_out')}</Key>
            </ToolButton>
          </>
        )}
        {show('zoom') && (
          <>
            <ToolButton title={`${key('zoom_out')}：時間軸縮小（也可以 ⌥＋滾輪、觸控板捏合）`} onClick={() => props.onStepZoom('out')}>
              −
            </ToolButton>
            <ToolButton title={`${key('zoom_in')}：時間軸放大（也可以 ⌥＋滾輪、觸控板捏合）`} onClick={() => props.onStepZoom('in')}>
              +
            </ToolButton>
          </>
        )}
        {show('fit') && (
          <ToolButton title={`整條片子剛好填滿時間軸（${key('fit_all')}）`} onClick={props.onFit}>
            填滿時間軸
          </ToolButton>
        )}
        {show('snap') && (
          <ToolButton
            active={props.snapEnabled}
            pressed={props.snapEnabled}
            title={`${key('toggle_snap')}：吸附開關——拖動時自動對齊剪接點、播放頭、標記（拖曳中按住 ⌃ 暫時不吸）`}
            onClick={props.onSnapEnabledChange && (() => props.onSnapEnabledChange?.(!props.snapEnabled))}
          >
            吸附 <Key>{key('toggle_snap')}</Key>
          </ToolButton>
        )}
        {show('follow') && (
          <ToolButton
            active={props.followPlayheadEnabled}
            pressed={props.followPlayheadEnabled}
            title="播放時播放頭跑出畫面，時間軸自動跟著捲"
            onClick={props.onFollowPlayheadEnabledChange && (() => props.onFollowPlayheadEnabledChange?.(!props.followPlayheadEnabled))}
          >
            跟隨
          </ToolButton>
        )}
        {show('commandPalette') && props.onOpenCommandPalette && (
          <ToolButton title={`所有指令與快捷鍵（${key('command_palette')}）`} onClick={props.onOpenCommandPalette}>
            {shortcutText(`${key('command_palette')} 指令`)}
          </ToolButton>
        )}
        {show('aiWorkbench') && (
          <ToolButton title={`AI 工作台（${key('ai_workbench')}）：直接告訴 AI 你想怎麼剪`} onClick={() => props.onOpenAiWorkbench?.()}>
            ✦ AI 工作台
          </ToolButton>
        )}
        {show('premiereSync') && props.onPremiereSync && <SyncButton status={premiereSyncStatus} {...PREMIERE_SYNC_BUTTON} onSync={props.onPremiereSync} />}
        {show('aeSync') && props.onAfterEffectsSync && <SyncButton status={afterEffectsSyncStatus} {...AFTER_EFFECTS_SYNC_BUTTON} onSync={props.onAfterEffectsSync} />}
      </div>
      <button
        ref={customiseButton}
        type="button"
        className={`timeline-tool-button timeline-toolbar-customise${customising ? ' active' : ''}`}
        title="自訂工具列：勾選要顯示哪些按鈕"
        aria-expanded={customising}
        onClick={() => setCustomising((open) => !open)}
      >
        ＋
      </button>
      {customising && placement && (
        <div
          ref={customisePanel}
          className="timeline-toolbar-panel"
          role="dialog"
          aria-label="自訂工具列"
          style={{ position: 'fixed', width: 330, left: placement.left, top: placement.top, bottom: placement.bottom, maxHeight: placement.maxHeight }}
        >
          <div className="timeline-toolbar-panel-title">工具列要顯示哪些按鈕</div>
          <div className="timeline-toolbar-panel-items">
            {TOOLBAR_ITEMS.map((item) => (
              <label key={item.id} className="timeline-toolbar-panel-item">
                <input type="checkbox" checked={visible[item.id]} onChange={(event) => store({ ...visible, [item.id]: event.target.checked })} />
                <span className="timeline-toolbar-panel-label">{shortcutText(item.label)}</span>
                <span className="timeline-toolbar-panel-hint">{shortcutText(item.hint)}</span>
              </label>
            ))}
          </div>
          <div className="timeline-toolbar-panel-footer">
            <button type="button" onClick={() => store(defaultToolbarVisibility())}>
              恢復預設
            </button>
            <span>藏起來的功能，選單和快捷鍵都還能用</span>
          </div>
        </div>
      )}
    </div>
  );
});
